// SPDX-License-Identifier: Apache-2.0
#include "VolatilityGrid.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ChunkPipeline.h"
#include "ComputeAll.h"
#include "Numbers.h"
#include "Terminal.h"

namespace eurocall::tool {

namespace {

// Needs exactly two colons, so "1:2" and "1:2:3:4" are both refused. It gives floor((HI - LO) /
// STEP) + 1 values: 80:120:10 makes 4 intervals and so 80, 90, 100, 110, 120. On any error
// `values` is left as it was, since it is cleared only after every check passes.
std::string ParseRange(const std::string& text, std::size_t maxCount, std::vector<double>* values) {
  const auto first = text.find(':');
  const auto second = first == std::string::npos ? first : text.find(':', first + 1);
  if (second == std::string::npos || text.find(':', second + 1) != std::string::npos) {
    return "'" + text + "' is not LO:HI:STEP nor a list V1,V2,...";
  }
  double lo, hi, step;
  if (ParseDouble(text.substr(0, first), &lo) != NumberText::kNumber ||
      ParseDouble(text.substr(first + 1, second - first - 1), &hi) != NumberText::kNumber ||
      ParseDouble(text.substr(second + 1), &step) != NumberText::kNumber) {
    return "'" + text + "': LO, HI and STEP must be numbers";
  }
  // The negated comparison also refuses a NaN STEP, and isfinite refuses an infinite one.
  if (!std::isfinite(lo) || !std::isfinite(hi) || !(step > 0) || !std::isfinite(step)) {
    return "'" + text + "': LO and HI must be finite and STEP positive";
  }
  // HI equal to LO is allowed and gives the single value LO.
  if (!(hi >= lo)) return "'" + text + "': HI is below LO";
  // A hair of slack so that 80:120:0.1 ends at 120 despite 0.1 not being exact.
  const double intervals = std::floor((hi - lo) / step * (1 + 1e-12));
  // The count is intervals + 1, so this keeps it at most maxCount: with maxCount 5, 80:120:10
  // passes with five values.
  if (!(intervals < double(maxCount))) return "'" + text + "' gives more than " + std::to_string(maxCount) + " values";
  values->clear();
  // Each value is LO + i STEP rather than a running sum, so rounding does not pile up along a long
  // range.
  for (std::size_t i = 0; i <= std::size_t(intervals); ++i) values->push_back(lo + double(i) * step);
  return "";
}

// Each comma-separated field must parse as a finite number above the one before. On an error,
// `values` keeps the fields read before it.
std::string ParseList(const std::string& text, std::size_t maxCount, std::vector<double>* values) {
  values->clear();
  std::size_t begin = 0;
  for (;;) {
    const std::size_t comma = text.find(',', begin);
    const std::string field = text.substr(begin, comma == std::string::npos ? std::string::npos : comma - begin);
    double v;
    const NumberText status = ParseDouble(field, &v);
    if (status != NumberText::kNumber) return "'" + text + "': " + NumberProblem(field, status);
    if (!std::isfinite(v)) return "'" + text + "': the values must be finite";
    // Ascending: a chart draws them left to right, and a grid has each point once.
    if (!values->empty() && !(v > values->back())) return "'" + text + "': the values must ascend, each given once";
    values->push_back(v);
    // This is checked after the push, so it is the (maxCount + 1)th value that is refused.
    if (values->size() > maxCount) return "'" + text + "' gives more than " + std::to_string(maxCount) + " values";
    if (comma == std::string::npos) return "";
    begin = comma + 1;
  }
}

}  // namespace

std::string ParseValueList(const std::string& text, std::size_t maxCount, std::vector<double>* values) {
  // Any colon picks the range form, so "1,2:3" goes to ParseRange and is refused there.
  return text.find(':') != std::string::npos ? ParseRange(text, maxCount, values) : ParseList(text, maxCount, values);
}

std::vector<Export> VolatilityExports(const std::string& method) {
  std::vector<Export> exports;
  // "fast" gives only the fast export and "exact" only the exact one; any other text gives both,
  // exact first. This order fixes the index j of each export in the grid.
  if (method != "fast") exports.push_back(Export::HestonVol_exact);
  if (method != "exact") exports.push_back(Export::HestonVol_fast);
  return exports;
}

VolatilityGrid ComputeVolatilityGrid(const Library& library, const Request& market, std::vector<double> maturities,
                                     std::vector<double> strikes, const std::vector<Export>& exports) {
  VolatilityGrid grid;
  grid.exports = exports;
  grid.maturities = std::move(maturities);
  grid.strikes = std::move(strikes);
  const std::size_t width = exports.size(), n = grid.maturities.size() * grid.strikes.size();
  // Each request starts as a copy of `market`, and the loop below changes only T and K.
  std::vector<Request> requests(n, market);
  std::vector<Values> args(n);
  for (std::size_t m = 0; m < grid.maturities.size(); ++m) {
    for (std::size_t k = 0; k < grid.strikes.size(); ++k) {
      Request& r = requests[grid.Index(m, k)];
      At(r.values, Param::T) = grid.maturities[m];
      At(r.values, Param::K) = grid.strikes[k];
      // The arguments are kept so that ResultNotes can explain each volatility afterwards.
      args[grid.Index(m, k)] = LibraryArguments(r);
    }
  }
  // One call per method and thread. The library shares a maturity's work among the
  // elements of one call (within each block of 1024, in any order), so a smile of up
  // to 64 strikes is one call; a larger grid goes in maturity order as a call per
  // thread of at least 64 elements, which splits at most the smiles at its ends.
  const unsigned threads = DefaultThreads();
  // This is ceil(n / threads), but never less than kSharingWindow. For example, 1000 points on 8
  // threads give 125 per call.
  const std::size_t perCall = std::max<std::size_t>(kSharingWindow, (n + threads - 1) / threads);
  grid.vols = ComputeAll(library, exports, requests, threads, StderrIsTerminal(), perCall);
  // Both `drawn` and `vols` hold the exports of one point next to each other, at i * width + j.
  // ResultNotes therefore reads export j from vols[j] with a stride of width.
  grid.drawn.assign(n * width, true);
  grid.notes.resize(n);
  for (std::size_t j = 0; j < width; ++j) {
    const std::vector<std::string> notes = ResultNotes(library, exports[j], n, args.data(), &grid.vols[j], std::ptrdiff_t(width));
    for (std::size_t i = 0; i < n; ++i) {
      if (notes[i].empty()) continue;
      std::string& note = grid.notes[i];
      // A point flagged by both methods gets "HestonVol_exact: ...; HestonVol_fast: ...".
      note += (note.empty() ? "" : "; ") + std::string(Info(exports[j]).name) + ": " + notes[i];
      grid.drawn[i * width + j] = false;
      // This counts volatilities, not points, so one point flagged by both methods adds 2.
      ++grid.leftOut;
    }
  }
  return grid;
}

double Forward(const Values& market, double T) {
  // When r equals q this is S at every T.
  return At(market, Param::S) * std::exp((At(market, Param::r) - At(market, Param::q)) * T);
}

std::string Short(double v) {
  char buffer[32];
  // "%.6g" writes 1234567 as "1.23457e+06" and 0.25 as "0.25".
  std::snprintf(buffer, sizeof buffer, "%.6g", v);
  return buffer;
}

std::string LeftOutFootnote(std::size_t leftOut) {
  // A count of 1 gives "1 point"; any other count, 0 included, gives "points".
  return "Left out: " + std::to_string(leftOut) + (leftOut == 1 ? " point" : " points") +
         " whose volatility is a sentinel or unresolved (see the CSV's note column).";
}

std::string LeftOutMessage(std::size_t leftOut) {
  return "note: the drawing leaves out " + std::to_string(leftOut) + (leftOut == 1 ? " point" : " points") +
         " whose volatility is a sentinel or unresolved";
}

}  // namespace eurocall::tool
