#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "assets/embedded.h"

using namespace brusk::assets;

TEST(Embedded, UnknownNameGivesNothing) {
  EXPECT_FALSE(find("no/such/file").has_value());
  EXPECT_TRUE(list("no/such/").empty());
}

TEST(Embedded, EveryListedFileIsFoundWithItsBytes) {
  for (std::string_view name : list("")) {
    auto bytes = find(name);
    ASSERT_TRUE(bytes.has_value()) << name;
  }
}

namespace {

// Whether this page of the program's memory is in the process's resident
// set; nothing where the system does not say.
std::optional<bool> resident(const void* at) {
  const long page = sysconf(_SC_PAGESIZE);
  const int fd = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::uint64_t entry = 0;
  const off_t where = off_t(reinterpret_cast<std::uintptr_t>(at) / std::uintptr_t(page) * sizeof entry);
  const bool read_all = pread(fd, &entry, sizeof entry, where) == ssize_t(sizeof entry);
  close(fd);
  if (!read_all) return std::nullopt;
  return (entry >> 63) != 0;
}

std::span<const std::uint8_t> largest_file() {
  std::span<const std::uint8_t> largest;
  for (std::string_view name : list(""))
    if (auto bytes = find(name); bytes && bytes->size() > largest.size()) largest = *bytes;
  return largest;
}

}  // namespace

TEST(Embedded, ReleasedFileLeavesMemoryAndReadsBackByteForByte) {
  const auto bytes = largest_file();
  const long page = sysconf(_SC_PAGESIZE);
  ASSERT_GT(bytes.size(), std::size_t(4 * page));
  const std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());  // reads every page in
  const std::uint8_t* middle = bytes.data() + bytes.size() / 2;
  const auto before = resident(middle);
  release(bytes);
  const auto after = resident(middle);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), copy.begin(), copy.end()));
  if (before) {
    EXPECT_TRUE(*before);
    EXPECT_FALSE(*after);
    EXPECT_TRUE(*resident(middle));
  }
  // Part of a file, twice over: still the same bytes.
  release(bytes.subspan(std::size_t(page) / 2, std::size_t(3 * page)));
  release(bytes);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), copy.begin(), copy.end()));
}

TEST(Embedded, MemoryOutsideTheEmbeddedFilesIsNotReleased) {
  const long page = sysconf(_SC_PAGESIZE);
  // Heap pages would come back as zeros.
  std::vector<std::uint8_t> heap(std::size_t(8 * page), 0xA5);
  release(heap);
  EXPECT_TRUE(std::all_of(heap.begin(), heap.end(), [](std::uint8_t b) { return b == 0xA5; }));
  // Nor bytes that run from one embedded file past its end.
  const auto bytes = largest_file();
  const std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());
  release({bytes.data(), bytes.size() + std::size_t(2 * page)});
  EXPECT_NE(resident(bytes.data() + bytes.size() / 2), std::optional<bool>(false));
  release({});
}

// After a page change every file read goes back at once; each reads back the
// same.
TEST(Embedded, AllFilesReleasedAtOnceReadBackByteForByte) {
  std::vector<std::pair<std::span<const std::uint8_t>, std::vector<std::uint8_t>>> read;
  for (std::string_view name : list(""))
    if (auto bytes = find(name); bytes && bytes->size() > 3 * std::size_t(sysconf(_SC_PAGESIZE)))
      read.emplace_back(*bytes, std::vector<std::uint8_t>(bytes->begin(), bytes->end()));
  ASSERT_GE(read.size(), 2u);
  std::vector<std::optional<bool>> before;
  for (const auto& [bytes, copy] : read) before.push_back(resident(bytes.data() + bytes.size() / 2));
  release_all();
  // Looked at before any is read again: a read maps in its neighbours' pages
  // too.
  for (std::size_t i = 0; i < read.size(); ++i) {
    if (before[i]) {
      EXPECT_FALSE(*resident(read[i].first.data() + read[i].first.size() / 2)) << i;
    }
  }
  for (const auto& [bytes, copy] : read) EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), copy.begin(), copy.end()));
}
