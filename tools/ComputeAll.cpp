// SPDX-License-Identifier: Apache-2.0
#include "ComputeAll.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "ChunkPipeline.h"
#include "ProgressBar.h"

namespace eurocall::tool {

namespace {

// One export on a run of requests; its results go to every width-th double from
// `results`, the export's column of the caller's table.
class RequestChunk : public Chunk {
 public:
  // Each request is turned into library arguments once, here, so that Work only reads args_.
  RequestChunk(Export e, const Request* first, std::size_t count, double* results, std::size_t width)
      : exports_{e}, first_(first), count_(count), results_(results), width_(std::ptrdiff_t(width)) {
    args_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) args_.push_back(LibraryArguments(first[i]));
  }

  // calls_.Run hands out sub-ranges [begin, end) of the chunk. Each goes to one CallArray that
  // writes at results_ + begin * width_ with stride width_, landing in this export's column. If
  // Run reports the chunk unfinished, Work returns false and the raw values are not converted.
  bool Work(const Library& library) override {
    const bool finished = calls_.Run(library, exports_, count_, [&](std::size_t, std::size_t begin, std::size_t end) {
      library.CallArray(exports_[0], end - begin, ColumnsOf(args_.data() + begin), results_ + std::ptrdiff_t(begin) * width_,
                        width_);
    });
    if (!finished) return false;
    // The raw library values are then replaced in place by ResultFromLibrary, which also sees the
    // request.
    for (std::size_t i = 0; i < count_; ++i) {
      double& result = results_[std::ptrdiff_t(i) * width_];
      result = ResultFromLibrary(exports_[0], first_[i], result);
    }
    // The arguments are freed once the chunk is done.
    args_ = {};
    return true;
  }

  std::size_t count() const { return count_; }

 private:
  const std::vector<Export> exports_;
  const Request* first_;
  std::size_t count_;
  double* results_;
  std::ptrdiff_t width_;
  std::vector<Values> args_;  // LibraryArguments of each request
  ChunkCalls calls_;
};

}  // namespace

std::vector<double> ComputeAll(const Library& library, const std::vector<Export>& exports,
                               const std::vector<Request>& requests, unsigned threads, bool progress,
                               std::size_t requestsPerCall) {
  const std::size_t width = exports.size(), total = requests.size() * width;
  // A requestsPerCall of 0 is taken as 1. Without this, the loop step below would be 0 and the
  // loop would never end.
  const std::size_t perCall = std::max<std::size_t>(requestsPerCall, 1);
  std::vector<double> results(total);
  ChunkPipeline pipeline(library, threads);
  ProgressBar bar(progress);
  std::size_t done = 0;  // results, a request's once per export
  // Progress counts whole requests (done / width) and the fraction of all results. The max guards
  // against zero exports or zero requests.
  const auto update = [&] {
    bar.Update(done / std::max<std::size_t>(width, 1), requests.size(),
               double(done) / double(std::max<std::size_t>(total, 1)), std::nan(""));
  };
  // For example, 10 requests, perCall 4 and 2 exports give chunks at i = 0, 4 and 8 of 4, 4 and 2
  // requests. Each is given once per export, its column starting at results[i * 2 + j].
  for (std::size_t i = 0; i < requests.size(); i += perCall) {
    const std::size_t count = std::min(perCall, requests.size() - i);
    for (std::size_t j = 0; j < width; ++j) {
      pipeline.Give(std::make_unique<RequestChunk>(exports[j], &requests[i], count, &results[i * width + j], width));
    }
  }
  // The loop ends when TakeOldest yields no chunk, and each chunk taken advances done by its
  // request count.
  while (const std::unique_ptr<Chunk> chunk = pipeline.TakeOldest(update)) {
    done += static_cast<const RequestChunk&>(*chunk).count();
    update();
  }
  return results;
}

}  // namespace eurocall::tool
