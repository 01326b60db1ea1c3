// SPDX-License-Identifier: Apache-2.0
// surface: a row per maturity and strike with the library's Heston volatilities, and a
// drawing with a line per maturity.
#include <cmath>
#include <cstdio>

#include <gtest/gtest.h>

#include "support/Ulps.h"
#include "SvgRendering.h"
#include "ToolHarness.h"

namespace eurocall::testing {
namespace {

// The Heston inputs shared by the surface tests; the library calls take them after S, K, T and r,
// in this order.
const std::vector<std::string> kModel = {"--v0", "0.04", "--theta", "0.05", "--kappa", "1.5", "--sigma", "0.5", "--rho", "-0.7"};

std::vector<std::string> Surface(const std::vector<std::string>& market, const std::vector<std::string>& extra) {
  std::vector<std::string> a = {"surface"};
  a.insert(a.end(), market.begin(), market.end());
  a.insert(a.end(), kModel.begin(), kModel.end());
  a.insert(a.end(), extra.begin(), extra.end());
  return a;
}

TEST(Surface, ARowPerMaturityAndStrikeWithTheLibrarysVolatilities) {
  struct Case {
    std::string strikes, maturities, method;
    std::vector<double> K, T;  // as the tool must read them
    std::vector<std::string> columns;
  };
  // An empty K means the strikes are built from 60:140:1 below. The second case checks that
  // 0.1:0.3:0.1 gives LO + i STEP, ending on 0.3.
  const Case cases[] = {
      // More strikes than the library's 64-element window, and a maturity of 0 (sentinels).
      {"60:140:1", "0,0.25,1,5", "both", {}, {0, 0.25, 1, 5}, {"HestonVol_exact", "HestonVol_fast"}},
      {"80,95.5,100,130", "0.1:0.3:0.1", "fast", {80, 95.5, 100, 130}, {0.1, 0.1 + 0.1, 0.1 + 2 * 0.1}, {"HestonVol_fast"}},
      {"100:100:1", "2", "exact", {100}, {2}, {"HestonVol_exact"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.strikes + " x " + c.maturities + " " + c.method);
    std::vector<double> K = c.K;
    if (K.empty()) {
      // 60:140:1 gives 81 strikes, so the first case expects 4 x 81 = 324 rows after the header.
      for (int i = 0; i <= 80; ++i) K.push_back(60 + i);
    }
    const Outcome o =
        RunTool(Surface({"--S", "100", "--r", "0.03"}, {"--strikes", c.strikes, "--maturities", c.maturities, "--method", c.method}));
    ASSERT_EQ(o.status, 0) << o.err;
    const auto rows = ReadCsv(o.out);
    ASSERT_EQ(rows.size(), 1 + c.T.size() * K.size()) << o.out;
    std::vector<std::string> header = {"T", "K"};
    header.insert(header.end(), c.columns.begin(), c.columns.end());
    header.push_back("note");
    EXPECT_EQ(rows[0], header);
    std::size_t row = 1;
    // Rows must come maturity by maturity, with every strike in order within each maturity.
    for (double T : c.T) {
      for (double k : K) {
        const auto& fields = rows[row++];
        ASSERT_EQ(fields.size(), header.size());
        EXPECT_TRUE(IsShortestRoundTrip(fields[0], T)) << fields[0];
        EXPECT_TRUE(IsShortestRoundTrip(fields[1], k)) << fields[1];
        for (std::size_t j = 0; j < c.columns.size(); ++j) {
          // The expected value is the library export called directly, including at T = 0.
          const double expected = Library().Call(c.columns[j], {100, k, T, 0.03, 0.04, 0.05, 1.5, 0.5, -0.7});
          EXPECT_TRUE(IsShortestRoundTrip(fields[2 + j], expected)) << fields[2 + j] << " vs " << Show(expected);
        }
      }
    }
  }
}

TEST(Surface, WithADividendEveryPointIsTheOneShotCommands) {
  // The dividend enters through the forward-equivalent spot, as in heston-vol: each point
  // of the grid must print what heston-vol prints for it alone.
  const std::vector<std::string> market = {"--S", "4523.25", "--r", "0.0525", "--q", "0.0135"};
  const Outcome o = RunTool(Surface(market, {"--strikes", "3800,4500,5200", "--maturities", "0.0833,0.5,2"}));
  ASSERT_EQ(o.status, 0) << o.err;
  const auto rows = ReadCsv(o.out);
  // Three strikes by three maturities gives 9 rows, plus the header.
  ASSERT_EQ(rows.size(), 10u) << o.out;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    // Columns 2 and 3 hold the exact and fast volatilities, since the default method gives both.
    for (const auto& [column, method] : {std::pair{2, "exact"}, std::pair{3, "fast"}}) {
      std::vector<std::string> single = {"heston-vol", "--T", rows[i][0], "--K", rows[i][1], "--method", method};
      single.insert(single.end(), market.begin(), market.end());
      single.insert(single.end(), kModel.begin(), kModel.end());
      const Outcome alone = RunTool(single);
      ASSERT_EQ(alone.status, 0) << alone.err;
      // The one-shot command prints the volatility alone and a newline, so the grid's field must
      // be the same text.
      EXPECT_EQ(rows[i][column] + "\n", alone.out) << "T=" << rows[i][0] << " K=" << rows[i][1] << " " << method;
    }
  }
}

TEST(Surface, TheDrawingHasALinePerMaturityWithItsForwardAndStaysInItsCanvas) {
  const std::vector<std::string> market = {"--S", "100", "--r", "0.05", "--q", "0.01"};
  const std::string svg = ScratchDir() + "/surface.svg";
  const Outcome o = RunTool(Surface(market, {"--strikes", "70:130:5", "--maturities", "0.25,1,3", "--svg", svg,
                                             "--unit", "USD"}));
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string drawing = ReadFile(svg);
  EXPECT_EQ(drawing.rfind("<?xml", 0), 0u);
  // 70:130:5 gives 13 strikes; each of the three maturities has an exact and a fast line with a
  // circle per strike, and one marker.
  EXPECT_EQ(Count(drawing, "<polyline "), 3u * 2);  // exact and fast per maturity
  EXPECT_EQ(Count(drawing, "<circle "), 3u * 2 * 13);
  EXPECT_EQ(Count(drawing, "class=\"marker\""), 3u);
  // Each maturity's legend entry gives its forward S e^((r-q)T).
  for (long double T : {0.25L, 1.0L, 3.0L}) {
    char entry[64];
    // For T = 1 this gives 100 e^0.04, printed as "104.081".
    std::snprintf(entry, sizeof entry, ">T=%.6Lg, forward %.6Lg</text>", T, 100 * std::exp((0.05L - 0.01L) * T));
    EXPECT_NE(drawing.find(entry), std::string::npos) << entry;
  }
  EXPECT_NE(drawing.find(">strike K (USD)</text>"), std::string::npos);
  EXPECT_NE(drawing.find("Solid lines: HestonVol_exact; dashed: HestonVol_fast."), std::string::npos);
  EXPECT_EQ(Count(drawing, "<"), Count(drawing, ">"));

  // Skipped only after the markup checks, so those still run where no renderer was found.
  if (!CanRender()) GTEST_SKIP() << "rsvg-convert or libpng was not found when the tests were built";
  constexpr int kMargin = 200;
  std::string why;
  const auto whole = RenderBeyondTheCanvas(drawing, kMargin, &why);
  ASSERT_TRUE(whole) << why;
  EXPECT_EQ(InkBeyondTheCanvas(*whole), "");
}

}  // namespace
}  // namespace eurocall::testing
