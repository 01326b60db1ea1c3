// SPDX-License-Identifier: Apache-2.0
// The exact price's tail for the strikes of one maturity through the shared table of
// rules, against each strike's own tail: the whole outcome of every strike's
// integration bit for bit, while the table shares rules, when it is full, and when the
// error indicator goes on in the middle of a smile; and the smile's prices against the
// scalar price.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "heston/IntegrandTerms.h"
#include "heston/TailRuleCache.h"
#include "heston/heston.h"
#include "quadrature/quadrature.h"
#include "runtime/ErrorIndicator.h"
#include "support/Ulps.h"

namespace eurocall {
namespace {

using testing::BitExact;

constexpr double kTailStart = 1.0999999999999999;

// Strikes lo, ..., hi in n even steps: for S = 100 and r = 0.05 both signs of x.
std::vector<double> Strikes(int n, double lo, double hi) {
  std::vector<double> K(n);
  for (int i = 0; i < n; ++i) K[i] = lo + (hi - lo) * i / (n - 1);
  return K;
}

struct SmileCase {
  const char* what;
  double T, v0, theta, kappa, sigma, rho;
  std::vector<double> K;
  bool fillsTheTable;  // needs more distinct rules than the table holds
};
const double kS = 100.0, kR = 0.05;

// The typical request asks for about 19 rules a strike and 39 distinct ones over the
// smile; the short, wild set (sigma 1, rho -0.9, T 0.1) for about 300 a strike and 700
// distinct ones over strikes 40 to 200.
const SmileCase kSmiles[] = {
    {"typical", 1.0, 0.04, 0.04, 1.5, 0.3, -0.7, Strikes(20, 40, 200), false},
    {"short, sigma 1", 0.1, 0.01, 0.09, 0.5, 1.0, -0.9, Strikes(12, 40, 200), true},
};

struct TailOutcome {
  double result, error;
  int evaluations;
  IntegrationStatus status;
};

// A batch integrand that sets the error indicator right after rule number tSetAfterRule
// of the whole smile (1 for the first), where a rule's own power is the only call that
// could set it.
struct CountedRules {
  BatchIntegrand inner;
};
thread_local int tSetAfterRule = 0;
thread_local int tRules = 0;
void EvaluateAndCount(void* context, const double* phi, int count, double* values) {
  const BatchIntegrand& inner = static_cast<CountedRules*>(context)->inner;
  inner.evaluate(inner.context, phi, count, values);
  if (++tRules == tSetAfterRule) SetErrorIndicator(kDomainError);
}

// Every strike's tail in index order, through the table (shared) or one by one as
// HestonCall_exact integrates it; the table's rules in use at the end in stored.
std::vector<TailOutcome> TailsOfSmile(const SmileCase& c, bool shared, int setAfterRule, int& stored) {
  const IntegrandTerms terms = FormIntegrandTerms(c.T, c.theta, c.v0, c.kappa, c.sigma, c.rho);
  auto cache = std::make_unique<TailRuleCache>();
  StartTailRuleCache(*cache, terms);
  SetErrorIndicator(0);
  tSetAfterRule = setAfterRule;
  tRules = 0;
  std::vector<TailOutcome> outcomes;
  for (double K : c.K) {
    const double x = LogForwardMoneyness(kS, K, c.T * kR);
    TailIntegrand direct{&terms, x, std::exp(x)};
    SmileTailIntegrand viaTable{direct, cache.get()};
    CountedRules counted{shared ? BatchIntegrand{TheIntegrandOfSmileTail, &viaTable}
                                : BatchIntegrand{TheIntegrandOfTail, &direct}};
    TailOutcome o{};
    o.result = IntegrateToInfinity(BatchIntegrand{EvaluateAndCount, &counted}, kTailStart, 1, 0.0, 1e-8, o.error,
                                   o.evaluations, o.status);
    outcomes.push_back(o);
  }
  SetErrorIndicator(0);
  stored = cache->stored;
  return outcomes;
}

void ExpectSameOutcomes(const std::vector<TailOutcome>& got, const std::vector<TailOutcome>& expected,
                        const std::string& what) {
  ASSERT_EQ(got.size(), expected.size()) << what;
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_TRUE(BitExact(got[i].result, expected[i].result)) << what << ", strike " << i;
    EXPECT_TRUE(BitExact(got[i].error, expected[i].error)) << what << ", strike " << i;
    EXPECT_EQ(got[i].evaluations, expected[i].evaluations) << what << ", strike " << i;
    EXPECT_EQ(got[i].status, expected[i].status) << what << ", strike " << i;
  }
}

TEST(SmileTail, SharesRulesAcrossStrikesAndKeepsEveryOutcomeWhenTheTableIsFull) {
  for (const SmileCase& c : kSmiles) {
    int stored = 0, unused = 0;
    const std::vector<TailOutcome> viaTable = TailsOfSmile(c, true, 0, stored);
    const std::vector<TailOutcome> direct = TailsOfSmile(c, false, 0, unused);
    ExpectSameOutcomes(viaTable, direct, c.what);
    int rulesAsked = 0;
    for (const TailOutcome& o : direct) rulesAsked += o.evaluations / kRulePoints;
    if (c.fillsTheTable) {
      EXPECT_EQ(stored, kTailRuleCapacity) << c.what;
    } else {  // most rules came from the table
      EXPECT_LT(stored, rulesAsked / 5) << c.what << ": " << rulesAsked << " rules asked";
    }
  }
}

TEST(SmileTail, ARuleFromTheTableReadsTheIndicatorWhenItIsUsed) {
  // Set before the smile, during the first strike, or in a later strike: rules stored
  // before the indicator went on give 0 afterwards, as evaluated rules do.
  const SmileCase& c = kSmiles[0];
  int stored = 0;
  const std::vector<TailOutcome> clean = TailsOfSmile(c, false, 0, stored);
  const int firstStrikeRules = clean[0].evaluations / kRulePoints;
  for (int afterRule : {1, firstStrikeRules / 2, firstStrikeRules + 3, 5 * firstStrikeRules}) {
    const std::string what = "indicator after rule " + std::to_string(afterRule);
    const std::vector<TailOutcome> direct = TailsOfSmile(c, false, afterRule, stored);
    ExpectSameOutcomes(TailsOfSmile(c, true, afterRule, stored), direct, what);
    EXPECT_TRUE(BitExact(direct.back().result, 0.0)) << what;  // the indicator did reach the last strike
  }
}

TEST(SmileTail, TheSmilesPricesAreTheScalarPrices) {
  // S, K and r differ per option; the exact price as a whole, panels and tail, with the
  // table full for the second smile.
  for (const SmileCase& c : kSmiles) {
    const int n = static_cast<int>(c.K.size());
    std::vector<double> S(n), r(n), price(n);
    for (int i = 0; i < n; ++i) {
      S[i] = (i % 3 == 0) ? 90.0 : kS;
      r[i] = (i % 2 == 0) ? kR : -0.01;
    }
    SetErrorIndicator(0);
    HestonCallsOfOneMaturity_exact(c.T, c.v0, c.theta, c.kappa, c.sigma, c.rho, n, S.data(), c.K.data(), r.data(),
                                   price.data());
    for (int i = 0; i < n; ++i) {
      const double expected = HestonCall_exact(S[i], c.K[i], c.T, r[i], c.v0, c.theta, c.kappa, c.sigma, c.rho);
      EXPECT_TRUE(BitExact(price[i], expected)) << c.what << ", K " << c.K[i] << ": " << price[i] << " != " << expected;
    }
  }
}

}  // namespace
}  // namespace eurocall
