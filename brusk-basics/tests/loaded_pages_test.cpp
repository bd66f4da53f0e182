// Giving back the clean pages of a loaded library: the library named by an
// address in it, only its pages, and it still works once they went.
#include <gtest/gtest.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <string>

#include "brusk-basics/hex.h"
#include "brusk-basics/loaded_pages.h"
#include "brusk-basics/sha256.h"

namespace brusk::basics {
namespace {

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
