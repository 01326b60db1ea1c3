// SPDX-License-Identifier: Apache-2.0
// Array calls on several threads at once: each thread's smiles (its own maturity and
// parameters, strikes out of order, both methods, prices and volatilities) come out bit
// for bit as the same calls made alone, so no call sees another's shared exponents or
// tail rules. Run under ThreadSanitizer too.
#include <dlfcn.h>

#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "eurocall_array.h"
#include "support/ExportContract.h"

namespace eurocall {
namespace {

using testing::SameValue;
using ArrayHeston = decltype(&HestonCall_array);

constexpr int kStrikes = 20;

// Thread t's smile: one maturity and parameter set, strikes 70 to 130 in a scrambled
// order; everything differs from thread to thread.
struct Smile {
  double K[kStrikes];
  double S = 100, T, r, v0, theta, kappa, sigma, rho;
};

Smile SmileOfThread(int t) {
  Smile s;
  for (int i = 0; i < kStrikes; ++i) s.K[i] = 70.0 + 3.0 * ((7 * i + t) % kStrikes);
  s.T = 0.25 + 0.5 * t;
  s.r = 0.01 * t;
  s.v0 = 0.02 + 0.01 * t;
  s.theta = 0.05 - 0.005 * t;
  s.kappa = 1.0 + 0.5 * t;
  s.sigma = 0.2 + 0.1 * t;
  s.rho = -0.8 + 0.25 * t;
  return s;
}

// Both functions by both methods, kStrikes results each, appended to out.
void PriceSmile(ArrayHeston call, ArrayHeston vol, const Smile& s, std::vector<double>& out) {
  for (ArrayHeston f : {call, vol}) {
    for (int method : {EUROCALL_EXACT, EUROCALL_FAST}) {
      double result[kStrikes];
      const int status = f(method, kStrikes, &s.S, 0, s.K, 1, &s.T, 0, &s.r, 0, &s.v0, 0, &s.theta, 0, &s.kappa, 0,
                           &s.sigma, 0, &s.rho, 0, result, 1);
      EXPECT_EQ(status, EUROCALL_ARRAY_OK);
      out.insert(out.end(), result, result + kStrikes);
    }
  }
}

TEST(ArrayConcurrency, SmilesOnManyThreadsMatchTheSameCallsAlone) {
  void* library = dlopen(EUROCALL_ARRAY_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  const auto call = reinterpret_cast<ArrayHeston>(dlsym(library, "HestonCall_array"));
  const auto vol = reinterpret_cast<ArrayHeston>(dlsym(library, "HestonVol_array"));
  ASSERT_TRUE(call && vol);

  constexpr int kThreads = 4;
  constexpr int kRounds = 3;
  std::vector<std::vector<double>> alone(kThreads), together(kThreads);
  for (int t = 0; t < kThreads; ++t) PriceSmile(call, vol, SmileOfThread(t), alone[t]);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) PriceSmile(call, vol, SmileOfThread(t), together[t]);
    });
  }
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(together[t].size(), alone[t].size() * kRounds);
    for (std::size_t i = 0; i < together[t].size(); ++i) {
      EXPECT_TRUE(SameValue(together[t][i], alone[t][i % alone[t].size()])) << "thread " << t << " result " << i;
    }
  }
  dlclose(library);
}

}  // namespace
}  // namespace eurocall
