// SPDX-License-Identifier: Apache-2.0
// The Heston implied volatilities of smile and surface: a grid of maturities x strikes
// on one market and one set of Heston parameters, priced by the array library in one
// call per method (and per thread, for grids beyond 64 points), ordered by maturity
// so that the library shares the work of a maturity's strikes, with the word on every
// volatility that is a sentinel or unresolved.
#ifndef EUROCALL_TOOLS_VOLATILITYGRID_H
#define EUROCALL_TOOLS_VOLATILITYGRID_H

#include <cstddef>
#include <string>
#include <vector>

#include "Exports.h"
#include "Library.h"
#include "Request.h"

namespace eurocall::tool {

// "LO:HI:STEP" as LO, LO + STEP, LO + 2 STEP, ... up to HI, or "V1,V2,..." as listed
// (ascending, each once), at most `maxCount` values. Returns an empty string, or what
// is wrong with the text.
std::string ParseValueList(const std::string& text, std::size_t maxCount, std::vector<double>* values);

// HestonVol_exact, HestonVol_fast or both, as --method says.
std::vector<Export> VolatilityExports(const std::string& method);

struct VolatilityGrid {
  std::vector<Export> exports;
  std::vector<double> maturities, strikes;
  // The volatility of export j at maturity m and strike k, at Index(m, k) * exports + j.
  std::vector<double> vols;
  // Whether it is drawn: not a sentinel, not unresolved.
  std::vector<bool> drawn;
  // At Index(m, k): "HestonVol_exact: 2 = ...; HestonVol_fast: ...", or empty.
  std::vector<std::string> notes;
  std::size_t leftOut = 0;  // volatilities not drawn

  std::size_t Index(std::size_t m, std::size_t k) const { return m * strikes.size() + k; }
  double Vol(std::size_t m, std::size_t k, std::size_t j) const { return vols[Index(m, k) * exports.size() + j]; }
  bool Drawn(std::size_t m, std::size_t k, std::size_t j) const { return drawn[Index(m, k) * exports.size() + j]; }
};

// `market` holds S, r, q and the Heston parameters; its T and K are each grid point's.
VolatilityGrid ComputeVolatilityGrid(const Library& library, const Request& market, std::vector<double> maturities,
                                     std::vector<double> strikes, const std::vector<Export>& exports);

// S e^((r - q) T), the strike at the money forward.
double Forward(const Values& market, double T);

// A number for a label: six significant digits are plenty to read off a chart.
std::string Short(double v);

// The note under a drawing that leaves points out, and the same on standard error.
std::string LeftOutFootnote(std::size_t leftOut);
std::string LeftOutMessage(std::size_t leftOut);

}  // namespace eurocall::tool

#endif
