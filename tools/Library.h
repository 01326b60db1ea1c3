// SPDX-License-Identifier: Apache-2.0
// The eurocall shared library, found and loaded at run time and bound by export name,
// exactly as the hosts it is made for bind it; and its array companion from the same
// directory, through which the commands that compute many options make one call for
// many of them.
#ifndef EUROCALL_TOOLS_LIBRARY_H
#define EUROCALL_TOOLS_LIBRARY_H

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "Exports.h"
#include "SharedLibrary.h"

namespace eurocall::tool {

// One argument of an array call: element i reads data[i * stride]; stride 0 gives every
// element the one value.
struct Column {
  const double* data;
  std::ptrdiff_t stride;
};
using Columns = std::array<Column, kParamCount>;

// The columns of a run of argument sets: parameter p of element i is rows[i][p].
Columns ColumnsOf(const Values* rows);

class Library {
 public:
  // Loads the library named by $EUROCALL_LIBRARY (the file, or a directory holding it)
  // and nothing else when that is set; otherwise the first that loads of the library
  // next to the executable and the one in the lib directory of an installed tree.
  // Returns false with a message naming every place tried if none could be loaded.
  // The array library is looked for in the directory of the one loaded, under its
  // runtime name and then its development link; its absence is no failure here (the
  // single commands do without), it is told by HasArrays and ArraysMissing.
  bool Load(const std::string& executable, std::string* why);

  const std::string& path() const { return path_; }
  bool Has(Export e) const { return functions_[std::size_t(e)] != nullptr; }
  // The exports of `wanted` that the loaded file lacks.
  std::vector<Export> Missing(const std::vector<Export>& wanted) const;

  // Calls export `e` with its arguments taken from `v` in the library's order. Every
  // export is reentrant, so any thread may call.
  double Call(Export e, const Values& v) const;

  // Whether the array library was loaded with all seven functions; if not, why not
  // ("cannot load the eurocall array library: ...").
  bool HasArrays() const { return arraysMissing_.empty(); }
  const std::string& ArraysMissing() const { return arraysMissing_; }
  const std::string& arraysPath() const { return arraysPath_; }

  // out[i * outStride] = export e on element i of `in`, for i < n, in one call of the
  // array library (every element's result the export's own, bit for bit). Needs
  // HasArrays(); reentrant like Call.
  void CallArray(Export e, std::size_t n, const Columns& in, double* out, std::ptrdiff_t outStride) const;

  // False once the array library's per-thread maths error indicator has been set on the
  // calling thread: from then on every integrand value there is 0. Told from
  // theIntegrand_array at a point where its value is far from 0. (The array library's
  // indicator is its own, apart from the scalar library's.)
  bool ThreadIsClean() const;

 private:
  void LoadArrays();

  SharedLibrary library_, arrays_;
  std::string path_, arraysPath_, arraysMissing_ = "the eurocall array library is not loaded";
  std::array<void*, kExportCount> functions_{};
  // Indexed by Export: the array function that computes it (the two Heston prices share
  // one, told apart by its method argument, as do the two volatilities).
  std::array<void*, kExportCount> arrayFunctions_{};
};

// "the library /x/libeurocall.so.1 does not export HestonCall_exact, HestonVol_exact"
std::string MissingExportsMessage(const Library& library, const std::vector<Export>& missing);

}  // namespace eurocall::tool

#endif
