// SPDX-License-Identifier: Apache-2.0
#include "ChunkPipeline.h"

#include <algorithm>
#include <chrono>

namespace eurocall::tool {

bool ChunkCalls::Run(const Library& library, const std::vector<Export>& exports, std::size_t rows,
                     const std::function<void(std::size_t, std::size_t, std::size_t)>& call) {
  // The rows of all exports form one sequence: position next_ is row next_ % rows of export next_
  // / rows. For example, with 10 rows, next_ = 23 is row 3 of export 2.
  const std::size_t total = exports.size() * rows;
  while (next_ < total) {
    // A normal call runs on to the export's last row; in one-by-one mode it covers a single row.
    const std::size_t j = next_ / rows, begin = next_ % rows, end = oneByOne_ ? begin + 1 : rows;
    call(j, begin, end);
    if (Info(exports[j]).setsErrorIndicator && !library.ThreadIsClean()) {
      // next_ is not advanced, so the next Run starts again at begin, one row per call.
      if (end - begin > 1) {
        oneByOne_ = true;  // which row set it is not known: all of them again
      } else {
        oneByOne_ = false;  // this row's result stands: it started from a clear indicator
        next_ += 1;
      }
      return false;
    }
    next_ += end - begin;
    // Reaching the export's end leaves one-by-one mode before the next export starts.
    if (end == rows) oneByOne_ = false;
  }
  return true;
}

// There is at least one lane, even when threads is 0.
ChunkPipeline::ChunkPipeline(const Library& library, unsigned threads) : library_(library) {
  for (unsigned t = 0; t < std::max(threads, 1u); ++t) lanes_.emplace_back([this] { Lane(); });
}

ChunkPipeline::~ChunkPipeline() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
    // Clearing the queue drops the chunks not yet started; started ones run to completion before
    // join returns.
    queue_.clear();
  }
  work_.notify_all();
  for (std::thread& t : lanes_) t.join();
}

// A lane is one worker at a time: a worker that stops on a set error indicator is
// joined and a fresh one takes over its chunk.
void ChunkPipeline::Lane() {
  // current outlives each worker thread, so a fresh worker resumes the chunk its predecessor
  // stopped in.
  Slot* current = nullptr;
  bool retired = true;
  while (retired) std::thread([&] { retired = Serve(&current); }).join();
}

bool ChunkPipeline::Serve(Slot** current) {
  for (;;) {
    if (*current == nullptr) {
      std::unique_lock<std::mutex> lock(mutex_);
      work_.wait(lock, [&] { return closing_ || !queue_.empty(); });
      // A lane ends only when closing leaves nothing queued.
      if (queue_.empty()) return false;
      *current = queue_.front();
      queue_.pop_front();
    }
    // Returning true here makes Lane start a fresh thread on the same chunk.
    if (!(*current)->chunk->Work(library_)) return true;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      (*current)->done = true;
    }
    done_.notify_all();
    *current = nullptr;
  }
}

std::size_t ChunkPipeline::InFlight() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return order_.size();
}

void ChunkPipeline::Give(std::unique_ptr<Chunk> chunk) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    order_.push_back(Slot{std::move(chunk), false});
    // The pointer stays valid, because push_back and pop_front at a deque's ends do not move its
    // other elements.
    queue_.push_back(&order_.back());
  }
  work_.notify_one();
}

std::unique_ptr<Chunk> ChunkPipeline::TakeOldest(const std::function<void()>& waiting) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (order_.empty()) return nullptr;
  while (!order_.front().done) {
    // On each 100 ms timeout the lock is released while waiting() runs, so workers can mark chunks
    // done in the meantime.
    if (!done_.wait_for(lock, std::chrono::milliseconds(100), [&] { return order_.front().done; })) {
      lock.unlock();
      waiting();
      lock.lock();
    }
  }
  std::unique_ptr<Chunk> chunk = std::move(order_.front().chunk);
  order_.pop_front();
  return chunk;
}

unsigned DefaultThreads() { return std::max(1u, std::thread::hardware_concurrency()); }

}  // namespace eurocall::tool
