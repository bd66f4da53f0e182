/*
 * Tests the package file helpers against real objects in a temporary folder: hashing one file,
 * classifying a listed file against an expected size and SHA-256 digest, checking many listed
 * files on several threads, and walking a package folder into relative paths. Regular files,
 * folders, symbolic links, a named pipe and a file name that is not valid text are each created on
 * disk. Most helpers return two layers: an outer expected that carries refusals and an inner
 * value, an optional digest or a state, that carries the answer.
 */
#include <filesystem>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "package/testing/fixture.h"
#include "package/files.h"
#include "package/release.h"

#include <sys/stat.h>

namespace brusk::package {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

TEST(Files, HashAndListedStates) {
  TempFolder tmp;
  const fs::path f = tmp.path() / "f.bin";
  testing::write_file(f, "abc");
  fs::create_directory(tmp.path() / "dir");
  fs::create_symlink(f, tmp.path() / "link");
  // Lowercase hex SHA-256 digest of the three bytes written to f, as the Matches case below
  // confirms.
  const std::string abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

  // hash_file gives an expected around an optional digest; the size of a found digest is the byte
  // count of the file.
  auto digest = hash_file(f);
  ASSERT_TRUE(digest && *digest);
  EXPECT_EQ((*digest)->size, 3u);
  // A missing path and a folder both give an empty digest rather than an error, while a link is
  // refused with an error that names it.
  EXPECT_FALSE(*hash_file(tmp.path() / "missing"));
  EXPECT_FALSE(*hash_file(tmp.path() / "dir"));
  EXPECT_EQ(hash_file(tmp.path() / "link").error(), fmt::format("linked file refused ('{}')", (tmp.path() / "link").string()));

  // Flattens the expected state to an int so that an error shows as -1, which never equals any
  // ListedFileState value.
  auto state = [&](const fs::path& p, std::uint64_t size, std::string_view sha) {
    auto s = check_listed_file(p, size, sha);
    return s ? static_cast<int>(*s) : -1;
  };
  EXPECT_EQ(state(f, 3, abc), static_cast<int>(ListedFileState::Matches));
  EXPECT_EQ(state(f, 4, abc), static_cast<int>(ListedFileState::Differs));
  // A digest of 64 zero characters has the right length but the wrong value, so only the content
  // differs.
  EXPECT_EQ(state(f, 3, std::string(64, '0')), static_cast<int>(ListedFileState::Differs));
  // A folder or a link at the listed path counts as Differs, not as an error.
  EXPECT_EQ(state(tmp.path() / "dir", 3, abc), static_cast<int>(ListedFileState::Differs));
  EXPECT_EQ(state(tmp.path() / "link", 3, abc), static_cast<int>(ListedFileState::Differs));
  EXPECT_EQ(state(tmp.path() / "missing", 3, abc), static_cast<int>(ListedFileState::Missing));
  // A path that runs through a regular file as if it were a folder counts as Missing, the same as
  // an absent file.
  EXPECT_EQ(state(tmp.path() / "f.bin/below", 3, abc), static_cast<int>(ListedFileState::Missing));

  EXPECT_TRUE(*file_matches(f, 3, abc));
  std::string upper = abc;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The expected digest is compared as lowercase text, so the uppercase form of the same digest
  // fails.
  EXPECT_FALSE(*file_matches(f, 3, upper));
  EXPECT_FALSE(*file_matches(f, 2, abc));
  EXPECT_TRUE(is_link(tmp.path() / "link"));
  // A pipe where a file belongs is refused at once, never waited on.
  ASSERT_EQ(::mkfifo((tmp.path() / "pipe").c_str(), 0600), 0);
  EXPECT_FALSE(*hash_file(tmp.path() / "pipe"));
  EXPECT_EQ(read_file_limited(tmp.path() / "pipe", 10).error(),
            fmt::format("could not read '{}' (not a plain file)", (tmp.path() / "pipe").string()));
  // is_link looks at the path itself, so the plain file f is not a link.
  EXPECT_FALSE(is_link(f));
}

TEST(Files, ManyThreadsAnswerAsOne) {
  TempFolder tmp;
  std::vector<ListedFileCheck> items;
  // 64 files of 1000 to 1063 bytes, each filled with one letter, listed with their true size and
  // digest.
  for (int i = 0; i < 64; ++i) {
    const std::string bytes = std::string(static_cast<std::size_t>(1000 + i), static_cast<char>('a' + i % 26));
    testing::write_file(tmp.path() / fmt::format("{}.bin", i), bytes);
    items.push_back({tmp.path() / fmt::format("{}.bin", i), bytes.size(), testing::sha256_hex(bytes)});
  }
  // Two faults are planted, a wrong digest at 40 and a wrong size at 50; the first non-matching
  // result must be 40 for every thread count, so results come back in list order.
  items[40].sha256 = std::string(64, '0');
  items[50].size = 1;
  for (unsigned threads : {1u, 3u, 8u}) {
    const auto results = check_listed_files(items, threads);
    std::size_t first = results.size();
    for (std::size_t i = 0; i < results.size(); ++i) {
      ASSERT_TRUE(results[i]) << i;
      // An empty inner state, or any state other than Matches, marks the first fault.
      if (!*results[i] || **results[i] != ListedFileState::Matches) {
        first = i;
        break;
      }
    }
    EXPECT_EQ(first, 40u) << threads;
    EXPECT_EQ(**results[40], ListedFileState::Differs);
  }
}

TEST(Files, Walk) {
  TempFolder tmp;
  // Files are created out of order and at several depths.
  for (const char* name : {"b.txt", "A.txt", "sub/c.txt", "sub/deeper/d.txt"}) testing::write_file(tmp.path() / name, "x");
  fs::create_directories(tmp.path() / "empty");
  auto walked = walk_package_files(tmp.path(), 4);
  ASSERT_TRUE(walked) << walked.error();
  // Paths come back relative, with forward slashes and sorted with A.txt before b.txt; the empty
  // folder adds nothing.
  EXPECT_EQ(*walked, (std::vector<std::string>{"A.txt", "b.txt", "sub/c.txt", "sub/deeper/d.txt"}));
  // Four files fit a limit of four; a limit of three is refused outright rather than cut short.
  EXPECT_EQ(walk_package_files(tmp.path(), 3).error(), "too many files");

  fs::create_symlink(tmp.path() / "b.txt", tmp.path() / "sub/link");
  // A link anywhere in the tree is refused, named by its relative path.
  EXPECT_EQ(walk_package_files(tmp.path(), 10).error(), "linked package files are not supported ('sub/link')");
  fs::create_directory_symlink(tmp.path(), tmp.path().string() + "-link");
  // A linked top folder is refused as a whole.
  EXPECT_EQ(walk_package_files(tmp.path().string() + "-link", 10).error(), "linked game folders are not supported");
  fs::remove(tmp.path().string() + "-link");
  fs::remove(tmp.path() / "sub/link");
  // A name holding a 0xFF byte is refused as not valid text.
  testing::write_file(tmp.path() / "bad\xFFname", "x");
  EXPECT_EQ(walk_package_files(tmp.path(), 10).error(), "a file name is not valid text");
}

}  // namespace
}  // namespace brusk::package
