// SPDX-License-Identifier: Apache-2.0
// SmileTailIntegral: HestonCall_exact's tail integral of one strike of a smile, its
// rules' x-free exponents shared with the other strikes through a bounded table
// (TailRuleCache.h).
//
// Method: the integrator asks for one rule at a time, 15 points. The rule is looked up
// by the bits of all 15 points (a hash of the first, the rule's centre, which no two
// subintervals share, picks the bucket; linear probing from there); the exponents of a
// stored rule are combined at this strike's x by TheIntegrandOfExponents, exactly the
// last step of TheIntegrandAt, so the values are the direct ones to the bit.
//
//   rule stored                 -> combined at x (the indicator read now, as directly)
//   not stored, room left       -> exponents formed and stored, then combined at x
//   not stored, table full      -> evaluated directly, nothing stored
//   a batch of other than 15    -> evaluated directly (the whole line's 30; not asked
//                                  for by the tail)
//   ErrorIndicator() > 0        -> +0 at every point, stored or not
//
// Memory: kTailRuleCapacity rules of 840 bytes and 512 bytes of buckets, about 105 KB,
// in the caller's TailRuleCache; nothing grows with the number of strikes or rules.
#include "heston/TailRuleCache.h"

#include <cstring>

namespace eurocall {

namespace {

int BucketOf(const double* phi) {
  std::uint64_t bits;
  std::memcpy(&bits, &phi[0], sizeof bits);
  // Fibonacci hashing: the top bits of the product mix every bit of the centre.
  constexpr int kBucketBits = 8;
  static_assert(kTailRuleBuckets == 1 << kBucketBits);
  return static_cast<int>((bits * 0x9E3779B97F4A7C15u) >> (64 - kBucketBits));
}

// The slot of the rule at phi, formed now if there is room; -1 when the table is full.
int SlotOfRule(TailRuleCache& cache, const double* phi) {
  constexpr std::size_t kKeyBytes = sizeof cache.phi[0];
  int bucket = BucketOf(phi);
  while (cache.slotOf[bucket] >= 0) {
    const int slot = cache.slotOf[bucket];
    if (std::memcmp(cache.phi[slot], phi, kKeyBytes) == 0) return slot;
    bucket = (bucket + 1) & (kTailRuleBuckets - 1);
  }
  if (cache.stored == kTailRuleCapacity) return -1;
  const int slot = cache.stored++;
  cache.slotOf[bucket] = static_cast<std::int16_t>(slot);
  std::memcpy(cache.phi[slot], phi, kKeyBytes);
  double floored[kRulePoints];
  FormFrequencyExponentsAt<kRulePoints>(*cache.terms, phi, floored, cache.exponents[slot]);
  return slot;
}

}  // namespace

void StartTailRuleCache(TailRuleCache& cache, const IntegrandTerms& terms) {
  cache.terms = &terms;
  cache.stored = 0;
  for (std::int16_t& slot : cache.slotOf) slot = -1;
}

void TheIntegrandOfSmileTail(void* context, const double* phi, int count, double* values) {
  SmileTailIntegrand& tail = *static_cast<SmileTailIntegrand*>(context);
  const int slot = (count == kRulePoints) ? SlotOfRule(*tail.cache, phi) : -1;
  if (slot < 0) {
    TheIntegrandOfTail(&tail.direct, phi, count, values);
    return;
  }
  double floored[kRulePoints];
  for (int i = 0; i < kRulePoints; ++i) floored[i] = FlooredPhi(phi[i]);
  TheIntegrandOfExponents<kRulePoints>(tail.cache->exponents[slot], tail.direct.x, tail.direct.expX, floored, values);
}

double SmileTailIntegral(TailRuleCache& cache, double x, double expX, double tailStart) {
  SmileTailIntegrand integrand{{cache.terms, x, expX}, &cache};
  return TailIntegralOf(BatchIntegrand{TheIntegrandOfSmileTail, &integrand}, tailStart);
}

}  // namespace eurocall
