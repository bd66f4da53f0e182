// A worker's heap: what it freed at its free end goes back to the system.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <charconv>
#include <string_view>
#include <thread>
#include <vector>

#include "brusk-basics/thread_heap.h"

namespace brusk::basics {
namespace {

// Resident kilobytes of the mapping holding `at`, from /proc/self/smaps,
// read without allocating: an allocation would land in the heap measured.
long resident_kib_at(const void* at) {
  static char text[4 << 20];
  const int fd = ::open("/proc/self/smaps", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  std::size_t held = 0;
  for (ssize_t got; held < sizeof text && (got = ::read(fd, text + held, sizeof text - held)) > 0;) held += std::size_t(got);
  ::close(fd);
  const auto p = reinterpret_cast<std::uintptr_t>(at);
  std::string_view rest(text, held);
  bool inside = false;
  while (!rest.empty()) {
    const auto nl = rest.find('\n');
    const std::string_view line = rest.substr(0, nl);
    rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
    const auto dash = line.find('-'), sp = line.find(' ');
    if (dash != std::string_view::npos && sp != std::string_view::npos && dash < sp && line.find(':') > sp) {
      std::uintptr_t begin = 0, end = 0;
      std::from_chars(line.data(), line.data() + dash, begin, 16);
      std::from_chars(line.data() + dash + 1, line.data() + sp, end, 16);
      inside = begin <= p && p < end;
    } else if (inside && line.starts_with("Rss:")) {
      long kib = 0;
      const std::string_view n = line.substr(line.find_first_of("0123456789"));
      std::from_chars(n.data(), n.data() + n.size(), kib);
      return kib;
    }
  }
  return -1;
}

// Run on a thread of its own: it has a heap of its own.
template <class F>
void on_worker(F body) {
  std::thread(body).join();
}

TEST(ThreadHeap, AWorkersFreedEndGoesBackAndTheHeapStillServes) {
  // Freeing a large mapped block raises the thresholds, as a program's
  // pictures do: freed ends below them are then kept.
  void* volatile big = std::malloc(24u << 20);
  ASSERT_TRUE(big);
  std::memset(big, 1, 4096);
  std::free(big);

  on_worker([] {
    char* keep = static_cast<char*>(std::malloc(64));  // something in use below
    std::strcpy(keep, "kept");
    std::vector<char*> blocks;
    blocks.reserve(24);
    for (int i = 0; i < 24; ++i) {
      auto* b = static_cast<char*>(std::malloc(256 * 1024));
      ASSERT_TRUE(b);
      std::memset(b, 7, 256 * 1024);
      blocks.push_back(b);
    }
    const void* heap = blocks.front();
    for (char* b : blocks) std::free(b);
    malloc_trim(0);  // reaches free blocks inside the heap, not its free end
    const long before = resident_kib_at(heap);
    ASSERT_GT(before, 4 * 1024) << "the freed end stays resident";

    const std::size_t given = give_back_thread_heap();
    const long after = resident_kib_at(heap);
    EXPECT_GE(given, 4u << 20);
    EXPECT_LT(after, before - 4 * 1024) << before << " KiB before, " << after << " KiB after";
    EXPECT_STREQ(keep, "kept");

    // The heap serves as before: fresh blocks hold what is written.
    std::vector<char*> again;
    for (int i = 0; i < 24; ++i) {
      auto* b = static_cast<char*>(std::malloc(256 * 1024));
      ASSERT_TRUE(b);
      std::memset(b, i, 256 * 1024);
      again.push_back(b);
    }
    for (int i = 0; i < 24; ++i) EXPECT_EQ(again[i][256 * 1024 - 1], char(i));
    for (char* b : again) std::free(b);
    std::free(keep);
  });
}

TEST(ThreadHeap, TheMainHeapIsLeftToTrimming) {
  // The main thread's heap is not a thread heap: nothing is taken from it.
  EXPECT_EQ(give_back_thread_heap(), 0u);
}

}  // namespace
}  // namespace brusk::basics
