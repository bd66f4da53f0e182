// The launcher hand-over with three fake launchers: one that confirms, one
// that exits early and one that hangs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "fixture.h"
#include "update/selfupdate.h"

namespace brusk::update {
namespace {

namespace fs = std::filesystem;
using namespace testing;
using namespace std::chrono_literals;

// Each test gets a temporary folder with a running launcher that is plain text and a replacement
// copied from the executable BRUSK_FAKE_LAUNCHER names, placed in an update subfolder.
class SelfUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    running_ = temp_.path() / "brusk-launcher.exe";
    replacement_ = temp_.path() / "update" / "brusk-launcher.download.exe";
    write_file(running_, "the old launcher");
    fs::create_directories(replacement_.parent_path());
    fs::copy_file(BRUSK_FAKE_LAUNCHER, replacement_);
    // A downloaded file is not runnable yet; the hand-over makes it so.
    fs::permissions(replacement_, fs::perms::owner_read | fs::perms::owner_write);
    // The 1500 ms limit bounds how long the hang case waits. A 50 ms poll lets the early-exit case
    // end well inside 1000 ms.
    timing_.ready_limit = 1500ms;
    timing_.poll = 50ms;
  }
  // Reads the arguments file in the temporary folder; the expectations show one argument per line,
  // in order.
  std::string args_seen() const { return read_file(temp_.path() / "fake-launcher-args.txt"); }

  TempFolder temp_;
  fs::path running_, replacement_;
  SelfUpdateTiming timing_;
};

TEST_F(SelfUpdateTest, AConfirmingLauncherIsReadyAndTheOldOneStaysAside) {
  write_file(temp_.path() / "brusk-launcher.old.exe", "an older launcher");
  // The outer result fails only on an error. The inner bool says whether the new launcher
  // confirmed.
  auto r = self_update_launcher(running_, replacement_, {"--ready", "-root", "/games"}, timing_);
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(*r);
  // The hand-over appends -after-update after the given arguments.
  EXPECT_EQ(args_seen(), "--ready\n-root\n/games\n-after-update\n");
  // An existing older copy is overwritten by the running launcher's former content.
  EXPECT_EQ(read_file(temp_.path() / "brusk-launcher.old.exe"), "the old launcher");
  EXPECT_FALSE(fs::exists(temp_.path() / "self-update-ok"));
  EXPECT_FALSE(fs::exists(replacement_));
  // The replacement's read and write-only permissions from SetUp must have become owner-executable
  // at the running path.
  struct stat st {};
  ASSERT_EQ(::stat(running_.c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR);
}

TEST_F(SelfUpdateTest, ALauncherThatExitsEarlyOrHangsIsPutBack) {
  for (std::string mode : {"--early", "--hang"}) {
    write_file(running_, "the old launcher");
    // The running file and the replacement are restored on every pass, since an earlier pass may
    // have moved the replacement away.
    if (!fs::exists(replacement_)) fs::copy_file(BRUSK_FAKE_LAUNCHER, replacement_);
    // A confirmation left from an earlier run never counts.
    write_file(temp_.path() / "self-update-ok", "1");
    const auto started = std::chrono::steady_clock::now();
    auto r = self_update_launcher(running_, replacement_, {mode}, timing_);
    const auto took = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(r) << mode << ": " << r.error();
    EXPECT_FALSE(*r) << mode;
    EXPECT_EQ(read_file(running_), "the old launcher") << mode;
    EXPECT_FALSE(fs::exists(temp_.path() / "brusk-launcher.old.exe")) << mode;
    // An early exit ends well before the limit, while a hang is waited out for at least the full
    // limit.
    if (mode == "--early") {
      EXPECT_LT(took, 1000ms);
    } else {
      EXPECT_GE(took, timing_.ready_limit);
    }
  }
}

// The failure must come before any move: the running launcher keeps its content and the
// replacement stays where it was.
TEST_F(SelfUpdateTest, AnOlderCopyThatCannotGoStopsBeforeAnythingMoves) {
  // A folder in the old copy's place cannot be removed as a file.
  fs::create_directories(temp_.path() / "brusk-launcher.old.exe" / "inside");
  auto r = self_update_launcher(running_, replacement_, {"--ready"}, timing_);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("an older launcher copy is in use (")) << r.error();
  EXPECT_EQ(read_file(running_), "the old launcher");
  EXPECT_TRUE(fs::exists(replacement_));
}

TEST(SuccessorArguments, DropTheProgramAndAfterUpdate) {
  // Drops the first element, the program path, and every -after-update wherever it appears, so
  // "-root r" is what remains.
  EXPECT_EQ(successor_arguments({"/x/brusk-launcher.exe", "-after-update", "-root", "r", "-after-update"}),
            (std::vector<std::string>{"-root", "r"}));
}

}  // namespace
}  // namespace brusk::update
