// SPDX-License-Identifier: Apache-2.0
// smile: the Heston implied volatility across a range of strikes, as CSV and, on
// request, as an SVG drawing; the whole smile priced in one array call per method. A
// volatility that is a sentinel or unresolved is named in the note column and left out
// of the drawing, which says how many points it leaves out.
#include <cmath>
#include <cstdio>

#include "Commands.h"
#include "Csv.h"
#include "Domain.h"
#include "Files.h"
#include "Numbers.h"
#include "Options.h"
#include "SvgChart.h"
#include "Terminal.h"
#include "VolatilityGrid.h"

namespace eurocall::tool {

namespace {

using P = Param;

// Enough for any drawing; a larger count is almost surely a typo in STEP.
constexpr std::size_t kMaxStrikes = 100000;

// The market and model of a smile, in the order the title shows them.
constexpr P kMarket[] = {P::S, P::T, P::r, P::q, P::v0, P::theta, P::kappa, P::sigma, P::rho};

struct SmileOptions {
  Request market;  // S, T, r, q and the Heston parameters
  std::string strikes, method = "both", output, svg, unit;
};

int RunSmile(const Library& library, const SmileOptions& options) {
  const std::vector<Export> exports = VolatilityExports(options.method);
  if (const int status = CheckArrayLibrary(library, exports); status != kOk) return status;
  std::vector<double> strikes;
  ParseValueList(options.strikes, kMaxStrikes, &strikes);
  for (Param p : kMarket) {
    if (const auto problem = OutsideDomain(p, At(options.market.values, p))) {
      Complain(*problem);
      return kUsage;
    }
  }
  for (double K : strikes) {
    if (const auto problem = OutsideDomain(P::K, K)) {
      Complain("--strikes: " + *problem);
      return kUsage;
    }
  }
  const VolatilityGrid grid =
      ComputeVolatilityGrid(library, options.market, {At(options.market.values, P::T)}, strikes, exports);

  const std::size_t width = exports.size();
  const std::size_t leftOut = grid.leftOut;
  std::string csv = "K";
  for (Export e : exports) csv += std::string(",") + Info(e).name;
  csv += ",note\n";
  for (std::size_t i = 0; i < strikes.size(); ++i) {
    csv += FormatDouble(strikes[i]);
    for (std::size_t j = 0; j < width; ++j) csv += "," + FormatDouble(grid.Vol(0, i, j));
    csv += "," + CsvField(grid.notes[i]) + "\n";
  }

  std::string why;
  if (!options.svg.empty()) {
    Chart chart;
    chart.title = "Heston implied volatility smile";
    for (Param p : kMarket) {
      chart.subtitle += (p == P::S ? "" : "  ") + std::string(ParamName(p)) + "=" + FormatDouble(At(options.market.values, p));
    }
    chart.xLabel = "strike K (" + (options.unit.empty() ? std::string("in the unit of S") : options.unit) + ")";
    chart.yLabel = "implied volatility (% per year)";
    chart.x = strikes;
    const Values& m = options.market.values;
    const double forward = Forward(m, At(m, P::T));
    chart.markers.push_back({forward, "forward " + Short(forward)});
    for (std::size_t j = 0; j < width; ++j) {
      ChartSeries s;
      s.name = Info(exports[j]).name;
      const bool exact = exports[j] == Export::HestonVol_exact;
      s.colour = exact ? "#1f5fa8" : "#c8302c";
      s.dashed = !exact;
      for (std::size_t i = 0; i < strikes.size(); ++i) s.y.push_back(grid.Drawn(0, i, j) ? 100 * grid.Vol(0, i, j) : std::nan(""));
      chart.series.push_back(std::move(s));
    }
    if (leftOut > 0) chart.footnotes.push_back(LeftOutFootnote(leftOut));
    if (!(forward >= strikes.front() && forward <= strikes.back())) {
      chart.footnotes.push_back("The forward " + Short(forward) + " lies outside the strikes drawn.");
    }
    if (!WriteAll(options.svg, RenderSvg(chart), &why)) {
      Complain(why);
      return kInputOutput;
    }
    if (leftOut > 0) Complain(LeftOutMessage(leftOut));
  }
  if (!WriteAll(options.output, csv, &why)) {
    Complain(why);
    return kInputOutput;
  }
  return kOk;
}

}  // namespace

Command AddSmileCommand(CLI::App& tool) {
  auto options = std::make_shared<SmileOptions>();
  CLI::App* app =
      tool.add_subcommand("smile", "Heston implied-volatility smile across strikes, as CSV (and SVG with --svg)");
  for (Param p : kMarket) AddNumber(app, p, &options->market.values, p != P::q)->default_str(p == P::q ? "0" : "");
  AddValueList(app, "--strikes", &options->strikes, "strikes", "K", kMaxStrikes);
  AddMethod(app, &options->method, {"exact", "fast", "both"});
  AddDrawingOutputs(app, &options->output, &options->svg, &options->unit, "the smile");
  app->footer(
      "The volatility of a put is that of the call (the prices are one parity apart), so there is no --kind.\n"
      "The drawing marks the forward S e^((r-q)T) and leaves out sentinel and unresolved volatilities.\n");
  return {app, [options](const Library& library) { return RunSmile(library, *options); }};
}

}  // namespace eurocall::tool
