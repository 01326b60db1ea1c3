// SPDX-License-Identifier: Apache-2.0
// surface: the Heston implied volatility across strikes and maturities, as CSV (a row per
// maturity and strike, maturity by maturity, as a table of quotes comes) and, on
// request, as an SVG drawing with a line per maturity. The whole grid is priced in one
// array call per method, ordered by maturity so that each maturity's strikes share
// their work. As in smile, a volatility that is a sentinel or unresolved is named in the
// note column and left out of the drawing.
#include <cmath>
#include <cstdio>
#include <tuple>

#include "Commands.h"
#include "Csv.h"
#include "Domain.h"
#include "Files.h"
#include "Numbers.h"
#include "Options.h"
#include "SvgChart.h"
#include "VolatilityGrid.h"

namespace eurocall::tool {

namespace {

using P = Param;

// Bounds on what is almost surely a typo in a STEP: strikes and maturities per axis and
// points in the grid. A drawing with more lines than kMaxDrawnMaturities is no longer
// read line by line.
constexpr std::size_t kMaxStrikes = 100000;
constexpr std::size_t kMaxMaturities = 1000;
constexpr std::size_t kMaxPoints = 1000000;
constexpr std::size_t kMaxDrawnMaturities = 12;

// The market and model of a surface, in the order the title shows them.
constexpr P kMarket[] = {P::S, P::r, P::q, P::v0, P::theta, P::kappa, P::sigma, P::rho};

struct SurfaceOptions {
  Request market;  // S, r, q and the Heston parameters
  std::string strikes, maturities, method = "both", output, svg, unit;
};

// Maturity m of `count` on a scale from blue (the shortest) to red (the longest).
std::string MaturityColour(std::size_t m, std::size_t count) {
  const double t = count > 1 ? double(m) / double(count - 1) : 0;
  const int from[3] = {0x1f, 0x5f, 0xa8}, to[3] = {0xc8, 0x30, 0x2c};
  char colour[8];
  std::snprintf(colour, sizeof colour, "#%02x%02x%02x", int(std::lround(from[0] + t * (to[0] - from[0]))),
                int(std::lround(from[1] + t * (to[1] - from[1]))), int(std::lround(from[2] + t * (to[2] - from[2]))));
  return colour;
}

// Each maturity's line in its colour, solid for the exact method and dashed for the fast
// one; its forward marked by a dashed line in the same colour and given in the legend
// (the forwards differ by maturity, and labels at the foot of close markers would run
// into each other).
Chart SurfaceChart(const SurfaceOptions& options, const VolatilityGrid& grid) {
  const Values& market = options.market.values;
  Chart chart;
  chart.title = "Heston implied volatility surface";
  for (Param p : kMarket) {
    chart.subtitle += (p == P::S ? "" : "  ") + std::string(ParamName(p)) + "=" + FormatDouble(At(market, p));
  }
  chart.xLabel = "strike K (" + (options.unit.empty() ? std::string("in the unit of S") : options.unit) + ")";
  chart.yLabel = "implied volatility (% per year)";
  chart.x = grid.strikes;
  std::string outside;
  for (std::size_t m = 0; m < grid.maturities.size(); ++m) {
    const double T = grid.maturities[m], forward = Forward(market, T);
    const std::string colour = MaturityColour(m, grid.maturities.size());
    chart.markers.push_back({forward, "", colour});
    if (!(forward >= grid.strikes.front() && forward <= grid.strikes.back())) {
      outside += (outside.empty() ? "" : ", ") + Short(forward) + " (T=" + Short(T) + ")";
    }
    for (std::size_t j = 0; j < grid.exports.size(); ++j) {
      ChartSeries s;
      if (j == 0) s.name = "T=" + Short(T) + ", forward " + Short(forward);
      s.colour = colour;
      s.dashed = grid.exports[j] == Export::HestonVol_fast;
      for (std::size_t k = 0; k < grid.strikes.size(); ++k) {
        s.y.push_back(grid.Drawn(m, k, j) ? 100 * grid.Vol(m, k, j) : std::nan(""));
      }
      chart.series.push_back(std::move(s));
    }
  }
  chart.footnotes.push_back(grid.exports.size() == 2 ? "Solid lines: HestonVol_exact; dashed: HestonVol_fast."
                                                     : std::string("Lines: ") + Info(grid.exports[0]).name + ".");
  if (grid.leftOut > 0) chart.footnotes.push_back(LeftOutFootnote(grid.leftOut));
  if (!outside.empty()) chart.footnotes.push_back("Forwards outside the strikes drawn: " + outside + ".");
  return chart;
}

int RunSurface(const Library& library, const SurfaceOptions& options) {
  const std::vector<Export> exports = VolatilityExports(options.method);
  if (const int status = CheckArrayLibrary(library, exports); status != kOk) return status;
  std::vector<double> strikes, maturities;
  ParseValueList(options.strikes, kMaxStrikes, &strikes);
  ParseValueList(options.maturities, kMaxMaturities, &maturities);
  for (Param p : kMarket) {
    if (const auto problem = OutsideDomain(p, At(options.market.values, p))) {
      Complain(*problem);
      return kUsage;
    }
  }
  for (const auto& [flag, p, values] : {std::tuple{"--strikes", P::K, &strikes}, std::tuple{"--maturities", P::T, &maturities}}) {
    for (double v : *values) {
      if (const auto problem = OutsideDomain(p, v)) {
        Complain(std::string(flag) + ": " + *problem);
        return kUsage;
      }
    }
  }
  if (strikes.size() * maturities.size() > kMaxPoints) {
    Complain(std::to_string(maturities.size()) + " maturities x " + std::to_string(strikes.size()) + " strikes is more than " +
             std::to_string(kMaxPoints) + " points");
    return kUsage;
  }
  if (!options.svg.empty() && maturities.size() > kMaxDrawnMaturities) {
    Complain("--svg draws at most " + std::to_string(kMaxDrawnMaturities) + " maturities, a line each; --maturities gives " +
             std::to_string(maturities.size()) + " (the CSV takes any number)");
    return kUsage;
  }
  const VolatilityGrid grid = ComputeVolatilityGrid(library, options.market, maturities, strikes, exports);

  std::string csv = "T,K";
  for (Export e : exports) csv += std::string(",") + Info(e).name;
  csv += ",note\n";
  for (std::size_t m = 0; m < maturities.size(); ++m) {
    for (std::size_t k = 0; k < strikes.size(); ++k) {
      csv += FormatDouble(maturities[m]) + "," + FormatDouble(strikes[k]);
      for (std::size_t j = 0; j < exports.size(); ++j) csv += "," + FormatDouble(grid.Vol(m, k, j));
      csv += "," + CsvField(grid.notes[grid.Index(m, k)]) + "\n";
    }
  }

  std::string why;
  if (!options.svg.empty()) {
    if (!WriteAll(options.svg, RenderSvg(SurfaceChart(options, grid)), &why)) {
      Complain(why);
      return kInputOutput;
    }
    if (grid.leftOut > 0) Complain(LeftOutMessage(grid.leftOut));
  }
  if (!WriteAll(options.output, csv, &why)) {
    Complain(why);
    return kInputOutput;
  }
  return kOk;
}

}  // namespace

Command AddSurfaceCommand(CLI::App& tool) {
  auto options = std::make_shared<SurfaceOptions>();
  CLI::App* app = tool.add_subcommand(
      "surface", "Heston implied-volatility surface across strikes and maturities, as CSV (and SVG with --svg)");
  for (Param p : kMarket) AddNumber(app, p, &options->market.values, p != P::q)->default_str(p == P::q ? "0" : "");
  AddValueList(app, "--strikes", &options->strikes, "strikes", "K", kMaxStrikes);
  AddValueList(app, "--maturities", &options->maturities, "maturities in years", "T", kMaxMaturities);
  AddMethod(app, &options->method, {"exact", "fast", "both"});
  AddDrawingOutputs(app, &options->output, &options->svg, &options->unit, "the surface, a line per maturity,");
  app->footer(
      "The CSV has a row per maturity and strike: T, K, a volatility column per method, note. Lists ascend.\n"
      "The volatility of a put is that of the call (the prices are one parity apart), so there is no --kind.\n"
      "The drawing has a line per maturity (at most " + std::to_string(kMaxDrawnMaturities) +
      "), marks each maturity's forward S e^((r-q)T) in\n"
      "its colour and gives it in the legend, and leaves out sentinel and unresolved volatilities.\n");
  return {app, [options](const Library& library) { return RunSurface(library, *options); }};
}

}  // namespace eurocall::tool
