#pragma once
// When the launcher leaves a page or closes a window, what it showed goes
// (pictures, clips and their decoders), but glibc keeps the freed memory in
// its heaps for reuse: after an afternoon of pages the process stays tens of
// megabytes larger than what it holds. A trim a moment after the change,
// once decoders have ended, hands the free pages back to the system.
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>

namespace brusk::basics {

// Gives back the free memory of every heap (malloc_trim(0)); a few
// milliseconds for a heap of a hundred megabytes.
void trim_heaps();

// Blocks of 128 KiB and more (a picture's pixels, a decoded frame) are
// mapped apart and go back to the system when freed. glibc otherwise raises
// that size to the largest block ever freed (up to 32 MiB): after one large
// picture, every later one is cut from a heap that keeps it when freed. For
// the start of the program, before its threads.
//
// The free end of the main heap is kept up to `kKeptFreeEnd`: the software
// OpenGL renderer takes a frame's draw state in 64 KiB blocks and frees
// them when the frame is drawn, and a heap that gave its free end back each
// time had every frame fault those pages in afresh (about a third of the
// interface thread). What a page frees when it is left goes back through
// HeapTrimAfterChange. Every thread allocates from that one heap, so the
// trim reaches what any of them freed.
inline constexpr int kKeptFreeEnd = 32 * 1024 * 1024;
void map_large_blocks_apart();

class HeapTrimAfterChange {
 public:
  using Clock = std::chrono::steady_clock;
  // Whether the start counts as a change: the first frame then schedules a
  // trim too, for what the start read and let go (the pictures and fonts it
  // decoded from the program file).
  enum class Start { Unchanged, Counts };
  // `trim` runs on a worker thread of its own, `delay` after the last
  // change; at most one at a time.
  explicit HeapTrimAfterChange(std::chrono::milliseconds delay = std::chrono::seconds(2),
                               std::function<void()> trim = trim_heaps, Start start = Start::Unchanged);
  ~HeapTrimAfterChange();
  HeapTrimAfterChange(const HeapTrimAfterChange&) = delete;
  HeapTrimAfterChange& operator=(const HeapTrimAfterChange&) = delete;

  // Called every frame with what is shown (the page, the window over it):
  // a change schedules a trim `delay` later, and a further change before
  // then puts it off again. True when a trim was started.
  bool frame(std::uint64_t shown, Clock::time_point now = Clock::now());

 private:
  std::chrono::milliseconds delay_;
  std::function<void()> trim_;
  Start start_;
  bool seen_ = false;
  std::uint64_t shown_ = 0;
  bool due_ = false;
  Clock::time_point due_at_{};
  std::future<void> running_;
};

}  // namespace brusk::basics
