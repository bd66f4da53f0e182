// Giving back what loading FFmpeg left resident: a real library that still
// works once its pages went.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <string>

#include "brusk-basics/loaded_pages.h"
#include "look/av_library.h"

extern "C" {
#include <libavformat/version_major.h>
}

namespace brusk::look {
namespace {

using basics::give_back_loaded_pages;
using basics::loaded_object_spans;
using basics::PageRun;

std::size_t resident_file_bytes(std::span<const PageRun> before) {
  std::size_t bytes = 0;
  for (const PageRun& r : basics::resident_loaded_file_pages(before)) bytes += r.end - r.begin;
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
