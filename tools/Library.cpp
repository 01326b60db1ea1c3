// SPDX-License-Identifier: Apache-2.0
#include "Library.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "eurocall.h"
#include "eurocall_array.h"

namespace eurocall::tool {

namespace {

// The header's own declarations give the types, calling convention included.
using Fn5 = decltype(&::BSCall);
using Fn9 = decltype(&::HestonCall_exact);
using Fn8 = decltype(&::theIntegrand);
using ArrayFn5 = decltype(&::BSCall_array);
using ArrayFn9 = decltype(&::HestonCall_array);
using ArrayFn8 = decltype(&::theIntegrand_array);

// The array function of each export, in Export order, and the method it is given.
struct ArrayFunction {
  const char* name;
  int method;  // of the Heston prices and volatilities; -1 for the others
};
constexpr ArrayFunction kArrayFunctions[kExportCount] = {
    {"BSCall_array", -1},
    {"BSVol_array", -1},
    {"HestonCall_array", EUROCALL_EXACT},
    {"HestonCall_array", EUROCALL_FAST},
    {"HestonVol_array", EUROCALL_EXACT},
    {"HestonVol_array", EUROCALL_FAST},
    {"RealIntegrand_j0_array", -1},
    {"RealIntegrand_j1_array", -1},
    {"theIntegrand_array", -1},
};

// dir/file with "bin/../lib" folded to "lib", so that the path reported is the plain one.
std::string Join(const std::string& dir, const std::string& file) {
  return (std::filesystem::path(dir) / file).lexically_normal().string();
}

}  // namespace

bool Library::Load(const std::string& executable, std::string* why) {
  struct Candidate {
    std::string path, origin;
  };
  std::vector<Candidate> candidates;
  const char* env = std::getenv("EUROCALL_LIBRARY");
  if (env && *env) {
    // Named, it is the only place looked at: a library that does not load there is an
    // error, not a reason to take another one.
    if (IsDirectory(env)) {
      candidates.push_back({Join(env, EUROCALL_LIBRARY_NAME), "in the directory EUROCALL_LIBRARY"});
      if (std::string(EUROCALL_LIBRARY_LINK_NAME) != EUROCALL_LIBRARY_NAME) {
        candidates.push_back({Join(env, EUROCALL_LIBRARY_LINK_NAME), "in the directory EUROCALL_LIBRARY"});
      }
    } else {
      candidates.push_back({env, "EUROCALL_LIBRARY"});
    }
  } else {
    const std::string here = DirectoryOf(executable);
    candidates.push_back({Join(here, EUROCALL_LIBRARY_NAME), "next to the tool"});
    candidates.push_back({Join(Join(here, EUROCALL_LIBDIR_FROM_BINDIR), EUROCALL_LIBRARY_NAME), "installed tree"});
  }

  std::string tried;
  for (const Candidate& c : candidates) {
    std::string reason;
    if (!IsRegularFile(c.path)) {
      reason = "no such file";
    } else if (library_.Open(c.path, &reason)) {
      path_ = c.path;
      for (const ExportInfo& e : AllExports()) functions_[std::size_t(e.id)] = library_.Symbol(e.name);
      LoadArrays();
      return true;
    }
    tried += "\n  " + c.path + " (" + c.origin + "): " + reason;
  }
  *why = "cannot load the eurocall library; tried:" + tried;
  if (!(env && *env)) *why += "\n  (set EUROCALL_LIBRARY to the library file, or to its directory)";
  return false;
}

// The array library belongs with the library found: the same build, so the same
// directory, whichever way that one was found. Not a second search.
void Library::LoadArrays() {
  const std::string here = DirectoryOf(path_);
  std::vector<std::string> names = {EUROCALL_ARRAY_LIBRARY_NAME};
  if (std::string(EUROCALL_ARRAY_LIBRARY_LINK_NAME) != EUROCALL_ARRAY_LIBRARY_NAME) {
    names.push_back(EUROCALL_ARRAY_LIBRARY_LINK_NAME);
  }
  std::string tried;
  for (const std::string& name : names) {
    const std::string candidate = Join(here, name);
    std::string reason;
    if (!IsRegularFile(candidate)) {
      reason = "no such file";
    } else if (arrays_.Open(candidate, &reason)) {
      arraysPath_ = candidate;
      std::string lacking;
      for (std::size_t e = 0; e < kExportCount; ++e) {
        arrayFunctions_[e] = arrays_.Symbol(kArrayFunctions[e].name);
        if (!arrayFunctions_[e] && lacking.find(kArrayFunctions[e].name) == std::string::npos) {
          lacking += (lacking.empty() ? "" : ", ") + std::string(kArrayFunctions[e].name);
        }
      }
      arraysMissing_ = lacking.empty() ? "" : "the array library " + candidate + " does not export " + lacking;
      return;
    }
    tried += "\n  " + candidate + ": " + reason;
  }
  arraysMissing_ = "cannot load the eurocall array library, which belongs beside " + path_ + "; tried:" + tried;
}

Columns ColumnsOf(const Values* rows) {
  Columns columns;
  for (std::size_t p = 0; p < kParamCount; ++p) columns[p] = {rows ? &(*rows)[p] : nullptr, std::ptrdiff_t(kParamCount)};
  return columns;
}
static_assert(sizeof(Values) == kParamCount * sizeof(double), "ColumnsOf strides through Values as through doubles");

void Library::CallArray(Export e, std::size_t n, const Columns& in, double* out, std::ptrdiff_t outStride) const {
  const ExportInfo& info = Info(e);
  void* f = arrayFunctions_[std::size_t(e)];
  if (n == 0) return;
  if (!f) {  // the callers check HasArrays first; NaN rather than a crash should one not
    for (std::size_t i = 0; i < n; ++i) out[std::ptrdiff_t(i) * outStride] = std::nan("");
    return;
  }
  Column a[9];
  for (std::size_t i = 0; i < info.params.size(); ++i) a[i] = in[std::size_t(info.params[i])];
  int status;
  switch (info.params.size()) {
    case 5:
      status = reinterpret_cast<ArrayFn5>(f)(n, a[0].data, a[0].stride, a[1].data, a[1].stride, a[2].data, a[2].stride,
                                             a[3].data, a[3].stride, a[4].data, a[4].stride, out, outStride);
      break;
    case 8:
      status = reinterpret_cast<ArrayFn8>(f)(n, a[0].data, a[0].stride, a[1].data, a[1].stride, a[2].data, a[2].stride,
                                             a[3].data, a[3].stride, a[4].data, a[4].stride, a[5].data, a[5].stride,
                                             a[6].data, a[6].stride, a[7].data, a[7].stride, out, outStride);
      break;
    default:
      status = reinterpret_cast<ArrayFn9>(f)(kArrayFunctions[std::size_t(e)].method, n, a[0].data, a[0].stride,
                                             a[1].data, a[1].stride, a[2].data, a[2].stride, a[3].data, a[3].stride,
                                             a[4].data, a[4].stride, a[5].data, a[5].stride, a[6].data, a[6].stride,
                                             a[7].data, a[7].stride, a[8].data, a[8].stride, out, outStride);
      break;
  }
  // Refused only for a null pointer or an output stride of 0, which the callers never
  // pass; should it happen, the results are NaN rather than whatever the buffer held.
  if (status != EUROCALL_ARRAY_OK) {
    for (std::size_t i = 0; i < n; ++i) out[std::ptrdiff_t(i) * outStride] = std::nan("");
  }
}

std::vector<Export> Library::Missing(const std::vector<Export>& wanted) const {
  std::vector<Export> missing;
  for (Export e : wanted) {
    if (!Has(e)) missing.push_back(e);
  }
  return missing;
}

double Library::Call(Export e, const Values& v) const {
  const ExportInfo& info = Info(e);
  void* f = functions_[std::size_t(e)];
  double a[9];
  for (std::size_t i = 0; i < info.params.size(); ++i) a[i] = At(v, info.params[i]);
  switch (info.params.size()) {
    case 5:
      return reinterpret_cast<Fn5>(f)(a[0], a[1], a[2], a[3], a[4]);
    case 8:
      return reinterpret_cast<Fn8>(f)(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
    default:
      return reinterpret_cast<Fn9>(f)(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]);
  }
}

bool Library::ThreadIsClean() const {
  void* f = arrayFunctions_[std::size_t(Export::theIntegrand)];
  if (!f) return true;
  // About 0.0682 while the indicator is clear, exactly 0 once it is set.
  static const double x = -0.2, T = 0.5, v0 = 0.09, theta = 0.04, kappa = 2, sigma = 0.6, rho = 0.3, phi = 0.75;
  double value = 0;
  reinterpret_cast<ArrayFn8>(f)(1, &x, 0, &T, 0, &v0, 0, &theta, 0, &kappa, 0, &sigma, 0, &rho, 0, &phi, 0, &value, 1);
  return value != 0.0;
}

std::string MissingExportsMessage(const Library& library, const std::vector<Export>& missing) {
  std::string names;
  for (Export e : missing) names += (names.empty() ? "" : ", ") + std::string(Info(e).name);
  return "the library " + library.path() + " does not export " + names;
}

}  // namespace eurocall::tool
