// The recovery journal, the recovery's cases, the staging operations and the
// update lock.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "brusk-basics/user_folder.h"
#include "fixture.h"
#include "update/journal.h"
#include "brusk-basics/files.h"

namespace brusk::update {
namespace {

namespace fs = std::filesystem;
using namespace testing;

// Sets up new content in the game folder and an "old a" backup whose 5 bytes match the size that
// prepared() records.
class RecoveryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game_ = temp_.path() / "game";
    recovery_ = game_ / "update-recovery";
    write_file(game_ / "bin/a.exe", "new a");
    write_file(game_ / "game/b.pak", "new b");
    write_file(recovery_ / "bin/a.exe", "old a");
  }
  void journal(const std::string& text) { write_file(recovery_ / "journal.json", text); }
  // Entry a existed with size 5, so a roll-back restores its backup. Entry b did not exist, so a
  // roll-back deletes it. The phase argument lets a test write the committed form.
  std::string prepared(std::string phase = "prepared") const {
    return R"({"schemaVersion": 1, "phase": ")" + phase +
           R"(", "files": [{"path": "bin/a.exe", "existed": true, "size": 5}, {"path": "game/b.pak", "existed": false}]})";
  }

  TempFolder temp_;
  fs::path game_, recovery_;
};

TEST_F(RecoveryTest, APreparedJournalPutsBackupsBackAndRemovesNewFiles) {
  journal(prepared());
  write_file(game_ / "bin/a.exe.kbt-update.tmp", "half a staging file");
  // The outer result reports refusal or success; the inner bool says whether any recovery work was
  // found.
  auto r = recover_update(game_);
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(*r);
  EXPECT_EQ(read_file(game_ / "bin/a.exe"), "old a");
  EXPECT_FALSE(fs::exists(game_ / "game/b.pak"));
  EXPECT_FALSE(fs::exists(game_ / "bin/a.exe.kbt-update.tmp"));
  EXPECT_FALSE(fs::exists(recovery_));
  EXPECT_FALSE(files_need_full_check(game_));
  // Nothing left: false, nothing touched.
  EXPECT_EQ(recover_update(game_), false);
}

TEST_F(RecoveryTest, CommittedMeansOnlyTheLeftOversGo) {
  for (std::string way : {"marker", "phase"}) {
    // SetUp runs again at the start of each pass to rebuild the files and backup that the previous
    // pass removed.
    SetUp();
    if (way == "marker") {
      journal(prepared());
      write_file(recovery_ / "committed", "1");
    } else {
      journal(prepared("committed"));
    }
    ASSERT_TRUE(recover_update(game_)) << way;
    EXPECT_EQ(read_file(game_ / "bin/a.exe"), "new a") << way;
    EXPECT_EQ(read_file(game_ / "game/b.pak"), "new b") << way;
    EXPECT_FALSE(fs::exists(recovery_)) << way;
  }
}

TEST_F(RecoveryTest, WithoutAJournalTheFolderGoesAndFilesStay) {
  // Even without a journal, a recovery folder still counts as work to clean up, so the result is
  // true.
  ASSERT_EQ(recover_update(game_), true);
  EXPECT_EQ(read_file(game_ / "bin/a.exe"), "new a");
  EXPECT_FALSE(fs::exists(recovery_));
  // A directory named journal.json is treated the same as no journal at all.
  fs::create_directories(recovery_ / "journal.json");
  ASSERT_EQ(recover_update(game_), true);
  EXPECT_FALSE(fs::exists(recovery_));
}

// A backup of the wrong size is passed over; the recovery says so and
// leaves the files marked for a full check rather than reporting a clean one.
TEST_F(RecoveryTest, AnUnusableBackupIsLoggedAndMarksTheFilesForAFullCheck) {
  // The backup is 17 bytes long, but the journal records 5, so the recovery keeps the new file
  // instead of restoring it.
  write_file(recovery_ / "bin/a.exe", "old a, but longer");
  journal(prepared());
  ASSERT_EQ(recover_update(game_), true);
  EXPECT_EQ(read_file(game_ / "bin/a.exe"), "new a");
  EXPECT_TRUE(files_need_full_check(game_));
  // The activity log lives under the launcher folder, which the fixture moved into the per-run
  // temporary user root.
  const std::string log = read_file(basics::launcher_folder() / "launcher-activity.txt");
  EXPECT_NE(log.find("Update recovery could not put back 'bin/a.exe': its backup is unusable; the game files need a "
                     "full check"),
            std::string::npos);
  clear_full_check_mark(game_);
  EXPECT_FALSE(files_need_full_check(game_));
}

// Each refused journal must leave both the game file and its backup untouched. The refusals cover
// an unknown schema version, a phase spelled with a capital letter, a duplicate key, trailing
// text, and paths outside the update's own files.
TEST_F(RecoveryTest, RefusalsChangeNothing) {
  struct Case {
    std::string journal;
    std::string text;
  };
  const std::vector<Case> cases{
      {R"({"schemaVersion": 2, "phase": "prepared", "files": []})", "the update recovery record has an unknown format"},
      {R"({"schemaVersion": 1, "phase": "Prepared", "files": []})", "the update recovery record has an unknown format"},
      {R"({"schemaVersion": 1, "phase": "prepared", "phase": "prepared", "files": []})",
       "the update recovery record is not understood"},
      {R"({"schemaVersion": 1, "phase": "prepared", "files": []} x)", "the update recovery record is not understood"},
      {R"({"schemaVersion": 1, "phase": "prepared", "files": [{"path": "bin/a.exe", "existed": true, "size": 5},
          {"path": "login.txt", "existed": false}]})",
       "the recovery record names a player's own file (login.txt); nothing was changed"},
      {R"({"schemaVersion": 1, "phase": "prepared", "files": [{"path": "game/data/x", "existed": false}]})",
       "the recovery record names a player's own file (game/data/x); nothing was changed"},
      {R"({"schemaVersion": 1, "phase": "prepared", "files": [{"path": "bin/~a", "existed": false}]})",
       "the recovery record names a player's own file (bin/~a); nothing was changed"},
  };
  // Because a refusal changes nothing, one SetUp serves every case; only the journal is rewritten.
  for (const Case& c : cases) {
    journal(c.journal);
    auto r = recover_update(game_);
    ASSERT_FALSE(r) << c.journal;
    EXPECT_EQ(r.error(), c.text);
    EXPECT_EQ(read_file(game_ / "bin/a.exe"), "new a");
    EXPECT_TRUE(fs::exists(recovery_ / "bin/a.exe"));
  }
}

TEST(Journal, WritesTheExactTextAndReadsItsRelaxedForms) {
  Journal j;
  j.files = {{"bin/a.exe", true, 5}, {"game/b.pak", false, std::nullopt}};
  // The output uses two-space indentation, and an entry with no size leaves out its "size" key.
  EXPECT_EQ(serialize_journal(j),
            "{\n  \"schemaVersion\": 1,\n  \"phase\": \"prepared\",\n  \"files\": [\n    {\n      \"path\": "
            "\"bin/a.exe\",\n      \"existed\": true,\n      \"size\": 5\n    },\n    {\n      \"path\": "
            "\"game/b.pak\",\n      \"existed\": false\n    }\n  ]\n}");
  EXPECT_EQ(serialize_journal(Journal{}), "{\n  \"schemaVersion\": 1,\n  \"phase\": \"prepared\",\n  \"files\": []\n}");
  EXPECT_EQ(parse_journal(serialize_journal(j)), j);
  // Parsing accepts a UTF-8 byte order mark, unknown keys, entries written as [path, existed,
  // size] arrays, and a null size.
  EXPECT_EQ(parse_journal("\xEF\xBB\xBF" R"({"extra": [1, {"a": 2}], "schemaVersion": 1, "phase": "prepared",
      "files": [["bin/a.exe", true, 5], {"path": "game/b.pak", "existed": false, "size": null}]})"),
            j);
  // A negative size makes the parse fail.
  EXPECT_FALSE(parse_journal(R"({"schemaVersion": 1, "phase": "prepared", "files": [{"path": "x", "existed": true, "size": -1}]})"));

  // The folders an apply makes follow the files, only when there are any.
  j.folders = {"game/new", "game/new/deep"};
  const std::string with_folders = serialize_journal(j);
  EXPECT_TRUE(with_folders.ends_with("  ],\n  \"folders\": [\n    \"game/new\",\n    \"game/new/deep\"\n  ]\n}"))
      << with_folders;
  EXPECT_EQ(parse_journal(with_folders), j);
}

// A roll-back removes the folders the apply made for its new files, deepest
// first; one that holds anything else stays, and so does a folder that was
// there before.
TEST_F(RecoveryTest, RollBackRemovesTheFoldersTheApplyMade) {
  // After c.pak goes, game/new/deep is empty and is removed, and then game/new is removed too.
  // game/kept still holds player.txt, so it stays. game is not listed and stays.
  write_file(game_ / "game/new/deep/c.pak", "new c");
  write_file(game_ / "game/kept/d.pak", "new d");
  write_file(game_ / "game/kept/player.txt", "the player's");
  journal(R"({"schemaVersion": 1, "phase": "prepared", "files": [{"path": "game/b.pak", "existed": false},
      {"path": "game/new/deep/c.pak", "existed": false}, {"path": "game/kept/d.pak", "existed": false}],
      "folders": ["game/new", "game/new/deep", "game/kept"]})");
  ASSERT_TRUE(recover_update(game_));
  EXPECT_FALSE(fs::exists(game_ / "game/new"));
  EXPECT_FALSE(fs::exists(game_ / "game/kept/d.pak"));
  EXPECT_EQ(read_file(game_ / "game/kept/player.txt"), "the player's");
  EXPECT_TRUE(fs::is_directory(game_ / "game"));
  EXPECT_FALSE(fs::exists(recovery_));
}

TEST(StagedFiles, InstallCheckedFileMakesFoldersKeepsModesAndRefusesChanges) {
  TempFolder t;
  const fs::path source = t.path() / "source.exe";
  // This is 7 bytes with mode 0755, to check that size, hash and mode all carry over to the
  // target.
  write_file(source, "program");
  ::chmod(source.c_str(), 0755);
  const fs::path target = t.path() / "deep/folder/target.exe";
  // A staging file left over at the target's .kbt-update.tmp path must be replaced, not refused.
  write_file(fs::path(target.native() + ".kbt-update.tmp"), "left over");
  ASSERT_TRUE(install_checked_file(source, target, ExpectedContent{7, sha256_hex("program")}));
  EXPECT_EQ(read_file(target), "program");
  struct stat st {};
  ::stat(target.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  EXPECT_FALSE(fs::exists(target.native() + ".kbt-update.tmp"));

  // "changed" is also 7 bytes long, so only the hash tells it apart from what was checked.
  write_file(source, "changed");
  auto r = install_checked_file(source, target, ExpectedContent{7, sha256_hex("program")});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "a checked update file changed before it was installed; the update was stopped");
  EXPECT_EQ(read_file(target), "program");
  EXPECT_FALSE(fs::exists(target.native() + ".kbt-update.tmp"));

  // A linked source is refused, and so is a link sitting at the staging path, for both
  // install_checked_file and write_staged_file.
  fs::create_symlink(source, t.path() / "link.exe");
  EXPECT_EQ(install_checked_file(t.path() / "link.exe", target, std::nullopt).error(), "linked update file refused");
  fs::create_symlink(source, target.native() + ".kbt-update.tmp");
  EXPECT_EQ(install_checked_file(source, target, std::nullopt).error(), "linked update staging file refused");
  EXPECT_EQ(write_staged_file(target, "x").error(), "linked update staging file refused");
  // Unlike install_checked_file, write_staged_file does not create missing parent folders.
  EXPECT_EQ(write_staged_file(t.path() / "no/such/folder/file", "x").error(), "could not write a game file");
}

TEST(UpdateLock, OnlyARealConflictReadsAsBeingUpdated) {
  TempFolder t;
  auto first = refuse_while_updating(t.path());
  ASSERT_TRUE(first) << first.error();
  // The lock is refused even inside the same process while first still holds it.
  auto second = refuse_while_updating(t.path());
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), "the game is being updated right now; wait until that has finished");
  // Releasing the held lock frees the folder for the next caller.
  first->lock.release();
  EXPECT_TRUE(refuse_while_updating(t.path()));
  // A folder where the lock file should be is not another update.
  TempFolder u;
  // A directory at the lock path gives an open error that names the cause, not the "being updated"
  // message.
  fs::create_directories(u.path() / "update.lock");
  auto odd = refuse_while_updating(u.path());
  ASSERT_FALSE(odd);
  EXPECT_TRUE(odd.error().starts_with("could not open the update lock (")) << odd.error();
  EXPECT_EQ(odd.error().find("being updated"), std::string::npos);
}

TEST(SaveFileAtomic, ReplacesLeftOversAndKeepsTargetsApart) {
  TempFolder t;
  // The temporary file is the target's name with its extension replaced by .tmp, so a stale
  // update-state.tmp gets replaced.
  write_file(t.path() / "update-state.tmp", "left over");
  ASSERT_TRUE(basics::save_file_atomic(t.path() / "update-state.json", "{}"));
  EXPECT_EQ(read_file(t.path() / "update-state.json"), "{}");
  EXPECT_FALSE(fs::exists(t.path() / "update-state.tmp"));
  ASSERT_TRUE(basics::save_file_atomic(t.path() / "empty", ""));
  EXPECT_EQ(fs::file_size(t.path() / "empty"), 0u);
  auto missing = basics::save_file_atomic(t.path() / "no/such.json", "x");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().starts_with("could not save '" + (t.path() / "no/such.json").string() + "' ("));
  fs::create_directories(t.path() / "blocked.tmp");
  // When the temporary path is a directory, the save fails and leaves that directory in place.
  EXPECT_FALSE(basics::save_file_atomic(t.path() / "blocked.json", "x"));
  EXPECT_TRUE(fs::is_directory(t.path() / "blocked.tmp"));

  // a.json and a.txt share a.tmp: saves from two threads never mix.
  std::string big_json(200000, 'j'), big_txt(300000, 't');
  std::vector<std::jthread> threads;
  std::atomic<int> failures{0};
  for (int n = 0; n < 4; ++n) {
    threads.emplace_back([&, n] {
      for (int i = 0; i < 25; ++i) {
        // Each thread alternates targets, and at every step half of the threads write each file,
        // so saves to a.json and a.txt keep overlapping.
        const bool json = (n + i) % 2 == 0;
        if (!basics::save_file_atomic(t.path() / (json ? "a.json" : "a.txt"), json ? big_json : big_txt)) ++failures;
      }
    });
  }
  // Destroying the jthreads joins them, so every save has finished before the checks below.
  threads.clear();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(read_file(t.path() / "a.json"), big_json);
  EXPECT_EQ(read_file(t.path() / "a.txt"), big_txt);
}

TEST(Steps, CheckpointsAndPathLists) {
  // A hook result of 0 continues; 1 becomes an error naming the step; 7 halts.
  EXPECT_EQ(apply_checkpoint([](std::string_view) -> std::uint8_t { return 0; }, "x"), Checkpoint::GoOn);
  EXPECT_EQ(apply_checkpoint([](std::string_view) -> std::uint8_t { return 1; }, "replace 3").error(), "stopped at replace 3");
  EXPECT_EQ(apply_checkpoint([](std::string_view) -> std::uint8_t { return 7; }, "x"), Checkpoint::Halt);
  std::vector<std::string> paths{"a", "VERSION.txt", "b", "version.txt"};
  // Removes version.txt in any letter case.
  without_version_txt(paths);
  EXPECT_EQ(paths, (std::vector<std::string>{"a", "b"}));
  // Paths that differ only in case share one key, and the entry kept for a/b is the second one,
  // with size 2.
  auto index = index_by_lower_path({{"A/B", 1, "x"}, {"a/b", 2, "y"}});
  ASSERT_EQ(index.size(), 1u);
  EXPECT_EQ(index.at("a/b").size, 2u);
}

}  // namespace
}  // namespace brusk::update
