// SPDX-License-Identifier: Apache-2.0
#ifndef EUROCALL_ARRAYS_MATURITYGROUPS_H
#define EUROCALL_ARRAYS_MATURITYGROUPS_H

// The Heston prices of an array call, with the elements of one maturity priced
// together whatever order the caller gave them in.
//
// Method: the call is cut into blocks of kMaturityBlock consecutive elements. A block's
// element indices are sorted by the bits of the six shared arguments (T, v0, theta,
// kappa, sigma, rho, compared as unsigned 64-bit integers, lexicographically; ties by
// index), so every run of equal keys holds one maturity's elements in index order. Each
// run goes, in chunks of up to kMaturityGroup, to one priceGroup call (the size of its
// gather buffers); a chunk of one goes to the scalar price. Arguments with stride 0 are
// the same for every element and are left out of the comparison; when all six are, the
// block is one run without sorting, and a block already in key order is not sorted.
//
//   run of one element                 -> priceOne, the scalar price itself
//   run longer than kMaturityGroup     -> chunks in index order, each forming its own
//                                         shared exponents
//   NaN among the shared arguments     -> compared by its bits like any other value
//   +0 and -0                          -> different keys: partners form the very same terms
//   partners in different blocks       -> priced apart; each result is the same
//
// Error indicator: each result is the scalar export's on the same arguments, including
// what the library's per-thread error indicator does to later elements. Grouped pricing
// runs a block out of index order, which cannot matter while the indicator stays as it
// was (it is read, never cleared, and set at the block's start it stays set). Should it
// go on within a block (an overflow in the exact tail's error estimate; never on sound
// inputs), it is put back to its value at the block's start and the whole block is
// priced again one element at a time in index order.
//
// Memory: the block's sorted indices (2 bytes each, 2 KB) and the gather buffers of one
// chunk (4 arrays of kMaturityGroup doubles, 2 KB) on the caller's stack, besides what
// the price routines take; nothing on the heap.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "arrays/StridedArray.h"
#include "runtime/ErrorIndicator.h"

namespace eurocall {

constexpr std::size_t kMaturityBlock = 1024;  // elements sorted together
constexpr int kMaturityGroup = 64;            // options in one priceGroup call
static_assert(kMaturityBlock - 1 <= UINT16_MAX, "a block's indices are stored in 16 bits");

struct HestonInputs {
  StridedInput S, K, T, r, v0, theta, kappa, sigma, rho;
};

inline std::uint64_t BitsOf(double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

// The shared arguments that differ from element to element: those with stride != 0.
struct MaturityKey {
  const StridedInput* varying[6];
  int count;
};

inline MaturityKey MaturityKeyOf(const HestonInputs& in) {
  MaturityKey key{{}, 0};
  for (const StridedInput* p : {&in.T, &in.v0, &in.theta, &in.kappa, &in.sigma, &in.rho}) {
    if (p->stride != 0) key.varying[key.count++] = p;
  }
  return key;
}

// -1, 0 or +1 as element i's key is below, equal to or above element j's.
inline int CompareKeys(const MaturityKey& key, std::size_t i, std::size_t j) {
  for (int k = 0; k < key.count; ++k) {
    const std::uint64_t u = BitsOf((*key.varying[k])[i]), v = BitsOf((*key.varying[k])[j]);
    if (u != v) return (u < v) ? -1 : 1;
  }
  return 0;
}

// out[i] = finish(S, K, T, r, price) with price = priceOne(S, K, T, r, v0, ...) for
// every element, the prices of one maturity through priceGroup(T, v0, theta, kappa,
// sigma, rho, count, S[], K[], r[], price[]).
template <class PriceGroup, class PriceOne, class Finish>
void PriceByMaturity(const HestonInputs& in, std::size_t n, StridedOutput out, PriceGroup priceGroup,
                     PriceOne priceOne, Finish finish) {
  const MaturityKey key = MaturityKeyOf(in);
  std::uint16_t order[kMaturityBlock];
  double S[kMaturityGroup], K[kMaturityGroup], r[kMaturityGroup], price[kMaturityGroup];

  const auto priceAlone = [&](std::size_t j) {
    out[j] = finish(in.S[j], in.K[j], in.T[j], in.r[j],
                    priceOne(in.S[j], in.K[j], in.T[j], in.r[j], in.v0[j], in.theta[j], in.kappa[j], in.sigma[j],
                             in.rho[j]));
  };
  // Elements first + members[0 .. count), all of one maturity, in index order.
  const auto priceChunk = [&](std::size_t first, const std::uint16_t* members, int count) {
    if (count == 1) {
      priceAlone(first + members[0]);
      return;
    }
    for (int m = 0; m < count; ++m) {
      const std::size_t j = first + members[m];
      S[m] = in.S[j];
      K[m] = in.K[j];
      r[m] = in.r[j];
    }
    const std::size_t j0 = first + members[0];
    priceGroup(in.T[j0], in.v0[j0], in.theta[j0], in.kappa[j0], in.sigma[j0], in.rho[j0], count, S, K, r, price);
    for (int m = 0; m < count; ++m) {
      const std::size_t j = first + members[m];
      out[j] = finish(S[m], K[m], in.T[j], r[m], price[m]);
    }
  };

  for (std::size_t first = 0; first < n; first += kMaturityBlock) {
    const std::size_t size = std::min(kMaturityBlock, n - first);
    const int indicatorBefore = ErrorIndicator();

    bool sorted = true;
    for (std::size_t i = 0; i < size; ++i) {
      order[i] = static_cast<std::uint16_t>(i);
      if (i > 0 && sorted) sorted = CompareKeys(key, first + i - 1, first + i) <= 0;
    }
    if (!sorted) {
      std::sort(order, order + size, [&](std::uint16_t a, std::uint16_t b) {
        const int c = CompareKeys(key, first + a, first + b);
        return (c != 0) ? (c < 0) : (a < b);
      });
    }
    for (std::size_t start = 0; start < size;) {
      std::size_t end = start + 1;
      while (end < size && CompareKeys(key, first + order[start], first + order[end]) == 0) ++end;
      for (std::size_t chunk = start; chunk < end; chunk += kMaturityGroup) {
        priceChunk(first, order + chunk, static_cast<int>(std::min<std::size_t>(kMaturityGroup, end - chunk)));
      }
      start = end;
    }

    if (indicatorBefore > 0 || ErrorIndicator() <= 0) continue;
    // The indicator went on within this block: price it again in index order from the
    // indicator it found, as element-by-element calls would.
    SetErrorIndicator(indicatorBefore);
    for (std::size_t i = 0; i < size; ++i) priceAlone(first + i);
  }
}

}  // namespace eurocall

#endif
