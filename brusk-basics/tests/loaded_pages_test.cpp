// Giving back the clean pages of a loaded library: the library named by an
// address in it, only its pages, and it still works once they went.
#include <gtest/gtest.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <string>
#include <vector>

#include "brusk-basics/hex.h"
#include "brusk-basics/loaded_pages.h"
#include "brusk-basics/sha256.h"

namespace brusk::basics {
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

  // The same lines as the heap's reader sees them.
  const auto heap = parse_maps_line("55d000000000-55d000100000 rw-p 00000000 00:00 0 [heap]");
  const auto arena = parse_maps_line("7f0000033000-7f0000034000 rw-p 00000000 00:00 0 ");
  const auto library = parse_maps_line("7f0000000000-7f0000010000 r--p 00000000 fe:01 100 /usr/lib/libnew.so.1");
  ASSERT_TRUE(heap && arena && library);
  EXPECT_TRUE(heap->named && !heap->file);
  EXPECT_FALSE(arena->named);
  EXPECT_EQ(arena->perms, "rw-p");
  EXPECT_EQ(arena->range.end, 0x7f0000034000u);
  EXPECT_TRUE(library->file && library->named);
  EXPECT_FALSE(parse_maps_line("garbage line"));
}

std::size_t bytes_in(std::span<const PageRun> runs) {
  std::size_t bytes = 0;
  for (const PageRun& r : runs) bytes += r.end - r.begin;
  return bytes;
}

bool holds(std::span<const PageRun> spans, const void* address) {
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  for (const PageRun& s : spans)
    if (s.begin <= at && at < s.end) return true;
  return false;
}

int in_this_program = 0;

TEST(LoadedPages, AnAddressNamesTheWholeObjectHoldingIt) {
  const void* crypto_text = OpenSSL_version(OPENSSL_VERSION);
  const void* ours = &in_this_program;
  const void* one[] = {crypto_text};
  const std::vector<PageRun> crypto = object_spans_holding(one);
  ASSERT_GE(crypto.size(), 2u);  // its code and its data, at least
  EXPECT_TRUE(holds(crypto, crypto_text));
  EXPECT_TRUE(holds(crypto, reinterpret_cast<const void*>(EVP_sha256())));  // a table of the same library
  EXPECT_FALSE(holds(crypto, ours));

  const void* both[] = {crypto_text, ours};
  const std::vector<PageRun> two = object_spans_holding(both);
  EXPECT_GT(two.size(), crypto.size());
  EXPECT_TRUE(holds(two, ours));

  const void* nowhere[] = {nullptr, reinterpret_cast<const void*>(std::uintptr_t(16))};
  EXPECT_TRUE(object_spans_holding(nowhere).empty());
}

// libcrypto, used and then given back: its file pages go, its relocated and
// written pages stay (it still hashes and still names its version), and it
// reads in again only what it uses.
TEST(LoadedPages, AUsedLibraryGivesBackItsCleanPagesAndStillWorks) {
  const std::string version = OpenSSL_version(OPENSSL_VERSION);
  const void* held[] = {OpenSSL_version(OPENSSL_VERSION)};
  const std::vector<PageRun> crypto = object_spans_holding(held);
  ASSERT_FALSE(crypto.empty());
  EXPECT_EQ(hex_lower(sha256_of(std::string_view("abc"))),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  const std::size_t resident = bytes_in(resident_file_pages(crypto));
  ASSERT_GT(resident, 64u * 1024u);
  EXPECT_GE(give_back_file_pages(crypto), resident);
  EXPECT_LT(bytes_in(resident_file_pages(crypto)), resident / 4);

  EXPECT_EQ(OpenSSL_version(OPENSSL_VERSION), version);
  EXPECT_EQ(hex_lower(sha256_of(std::string_view("abc"))),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_LT(bytes_in(resident_file_pages(crypto)), resident / 2);
  EXPECT_EQ(give_back_file_pages({}), 0u);
}

}  // namespace
}  // namespace brusk::basics
