// SPDX-License-Identifier: Apache-2.0
// batch: good rows computed bit for bit as the library computes them, bad rows kept
// with empty results and a reason, untouched columns passed through, sentinels named,
// and the same bytes out for every thread count.
#include <cmath>

#include <gtest/gtest.h>

#include "support/Ulps.h"
#include "ToolHarness.h"

namespace eurocall::testing {
namespace {

// One fixture row: the input text, the arguments the library is called with when the row is good,
// and what the tool must report. The numeric fields are zero for rows that cannot be read, because
// those rows return before any library call.
struct Row {
  std::string csv;        // one input line
  // BSCall is checked with S, K, T, r, vol and BSVol with S, K, T, r, price. Row a9 keeps vol as
  // NAN because it is read fine and only fails the domain check.
  double S, K, T, r, vol, price;
  std::string error;      // empty for a good row, else the reason the tool must give
  std::string note;       // the sentinel BSVol must be named for, or the argument outside the model's domain
};

// Line 1 is the header; row i is on line i + 2 (no blank lines in between).
const char kHeader[] = "id,S,K,T,r,vol,price,desk";
// Nine rows cover a quoted comma, spaces and a plus sign, a non-number, an empty field, a short
// row, text after a closing quote and a NaN. Two prices make BSVol return a sentinel: 1e-20 gives
// 0 and 90 with r = 0 gives 2. Row a9 shows that a quoted "80" still reads as 80.
const Row kRows[] = {
    {"a1,100,100,1,0.05,0.2,10.450583572185558,\"rates, EMEA\"", 100, 100, 1, 0.05, 0.2, 10.450583572185558, "", ""},
    {"a2, 100 ,+90,0.5,0.01,0.35,12,plain", 100, 90, 0.5, 0.01, 0.35, 12, "", ""},
    {"a3,100,abc,1,0.05,0.2,5,\"say \"\"hi\"\"\"", 0, 0, 0, 0, 0, 0, "column 3 (K): 'abc' is not a number", ""},
    {"a4,100,120,0.5,0.01,0.3,1e-20,", 100, 120, 0.5, 0.01, 0.3, 1e-20, "", "BSVol: 0 = price rejected"},
    {"a5,100,100,1,0.05,,7,", 0, 0, 0, 0, 0, 0, "column 6 (vol): empty field", ""},
    {"a6,100,100,1,0,0.2,90,x", 100, 100, 1, 0, 0.2, 90, "", "BSVol: 2 = price outside the bracket [0.001, 2]"},
    {"a7,100,100", 0, 0, 0, 0, 0, 0, "3 fields where the header has 8", ""},
    {"a8,\"100\"x,100,1,0.05,0.2,7,", 0, 0, 0, 0, 0, 0, "column 2: text after the closing quote", ""},
    {"a9,\"80\",100,2,0.03,nan,7,", 80, 100, 2, 0.03, NAN, 7, "", "vol = nan is outside the model's domain (vol finite and >= 0)"},
};

// Each row gets its own trailing newline, so the last row is complete and row i of kRows sits on
// line i + 2.
std::string Fixture() {
  std::string csv = std::string(kHeader) + "\n";
  for (const Row& r : kRows) csv += r.csv + "\n";
  return csv;
}

// With two functions the output has 12 columns: 8 input columns, BSCall, BSVol, note and error.
// Status 1 means some rows were kept with empty results rather than the run failing.
TEST(Batch, GoodRowsComputedBadRowsKeptWithTheirReason) {
  const std::string input = WriteScratchFile("options.csv", Fixture());
  const Outcome o = RunTool({"batch", input, "--fn", "BSCall,BSVol", "--threads", "2"});
  EXPECT_EQ(o.status, 1);
  const auto out = ReadCsv(o.out);
  const auto lines = SplitLines(o.out);
  // Bad rows are not dropped: there is one output row per input row, plus the header.
  ASSERT_EQ(out.size(), 1 + std::size(kRows)) << o.out;
  EXPECT_EQ(lines[0], std::string(kHeader) + ",BSCall,BSVol,note,error");
  int bad = 0;
  for (std::size_t i = 0; i < std::size(kRows); ++i) {
    const Row& row = kRows[i];
    const auto& fields = out[i + 1];
    // This is the 1-based file line of the row, for example "4" for a3 at i = 2. It appears both
    // in the error column and in the "path:4:" message on standard error.
    const std::string line = std::to_string(i + 2);
    SCOPED_TRACE(row.csv);
    ASSERT_EQ(fields.size(), 12u);
    // Re-reading the row with the same CSV reader gives unquoted field values to compare against.
    // The raw-prefix check on the next line also proves that quoting such as "say ""hi""" is
    // written back byte for byte.
    const auto in = ReadCsv(row.csv + "\n")[0];
    // Every input field comes back as written, padded where the row was short.
    EXPECT_EQ(lines[i + 1].substr(0, row.csv.size() + 1), row.csv + ",");
    // Only the fields the row actually had are compared. For a7, with 3 fields, the output still
    // has 12, padded with empty fields.
    for (std::size_t c = 0; c < in.size(); ++c) EXPECT_EQ(fields[c], in[c]);
    // Rows that cannot be read (a3, a5, a7, a8) leave both results and the note empty. The reason
    // goes in the error column prefixed by "line N: ", and the same reason goes to standard error
    // prefixed by "path:N: ".
    if (!row.error.empty()) {
      ++bad;
      EXPECT_EQ(fields[8], "");
      EXPECT_EQ(fields[9], "");
      EXPECT_EQ(fields[10], "");
      EXPECT_EQ(fields[11], "line " + line + ": " + row.error);
      EXPECT_NE(o.err.find(input + ":" + line + ": " + row.error + "\n"), std::string::npos) << o.err;
      continue;
    }
    // Row a9 is read but lies outside the model's domain. Its message goes in the note column, not
    // the error column, and it is counted apart from the unreadable rows in the summary.
    if (row.note.find("outside the model's domain") != std::string::npos) {
      EXPECT_EQ(fields[8], "");
      EXPECT_EQ(fields[9], "");
      EXPECT_EQ(fields[10], row.note);
      EXPECT_EQ(fields[11], "");
      EXPECT_NE(o.err.find(input + ":" + line + ": " + row.note + "\n"), std::string::npos) << o.err;
      continue;
    }
    // Good rows must match the library's own result for the same arguments. For a4 and a6 the
    // BSVol value is the sentinel itself, and the note names it.
    const double call = Library().Call("BSCall", {row.S, row.K, row.T, row.r, row.vol});
    const double vol = Library().Call("BSVol", {row.S, row.K, row.T, row.r, row.price});
    EXPECT_TRUE(IsShortestRoundTrip(fields[8], call)) << fields[8] << " vs " << Show(call);
    EXPECT_TRUE(IsShortestRoundTrip(fields[9], vol)) << fields[9] << " vs " << Show(vol);
    EXPECT_EQ(fields[10], row.note);
    EXPECT_EQ(fields[11], "");
  }
  // With this fixture bad is 4 and the domain row is 1, so the expected summary reads "4 of 9 rows
  // could not be read, 1 lies outside the model's domain".
  EXPECT_NE(o.err.find(std::to_string(bad) + " of " + std::to_string(std::size(kRows)) +
                       " rows could not be read, 1 lies outside the model's domain; their results are empty"),
            std::string::npos)
      << o.err;
  // The worked row.
  EXPECT_TRUE(WithinUlps(ParseNumber(out[1][8]).value_or(NAN), 10.450583572185558, 4));
  // BSVol on row a1's price gives back vol 0.2, off by about 1.2e-14. The 4-ulp tolerance pins
  // that exact value.
  EXPECT_TRUE(WithinUlps(ParseNumber(out[1][9]).value_or(NAN), 0.20000000000001211, 4));
}

// The same fixture is run twice: once piped from standard input to standard output, and once with
// "-" as the input and -o to a file. The file must hold the same bytes and standard output must
// stay empty. Messages name standard input "<stdin>".
TEST(Batch, StandardInputAndOutputFileGiveTheSameBytes) {
  const Outcome piped = RunTool({"batch", "--fn", "BSVol", "--threads", "1"}, WithInput(Fixture()));
  const std::string target = ScratchDir() + "/out.csv";
  const Outcome filed = RunTool({"batch", "-", "-o", target, "--fn", "BSVol", "--threads", "1"}, WithInput(Fixture()));
  EXPECT_EQ(piped.status, 1);
  EXPECT_EQ(filed.status, 1);
  EXPECT_EQ(filed.out, "");
  EXPECT_EQ(ReadFile(target), piped.out);
  EXPECT_NE(piped.err.find("<stdin>:4: column 3 (K)"), std::string::npos) << piped.err;
}

// A single good row gives status 0 and nothing on standard error. The header gains BSCall, then
// note and error.
TEST(Batch, ResultColumnsThenNoteAndError) {
  const Outcome o = RunTool({"batch", "--fn", "BSCall"}, WithInput("S,K,T,r,vol\n100,100,1,0.05,0.2\n"));
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");
  const auto lines = SplitLines(o.out);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "S,K,T,r,vol,BSCall,note,error");
  const double call = Library().Call("BSCall", {100, 100, 1, 0.05, 0.2});
  // The prefix "100,100,1,0.05,0.2," is 19 characters and the empty note and error add ",," (2
  // characters). So the result text starts at 19 and is size − 21 long.
  EXPECT_TRUE(IsShortestRoundTrip(lines[1].substr(19, lines[1].size() - 21), call)) << lines[1];
}

// Each case gives a header whose separator is taken from the header itself, or forced by --sep.
// The output must reuse that separator throughout.
TEST(Batch, CsvAsSpreadsheetsWriteIt) {
  const double call = Library().Call("BSCall", {100, 100, 1, 0.05, 0.2});
  struct Case {
    std::string what, input;
    std::vector<std::string> extra;  // more arguments
    std::string header;              // the output's first line
    char separator;
  };
  // In the --sep cases the header holds commas inside quotes or five semicolons. Guessing from the
  // header could pick the wrong separator; --sep overrides it.
  const Case cases[] = {
      {"header names in any case", "s,k,t,R,Vol\n100,100,1,0.05,0.2\n", {}, "s,k,t,R,Vol,BSCall,note,error", ','},
      {"semicolons, as the header shows", "id;S;K;T;r;vol\n\"a;b\";100;100;1;0.05;0.2\n", {},
       "id;S;K;T;r;vol;BSCall;note;error", ';'},
      {"tabs, CRLF and a byte order mark", "\xEF\xBB\xBFS\tK\tT\tr\tvol\r\n100\t100\t1\t0.05\t0.2\r\n", {},
       "S\tK\tT\tr\tvol\tBSCall\tnote\terror", '\t'},
      {"--sep ; over a header with commas", "S;K;T;r;vol;\"note, kept\"\n100;100;1;0.05;0.2;\"a, b\"\n", {"--sep", ";"},
       "S;K;T;r;vol;\"note, kept\";BSCall;note;error", ';'},
      {"--sep tab over a header with as many semicolons", "S\tK\tT\tr\tvol\ta;b;c;d;e\n100\t100\t1\t0.05\t0.2\t1;2;3;4;5\n",
       {"--sep", "tab"}, "S\tK\tT\tr\tvol\ta;b;c;d;e\tBSCall\tnote\terror", '\t'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {"batch", "--fn", "BSCall"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const Outcome o = RunTool(args, WithInput(c.input));
    ASSERT_EQ(o.status, 0) << o.err;
    const auto lines = SplitLines(o.out);
    ASSERT_EQ(lines.size(), 2u) << o.out;
    EXPECT_EQ(lines[0], c.header);
    const std::string row = lines[1];
    ASSERT_GE(row.size(), 3u);
    // The last two characters are the separators in front of the empty note and error fields.
    EXPECT_EQ(row.substr(row.size() - 2), std::string(2, c.separator));
    const std::string fields = row.substr(0, row.size() - 2);
    // The result is the field right before note and error. rfind finds it even when earlier input
    // fields hold the separator inside quotes.
    const std::string result = fields.substr(fields.rfind(c.separator) + 1);
    EXPECT_TRUE(IsShortestRoundTrip(result, call)) << row;
  }
  // A separator the tool does not know makes the header one column: the message says so.
  const Outcome bars = RunTool({"batch", "--fn", "BSCall"}, WithInput("S|K|T|r|vol\n100|100|1|0.05|0.2\n"));
  // With '|' unknown, the whole header "S|K|T|r|vol" is one column, so BSCall finds no column S
  // and the tool stops with status 4 before computing anything.
  EXPECT_EQ(bars.status, 4);
  EXPECT_NE(bars.err.find("<stdin>:1: the header has no column 'S' (read by BSCall); it is read as one column"),
            std::string::npos)
      << bars.err;
}

// --fn takes export names or command names, with spaces around commas, and --method picks the
// exact, fast or both variants. A repeated --fn appends its columns in the order given.
TEST(Batch, FunctionsByExportOrCommandNameInACommaListWithSpaces) {
  const std::string csv = "S,K,T,r,vol,price,v0,theta,kappa,sigma,rho\n100,100,1,0.05,0.2,10,0.04,0.04,1.5,0.3,-0.7\n";
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> columns;
  };
  const Case cases[] = {
      {{"--fn", "BSCall, BSVol"}, {"BSCall", "BSVol"}},
      {{"--fn", " bs-call ,bs-vol "}, {"BSCall", "BSVol"}},
      {{"--fn", "heston-call"}, {"HestonCall_exact"}},
      {{"--fn", "heston-call, heston-vol", "--method", "fast"}, {"HestonCall_fast", "HestonVol_fast"}},
      {{"--fn", "heston-call", "--method", "both"}, {"HestonCall_exact", "HestonCall_fast"}},
      {{"--fn", "HestonCall_fast", "--fn", "heston-call,BSCall"}, {"HestonCall_fast", "HestonCall_exact", "BSCall"}},
  };
  const std::vector<double> heston = {100, 100, 1, 0.05, 0.04, 0.04, 1.5, 0.3, -0.7};
  // BSVol reads the price column (10), while the Heston exports share the nine Heston arguments in
  // the library's order.
  const std::map<std::string, std::vector<double>> arguments = {
      {"BSCall", {100, 100, 1, 0.05, 0.2}}, {"BSVol", {100, 100, 1, 0.05, 10}},
      {"HestonCall_exact", heston},         {"HestonCall_fast", heston},
      {"HestonVol_fast", heston}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    std::vector<std::string> args = {"batch"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome o = RunTool(args, WithInput(csv));
    ASSERT_EQ(o.status, 0) << o.err;
    const auto rows = ReadCsv(o.out);
    ASSERT_EQ(rows.size(), 2u);
    // The input has 11 columns, then one column per function, then note and error.
    ASSERT_EQ(rows[0].size(), 11 + c.columns.size() + 2);
    for (std::size_t j = 0; j < c.columns.size(); ++j) {
      EXPECT_EQ(rows[0][11 + j], c.columns[j]);
      const double expected = Library().Call(c.columns[j], arguments.at(c.columns[j]));
      EXPECT_TRUE(IsShortestRoundTrip(rows[1][11 + j], expected)) << rows[1][11 + j] << " vs " << Show(expected);
    }
  }
  // Each --fn takes one argument: a file named after it is the input.
  const std::string file = WriteScratchFile("after-fn.csv", csv);
  // The file named right after "--fn BSCall" must be taken as the input, not as a second function
  // list.
  const Outcome after = RunTool({"batch", "--fn", "BSCall", file});
  EXPECT_EQ(after.status, 0) << after.err;
  EXPECT_EQ(ReadCsv(after.out).size(), 2u);
}

// Rows spread over a range of inputs; with `heston` the Heston columns too.
std::string ManyRows(bool heston, int count) {
  // The moduli 17, 7, 11 and 13 vary independently, so rows mix strikes, maturities and vols. For
  // example, i = 20 gives K = 75, T = 2.5, vol = 0.68 and price = 18.5. std::to_string writes six
  // decimals, such as "75.000000".
  std::string csv = heston ? "S,K,T,r,vol,price,v0,theta,kappa,sigma,rho,x,phi\n" : "S,K,T,r,vol,price\n";
  for (int i = 0; i < count; ++i) {
    const double K = 60 + i % 17 * 5, T = 0.1 + i % 7 * 0.4, vol = 0.05 + i % 11 * 0.07;
    csv += "100," + std::to_string(K) + "," + std::to_string(T) + ",0.02," + std::to_string(vol) + "," +
           std::to_string(1 + i % 13 * 2.5);
    // The extra columns x and phi feed only the integrand exports.
    if (heston) {
      csv += "," + std::to_string(0.01 + i % 5 * 0.02) + "," + std::to_string(0.02 + i % 3 * 0.03) + "," +
             std::to_string(0.5 + i % 4) + "," + std::to_string(0.1 + i % 6 * 0.15) + "," +
             std::to_string(-0.9 + i % 10 * 0.19) + "," + std::to_string(-0.5 + i % 9 * 0.12) + "," +
             std::to_string(0.05 + i % 8 * 1.3);
    }
    csv += "\n";
  }
  return csv;
}

// The one-thread output is the reference: runs with 2, 4 and 7 threads must give identical bytes.
// Every result is then checked against the library by reading the arguments back from the input.
void CheckThreadCountsAgree(const std::string& csv, const std::string& fns) {
  const Outcome one = RunTool({"batch", "--fn", fns, "--threads", "1"}, WithInput(csv));
  ASSERT_EQ(one.status, 0) << one.err;
  for (const char* n : {"2", "4", "7"}) {
    const Outcome many = RunTool({"batch", "--fn", fns, "--threads", n}, WithInput(csv));
    EXPECT_EQ(many.status, 0);
    EXPECT_TRUE(many.out == one.out) << "--threads " << n << " differs from --threads 1";
  }
  // And every value is the library's.
  const auto in = ReadCsv(csv), out = ReadCsv(one.out);
  ASSERT_EQ(out.size(), in.size());
  std::vector<std::string> names;
  // These names are the output columns past the input columns, including note and error, which are
  // skipped below.
  for (std::size_t c = in[0].size(); c < out[0].size(); ++c) names.push_back(out[0][c]);
  for (std::size_t i = 1; i < in.size(); ++i) {
    std::map<std::string, double> v;
    // Values are keyed by header name. value() throws if a field does not parse, which the
    // generated inputs never trigger.
    for (std::size_t c = 0; c < in[0].size(); ++c) v[in[0][c]] = ParseNumber(in[i][c]).value();
    // Argument orders follow the library: the real integrands take theta before v0, while
    // theIntegrand takes v0 before theta.
    const std::map<std::string, std::vector<double>> args = {
        {"BSCall", {v["S"], v["K"], v["T"], v["r"], v["vol"]}},
        {"BSVol", {v["S"], v["K"], v["T"], v["r"], v["price"]}},
        {"HestonCall_exact", {v["S"], v["K"], v["T"], v["r"], v["v0"], v["theta"], v["kappa"], v["sigma"], v["rho"]}},
        {"HestonCall_fast", {v["S"], v["K"], v["T"], v["r"], v["v0"], v["theta"], v["kappa"], v["sigma"], v["rho"]}},
        {"HestonVol_exact", {v["S"], v["K"], v["T"], v["r"], v["v0"], v["theta"], v["kappa"], v["sigma"], v["rho"]}},
        {"HestonVol_fast", {v["S"], v["K"], v["T"], v["r"], v["v0"], v["theta"], v["kappa"], v["sigma"], v["rho"]}},
        {"RealIntegrand_j0", {v["x"], v["T"], v["theta"], v["v0"], v["kappa"], v["sigma"], v["rho"], v["phi"]}},
        {"RealIntegrand_j1", {v["x"], v["T"], v["theta"], v["v0"], v["kappa"], v["sigma"], v["rho"], v["phi"]}},
        {"theIntegrand", {v["x"], v["T"], v["v0"], v["theta"], v["kappa"], v["sigma"], v["rho"], v["phi"]}},
    };
    for (std::size_t j = 0; j < names.size(); ++j) {
      if (names[j] == "note" || names[j] == "error") continue;
      // args.at throws for a name missing from the map, so every function passed in fns must be
      // listed above.
      const double expected = Library().Call(names[j], args.at(names[j]));
      EXPECT_TRUE(IsShortestRoundTrip(out[i][in[0].size() + j], expected))
          << "row " << i << " " << names[j] << ": " << out[i][in[0].size() + j] << " vs " << Show(expected);
    }
  }
}

TEST(Batch, BlackScholesSameBytesForEveryThreadCount) {
  CheckThreadCountsAgree(ManyRows(false, 3000), "BSCall,BSVol");  // three chunks
}

TEST(Batch, HestonSameBytesForEveryThreadCount) {
  // Only exports the library has are tested; the rest are gathered in notYet. The skip comes after
  // the check, so the available ones still run. substr(1) drops the leading comma.
  std::string fns = "BSCall,BSVol", notYet;
  for (const char* name : {"HestonCall_exact", "HestonCall_fast", "HestonVol_exact", "HestonVol_fast",
                           "RealIntegrand_j0", "RealIntegrand_j1", "theIntegrand"}) {
    (Library().Has(name) ? fns : notYet) += std::string(",") + name;
  }
  CheckThreadCountsAgree(ManyRows(true, 60), fns);
  if (!notYet.empty()) GTEST_SKIP() << "the library does not export " << notYet.substr(1) << " yet";
}

TEST(Batch, HestonRowsOfOneMaturityInAnyOrderEachTheLibrarysPrice) {
  // Three smiles of 40 strikes with their rows interleaved, across two chunks: rows of a
  // maturity are priced together, and each value must still be its own export's.
  std::string csv = "S,K,T,r,v0,theta,kappa,sigma,rho\n";
  const char* maturities[] = {"0.25", "1", "3"};
  // i / 3 steps the strike by 1.5 from 70 to 128.5, while i % 3 cycles the maturity. Neighbouring
  // rows therefore never share a maturity, and each strike appears once per maturity.
  for (int i = 0; i < 120; ++i) {
    csv += "100," + std::to_string(70 + i / 3 * 1.5) + "," + maturities[i % 3] + ",0.03,0.04,0.05,1.5,0.5,-0.7\n";
  }
  // Unlike the test above, this one checks no export first, so all four Heston exports must exist.
  CheckThreadCountsAgree(csv, "HestonCall_exact,HestonCall_fast,HestonVol_exact,HestonVol_fast");
}

}  // namespace
}  // namespace eurocall::testing
