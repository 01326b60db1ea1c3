// SPDX-License-Identifier: Apache-2.0
#ifndef EUROCALL_HESTON_TAILRULECACHE_H
#define EUROCALL_HESTON_TAILRULECACHE_H

// The exact price's adaptive tail for many strikes of one maturity. Every tail starts
// at the same bound and bisects the same (0, 1] of the integrator's variable, so the
// rules of different strikes fall on the same subintervals, with the same 15 phi to the
// bit; only which subintervals a strike visits depends on its x. The x-free exponents
// of a rule's nodes (IntegrandLanes.h) are kept in a fixed-size table on the caller's
// stack, keyed by the bits of the 15 phi, and each strike combines them at its own x.
#include <cstdint>

#include "heston/IntegrandLanes.h"
#include "heston/IntegrandTerms.h"
#include "heston/heston.h"
#include "quadrature/quadrature.h"

namespace eurocall {

// Rules kept for one maturity. A smile of the typical request meets 27 distinct tail
// rules over strikes 70 to 130 (39 over 40 to 200), short maturities and low variance
// up to about 140 over the wide strikes; 99 % of random 64-strike smiles of sound
// parameters need at most 87. Only wild sets (sigma >= 1 at short T) need hundreds
// (about 290 over 70 to 130): there the first 128 rules, those every strike visits
// first, still serve 60 % of the rules asked for. 840 bytes a rule: about 105 KB.
constexpr int kTailRuleCapacity = 128;
// Hash buckets, twice the rules, so that a probe ends at an empty bucket soon, and
// always: at most half of them are ever taken.
constexpr int kTailRuleBuckets = 2 * kTailRuleCapacity;
static_assert((kTailRuleBuckets & (kTailRuleBuckets - 1)) == 0, "the hash is masked to the buckets");

struct TailRuleCache {
  const IntegrandTerms* terms;
  int stored;                               // rules in use, slots 0 .. stored - 1
  std::int16_t slotOf[kTailRuleBuckets];    // -1: empty bucket
  double phi[kTailRuleCapacity][kRulePoints];  // the key: a rule's points as given
  FrequencyExponents<kRulePoints> exponents[kTailRuleCapacity];
};

// An empty table for the parameter set of terms; only the buckets are written.
void StartTailRuleCache(TailRuleCache& cache, const IntegrandTerms& terms);

// The tail integrand of one strike: theIntegrand at every phi of a rule, from the
// table where the rule is in it, formed and stored where it is not and there is room,
// evaluated directly (TheIntegrandOfTail) otherwise. Every value is TheIntegrandOfTail's
// for direct, bit for bit, with the error indicator read at the time of the
// evaluation, whenever the rule was stored.
struct SmileTailIntegrand {
  TailIntegrand direct;  // direct.terms is cache->terms
  TailRuleCache* cache;
};
// context points at a SmileTailIntegrand; values[i] = theIntegrand at phi[i], i < count.
void TheIntegrandOfSmileTail(void* context, const double* phi, int count, double* values);

// TailIntegral(*cache.terms, x, expX, tailStart), bit for bit, through the table.
double SmileTailIntegral(TailRuleCache& cache, double x, double expX, double tailStart);

}  // namespace eurocall

#endif
