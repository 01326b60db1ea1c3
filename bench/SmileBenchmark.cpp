// SPDX-License-Identifier: Apache-2.0
// A smile of N strikes (70 to 130, one maturity and parameter set, the typical request
// otherwise) priced by one HestonCall_array call against N calls of the scalar export,
// fast and exact; and two grids of smiles, each in one array call against one scalar
// call per option: the 151 reference rows (15 maturities and parameter sets of 10 or 11
// strikes, the wild sets among them) and 30 maturities of 5 strikes of the typical
// parameter set, each in maturity order (/0) and shuffled (/1: the library has to find
// each maturity's options); and 1024 options of distinct maturities, where it finds
// none. per_option is the time of one option. Run interleaved, e.g.
//   eurocall_bench --benchmark_filter='Smile|Grid' --benchmark_enable_random_interleaving=true
//                  --benchmark_repetitions=10 --benchmark_report_aggregates_only=true
//                  --benchmark_min_time=0.3
#include <benchmark/benchmark.h>

#include <algorithm>
#include <initializer_list>
#include <random>
#include <vector>

#include "ReferencePrices.h"
#include "eurocall.h"
#include "eurocall_array.h"

namespace eurocall::bench {
namespace {

constexpr double kS = 100, kT = 1, kR = 0.05, kV0 = 0.04, kTheta = 0.04, kKappa = 1.5, kSigma = 0.3, kRho = -0.7;

using ScalarPrice = double (*)(double, double, double, double, double, double, double, double, double);

std::vector<double> Strikes(int n) {
  std::vector<double> K(n);
  for (int i = 0; i < n; ++i) K[i] = (n == 1) ? 100.0 : 70.0 + 60.0 * i / (n - 1);
  return K;
}

void PerOption(benchmark::State& state, int n) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * n);
  state.counters["per_option"] =
      benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void SmileInOneArrayCall(benchmark::State& state, int method) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<double> K = Strikes(n);
  std::vector<double> out(n);
  const double S = kS, T = kT, r = kR, v0 = kV0, theta = kTheta, kappa = kKappa, sigma = kSigma, rho = kRho;
  for (auto _ : state) {
    HestonCall_array(method, n, &S, 0, K.data(), 1, &T, 0, &r, 0, &v0, 0, &theta, 0, &kappa, 0, &sigma, 0, &rho, 0,
                     out.data(), 1);
    benchmark::DoNotOptimize(out.data());
  }
  PerOption(state, n);
}

void SmileInScalarCalls(benchmark::State& state, ScalarPrice price) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<double> K = Strikes(n);
  std::vector<double> out(n);
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) out[i] = price(kS, K[i], kT, kR, kV0, kTheta, kKappa, kSigma, kRho);
    benchmark::DoNotOptimize(out.data());
  }
  PerOption(state, n);
}

void BM_SmileFast_Array(benchmark::State& state) { SmileInOneArrayCall(state, EUROCALL_FAST); }
void BM_SmileFast_Scalar(benchmark::State& state) { SmileInScalarCalls(state, HestonCall_fast); }
void BM_SmileExact_Array(benchmark::State& state) { SmileInOneArrayCall(state, EUROCALL_EXACT); }
void BM_SmileExact_Scalar(benchmark::State& state) { SmileInScalarCalls(state, HestonCall_exact); }

// Many options, one column per argument, in the order the array call gets them.
struct Grid {
  std::vector<double> S, K, T, r, v0, theta, kappa, sigma, rho;
  void Add(std::initializer_list<double> option) {  // S, K, T, r, v0, theta, kappa, sigma, rho
    std::vector<double>* columns[9] = {&S, &K, &T, &r, &v0, &theta, &kappa, &sigma, &rho};
    int a = 0;
    for (double v : option) columns[a++]->push_back(v);
  }
  std::size_t Size() const { return S.size(); }
};

// The same options in an order no caller would sort them into; fixed, so runs compare.
Grid Shuffled(const Grid& g) {
  std::vector<std::size_t> order(g.Size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::shuffle(order.begin(), order.end(), std::mt19937(20240611));
  Grid out;
  for (std::size_t i : order) {
    out.Add({g.S[i], g.K[i], g.T[i], g.r[i], g.v0[i], g.theta[i], g.kappa[i], g.sigma[i], g.rho[i]});
  }
  return out;
}

// The 151 reference rows, in file order: each maturity's strikes together.
Grid ReferenceRows() {
  Grid g;
  for (const ReferencePrice& q : ReadReferencePrices(EUROCALL_REFERENCE_PRICES)) {
    g.Add({q.S, q.K, q.T, q.r, q.v0, q.theta, q.kappa, q.sigma, q.rho});
  }
  return g;
}

// Maturities 0.1, 0.2, ..., 3 years, strikes 80, 90, ..., 120, maturity by maturity.
Grid ThirtySmilesOfFive() {
  Grid g;
  for (int m = 1; m <= 30; ++m) {
    for (int k = 0; k < 5; ++k) g.Add({kS, 80.0 + 10.0 * k, 0.1 * m, kR, kV0, kTheta, kKappa, kSigma, kRho});
  }
  return g;
}

// 1024 options of the typical parameter set, each of its own maturity (uniform on 0.1
// to 3 years, strikes 80 to 120): no two share one, so an array call finds no partner
// and all the grouping costs is its overhead over the scalar calls.
Grid DistinctMaturities() {
  Grid g;
  std::mt19937 random(20240612);
  std::uniform_real_distribution<double> T(0.1, 3.0), K(80.0, 120.0);
  for (int i = 0; i < 1024; ++i) g.Add({kS, K(random), T(random), kR, kV0, kTheta, kKappa, kSigma, kRho});
  return g;
}

// range(0) of a grid benchmark: 0 in maturity order, 1 shuffled.
template <Grid (*Make)()>
const Grid& GridInOrder(benchmark::State& state) {
  static const Grid inOrder = Make();
  static const Grid shuffled = Shuffled(inOrder);
  return state.range(0) == 0 ? inOrder : shuffled;
}

void GridInOneArrayCall(benchmark::State& state, int method, const Grid& g) {
  const int n = static_cast<int>(g.Size());
  std::vector<double> out(n);
  for (auto _ : state) {
    HestonCall_array(method, n, g.S.data(), 1, g.K.data(), 1, g.T.data(), 1, g.r.data(), 1, g.v0.data(), 1,
                     g.theta.data(), 1, g.kappa.data(), 1, g.sigma.data(), 1, g.rho.data(), 1, out.data(), 1);
    benchmark::DoNotOptimize(out.data());
  }
  PerOption(state, n);
}

void GridInScalarCalls(benchmark::State& state, ScalarPrice price, const Grid& g) {
  const int n = static_cast<int>(g.Size());
  std::vector<double> out(n);
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) {
      out[i] = price(g.S[i], g.K[i], g.T[i], g.r[i], g.v0[i], g.theta[i], g.kappa[i], g.sigma[i], g.rho[i]);
    }
    benchmark::DoNotOptimize(out.data());
  }
  PerOption(state, n);
}

template <Grid (*Make)(), int Method>
void BM_GridArray(benchmark::State& state) {
  GridInOneArrayCall(state, Method, GridInOrder<Make>(state));
}
template <Grid (*Make)(), ScalarPrice Price>
void BM_GridScalar(benchmark::State& state) {
  GridInScalarCalls(state, Price, GridInOrder<Make>(state));
}

BENCHMARK(BM_SmileFast_Array)->Arg(1)->Arg(5)->Arg(20)->Arg(50);
BENCHMARK(BM_SmileFast_Scalar)->Arg(1)->Arg(5)->Arg(20)->Arg(50);
BENCHMARK(BM_SmileExact_Array)->Arg(1)->Arg(5)->Arg(20)->Arg(50);
BENCHMARK(BM_SmileExact_Scalar)->Arg(1)->Arg(5)->Arg(20)->Arg(50);

BENCHMARK(BM_GridArray<ReferenceRows, EUROCALL_FAST>)->Name("BM_GridReferenceFast_Array")->Arg(0)->Arg(1);
BENCHMARK(BM_GridScalar<ReferenceRows, HestonCall_fast>)->Name("BM_GridReferenceFast_Scalar")->Arg(0)->Arg(1);
BENCHMARK(BM_GridArray<ReferenceRows, EUROCALL_EXACT>)->Name("BM_GridReferenceExact_Array")->Arg(0)->Arg(1);
BENCHMARK(BM_GridScalar<ReferenceRows, HestonCall_exact>)->Name("BM_GridReferenceExact_Scalar")->Arg(0)->Arg(1);
BENCHMARK(BM_GridArray<ThirtySmilesOfFive, EUROCALL_FAST>)->Name("BM_Grid30x5Fast_Array")->Arg(0)->Arg(1);
BENCHMARK(BM_GridScalar<ThirtySmilesOfFive, HestonCall_fast>)->Name("BM_Grid30x5Fast_Scalar")->Arg(0)->Arg(1);
BENCHMARK(BM_GridArray<ThirtySmilesOfFive, EUROCALL_EXACT>)->Name("BM_Grid30x5Exact_Array")->Arg(0)->Arg(1);
BENCHMARK(BM_GridScalar<ThirtySmilesOfFive, HestonCall_exact>)->Name("BM_Grid30x5Exact_Scalar")->Arg(0)->Arg(1);
BENCHMARK(BM_GridArray<DistinctMaturities, EUROCALL_FAST>)->Name("BM_GridDistinctFast_Array")->Arg(0);
BENCHMARK(BM_GridScalar<DistinctMaturities, HestonCall_fast>)->Name("BM_GridDistinctFast_Scalar")->Arg(0);

}  // namespace
}  // namespace eurocall::bench
