// A trim a moment after what is shown changes: when it runs, and that it
// hands back what a page freed.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <unistd.h>
#include <thread>
#include <vector>

#include "brusk-basics/heap_trim.h"

namespace brusk::basics {
namespace {

using namespace std::chrono_literals;
using Clock = HeapTrimAfterChange::Clock;

TEST(HeapTrim, RunsOnceADelayAfterTheLastChange) {
  std::atomic<int> trims{0};
  const Clock::time_point t0{};
  {
    HeapTrimAfterChange trim(2000ms, [&] { ++trims; });
    EXPECT_FALSE(trim.frame(0, t0));                // the start is no change
    EXPECT_FALSE(trim.frame(0, t0 + 5s));
    EXPECT_FALSE(trim.frame(3, t0 + 6s));           // Meet the classes shown
    EXPECT_FALSE(trim.frame(0, t0 + 7s));           // Home again before the delay: put off
    EXPECT_FALSE(trim.frame(0, t0 + 8500ms));
    EXPECT_TRUE(trim.frame(0, t0 + 9s));            // two seconds after the last change
    EXPECT_FALSE(trim.frame(0, t0 + 9100ms));       // once
    EXPECT_FALSE(trim.frame(0, t0 + 60s));          // nothing changed since
  }
  // Gone with the object, the started trim has run.
  EXPECT_EQ(trims.load(), 1);
}

TEST(HeapTrim, AStartThatCountsIsTrimmedAfterTheDelayAndPutOffByAChange) {
  std::atomic<int> trims{0};
  const Clock::time_point t0{};
  {
    HeapTrimAfterChange trim(2000ms, [&] { ++trims; }, HeapTrimAfterChange::Start::Counts);
    EXPECT_FALSE(trim.frame(0, t0));            // the start
    EXPECT_FALSE(trim.frame(0, t0 + 1500ms));   // not yet
    EXPECT_TRUE(trim.frame(0, t0 + 2s));        // two seconds after it
    EXPECT_FALSE(trim.frame(0, t0 + 30s));      // once
    EXPECT_FALSE(trim.frame(5, t0 + 31s));      // a page change: one more
    // Once the first has run on its worker.
    const auto until = Clock::now() + 10s;
    bool second = false;
    while (!(second = trim.frame(5, t0 + 33s)) && Clock::now() < until) std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(second);
    EXPECT_FALSE(trim.frame(5, t0 + 60s));
  }
  EXPECT_EQ(trims.load(), 2);
  trims = 0;
  {
    HeapTrimAfterChange trim(2000ms, [&] { ++trims; }, HeapTrimAfterChange::Start::Counts);
    EXPECT_FALSE(trim.frame(0, t0));
    EXPECT_FALSE(trim.frame(3, t0 + 1s));       // shown at once: the start's trim waits for it
    EXPECT_FALSE(trim.frame(3, t0 + 2500ms));
    EXPECT_TRUE(trim.frame(3, t0 + 3s));
    EXPECT_FALSE(trim.frame(3, t0 + 10s));
  }
  EXPECT_EQ(trims.load(), 1);
}

TEST(HeapTrim, ATrimStillRunningTakesTheNextOnesPlace) {
  std::atomic<bool> release{false};
  std::atomic<int> trims{0};
  const Clock::time_point t0{};
  {
    HeapTrimAfterChange trim(1000ms, [&] {
      ++trims;
      const auto until = Clock::now() + 10s;
      while (!release && Clock::now() < until) std::this_thread::sleep_for(1ms);
    });
    trim.frame(0, t0);
    trim.frame(1, t0 + 1s);
    EXPECT_TRUE(trim.frame(1, t0 + 2s));
    trim.frame(2, t0 + 3s);
    EXPECT_FALSE(trim.frame(2, t0 + 5s));  // the first still runs: this one waits
    release = true;
    const auto until = Clock::now() + 10s;
    while (!trim.frame(2, t0 + 6s) && Clock::now() < until) std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(trims.load(), 2);
}

long resident_kib() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

TEST(HeapTrim, TheFreedMiddleOfTheMainHeapGoesBack) {
  // A page's pictures: many blocks below the size malloc maps apart, freed
  // while something allocated after them is still in use. glibc keeps the
  // freed run resident for reuse; the trim hands it back.
  constexpr std::size_t kBlock = 60 * 1024;
  constexpr int kBlocks = 512;  // 30 MB
  std::vector<char*> blocks;
  blocks.reserve(kBlocks);
  for (int i = 0; i < kBlocks; ++i) {
    auto* b = static_cast<char*>(std::malloc(kBlock));
    ASSERT_TRUE(b);
    std::memset(b, 3, kBlock);
    blocks.push_back(b);
  }
  // The last block stays in use: the freed run is not the heap's free end,
  // which free() itself gives back.
  char* after = blocks.back();
  blocks.pop_back();
  std::strcpy(after, "kept");
  for (char* b : blocks) std::free(b);
  const long before = resident_kib();
  trim_heaps();
  const long trimmed = resident_kib();
  EXPECT_LT(trimmed, before - 20 * 1024) << before << " KiB before, " << trimmed << " KiB after";
  EXPECT_STREQ(after, "kept");
  std::free(after);
}

// In a child process of its own: the thresholds are the whole process's.
TEST(HeapTrim, LargeBlocksFreedAfterALargerOneGoBack) {
  const auto resident_after_freeing = [](bool apart) {
    if (apart) map_large_blocks_apart();
    // One large picture freed: by default the thresholds rise to its size.
    void* volatile big = std::malloc(24u << 20);
    std::memset(big, 1, 4096);
    std::free(big);
    std::vector<char*> pictures;
    for (int i = 0; i < 8; ++i) {
      auto* p = static_cast<char*>(std::malloc(2u << 20));
      std::memset(p, 5, 2u << 20);
      pictures.push_back(p);
    }
    char* fence = static_cast<char*>(std::malloc(64));  // in use after them
    const long before = resident_kib();
    for (char* p : pictures) std::free(p);
    const long freed = before - resident_kib();
    std::free(fence);
    return freed;
  };
  EXPECT_EXIT(std::exit(resident_after_freeing(true) >= 12 * 1024 ? 0 : 1), ::testing::ExitedWithCode(0), "");
  // Without it the same sixteen megabytes stay resident (the fault it mends).
  EXPECT_EXIT(std::exit(resident_after_freeing(false) < 4 * 1024 ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

// In a child process of its own, as above.
TEST(HeapTrim, AFramesBlocksFreedAtTheHeapsEndStayForTheNextFrame) {
  const auto kept_then_trimmed = [] {
    map_large_blocks_apart();
    // A frame's draw state: blocks below the size mapped apart, at the
    // heap's end, all freed when the frame is drawn.
    std::vector<char*> blocks;
    for (int i = 0; i < 128; ++i) {  // 8 MiB
      auto* b = static_cast<char*>(std::malloc(64 * 1024));
      std::memset(b, 7, 64 * 1024);
      blocks.push_back(b);
    }
    const long before = resident_kib();
    for (char* b : blocks) std::free(b);
    const long kept = resident_kib();
    trim_heaps();
    const long trimmed = resident_kib();
    return kept > before - 1024 && trimmed < kept - 6 * 1024;
  };
  EXPECT_EXIT(std::exit(kept_then_trimmed() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

// The graphics driver's own thread takes and frees a frame's draw state as
// the interface thread did: what it freed must go back with the trim too,
// which glibc cannot do for a heap of the thread's own. A fresh process (as
// the program's start, before its threads), not a fork of this one, whose
// earlier tests' threads left heaps of their own.
TEST(HeapTrim, WhatAnotherThreadFreedGoesBackWithTheTrim) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto trimmed_after_a_thread = [] {
    map_large_blocks_apart();
    long kept = 0;
    std::thread([&] {
      std::vector<char*> blocks;
      for (int i = 0; i < 128; ++i) {  // 8 MiB
        auto* b = static_cast<char*>(std::malloc(64 * 1024));
        std::memset(b, 7, 64 * 1024);
        blocks.push_back(b);
      }
      for (char* b : blocks) std::free(b);
      kept = resident_kib();
    }).join();
    trim_heaps();
    return resident_kib() < kept - 6 * 1024;
  };
  EXPECT_EXIT(std::exit(trimmed_after_a_thread() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace brusk::basics
