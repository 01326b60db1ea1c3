// SPDX-License-Identifier: Apache-2.0
// Many requests held in memory, computed over threads through the array library: a
// smile's strikes, a surface's grid, a calibration's quotes.
#ifndef EUROCALL_TOOLS_COMPUTEALL_H
#define EUROCALL_TOOLS_COMPUTEALL_H

#include <cstddef>
#include <vector>

#include "Exports.h"
#include "Library.h"
#include "Request.h"

namespace eurocall::tool {

// Elements per array call that keep a maturity's options together while every thread
// works: the library shares a maturity's work among all the elements of one call (in
// any order, within each block of 1024), so a call of 64 holds a smile of 64 strikes.
constexpr std::size_t kSharingWindow = 64;

// Requests per array call where the caller does not say: a calibration's quotes spread
// over the threads in calls of a few each.
constexpr std::size_t kRequestsPerCall = 4;

// results[i * exports.size() + j] = Compute(exports[j], requests[i]), the same bits for
// every number of threads, computed in array calls of `requestsPerCall` requests of
// one export each (calls of different exports, or of different requests, go to
// different threads). With `progress` set, a progress bar is drawn on standard error
// once the job has run for half a second. Needs library.HasArrays().
std::vector<double> ComputeAll(const Library& library, const std::vector<Export>& exports,
                               const std::vector<Request>& requests, unsigned threads, bool progress,
                               std::size_t requestsPerCall = kRequestsPerCall);

}  // namespace eurocall::tool

#endif
