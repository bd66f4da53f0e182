// Giving back what loading a library left resident: which pages and
// mappings qualify, and a real library that still works once they went.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <string>

#include "look/av_library.h"

extern "C" {
#include <libavformat/version_major.h>
}

namespace brusk::look {
namespace {

constexpr std::uint64_t kPresent = 1ull << 63, kSwapped = 1ull << 62, kFile = 1ull << 61;

TEST(LoadedPages, OnlyPresentFilePagesAreTakenInRuns) {
  const std::uintptr_t at = 0x10000;
  const std::vector<std::uint64_t> entries = {
      kPresent | kFile | 123,  // 0: file page
      kPresent | kFile,        // 1: file page, joins the run
      kPresent | 77,           // 2: copied on write: kept
      0,                       // 3: not resident
      kPresent | kFile,        // 4: a run of its own
      kSwapped,                // 5: swapped out
      kFile,                   // 6: not present
      kPresent | kFile,        // 7
  };
  const auto runs = file_page_runs(at, 4096, entries);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].begin, at);
  EXPECT_EQ(runs[0].end, at + 2 * 4096);
  EXPECT_EQ(runs[1].begin, at + 4 * 4096);
  EXPECT_EQ(runs[1].end, at + 5 * 4096);
  EXPECT_EQ(runs[2].begin, at + 7 * 4096);
  EXPECT_EQ(runs[2].end, at + 8 * 4096);
  EXPECT_TRUE(file_page_runs(at, 4096, {}).empty());
}

TEST(LoadedPages, OnlyReadOnlyPrivateFileMappingsWithinTheSpans) {
  const std::string maps =
      "7f0000000000-7f0000010000 r--p 00000000 fe:01 100 /usr/lib/libnew.so.1\n"
      "7f0000010000-7f0000030000 r-xp 00010000 fe:01 100 /usr/lib/libnew.so.1\n"
      "7f0000030000-7f0000032000 r--p 00030000 fe:01 100 /usr/lib/libnew.so.1\n"
      "7f0000032000-7f0000033000 rw-p 00032000 fe:01 100 /usr/lib/libnew.so.1\n"
      "7f0000033000-7f0000034000 rw-p 00000000 00:00 0 \n"
      "7f0000034000-7f0000035000 r--s 00000000 fe:01 101 /dev/shm/shared\n"
      "7f0000035000-7f0000036000 r--p 00000000 00:00 0 \n"
      "7f0000040000-7f0000050000 r-xp 00000000 fe:01 102 /usr/lib/libold.so.1\n"
      "7ffd00000000-7ffd00001000 r-xp 00000000 00:00 0 [vdso]\n"
      "garbage line\n"
      "7f0000060000-7f0000050000 r--p 00000000 fe:01 100 /usr/lib/backwards\n";
  const std::vector<PageRun> spans = {{0x7f0000000000, 0x7f0000036000}, {0x7ffd00000000, 0x7ffd00001000}};
  const auto found = read_only_file_mappings(maps, spans);
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].begin, 0x7f0000000000u);
  EXPECT_EQ(found[1].begin, 0x7f0000010000u);
  EXPECT_EQ(found[1].end, 0x7f0000030000u);
  EXPECT_EQ(found[2].begin, 0x7f0000030000u);
  EXPECT_TRUE(read_only_file_mappings(maps, {}).empty());
}

std::size_t resident_file_bytes(std::span<const PageRun> before) {
  std::size_t bytes = 0;
  for (const PageRun& r : resident_loaded_file_pages(before)) bytes += r.end - r.begin;
  return bytes;
}

// FFmpeg's demuxer library, loaded here for the first time: what its
// loading left resident goes, and it still works, its relocated tables
// (pages copied on write) intact.
TEST(LoadedPages, ALoadedLibraryGivesBackItsPagesAndStillWorks) {
  const std::string soname = "libavformat.so." + std::to_string(LIBAVFORMAT_VERSION_MAJOR);
  if (void* already = dlopen(soname.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
    dlclose(already);
    GTEST_SKIP() << soname << " was loaded before this test";
  }
  const std::vector<PageRun> before = loaded_object_spans();
  void* lib = dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib) GTEST_SKIP() << soname << " is not installed";
  const std::size_t loaded = resident_file_bytes(before);
  ASSERT_GT(loaded, 64u * 1024u);
  const std::size_t given = give_back_loaded_pages(before);
  EXPECT_GE(given, loaded);  // counted before: at least what was seen
  EXPECT_LT(resident_file_bytes(before), loaded / 4);

  // Its tables of formats are pointers the loader relocated.
  using Find = const void* (*)(const char*);
  auto find = reinterpret_cast<Find>(dlsym(lib, "av_find_input_format"));
  ASSERT_TRUE(find);
  const void* mp4 = find("mp4");
  ASSERT_TRUE(mp4);
  const char* name = *static_cast<const char* const*>(mp4);  // its first member
  ASSERT_TRUE(name);
  EXPECT_NE(std::strstr(name, "mp4"), nullptr);
  EXPECT_EQ(give_back_loaded_pages(loaded_object_spans()), 0u);  // nothing new since
}

}  // namespace
}  // namespace brusk::look
