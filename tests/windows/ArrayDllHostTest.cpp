// SPDX-License-Identifier: Apache-2.0
// eurocall_array.dll as a Windows host sees it, under the real loader, against
// eurocall.dll beside it: its seven exports found by name and by ordinal; every element
// of every array function bit for bit the scalar export's result on the same
// arguments (any NaN for a NaN, as on Linux), on random elements, smiles in any order, broadcasts, strides and bad
// values; the same bits on a thread whose floating-point state differs in everything,
// with that state and the host's errno handed back; and the refusals, which write
// nothing. Any failure makes the exit code 1.
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <random>
#include <vector>

#include "eurocall.h"
#include "eurocall_array.h"
#include "support/ExportContract.h"
#include "support/StridedColumns.h"
#include "windows/HostSupport.h"

namespace {

using namespace eurocall::testing;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

using Scalar5 = decltype(&BSCall);
using Scalar8 = decltype(&theIntegrand);
using Scalar9 = decltype(&HestonCall_exact);
using Array5 = decltype(&BSCall_array);
using Array8 = decltype(&theIntegrand_array);
using ArrayHeston = decltype(&HestonCall_array);

// The array functions in ordinal order, each with the scalar exports it stands for
// (two where a method picks the variant) and the draws of its arguments.
struct Function {
  const char* name;
  int arity;
  const char* scalar[2];  // by EUROCALL_EXACT, EUROCALL_FAST; one name when no method
  double low[9], high[9];
  bool smiles;  // elements of one maturity and parameter set share work
};

const Function kFunctions[7] = {
    {"BSCall_array", 5, {"BSCall", nullptr}, {50, 40, 0.05, -0.01, 0.05}, {150, 200, 5, 0.1, 0.8}, false},
    {"BSVol_array", 5, {"BSVol", nullptr}, {50, 40, 0.05, -0.01, 0}, {150, 200, 5, 0.1, 60}, false},
    {"HestonCall_array", 9, {"HestonCall_exact", "HestonCall_fast"},
     {50, 40, 0.05, -0.01, 0.005, 0.005, 0.1, 0.05, -0.95}, {150, 200, 5, 0.1, 0.5, 0.5, 5, 1.5, 0.5}, true},
    {"HestonVol_array", 9, {"HestonVol_exact", "HestonVol_fast"},
     {50, 40, 0.05, -0.01, 0.005, 0.005, 0.1, 0.05, -0.95}, {150, 200, 5, 0.1, 0.5, 0.5, 5, 1.5, 0.5}, true},
    {"RealIntegrand_j0_array", 8, {"RealIntegrand_j0", nullptr},
     {-1, 0.05, 0.005, 0.005, 0.1, 0.05, -0.95, 0}, {1, 5, 0.5, 0.5, 5, 1.5, 0.5, 100}, false},
    {"RealIntegrand_j1_array", 8, {"RealIntegrand_j1", nullptr},
     {-1, 0.05, 0.005, 0.005, 0.1, 0.05, -0.95, 0}, {1, 5, 0.5, 0.5, 5, 1.5, 0.5, 100}, false},
    {"theIntegrand_array", 8, {"theIntegrand", nullptr},
     {-1, 0.05, 0.005, 0.005, 0.1, 0.05, -0.95, 0}, {1, 5, 0.5, 0.5, 5, 1.5, 0.5, 100}, false},
};

FARPROC gArray[7];
FARPROC gScalar[7][2];

// One call's arguments (the output contiguous).
using Columns = eurocall::testing::StridedColumns;

enum class Layout { kRandom, kShuffledSmiles, kBroadcast, kBadValuesAndStrides };

// Smiles of 1 to 30 strikes shuffled within blocks of 40 (for the Heston prices: the
// same T and parameters, S, K and r drawn apart); broadcasts pass every argument but
// the first two by stride 0; the last layout puts 4 % bad values in and reads every
// even argument backwards and every odd one as each second value.
Columns Draw(const Function& f, std::size_t n, Layout layout, std::mt19937_64& rng) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const auto draw = [&](int a) { return f.low[a] + (f.high[a] - f.low[a]) * unit(rng); };
  const auto sharedBySmile = [&](int a) { return f.smiles && (a == 2 || a >= 4); };
  Columns c;
  c.arity = f.arity;
  c.n = n;
  for (int a = 0; a < f.arity; ++a) c.data[a].resize(n);
  for (std::size_t i = 0; i < n;) {
    const std::size_t run = layout == Layout::kRandom ? 1 : std::min<std::size_t>(1 + rng() % 30, n - i);
    double common[9];
    for (int a = 0; a < f.arity; ++a) common[a] = draw(a);
    for (std::size_t k = 0; k < run; ++k, ++i) {
      for (int a = 0; a < f.arity; ++a) c.data[a][i] = sharedBySmile(a) ? common[a] : draw(a);
    }
  }
  if (layout == Layout::kShuffledSmiles || layout == Layout::kBadValuesAndStrides) {
    std::vector<std::size_t> order(n);
    for (std::size_t k = 0; k < n; ++k) order[k] = k;
    for (std::size_t start = 0; start < n; start += 40) {
      std::shuffle(order.begin() + start, order.begin() + std::min(n, start + 40), rng);
    }
    for (int a = 0; a < f.arity; ++a) {
      std::vector<double> shuffled(n);
      for (std::size_t k = 0; k < n; ++k) shuffled[k] = c.data[a][order[k]];
      c.data[a] = shuffled;
    }
  }
  for (int a = 0; a < f.arity; ++a) c.stride[a] = (layout == Layout::kBroadcast && a >= 2) ? 0 : 1;
  if (layout == Layout::kBadValuesAndStrides) {
    const double bad[] = {kNaN, kInf, -kInf, 0.0, -0.0, -1.0, 1e300};
    for (int a = 0; a < f.arity; ++a) {
      for (double& v : c.data[a]) {
        if (unit(rng) < 0.04) v = bad[rng() % (sizeof bad / sizeof bad[0])];
      }
      if (a % 2 == 0) {
        std::reverse(c.data[a].begin(), c.data[a].end());
        c.stride[a] = -1;
      } else {
        std::vector<double> spread(2 * n, kNaN);
        for (std::size_t k = 0; k < n; ++k) spread[2 * k] = c.data[a][k];
        c.data[a] = spread;
        c.stride[a] = 2;
      }
    }
  }
  return c;
}

int CallArray(int ordinal, int method, const Columns& c, double* out, std::ptrdiff_t outStride) {
  const FARPROC p = gArray[ordinal];
  const auto B = [&](int a) { return c.Base(a); };
  const std::ptrdiff_t* s = c.stride;
  switch (kFunctions[ordinal].arity) {
    case 5:
      return reinterpret_cast<Array5>(p)(c.n, B(0), s[0], B(1), s[1], B(2), s[2], B(3), s[3], B(4), s[4], out,
                                         outStride);
    case 8:
      return reinterpret_cast<Array8>(p)(c.n, B(0), s[0], B(1), s[1], B(2), s[2], B(3), s[3], B(4), s[4], B(5),
                                         s[5], B(6), s[6], B(7), s[7], out, outStride);
    default:
      return reinterpret_cast<ArrayHeston>(p)(method, c.n, B(0), s[0], B(1), s[1], B(2), s[2], B(3), s[3], B(4),
                                              s[4], B(5), s[5], B(6), s[6], B(7), s[7], B(8), s[8], out, outStride);
  }
}

double CallScalar(int ordinal, int method, const double* a) {
  const FARPROC p = gScalar[ordinal][kFunctions[ordinal].scalar[1] ? method : 0];
  switch (kFunctions[ordinal].arity) {
    case 5: return reinterpret_cast<Scalar5>(p)(a[0], a[1], a[2], a[3], a[4]);
    case 8: return reinterpret_cast<Scalar8>(p)(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
    default: return reinterpret_cast<Scalar9>(p)(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]);
  }
}

// One array call and the scalar calls of its elements, on a thread of their own: both
// libraries' error indicators start clear there, as they do for a host's new thread.
struct Comparison {
  int ordinal, method;
  const Columns* columns;
  ControlState control;  // the thread's state for both the array and the scalar calls
  int status;
  std::vector<double> got, expected;
};

DWORD WINAPI CompareOnThread(LPVOID p) {
  Comparison& run = *static_cast<Comparison*>(p);
  const Columns& c = *run.columns;
  const ControlState original = ReadControl();
  SetControl(run.control);
  errno = ERANGE;
  run.got.assign(c.n, -7.0);
  run.status = CallArray(run.ordinal, run.method, c, run.got.data(), 1);
  const ControlState after = ReadControl();
  CHECK(after.x87 == run.control.x87 && after.mxcsr == run.control.mxcsr,
        "%s: control state %04x/%08x came back as %04x/%08x", kFunctions[run.ordinal].name, run.control.x87,
        run.control.mxcsr, after.x87, after.mxcsr);
  CHECK(errno == ERANGE, "%s changed the host's errno to %d", kFunctions[run.ordinal].name, errno);
  run.expected.resize(c.n);
  SetControl({kX87Extended, kMxcsrDefault});
  for (std::size_t i = 0; i < c.n; ++i) {
    double args[9];
    for (int a = 0; a < c.arity; ++a) args[a] = c.At(a, i);
    run.expected[i] = CallScalar(run.ordinal, run.method, args);
  }
  SetControl(original);
  return 0;
}

// Every element of every layout against the scalar export; returns the count compared.
std::size_t CompareWithScalar(int ordinal, int method, std::size_t perLayout, ControlState control,
                              std::mt19937_64& rng) {
  const Function& f = kFunctions[ordinal];
  std::size_t compared = 0, mismatches = 0;
  for (Layout layout : {Layout::kRandom, Layout::kShuffledSmiles, Layout::kBroadcast, Layout::kBadValuesAndStrides}) {
    const Columns c = Draw(f, perLayout, layout, rng);
    Comparison run{ordinal, method, &c, control, -1, {}, {}};
    RunOnNewThread(CompareOnThread, &run);
    CHECK(run.status == EUROCALL_ARRAY_OK, "%s layout %d: status %d", f.name, static_cast<int>(layout), run.status);
    for (std::size_t i = 0; i < c.n; ++i, ++compared) {
      if (!SameValue(run.got[i], run.expected[i]) && ++mismatches <= 5) {
        CHECK(false, "%s method %d layout %d element %u: %.17g, scalar %s %.17g", f.name, method,
              static_cast<int>(layout), static_cast<unsigned>(i), run.got[i], f.scalar[f.scalar[1] ? method : 0],
              run.expected[i]);
      }
    }
  }
  CHECK(mismatches == 0, "%s method %d: %u of %u elements differ from the scalar export", f.name, method,
        static_cast<unsigned>(mismatches), static_cast<unsigned>(compared));
  return compared;
}

// Names and ordinals as the header declares them; nothing at ordinal 8.
bool FindExports(HMODULE arrays, HMODULE scalar) {
  bool all = true;
  for (int i = 0; i < 7; ++i) {
    const FARPROC byName = GetProcAddress(arrays, kFunctions[i].name);
    CHECK(byName != nullptr, "%s not exported", kFunctions[i].name);
    CHECK(GetProcAddress(arrays, MAKEINTRESOURCEA(i + 1)) == byName, "ordinal %d is not %s", i + 1,
          kFunctions[i].name);
    gArray[i] = byName;
    for (int m = 0; m < 2; ++m) {
      if (!kFunctions[i].scalar[m]) continue;
      gScalar[i][m] = GetProcAddress(scalar, kFunctions[i].scalar[m]);
      CHECK(gScalar[i][m] != nullptr, "eurocall.dll: %s not exported", kFunctions[i].scalar[m]);
      all = all && gScalar[i][m];
    }
    all = all && byName;
  }
  CHECK(GetProcAddress(arrays, MAKEINTRESOURCEA(8)) == nullptr, "ordinal 8 exported");
  for (const char* name : {"DllMain", "BSCall", "theIntegrand", "bscall_array", "BSCall_array@52"}) {
    CHECK(GetProcAddress(arrays, name) == nullptr, "%s is exported", name);
  }
  return all;
}

// A refused call returns its code and writes nothing.
void CheckRefusals() {
  const double one[1] = {1.0};
  double out[2] = {-7.0, -7.0};
  const auto untouched = [&] { return out[0] == -7.0 && out[1] == -7.0; };
  const auto heston = reinterpret_cast<ArrayHeston>(gArray[2]);
  const auto bs = reinterpret_cast<Array5>(gArray[0]);
  struct Case {
    const char* what;
    int expected, got;
  } cases[] = {
      {"method 2", EUROCALL_ARRAY_BAD_METHOD,
       heston(2, 2, one, 0, one, 0, one, 0, one, 0, one, 0, one, 0, one, 0, one, 0, one, 0, out, 1)},
      {"NULL strike", EUROCALL_ARRAY_NULL_POINTER, bs(2, one, 0, nullptr, 0, one, 0, one, 0, one, 0, out, 1)},
      {"NULL output", EUROCALL_ARRAY_NULL_POINTER, bs(2, one, 0, one, 0, one, 0, one, 0, one, 0, nullptr, 1)},
      {"output stride 0", EUROCALL_ARRAY_OUTPUT_STRIDE, bs(2, one, 0, one, 0, one, 0, one, 0, one, 0, out, 0)},
      {"n = 0 with NULLs", EUROCALL_ARRAY_OK, bs(0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0,
                                                 nullptr, 0)},
  };
  for (const Case& c : cases) {
    CHECK(c.got == c.expected, "%s: status %d, expected %d", c.what, c.got, c.expected);
    CHECK(untouched(), "%s: the output was written", c.what);
  }
}

}  // namespace

int main() {
  char arrayPath[MAX_PATH], scalarPath[MAX_PATH];
  if (!PathBesideThisProgram("eurocall_array.dll", arrayPath) || !PathBesideThisProgram("eurocall.dll", scalarPath)) {
    return 1;
  }
  const HMODULE arrays = Load(arrayPath);
  const HMODULE scalar = Load(scalarPath);
  if (!arrays || !scalar || !FindExports(arrays, scalar)) return 1;

  CheckRefusals();

  // Each function and method on 4 x 600 elements at the start-up state, and once more
  // on 4 x 150 in a state that differs in everything (the scalar references always at
  // the start-up state: the library's results must not depend on the host's).
  std::mt19937_64 rng(20261211);
  std::size_t compared = 0;
  for (int ordinal = 0; ordinal < 7; ++ordinal) {
    for (int method : {EUROCALL_EXACT, EUROCALL_FAST}) {
      if (method == EUROCALL_FAST && !kFunctions[ordinal].scalar[1]) continue;
      compared += CompareWithScalar(ordinal, method, 600, {kX87Extended, kMxcsrDefault}, rng);
      compared += CompareWithScalar(ordinal, method, 150, kHostile, rng);
    }
  }
  std::printf("%u elements compared with eurocall.dll\n", static_cast<unsigned>(compared));

  CHECK(FreeLibrary(arrays), "FreeLibrary: error %lu", GetLastError());
  CHECK(FreeLibrary(scalar), "FreeLibrary: error %lu", GetLastError());
  std::printf("%d failure(s)\n", gFailures);
  return gFailures == 0 ? 0 : 1;
}
