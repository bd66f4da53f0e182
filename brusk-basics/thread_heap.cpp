#include "brusk-basics/thread_heap.h"

#include "brusk-basics/loaded_pages.h"

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace brusk::basics {

namespace {

// The end of the anonymous private read-write mapping holding `at`; 0 when
// it is not one (the main heap, named "[heap]", is trimmed by malloc_trim).
// Read without allocating: the heap is being measured.
std::uintptr_t anonymous_mapping_end(std::uintptr_t at) {
  const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  std::array<char, 16384> buffer;
  std::size_t held = 0;
  std::uintptr_t found = 0;
  bool done = false;
  while (!done) {
    const ssize_t got = ::read(fd, buffer.data() + held, buffer.size() - held);
    if (got <= 0) break;
    held += std::size_t(got);
    std::string_view text(buffer.data(), held);
    std::size_t used = 0;
    for (std::size_t nl; (nl = text.find('\n', used)) != std::string_view::npos; used = nl + 1) {
      const std::optional<MapsLine> line = parse_maps_line(text.substr(used, nl - used));
      if (!line || at < line->range.begin || at >= line->range.end) continue;
      if (line->perms == "rw-p" && !line->named) found = line->range.end;
      done = true;
      break;
    }
    // Keep the unfinished last line for the next read.
    std::copy(buffer.begin() + used, buffer.begin() + held, buffer.begin());
    held -= used;
    if (held == buffer.size()) break;  // a line longer than the buffer: give up
  }
  ::close(fd);
  return found;
}

}  // namespace

std::size_t give_back_thread_heap() {
  // Blocks below the smallest threshold at which malloc maps a block of its
  // own, so each is cut from the heap.
  constexpr std::size_t kBlock = 64 * 1024 - 64;
  constexpr std::size_t kMaxBlocks = 1024;  // 64 MB, a thread heap's largest size
  malloc_trim(0);
  void* probe = std::malloc(1);
  if (!probe) return 0;
  const auto at = reinterpret_cast<std::uintptr_t>(probe);
  const std::uintptr_t end = anonymous_mapping_end(at);
  std::size_t given = 0;
  if (end > at) {
    std::array<void*, kMaxBlocks> blocks{};
    std::size_t count = 0;
    std::uintptr_t last = at;
    // Take the free end block by block, until less than two blocks of it are left.
    while (count < kMaxBlocks && end - last > 2 * (kBlock + 64)) {
      void* b = std::malloc(kBlock);
      if (!b) break;
      blocks[count++] = b;
      const auto p = reinterpret_cast<std::uintptr_t>(b);
      if (p >= end) break;  // the heap grew or the block was mapped apart: the end is taken
      last = std::max(last, p);
    }
    // The block cut last, highest in the heap, stays taken while the rest
    // are freed: it fences them off from the free end, so they lie inside
    // the heap as one free block, where trimming reaches them.
    void* fence = nullptr;
    for (std::size_t i = 0; i < count; ++i)
      if (reinterpret_cast<std::uintptr_t>(blocks[i]) == last && last != at) fence = blocks[i];
    for (std::size_t i = 0; i < count; ++i) {
      if (blocks[i] == fence) continue;
      const auto p = reinterpret_cast<std::uintptr_t>(blocks[i]);
      if (fence && p > at && p < last) given += malloc_usable_size(blocks[i]);
      std::free(blocks[i]);
    }
    if (fence) {
      malloc_trim(0);
      std::free(fence);
    }
  }
  std::free(probe);
  return given;
}

}  // namespace brusk::basics
