/*
 * Exercises settings_folder_path, copy_old_settings_folder and settings_copy_failed on real files
 * in a temporary folder. The SettingsCopy fixture places game/pellock-config beside
 * game/brusk-settings, and fill_old_folder gives the old side a typical tree. snapshot turns a
 * tree into a map from relative paths to bytes, so one EXPECT_EQ compares whole trees. Injected
 * hard_link callbacks act as a file system without links, one that fails, or a game writing
 * meanwhile. Held FileLocks and threads test the lock and the second marker check.
 */
#include "brusk-ui-settings/folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <map>
#include <thread>

#include "brusk-basics/testing/temp_folder.h"
#include "platform/file_lock.h"

namespace brusk::ui_settings {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Makes missing parents first, so a test can write a deep path in one call; an existing file is
// truncated.
void write(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// A path that cannot be opened yields an empty string, so tests check existence separately where
// it matters.
std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every entry under the folder: its relative path and its bytes ("/" for a
// folder, "?" for anything else, which must not be opened).
std::map<std::string, std::string> snapshot(const fs::path& folder) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    // Keys are relative to the walked folder, so snapshots of the old and new folders compare
    // entry for entry.
    const std::string rel = fs::relative(entry.path(), folder).string();
    tree[rel] = entry.is_directory() ? "/" : entry.is_regular_file() ? read(entry.path()) : "?";
  }
  return tree;
}

std::string bytes_of_size(std::size_t size) {
  std::string bytes(size, '\0');
  // A fixed seed makes the bytes the same on every run; each byte comes from bits above the lowest
  // 16 of the state.
  unsigned state = 12345;
  for (auto& b : bytes) b = static_cast<char>((state = state * 1103515245 + 12345) >> 16);
  return bytes;
}

// Each test gets a fresh temporary root; after SetUp only game_ exists, and neither settings
// folder does.
class SettingsCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    // An empty root would make game_ a relative path; the fatal assert stops the test before
    // anything is written into the working directory.
    ASSERT_FALSE(root_.empty()) << "no temporary folder";
    game_ = root_ / "game";
    old_ = game_ / "pellock-config";
    new_ = game_ / "brusk-settings";
    fs::create_directories(game_);
  }

 public:
  // A typical old folder: nested folders, an empty file, a file over the
  // copy buffer's size, and a name that is not ASCII.
  void fill_old_folder() {
    write(old_ / "config.wtf", "SET gxWindow \"1\"\n");
    write(old_ / "empty.txt", "");
    // 20000 bytes need three reads of the 8 KiB copy buffer: 8192, 8192 and 3616.
    write(old_ / "SavedVariables" / "Hero-Ärgernis" / "bags.lua", bytes_of_size(20000));
    write(old_ / "SavedVariables" / "einstellungen-ü.lua", "größe = 3\n");
    fs::create_directories(old_ / "Diagnostics" / "empty-folder");
  }

  // folder_ is declared before root_ because members are initialized in declaration order, so the
  // reference binds to an already built path.
  basics::testing::TempDir folder_{"brusk-settings-copy"};
  const fs::path& root_ = folder_.path;
  fs::path game_, old_, new_;
};

TEST(SettingsFolderPath, MapsOnlyAnExactOldName) {
  // The second case shows the trailing separator dropped from the result; a longer name, other
  // letter case or deeper path stays as given, and "/" and "" come back unchanged.
  const std::pair<fs::path, fs::path> cases[] = {
      {"/games/kbt/pellock-config", "/games/kbt/brusk-settings"},
      {"/games/kbt/pellock-config/", "/games/kbt/brusk-settings"},
      {"pellock-config", "brusk-settings"},
      {"/games/kbt/pellock-config1", "/games/kbt/pellock-config1"},
      {"/games/kbt/Pellock-Config", "/games/kbt/Pellock-Config"},
      {"/games/kbt/pellock-config/x", "/games/kbt/pellock-config/x"},
      {"/games/spiele-ü/brusk-settings", "/games/spiele-ü/brusk-settings"},
      {"/", "/"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(settings_folder_path(in), out) << in;
}

TEST_F(SettingsCopy, OtherFolderNamesAreNotTouched) {
  fill_old_folder();
  // Each target's last component is not exactly brusk-settings, so the call succeeds before
  // touching the disk and creates nothing, even with an old folder present.
  for (const fs::path& target : {game_ / "Brusk-Settings", game_ / "brusk-settings" / "sub", game_ / "brusk-settings2"}) {
    ASSERT_TRUE(copy_old_settings_folder(target)) << target;
    EXPECT_FALSE(fs::exists(target)) << target;
  }
  EXPECT_FALSE(fs::exists(new_));
}

TEST_F(SettingsCopy, NoOldFolderIsSuccessWithoutMakingTheNewOne) {
  // With nothing at pellock-config the call returns before make_folders, so the new folder is not
  // created.
  ASSERT_TRUE(copy_old_settings_folder(new_));
  EXPECT_FALSE(fs::exists(new_));
  // A link that leads nowhere counts as no old folder.
  fs::create_symlink(root_ / "missing", old_);
  ASSERT_TRUE(copy_old_settings_folder(new_));
  EXPECT_FALSE(fs::exists(new_));
}

TEST_F(SettingsCopy, RefusesOldFoldersThatAreFilesOrLinks) {
  // A regular file passes the link check and is then refused by the directory test.
  write(old_, "not a folder");
  auto result = copy_old_settings_folder(new_);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), kNotADirectory);

  fs::remove(old_);
  write(root_ / "elsewhere" / "config.wtf", "x");
  // lstat sees the link before anything follows it, so it is refused even though it leads to a
  // real folder with a file.
  fs::create_directory_symlink(root_ / "elsewhere", old_);
  result = copy_old_settings_folder(new_);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), kRefusesLinks);
  EXPECT_FALSE(fs::exists(new_ / "config.wtf"));
}

TEST_F(SettingsCopy, CopiesOnceKeepingNewFilesAndTheOldFolder) {
  fill_old_folder();
  // This file must survive: copy_file finds a regular file at the destination and skips it.
  write(new_ / "config.wtf", "newer settings\n");
  // Taken before the copy, so the later comparison proves the old folder was only read.
  const auto old_before = snapshot(old_);

  ASSERT_TRUE(copy_old_settings_folder(new_));

  EXPECT_EQ(snapshot(old_), old_before);
  auto copied = snapshot(new_);
  EXPECT_EQ(copied.at("config.wtf"), "newer settings\n");
  // Marker and lock file are both empty and both stay after success; they are dropped from the map
  // before the trees are compared.
  EXPECT_EQ(copied.at(".copied-from-pellock-config"), "");
  EXPECT_EQ(copied.at(".settings-copy.lock"), "");
  copied.erase(".copied-from-pellock-config");
  copied.erase(".settings-copy.lock");
  auto expected = old_before;
  expected["config.wtf"] = "newer settings\n";
  EXPECT_EQ(copied, expected);  // also: no temporary file anywhere

  // Copied once: a file changed in the old folder later is not copied again.
  write(old_ / "late.txt", "late");
  ASSERT_TRUE(copy_old_settings_folder(new_));
  EXPECT_FALSE(fs::exists(new_ / "late.txt"));
  // Removing the marker by hand copies again, keeping what is there.
  fs::remove(new_ / ".copied-from-pellock-config");
  ASSERT_TRUE(copy_old_settings_folder(new_));
  EXPECT_EQ(read(new_ / "late.txt"), "late");
  EXPECT_EQ(read(new_ / "config.wtf"), "newer settings\n");
}

TEST_F(SettingsCopy, AnythingAtTheMarkerMeansDone) {
  fill_old_folder();
  // A folder at the marker name counts, because exists_following only asks whether anything is
  // there.
  fs::create_directories(new_ / ".copied-from-pellock-config");
  ASSERT_TRUE(copy_old_settings_folder(new_));
  EXPECT_FALSE(fs::exists(new_ / "config.wtf"));
}

TEST_F(SettingsCopy, AMarkerThatCameWithTheOldFolderIsSuccess) {
  fill_old_folder();
  // The tree copy brings this marker over as an ordinary file; write_marker then meets EEXIST and
  // takes the copy as done.
  write(old_ / ".copied-from-pellock-config", "");
  ASSERT_TRUE(copy_old_settings_folder(new_));
  EXPECT_EQ(read(new_ / "config.wtf"), "SET gxWindow \"1\"\n");
  EXPECT_TRUE(fs::exists(new_ / ".copied-from-pellock-config"));
}

TEST_F(SettingsCopy, ConflictsAndRefusalsLeaveNoMarker) {
  struct Case {
    const char* name;
    std::function<void(SettingsCopy&)> arrange;
    std::string message;
  };
  // Each case breaks one rule, and the message shows which check fired; a folder copied onto a
  // file fails inside make_folders with the system's EEXIST text rather than a refusal text.
  const Case cases[] = {
      {"file over a new folder",
       [](SettingsCopy& t) { fs::create_directories(t.new_ / "config.wtf"); }, std::string(kConflictsWithDirectory)},
      {"folder over a new file", [](SettingsCopy& t) { write(t.new_ / "SavedVariables", "file"); },
       "File exists (os error 17)"},
      {"link deep in the old tree",
       [](SettingsCopy& t) { fs::create_symlink(t.root_, t.old_ / "SavedVariables" / "Hero-Ärgernis" / "up"); },
       std::string(kRefusesLinks)},
      {"link in the new tree at a copied name",
       [](SettingsCopy& t) {
         // A dangling link reads as absent to exists_following; only the lstat check on the
         // destination refuses it.
         fs::create_directories(t.new_);
         fs::create_symlink(t.root_ / "nowhere", t.new_ / "empty.txt");
       },
       std::string(kRefusesLinks)},
      {"link at the lock file",
       [](SettingsCopy& t) {
         // The lock path is checked with lstat before FileLock::acquire opens it.
         fs::create_directories(t.new_);
         fs::create_symlink(t.root_ / "lock", t.new_ / ".settings-copy.lock");
       },
       std::string(kRefusesLinks)},
      {"new folder is a link",
       [](SettingsCopy& t) {
         // make_folders accepts this link, since mkdir reports EEXIST and the target is a folder;
         // require_settings_folder then refuses it.
         fs::create_directories(t.root_ / "real");
         fs::create_directory_symlink(t.root_ / "real", t.new_);
       },
       std::string(kRefusesLinks)},
      {"pipe in the old tree", [](SettingsCopy& t) { ASSERT_EQ(::mkfifo((t.old_ / "pipe").c_str(), 0600), 0); },
       std::string(kUnsupportedFile)},
  };
  for (const auto& c : cases) {
    // Each case starts from an empty game folder, so what one case left behind cannot hide another
    // case's failure.
    fs::remove_all(game_);
    fs::create_directories(game_);
    fill_old_folder();
    c.arrange(*this);
    const auto old_before = snapshot(old_);
    auto result = copy_old_settings_folder(new_);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error().message(), c.message) << c.name;
    EXPECT_FALSE(fs::exists(new_ / ".copied-from-pellock-config")) << c.name;
    EXPECT_EQ(snapshot(old_), old_before) << c.name;
  }
}

TEST_F(SettingsCopy, FinishesWithARenameWhenLinksAreRefused) {
  fill_old_folder();
  std::atomic<int> link_attempts = 0;
  SettingsCopyOptions options;
  // Every attempt reports EPERM, and the test expects the copy to succeed anyway, each file
  // reaching its name through the no-replace rename.
  options.hard_link = [&](const fs::path&, const fs::path&) {
    ++link_attempts;
    return std::error_code(EPERM, std::generic_category());
  };
  ASSERT_TRUE(copy_old_settings_folder(new_, options));
  EXPECT_EQ(link_attempts, 4);  // one for each file
  auto copied = snapshot(new_);
  copied.erase(".copied-from-pellock-config");
  copied.erase(".settings-copy.lock");
  EXPECT_EQ(copied, snapshot(old_));
}

TEST_F(SettingsCopy, AFileThatAppearsBeforeTheRenameStays) {
  fill_old_folder();
  SettingsCopyOptions options;
  options.hard_link = [&](const fs::path&, const fs::path& link) {
    // The game's file lands at the final name after the failed link and before the rename, so the
    // rename finds the name taken; copy_file then unlinks its temporary file and keeps the game's
    // bytes.
    if (link.filename() == "config.wtf") write(link, "written by the game meanwhile");
    return std::error_code(EPERM, std::generic_category());
  };
  ASSERT_TRUE(copy_old_settings_folder(new_, options));
  EXPECT_EQ(read(new_ / "config.wtf"), "written by the game meanwhile");
  EXPECT_EQ(read(new_ / "empty.txt"), "");
  // The temporary file is removed even though no file of its own was placed.
  EXPECT_FALSE(fs::exists(new_ / ".settings-copy-file.tmp"));
}

TEST_F(SettingsCopy, AnInterruptedCopyResumesWithWhatIsMissing) {
  fill_old_folder();
  int links = 0;
  SettingsCopyOptions failing;
  failing.hard_link = [&](const fs::path& existing, const fs::path& link) {
    // The third link fails with EIO, which the test expects returned as is rather than taken as
    // missing links, so the copy stops there without a marker.
    if (++links == 3) return std::error_code(EIO, std::generic_category());
    std::error_code error;
    fs::create_hard_link(existing, link, error);
    return error;
  };
  auto first = copy_old_settings_folder(new_, failing);
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error().code, EIO);
  EXPECT_THAT(settings_copy_failed(first.error()),
              ::testing::StartsWith("Settings could not be copied; the old folder is untouched: "));
  EXPECT_FALSE(fs::exists(new_ / ".copied-from-pellock-config"));

  // Two files reached their names; the third waits, complete, in a temporary file.
  std::vector<fs::path> placed;
  int temporaries = 0;
  // The failed file's temporary sits in the folder it was meant for; the lock file is left out of
  // placed.
  for (const auto& entry : fs::recursive_directory_iterator(new_)) {
    const auto name = entry.path().filename().string();
    if (name == ".settings-copy-file.tmp") ++temporaries;
    else if (entry.is_regular_file() && name != ".settings-copy.lock") placed.push_back(entry.path());
  }
  ASSERT_EQ(placed.size(), 2u);
  EXPECT_EQ(temporaries, 1);
  // A file already placed is never copied over, even when it changed since.
  write(placed[0], "changed by the game");

  // Without options the second run uses system hard links; the placed file is skipped as present,
  // and the leftover temporary is truncated and used again.
  ASSERT_TRUE(copy_old_settings_folder(new_));
  EXPECT_EQ(read(placed[0]), "changed by the game");
  auto copied = snapshot(new_);
  copied.erase(".copied-from-pellock-config");
  copied.erase(".settings-copy.lock");
  auto expected = snapshot(old_);
  expected[fs::relative(placed[0], new_).string()] = "changed by the game";
  EXPECT_EQ(copied, expected);  // every other file copied, no temporary left
}

TEST_F(SettingsCopy, ABoundedWaitGivesUpWhileAnotherCopyHoldsTheLock) {
  fill_old_folder();
  fs::create_directories(new_);
  // Held through the same FileLock type, so the copy's acquire finds the lock taken.
  auto held = platform::FileLock::acquire(new_ / ".settings-copy.lock");
  ASSERT_TRUE(held);

  SettingsCopyOptions options;
  // The bounded wait ends in kCopyBusy; the two-second limit only checks that it did not wait
  // without end.
  options.lock_wait = 100ms;
  const auto start = std::chrono::steady_clock::now();
  auto busy = copy_old_settings_folder(new_, options);
  ASSERT_FALSE(busy);
  EXPECT_EQ(busy.error().message(), kCopyBusy);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  EXPECT_FALSE(fs::exists(new_ / "config.wtf"));

  // Once released, the same call takes the lock and copies.
  held->release();
  ASSERT_TRUE(copy_old_settings_folder(new_, options));
  EXPECT_TRUE(fs::exists(new_ / "config.wtf"));
}

TEST_F(SettingsCopy, AWaiterFindsTheOtherCopysMarkerAndCopiesNothing) {
  fill_old_folder();
  fs::create_directories(new_);
  auto held = platform::FileLock::acquire(new_ / ".settings-copy.lock");
  ASSERT_TRUE(held);

  std::expected<void, basics::IoError> waited;
  // Without lock_wait the waiter blocks on the lock for as long as it is held.
  std::jthread waiter([&] { waited = copy_old_settings_folder(new_); });
  // The sleep lets the waiter pass its first marker check and block; a slower waiter finds the
  // marker at the first check, with the same result.
  std::this_thread::sleep_for(150ms);
  // The holder finishes: marker first, then the lock goes.
  write(new_ / ".copied-from-pellock-config", "");
  held->release();
  waiter.join();
  ASSERT_TRUE(waited);
  // The missing config.wtf shows the waiter returned at the marker check after the lock instead of
  // copying.
  EXPECT_FALSE(fs::exists(new_ / "config.wtf"));
}

TEST_F(SettingsCopy, CopiesRacingOnThreadsCopyOnce) {
  fill_old_folder();
  std::atomic<int> links = 0;
  SettingsCopyOptions options;
  options.hard_link = [&](const fs::path& existing, const fs::path& link) {
    ++links;
    std::error_code error;
    fs::create_hard_link(existing, link, error);
    return error;
  };
  // Four racing copies: the lock lets one copy at a time, and the marker check after the lock
  // makes the later ones return without linking.
  std::vector<std::expected<void, basics::IoError>> results(4);
  {
    // The jthreads join when this block ends, so every result is set before it is checked.
    std::vector<std::jthread> threads;
    for (auto& result : results) {
      threads.emplace_back([this, &options, slot = &result] { *slot = copy_old_settings_folder(new_, options); });
    }
  }
  for (const auto& result : results) EXPECT_TRUE(result);
  EXPECT_EQ(links, 4);  // each file linked by one copy only
  EXPECT_TRUE(fs::exists(new_ / ".copied-from-pellock-config"));
}

TEST(SettingsCopyFailed, NamesTheErrorForThePlayer) {
  // An own error's message is its text as given; an errno error's message is the system text with
  // its number in parentheses.
  EXPECT_EQ(settings_copy_failed(basics::IoError::own(std::string(kRefusesLinks))),
            "Settings could not be copied; the old folder is untouched: settings copy refuses links");
  EXPECT_EQ(settings_copy_failed(basics::IoError::from_errno(ENOENT)),
            "Settings could not be copied; the old folder is untouched: No such file or directory (os error 2)");
}

}  // namespace
}  // namespace brusk::ui_settings
