// Replacing a file with a backup, and the system error texts.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "brusk-basics/testing/temp_folder.h"
#include "platform/replace_file.h"
#include "platform/system_error.h"

namespace brusk::platform {
namespace {

namespace fs = std::filesystem;

class ReplaceFileWithBackup : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir_.empty()) << "no temporary folder"; }
  // Binary streams, so the bytes read back are exactly those written.
  static void write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
  static std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  basics::testing::TempDir folder_{"brusk-platform-replace"};
  const fs::path& dir_ = folder_.path;
};

TEST_F(ReplaceFileWithBackup, TheOldFileBecomesTheBackupAndTheNewOneTakesItsName) {
  const fs::path target = dir_ / "list.vdf", replacement = dir_ / "list.tmp", backup = dir_ / "list.bak";
  write(target, "old");
  write(replacement, "new");
  // The inode is read before the call so that the backup can be shown to be the same file.
  struct stat before {};
  ASSERT_EQ(::stat(target.c_str(), &before), 0);
  ASSERT_TRUE(replace_file_with_backup(target, replacement, backup));
  EXPECT_EQ(read(target), "new");
  EXPECT_EQ(read(backup), "old");
  EXPECT_FALSE(fs::exists(replacement));
  // The backup is the old file itself, not a copy of it.
  struct stat kept {};
  ASSERT_EQ(::stat(backup.c_str(), &kept), 0);
  EXPECT_EQ(kept.st_ino, before.st_ino);
}

// Each step reuses the same three names, removing or rewriting files so that the next failure has
// a single cause.
TEST_F(ReplaceFileWithBackup, FailuresLeaveTheFileAsItWas) {
  const fs::path target = dir_ / "list.vdf", replacement = dir_ / "list.tmp", backup = dir_ / "list.bak";
  write(target, "old");
  write(replacement, "new");
  // A backup name that is taken is never overwritten.
  write(backup, "an earlier backup");
  // link fails with EEXIST, which is not a file-system-wide refusal, so nothing is renamed.
  auto taken = replace_file_with_backup(target, replacement, backup);
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error(), std::errc::file_exists);
  EXPECT_EQ(read(target), "old");
  EXPECT_EQ(read(backup), "an earlier backup");
  EXPECT_EQ(read(replacement), "new");

  // A replacement that is not there: no backup is left behind.
  fs::remove(backup);
  fs::remove(replacement);
  // The link succeeds and the rename then fails with ENOENT, so the backup made for it is removed.
  auto missing = replace_file_with_backup(target, replacement, backup);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), std::errc::no_such_file_or_directory);
  EXPECT_EQ(read(target), "old");
  EXPECT_FALSE(fs::exists(backup));

  // Nothing to replace.
  write(replacement, "new");
  // With no target, link fails with ENOENT before anything else is done, so neither name appears.
  auto no_target = replace_file_with_backup(dir_ / "none.vdf", replacement, backup);
  ASSERT_FALSE(no_target);
  EXPECT_FALSE(fs::exists(dir_ / "none.vdf"));
  EXPECT_FALSE(fs::exists(backup));
}

TEST(SystemErrorText, NamesTheMessageAndTheNumber) {
  // The expected texts assume the C library's English messages.
  EXPECT_EQ(system_error_text(ENOENT), "No such file or directory (os error 2)");
  // An errc code is in the generic category, so it gets the same system text.
  EXPECT_EQ(system_error_text(std::make_error_code(std::errc::permission_denied)), "Permission denied (os error 13)");
}

}  // namespace
}  // namespace brusk::platform
