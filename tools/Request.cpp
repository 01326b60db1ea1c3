// SPDX-License-Identifier: Apache-2.0
#include "Request.h"

#include <algorithm>
#include <cmath>

#include "Names.h"

namespace eurocall::tool {

namespace {

using P = Param;

// The share of S' below which two prices are not told apart.
constexpr double kIndistinct = 1e-12;

// Scales S by the dividend discount. For example, S = 100, q = 0.02 and T = 1 give 100 e^-0.02 ≈
// 98.02.
double ForwardEquivalentSpot(const Values& v) {
  const double S = At(v, P::S), T = At(v, P::T), q = At(v, P::q);
  // q = 0 hands the export S itself, even where T q is no 0 (T infinite, under --raw).
  return q == 0 ? S : S * std::exp(-(T * q));
}

// For example, T = 1 and r = 0.05 give e^-0.05 ≈ 0.9512.
double Discount(const Values& v) { return std::exp(-(At(v, P::T) * At(v, P::r))); }

}  // namespace

// Any name other than call or put, the empty name included, gives nullopt.
std::optional<OptionKind> OptionKindNamed(std::string_view name) {
  if (SameIgnoringCase(name, "call")) return OptionKind::call;
  if (SameIgnoringCase(name, "put")) return OptionKind::put;
  return std::nullopt;
}

// q follows the library's own parameters only for prices and volatilities; integrands never read
// it, so their domain check leaves it out.
std::vector<Param> RequestParams(Export e) {
  std::vector<Param> params = Info(e).params;
  if (Info(e).result != ResultKind::integrand) params.push_back(P::q);
  return params;
}

// The requested order is kept, and BSCall is appended at most once, only when some volatility
// export is requested and BSCall is not already in the list.
std::vector<Export> ExportsNeeded(const std::vector<Export>& exports) {
  std::vector<Export> needed = exports;
  const bool volatility = std::any_of(exports.begin(), exports.end(),
                                      [](Export e) { return Info(e).result == ResultKind::volatility; });
  if (volatility && std::find(needed.begin(), needed.end(), Export::BSCall) == needed.end()) {
    needed.push_back(Export::BSCall);
  }
  return needed;
}

Values LibraryArguments(const Request& request) {
  Values v = request.values;
  const double spot = ForwardEquivalentSpot(v);
  At(v, P::S) = spot;
  // Turns a put price into the call price by parity. For example, p = 5, S' = 100, K = 100 and a
  // discount of 0.95 give (5 + 100) - 95 = 10.
  if (request.kind == OptionKind::put) At(v, P::price) = (At(v, P::price) + spot) - At(v, P::K) * Discount(v);
  return v;
}

double ResultFromLibrary(Export e, const Request& request, double fromLibrary) {
  // Only prices of puts change. A put's volatility was already computed from the call price that
  // LibraryArguments substituted.
  if (Info(e).result != ResultKind::price || request.kind != OptionKind::put) return fromLibrary;
  const Values& v = request.values;
  // Inverse of the parity applied in LibraryArguments. With the numbers above, a call price of 10
  // gives (10 - 100) + 95 = 5.
  return (fromLibrary - ForwardEquivalentSpot(v)) + At(v, P::K) * Discount(v);
}

double Compute(const Library& library, Export e, const Request& request) {
  return ResultFromLibrary(e, request, library.Call(e, LibraryArguments(request)));
}

namespace {

// The note of a result of export e, from BSCall on the library's arguments S', K, T, r
// at the result and at the bracket's lower end.
std::optional<std::string> NoteFrom(Export e, double result, double callAtResult, double callAtLowEnd, double spot) {
  if (Info(e).result != ResultKind::volatility) return std::nullopt;
  // Sentinels are checked first, so a sentinel result is named for what it means rather than
  // judged unresolved.
  if (auto meaning = SentinelMeaning(e, result)) return meaning;
  // The threshold scales with S'. For example, S' = 100 allows a price gap of 1e-10.
  if (callAtResult - callAtLowEnd <= kIndistinct * spot) {
    return std::string("unresolved: the price is below what the volatility bracket's lower end 0.001 distinguishes");
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ResultNote(const Library& library, Export e, const Request& request, double result) {
  if (Info(e).result != ResultKind::volatility) return std::nullopt;
  // Reprices on the same S' and parity-adjusted price that the volatility export saw, so the
  // comparison matches what was inverted.
  Values v = LibraryArguments(request);
  At(v, P::vol) = result;
  const double atResult = library.Call(Export::BSCall, v);
  At(v, P::vol) = kBracketLow;
  return NoteFrom(e, result, atResult, library.Call(Export::BSCall, v), At(v, P::S));
}

std::vector<std::string> ResultNotes(const Library& library, Export e, std::size_t n, const Values* args,
                                     const double* results, std::ptrdiff_t stride) {
  // Each note starts empty; a non-volatility export returns n empty notes.
  std::vector<std::string> notes(n);
  if (Info(e).result != ResultKind::volatility) return notes;
  std::vector<double> atResult(n), atLowEnd(n);
  Columns in = ColumnsOf(args);
  // The vol column is replaced by the results with their stride, so row i prices at its own
  // volatility.
  in[std::size_t(P::vol)] = {results, stride};
  library.CallArray(Export::BSCall, n, in, atResult.data(), 1);
  // A stride of 0 makes every row read the single kBracketLow value.
  in[std::size_t(P::vol)] = {&kBracketLow, 0};
  library.CallArray(Export::BSCall, n, in, atLowEnd.data(), 1);
  for (std::size_t i = 0; i < n; ++i) {
    // Reads each result with the same stride used in the array call, so result i pairs with
    // atResult[i] and atLowEnd[i].
    const double result = results[std::ptrdiff_t(i) * stride];
    if (auto note = NoteFrom(e, result, atResult[i], atLowEnd[i], At(args[i], P::S))) notes[i] = std::move(*note);
  }
  return notes;
}

}  // namespace eurocall::tool
