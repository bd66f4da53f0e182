/*
 * Tests rename_no_replace, hard_links_unsupported and FileLock, each fixture test in a fresh
 * temporary folder. The rename test takes one file through a taken name, a dangling link, a free
 * name and a missing source. The lock tests check exclusion within the process and from a forked
 * child, a waiter that succeeds once another thread releases the lock, and refusal of a link at
 * the lock path.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "brusk-basics/testing/temp_folder.h"
#include "platform/file_lock.h"
#include "platform/rename.h"

namespace brusk::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class TempFolder : public ::testing::Test {
 protected:
  // An empty path means no temporary folder was made, and the test stops before touching any path.
  void SetUp() override { ASSERT_FALSE(dir_.empty()) << "no temporary folder"; }

  static void write(const fs::path& path, const std::string& bytes) { std::ofstream(path) << bytes; }
  static std::string read(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  basics::testing::TempDir folder_{"brusk-platform-lock"};
  // dir_ refers into folder_, which is declared first and so is built before it.
  const fs::path& dir_ = folder_.path;
};

using RenameNoReplace = TempFolder;

TEST_F(RenameNoReplace, MovesOnlyToAFreeName) {
  write(dir_ / "a", "first");
  write(dir_ / "b", "second");
  auto taken = rename_no_replace(dir_ / "a", dir_ / "b");
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error(), std::errc::file_exists);
  EXPECT_EQ(read(dir_ / "a"), "first");
  EXPECT_EQ(read(dir_ / "b"), "second");

  // A dangling link also occupies the name.
  fs::create_symlink(dir_ / "nowhere", dir_ / "link");
  EXPECT_FALSE(rename_no_replace(dir_ / "a", dir_ / "link"));

  ASSERT_TRUE(rename_no_replace(dir_ / "a", dir_ / "c"));
  EXPECT_FALSE(fs::exists(dir_ / "a"));
  EXPECT_EQ(read(dir_ / "c"), "first");

  // "a" was moved to "c" above, so the source is now missing.
  auto missing = rename_no_replace(dir_ / "a", dir_ / "d");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), std::errc::no_such_file_or_directory);
}

TEST(HardLinksUnsupported, OnlyFileSystemWideRefusals) {
  EXPECT_TRUE(hard_links_unsupported(std::error_code(EPERM, std::generic_category())));
  EXPECT_TRUE(hard_links_unsupported(std::error_code(EOPNOTSUPP, std::system_category())));
  EXPECT_FALSE(hard_links_unsupported(std::error_code(EEXIST, std::generic_category())));
  EXPECT_FALSE(hard_links_unsupported(std::error_code(EIO, std::generic_category())));
  // A default error code is zero in the system category, which is not a refusal.
  EXPECT_FALSE(hard_links_unsupported(std::error_code()));
}

using FileLockTest = TempFolder;

TEST_F(FileLockTest, ExcludesOtherHoldersUntilReleased) {
  const fs::path path = dir_ / "x.lock";
  auto first = FileLock::acquire(path);
  ASSERT_TRUE(first);
  EXPECT_TRUE(fs::exists(path));

  // Another open of the same file in this process is excluded too.
  auto second = FileLock::acquire(path, 50ms);
  // A bounded wait that runs out reports resource_unavailable_try_again.
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), std::errc::resource_unavailable_try_again);

  // And so is another process.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child reports through its exit status, since the parent's test results do not see
  // assertions made in a forked child.
  if (child == 0) {
    auto other = FileLock::acquire(path, 0ms);
    ::_exit(!other && other.error() == std::errc::resource_unavailable_try_again ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  // A waiter without a bound gets the lock once the holder lets go.
  std::jthread releaser([&] {
    std::this_thread::sleep_for(100ms);
    first->release();
  });
  // With no timeout, acquire waits until the releaser thread lets go after 100 ms.
  auto waited = FileLock::acquire(path);
  EXPECT_TRUE(waited);
  EXPECT_TRUE(fs::exists(path));  // the lock file stays
}

TEST_F(FileLockTest, RefusesALinkAtTheLockPath) {
  fs::create_symlink(dir_ / "target.lock", dir_ / "x.lock");
  // ELOOP comes from refusing to follow the link, and no file is created at the link's target.
  auto lock = FileLock::acquire(dir_ / "x.lock", 0ms);
  ASSERT_FALSE(lock);
  EXPECT_EQ(lock.error().value(), ELOOP);
  EXPECT_FALSE(fs::exists(dir_ / "target.lock"));
}

}  // namespace
}  // namespace brusk::platform
