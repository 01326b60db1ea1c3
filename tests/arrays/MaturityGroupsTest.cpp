// SPDX-License-Identifier: Apache-2.0
// The grouping of an array call's Heston elements by maturity, with stand-in prices
// that record what they were given: partners found in any order within a block and not
// across blocks, long runs cut into chunks, and the error indicator's effect on later
// elements the same as in element-by-element calls in index order.
#include "arrays/MaturityGroups.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/ErrorIndicator.h"

namespace eurocall {
namespace {

// Element i's "price" is its strike while the indicator is clear and -strike once it is
// set; the element whose strike is kSetsIndicator sets it, as an overflowing tail would.
constexpr double kSetsIndicator = 13.0;
struct Group {
  double T;
  std::vector<double> K;
  bool operator==(const Group& o) const { return T == o.T && K == o.K; }
};
std::vector<Group> gGroups;

double PriceOne(double, double K, double, double, double, double, double, double, double) {
  const double price = (ErrorIndicator() > 0) ? -K : K;
  if (K == kSetsIndicator) SetErrorIndicator(kRangeError);
  return price;
}

void PriceGroup(double T, double, double, double, double, double, int count, const double*, const double* K,
                const double*, double* price) {
  gGroups.push_back({T, std::vector<double>(K, K + count)});
  for (int i = 0; i < count; ++i) price[i] = PriceOne(0, K[i], 0, 0, 0, 0, 0, 0, 0);
}

double Finish(double, double, double, double, double price) { return price; }

// T given per element, or broadcast when it holds one value; the other shared
// arguments broadcast.
std::vector<double> PriceInOneCall(const std::vector<double>& K, const std::vector<double>& T, int indicator = 0) {
  const double one = 1.0;
  const StridedInput maturity{T.data(), T.size() == 1 ? 0 : 1};
  HestonInputs in{{&one, 0}, {K.data(), 1}, maturity, {&one, 0}, {&one, 0},
                  {&one, 0}, {&one, 0},     {&one, 0}, {&one, 0}};
  std::vector<double> out(K.size(), NAN);
  gGroups.clear();
  SetErrorIndicator(indicator);
  PriceByMaturity(in, K.size(), StridedOutput{out.data(), 1}, PriceGroup, PriceOne, Finish);
  SetErrorIndicator(0);
  return out;
}

// from, from + 3, from + 6, ... below to.
std::vector<double> EveryThird(double from, double to) {
  std::vector<double> K;
  for (double k = from; k < to; k += 3) K.push_back(k);
  return K;
}

TEST(MaturityGroups, FindsPartnersInAnyOrderWithinABlockOnly) {
  // Block 0: maturities 2, 0.5 and 1 in turn (341 elements each), then one of 7 alone;
  // block 1: 0.5, 7, 0.5. Strike = 1000 + index, so the groups show their members.
  std::vector<double> K, T;
  const double cycle[3] = {2.0, 0.5, 1.0};
  for (std::size_t i = 0; i < kMaturityBlock + 3; ++i) {
    K.push_back(1000.0 + static_cast<double>(i));
    T.push_back(cycle[i % 3]);
  }
  T[kMaturityBlock - 1] = 7.0;
  T[kMaturityBlock + 1] = 7.0;
  T[kMaturityBlock + 2] = 0.5;
  const std::vector<double> out = PriceInOneCall(K, T);
  for (std::size_t i = 0; i < K.size(); ++i) EXPECT_EQ(out[i], K[i]) << i;

  // In the order of the keys' bits, each maturity in chunks of 64 in index order; the
  // two elements of 7 are in different blocks and each goes to the scalar price.
  std::vector<Group> expected;
  for (const auto& [maturity, first] : {std::pair{0.5, 1}, {1.0, 2}, {2.0, 0}}) {
    const std::vector<double> members = EveryThird(1000.0 + first, 1000.0 + kMaturityBlock - 1);
    ASSERT_EQ(members.size(), 341u);
    for (std::size_t c = 0; c < members.size(); c += kMaturityGroup) {
      const std::size_t end = std::min(members.size(), c + kMaturityGroup);
      expected.push_back({maturity, std::vector<double>(members.begin() + c, members.begin() + end)});
    }
  }
  const double last = 1000.0 + kMaturityBlock;
  expected.push_back({0.5, {last, last + 2}});
  EXPECT_EQ(gGroups, expected);
}

TEST(MaturityGroups, AllSharedArgumentsBroadcastMakeOneRunInChunks) {
  std::vector<double> K(2 * kMaturityGroup + 1);
  for (std::size_t i = 0; i < K.size(); ++i) K[i] = 1000.0 + static_cast<double>(i);
  EXPECT_EQ(PriceInOneCall(K, {0.5}), K);
  ASSERT_EQ(gGroups.size(), 2u);  // 64, 64, and the last alone
  EXPECT_EQ(gGroups[1].K.front(), 1000.0 + kMaturityGroup);
}

TEST(MaturityGroups, AnIndicatorSetInAGroupReachesLaterElementsAsInIndexOrder) {
  // Maturity A at 0, 2, 4; B at 1, 3. Element 1 (B) sets the indicator: in index order
  // elements 2, 3 and 4 see it, though the group of A priced 2 and 4 before 1.
  const std::vector<double> K = {10, kSetsIndicator, 30, 40, 50};
  const std::vector<double> T = {0.5, 1.0, 0.5, 1.0, 0.5};
  EXPECT_EQ(PriceInOneCall(K, T), (std::vector<double>{10, 13, -30, -40, -50}));
  // Set by the group's own first element: every later one sees it.
  EXPECT_EQ(PriceInOneCall({kSetsIndicator, 20, 30}, {0.5, 1.0, 0.5}), (std::vector<double>{13, -20, -30}));
  // Set in the first block: the whole of the second sees it, still grouped.
  std::vector<double> strikes(kMaturityBlock + 4, 1.0), maturities(kMaturityBlock + 4, 0.5);
  strikes[kMaturityBlock - 3] = kSetsIndicator;
  std::vector<double> expected(strikes.size(), 1.0);
  for (std::size_t i = kMaturityBlock - 2; i < strikes.size(); ++i) expected[i] = -1.0;
  expected[kMaturityBlock - 3] = kSetsIndicator;
  EXPECT_EQ(PriceInOneCall(strikes, maturities), expected);
  EXPECT_EQ(gGroups.back().K.size(), 4u);
}

TEST(MaturityGroups, AnIndicatorSetBeforeTheCallReachesEveryElement) {
  EXPECT_EQ(PriceInOneCall({10, 20, kSetsIndicator, 40}, {1.0, 0.5, 1.0, 0.5}, kRangeError),
            (std::vector<double>{-10, -20, -13, -40}));
  EXPECT_EQ(gGroups.size(), 2u);
}

}  // namespace
}  // namespace eurocall
