// SPDX-License-Identifier: Apache-2.0
#ifndef EUROCALL_TESTS_SUPPORT_STRIDEDCOLUMNS_H
#define EUROCALL_TESTS_SUPPORT_STRIDEDCOLUMNS_H

// One array call's arguments as the array library reads them: argument a of element i
// at Base(a)[i * stride[a]]. Plain C++, for the Linux and the Windows host tests alike.
#include <cstddef>
#include <vector>

namespace eurocall::testing {

struct StridedColumns {
  int arity = 0;
  std::size_t n = 0;
  std::vector<double> data[9];
  std::ptrdiff_t stride[9] = {};
  // A negative stride starts from the last value: the call gets a pointer to it.
  const double* Base(int a) const { return stride[a] < 0 ? data[a].data() + (n - 1) : data[a].data(); }
  double At(int a, std::size_t i) const { return Base(a)[static_cast<std::ptrdiff_t>(i) * stride[a]]; }
};

}  // namespace eurocall::testing

#endif
