#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include <fmt/format.h>

#include "brusk-basics/files.h"
#include "fixture.h"
#include "update/apply.h"
#include "update/journal.h"

namespace brusk::update {
namespace {

namespace fs = std::filesystem;
using namespace testing;

Release release_a() {
  return legacy_release("1.2.0", "120",
                        {{"game/content/a.pak", "aaa"}, {"game/content/old.pak", "old"}, {"game/content/same.pak", "same"}});
}
Release release_b() {
  return legacy_release("1.3.0", "130",
                        {{"game/content/a.pak", "AAAA new"},
                         {"game/content/new/b.pak", "bbb"},
                         {"game/content/same.pak", "same"}});
}

const std::map<std::string, std::string> kPlayerFiles{{"login.txt", "player sign-in"},
                                                      {"game/data/save.toml", "save = 1"}};

std::map<std::string, std::string> with_player_files(std::map<std::string, std::string> files) {
  for (const auto& [k, v] : kPlayerFiles) files[k] = v;
  return files;
}

class ApplyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    keys_ = trusted_keys();
    old_pkg_ = temp_.path() / "old-package";
    new_pkg_ = temp_.path() / "new-package";
    game_ = temp_.path() / "game";
    write_package(old_pkg_, release_a());
    write_package(new_pkg_, release_b());
    old_files_ = with_player_files(installed_files(release_a()));
    new_files_ = with_player_files(installed_files(release_b()));
  }

  // The game folder as release A left it, with the player's files; made by
  // an apply once, then copied.
  void install_old() {
    const fs::path pristine = temp_.path() / "pristine";
    if (!fs::exists(pristine)) {
      auto r = apply_update(old_pkg_, pristine, keys_, {});
      ASSERT_TRUE(r) << r.error();
      for (const auto& [k, v] : kPlayerFiles) write_file(pristine / k, v);
    }
    fs::remove_all(game_);
    fs::copy(pristine, game_, fs::copy_options::recursive);
    ASSERT_EQ(snapshot(game_), old_files_);
  }

  // The folder must be one release or the other, whole.
  void expect_whole(const std::string& context, bool* is_new = nullptr) {
    auto now = snapshot(game_);
    const bool old_one = now == old_files_;
    const bool new_one = now == new_files_;
    EXPECT_TRUE(old_one || new_one) << context;
    // The old release has no folder that only the new one's files need.
    if (old_one) {
      EXPECT_FALSE(fs::exists(game_ / "game/content/new")) << context;
    }
    if (is_new) *is_new = new_one;
    EXPECT_FALSE(fs::exists(game_ / "update-recovery")) << context;
  }

  TempFolder temp_;
  std::vector<package::TrustedKey> keys_;
  fs::path old_pkg_, new_pkg_, game_;
  std::map<std::string, std::string> old_files_, new_files_;
};

TEST_F(ApplyTest, InstallsUpdatesAndRepairsWritingOnlyWhatDiffers) {
  auto first = apply_update(old_pkg_, game_, keys_, {});
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first->version, "1.2.0");
  EXPECT_FALSE(first->put_right_first);
  EXPECT_EQ(snapshot(game_), installed_files(release_a()));
  for (const auto& [k, v] : kPlayerFiles) write_file(game_ / k, v);

  // The same release again with every file intact: only the two list files.
  auto again = apply_update(old_pkg_, game_, keys_, {});
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(again->replaced, 2u);
  EXPECT_EQ(again->retired, 0u);

  // A damaged file is repaired by applying the release that is there.
  write_file(game_ / "game/content/a.pak", "damaged");
  auto repaired = apply_update(old_pkg_, game_, keys_, {});
  ASSERT_TRUE(repaired) << repaired.error();
  EXPECT_EQ(repaired->replaced, 3u);
  EXPECT_EQ(snapshot(game_), old_files_);

  // The update: old.pak is dropped by the new list and unchanged, so retired.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> steps;
  auto update = apply_update(new_pkg_, game_, keys_, [&](UpdateStage stage, std::uint64_t d, std::uint64_t t) {
    EXPECT_EQ(stage, UpdateStage::Installing);
    steps.emplace_back(d, t);
  });
  ASSERT_TRUE(update) << update.error();
  EXPECT_EQ(update->version, "1.3.0");
  EXPECT_EQ(update->retired, 1u);
  EXPECT_EQ(update->replaced, 7u);
  EXPECT_EQ(snapshot(game_), new_files_);
  ASSERT_FALSE(steps.empty());
  EXPECT_EQ(steps.back(), std::make_pair(std::uint64_t{8}, std::uint64_t{8}));

  // Going back to the older legacy release is refused, and nothing changes.
  auto back = apply_update(old_pkg_, game_, keys_, {});
  ASSERT_FALSE(back);
  EXPECT_EQ(back.error(), "legacy package rollback refused");
  EXPECT_EQ(snapshot(game_), new_files_);
}

TEST_F(ApplyTest, AChangedOldFileStaysAndVersionTextIsWrittenLast) {
  install_old();
  write_file(game_ / "game/content/old.pak", "the player changed it");
  std::vector<std::string> names;
  auto r = replace_game_files(new_pkg_, game_, keys_, [&](std::string_view s) -> std::uint8_t {
    names.emplace_back(s);
    return 0;
  }, {});
  ASSERT_TRUE(std::holds_alternative<UpdateSummary>(r));
  EXPECT_EQ(std::get<UpdateSummary>(r).retired, 0u);
  EXPECT_EQ(read_file(game_ / "game/content/old.pak"), "the player changed it");
  // Steps in order, and the last replacement is version.txt.
  ASSERT_GE(names.size(), 5u);
  EXPECT_EQ(names[0], "locked");
  EXPECT_EQ(names[1], "checked");
  EXPECT_EQ(names[2], "planned");
  EXPECT_EQ(names.back(), "cleaned");
  EXPECT_EQ(read_installed_version(game_), "1.3.0");
}

TEST_F(ApplyTest, AFileHeldOpenStopsTheApplyBeforeAnythingIsWritten) {
  install_old();
  int fd = ::open((game_ / "game/content/a.pak").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  auto r = apply_update(new_pkg_, game_, keys_, {});
  ::close(fd);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "a game file is in use (game/content/a.pak); close the game and try again");
  EXPECT_EQ(snapshot(game_), old_files_);
}

TEST_F(ApplyTest, ALeftRecoveryFolderIsPutRightFirst) {
  install_old();
  fs::create_directories(game_ / "update-recovery/bin");
  write_file(game_ / "update-recovery/bin/stray.exe", "backup without a journal");
  auto r = apply_update(new_pkg_, game_, keys_, {});
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(r->put_right_first);
  EXPECT_EQ(snapshot(game_), new_files_);
}

// Killed while copying a file into a folder the update made: the half-copied
// file must not keep that folder alive after the roll-back.
TEST_F(ApplyTest, AHalfCopiedFileInANewFolderIsRolledBackWithTheFolder) {
  install_old();
  auto r = replace_game_files(new_pkg_, game_, keys_, [](std::string_view s) -> std::uint8_t {
    return s == "journal" ? 2 : 0;
  }, {});
  ASSERT_TRUE(std::holds_alternative<Halted>(r));
  fs::create_directories(game_ / "game/content/new");
  write_file(basics::update_temp_path(game_ / "game/content/new/b.pak"), "bb");
  auto recovered = recover_update(game_);
  ASSERT_TRUE(recovered) << recovered.error();
  expect_whole("half-copied file");
  EXPECT_EQ(snapshot(game_), old_files_);
}

// Every step of the apply, halted or failed in turn, then recovered: the
// game folder is the old release or the new one, never a mix.
TEST_F(ApplyTest, AnInterruptionAtEveryStepLeavesOneWholeRelease) {
  install_old();
  std::vector<std::string> names;
  {
    const fs::path probe = temp_.path() / "probe";
    fs::copy(game_, probe, fs::copy_options::recursive);
    auto r = replace_game_files(new_pkg_, probe, keys_, [&](std::string_view s) -> std::uint8_t {
      names.emplace_back(s);
      return 0;
    }, {});
    ASSERT_TRUE(std::holds_alternative<UpdateSummary>(r));
  }
  ASSERT_EQ(names.size(), 3u + 8u + 1u + 8u + 2u);
  for (std::uint8_t answer : {std::uint8_t{1}, std::uint8_t{2}}) {
    for (std::size_t at = 0; at < names.size(); ++at) {
      install_old();
      const std::string context = fmt::format("{} at {}", answer == 1 ? "fail" : "halt", names[at]);
      auto r = replace_game_files(new_pkg_, game_, keys_, [&](std::string_view s) -> std::uint8_t {
        return s == names[at] ? answer : 0;
      }, {});
      const bool committed = names[at] == "committed" || names[at] == "cleaned";
      if (answer == 1) {
        if (committed) {
          EXPECT_TRUE(std::holds_alternative<UpdateSummary>(r)) << context;
        } else {
          ASSERT_TRUE(std::holds_alternative<std::string>(r)) << context;
          EXPECT_EQ(std::get<std::string>(r), "stopped at " + names[at]);
        }
      } else {
        EXPECT_TRUE(std::holds_alternative<Halted>(r)) << context;
      }
      auto recovered = recover_update(game_);
      ASSERT_TRUE(recovered) << context << ": " << recovered.error();
      bool is_new = false;
      expect_whole(context, &is_new);
      EXPECT_EQ(is_new, committed) << context;
      EXPECT_FALSE(files_need_full_check(game_)) << context;
    }
  }
}

// A child process applying the update is killed at random moments; each
// recovery leaves one whole release and the player's files as they were.
TEST_F(ApplyTest, ProcessKilledAtRandomMomentsIsAlwaysRecovered) {
  install_old();
  auto reset = [&] { install_old(); };
  auto start_child = [&] {
    const pid_t child = ::fork();
    if (child == 0) {
      auto r = apply_update(new_pkg_, game_, keys_, {});
      ::_exit(r ? 0 : 3);
    }
    return child;
  };
  // How long a whole apply takes in a child, to spread the moments over it.
  const auto started = std::chrono::steady_clock::now();
  const pid_t timing = start_child();
  ASSERT_GT(timing, 0);
  int timing_status = 0;
  ::waitpid(timing, &timing_status, 0);
  ASSERT_TRUE(WIFEXITED(timing_status) && WEXITSTATUS(timing_status) == 0);
  const auto full = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
  std::mt19937 random(12345);
  // Half again the measured time, so that a slower machine still sees kills
  // on both sides of the commit.
  std::uniform_int_distribution<std::int64_t> moment(0, full.count() * 3 / 2);
  int old_count = 0, new_count = 0;
  for (int round = 0; round < 50; ++round) {
    reset();
    const pid_t child = start_child();
    ASSERT_GT(child, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status)) {
      ASSERT_EQ(WEXITSTATUS(status), 0);
    }
    auto recovered = recover_update(game_);
    ASSERT_TRUE(recovered) << recovered.error();
    bool is_new = false;
    expect_whole(fmt::format("round {}", round), &is_new);
    (is_new ? new_count : old_count)++;
  }
  // The moments must fall on both sides of the commit to mean anything.
  EXPECT_GT(old_count, 0);
  EXPECT_GT(new_count, 0);
}

TEST_F(ApplyTest, VerifyAfterUpdateCountsDamagedFiles) {
  install_old();
  Current offer;
  offer.schema_version = 1;
  offer.game.version = "1.2.0";
  EXPECT_TRUE(verify_after_update(offer, game_, keys_, {}));
  write_file(game_ / "game/content/a.pak", "bad");
  auto r = verify_after_update(offer, game_, keys_, {});
  ASSERT_FALSE(r);
  EXPECT_FALSE(r.error().cannot_look);
  EXPECT_EQ(r.error().text, "1 game files do not match the signed file list after the update");
  offer.game.version = "v1.2.0";
  EXPECT_EQ(verify_after_update(offer, game_, keys_, {}).error().text,
            "the installed game is not the version the update notice names");
  EXPECT_EQ(verify_after_update(offer, temp_.path() / "empty", keys_, {}).error().text,
            "nothing is installed after the update");
}

TEST(ReadInstalledVersion, TrimsAMarkAndRefusesLargeFiles) {
  TempFolder t;
  EXPECT_EQ(read_installed_version(t.path()), "");
  write_file(t.path() / "version.txt", "\xEF\xBB\xBF" "1.4.0\r\n");
  EXPECT_EQ(read_installed_version(t.path()), "1.4.0");
  write_file(t.path() / "version.txt", std::string(4097, '1'));
  EXPECT_EQ(read_installed_version(t.path()), "");
}

}  // namespace
}  // namespace brusk::update
