#include "brusk-basics/heap_trim.h"

#include <malloc.h>

#include <utility>

namespace brusk::basics {

void trim_heaps() { malloc_trim(0); }

void map_large_blocks_apart() {
  // Setting either fixes both: the thresholds no longer follow what is freed.
  constexpr int kLarge = 128 * 1024;
  mallopt(M_MMAP_THRESHOLD, kLarge);
  mallopt(M_TRIM_THRESHOLD, kKeptFreeEnd);
  // One heap for every thread: glibc's trim cannot reach the free end of a
  // thread's own heap, and the graphics driver's thread takes a frame's
  // draw state there, so it would keep up to the threshold above resident.
  mallopt(M_ARENA_MAX, 1);
}

HeapTrimAfterChange::HeapTrimAfterChange(std::chrono::milliseconds delay, std::function<void()> trim, Start start)
    : delay_(delay), trim_(std::move(trim)), start_(start) {}

HeapTrimAfterChange::~HeapTrimAfterChange() {
  if (running_.valid()) running_.wait();
}

bool HeapTrimAfterChange::frame(std::uint64_t shown, Clock::time_point now) {
  if (!seen_ || shown != shown_) {
    // The first frame is a change only when the start counts as one.
    if (seen_ || start_ == Start::Counts) {
      due_ = true;
      due_at_ = now + delay_;
    }
    seen_ = true;
    shown_ = shown;
    return false;
  }
  if (!due_ || now < due_at_) return false;
  // One at a time: a trim still running takes this one's place.
  if (running_.valid() && running_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
  due_ = false;
  running_ = std::async(std::launch::async, trim_);
  return true;
}

}  // namespace brusk::basics
