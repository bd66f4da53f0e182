// Add to Steam and the start-up repoint on fake Steam trees under temporary
// home folders: finding Steam and its accounts, the entry's texts, the
// replacement with its backups and the changed-during-setup race, every box
// with its exit code, and the repoint's marker and log lines.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/steam_add.h"
#include "app/steam_folder.h"
#include "app/steam_repoint.h"
#include "app/steam_shortcuts.h"
#include "app/tests/program_run.h"
#include "app/tests/steam_test_support.h"
#include "brusk-basics/testing/temp_folder.h"
#include "brusk-basics/user_folder.h"

namespace brusk::app {
namespace {

namespace fs = std::filesystem;
using basics::testing::ScopedEnv;
using basics::testing::TempDir;
using testing_support::FakeSteamTree;
using testing_support::read_bytes;
using testing_support::RunningProgram;
using testing_support::SteamStateLock;
using testing_support::write_bytes;

// The exact texts of the tool's boxes; the tests compare whole texts.
const std::string kNotFound = "Steam was not found. Install Steam and sign in once, then try again.";
const std::string kNoAccount =
    "No Steam account was found on this PC. Open Steam and sign in once, then exit Steam and try again.";
const std::string kPleaseExit =
    "Please exit Steam completely (Steam > Exit), then click Add KBT to Steam again. Your game does not need to be "
    "closed.";

// An old entry of the game that starts the folder's launcher.ps1.
std::string list_with_old_entry(const fs::path& game, std::string_view index = "0") {
  // The length is passed because the literal starts with a NUL; without it the string would be
  // empty.
  std::string b = std::string("\0shortcuts\0", 11);
  b += '\0';
  b += index;
  b += '\0';
  // The literal is split so that the 'A' after \x01 is not taken into the hex escape. 13 bytes = 1
  // type byte + "AppName" (7) + NUL + "KBT" (3) + NUL.
  b += std::string("\x01" "AppName\0KBT\0", 13);
  b += "\x01LaunchOptions";
  b += '\0';
  // The launch options name launcher.ps1 under the game folder, and that is what marks the entry
  // as old for the add and the repoint.
  b += "-File \"" + (game / "launcher.ps1").string() + "\"";
  b += '\0';
  // Three end bytes close the entry, the "shortcuts" map and the file.
  b += "\x08\x08\x08";
  return b;
}

// One message box the tool showed: its level, caption and text.
struct Shown {
  MessageLevel level;
  std::string caption, text;
};

// A temporary home with a fake Steam tree, a user root and a launcher copy,
// and a recording of what the tool showed and printed.
class SteamHome : public ::testing::Test {
 protected:
  // Members are built in declaration order, so `t` exists before the ScopedEnv members point HOME
  // and BRUSK_USER_ROOT into it. SetUp then writes a small launcher copy and wires `io` to record
  // boxes and printed lines.
  void SetUp() override {
    home = t.path / "home";
    fs::create_directories(home);
    game = t.path / "game";
    launcher = t.path / "root" / "Launcher" / "brusk-launcher.exe";
    write_bytes(launcher, "#!/bin/sh\n");
    io.show = [this](MessageLevel level, std::string_view caption, std::string_view text) {
      shown.push_back({level, std::string(caption), std::string(text)});
    };
    io.print = [this](std::string_view line) { printed.emplace_back(line); };
    // Add to Steam must never open a folder, so either callback fails the test.
    io.reveal = io.open_folder = [](const fs::path&) { FAIL() << "Add to Steam opens no folder"; };
    // The fake chooser records the labels, then applies choose_error, chooser_broken and chosen in
    // that order. An error returns before the choice is touched, and leaving `chosen` empty stands
    // for closing the chooser.
    seams.choose = [this](const std::vector<std::string>& labels, std::shared_ptr<ChosenAccount> choice)
        -> std::expected<void, std::string> {
      chooser_labels = labels;
      if (choose_error) return std::unexpected(*choose_error);
      if (chooser_broken) choice->mark_broken();
      if (chosen) choice->store(*chosen);
      return {};
    };
  }
  int add() { return add_to_steam(game, io, seams); }
  std::string last_text() const { return shown.empty() ? std::string("(none)") : shown.back().text; }
  // The paths the entry should hold for this launcher copy and game folder.
  SteamEntryTarget target() const { return steam_entry_paths(launcher, game); }

  TempDir t;
  fs::path home, game, launcher;
  ScopedEnv home_env{"HOME", (t.path / "home").string()};
  ScopedEnv root_env{"BRUSK_USER_ROOT", (t.path / "root").string()};
  ToolIo io;
  AddToSteamSeams seams;
  std::vector<Shown> shown;
  std::vector<std::string> printed;
  std::vector<std::string> chooser_labels;
  std::optional<std::string> choose_error;
  bool chooser_broken = false;
  std::optional<std::size_t> chosen;
};

TEST_F(SteamHome, FindsSteamThroughItsLinkAndListsAccountsAsTexts) {
  // Before a tree exists, no Steam folder is found under the temporary home.
  EXPECT_FALSE(steam_install_folder());
  FakeSteamTree tree(home);
  // FakeSteamTree links ~/.steam/steam to its folder. The install folder is found through that
  // link and returned in canonical form.
  EXPECT_EQ(steam_install_folder(), fs::canonical(tree.steam));
  EXPECT_TRUE(steam_is_installed(tree.steam));
  fs::remove(tree.steam / "steam.sh");
  EXPECT_FALSE(steam_is_installed(tree.steam));
  // Without the link the folder itself is found.
  fs::remove(home / ".steam" / "steam");
  EXPECT_EQ(steam_install_folder(), tree.steam);

  // Only folders with all-digit names count, and "0" is left out while "00" and "012" are kept. A
  // file ("777") and a folder symlink ("555") are skipped, and the rest sort as text, so "1000"
  // comes before "99".
  for (const char* name : {"99", "100", "0", "abc", "12a", "1000", "00", "012"}) tree.account(name);
  write_bytes(tree.steam / "userdata" / "777", "a file, not a folder");
  fs::create_directory_symlink(tree.steam / "userdata" / "99", tree.steam / "userdata" / "555");
  std::vector<std::string> names;
  for (const fs::path& p : steam_accounts(tree.steam / "userdata")) names.push_back(p.filename().string());
  EXPECT_EQ(names, (std::vector<std::string>{"00", "012", "100", "1000", "99"}));
  EXPECT_TRUE(steam_accounts(t.path / "nowhere").empty());
}

TEST_F(SteamHome, EntryTextsAndTheScriptText) {
  const SteamEntryTarget e = steam_entry_paths("/u/Launcher/brusk-launcher.exe", "/g/Game");
  EXPECT_EQ(e.program, "/u/Launcher/brusk-launcher.exe");
  EXPECT_EQ(e.start_folder, "/u/Launcher");
  EXPECT_EQ(e.icon, "/g/Game/KalumBruskThandrels.ico");
  // With a bare file name the start folder is the name itself, and the icon has no folder.
  EXPECT_EQ(steam_entry_paths("brusk-launcher.exe", "").start_folder, "brusk-launcher.exe");
  EXPECT_EQ(steam_entry_paths("brusk-launcher.exe", "").icon, "KalumBruskThandrels.ico");
  EXPECT_EQ(launcher_script_text("/g/Game"), "/g/Game/launcher.ps1");
  // A trailing slash does not double the separator.
  EXPECT_EQ(launcher_script_text("/g/Game/"), "/g/Game/launcher.ps1");
  EXPECT_EQ(launcher_script_text(""), "launcher.ps1");
  // Bytes that are not UTF-8 become U+FFFD in the texts.
  EXPECT_EQ(path_text("/g/\xff/x"), "/g/\xef\xbf\xbd/x");
  const std::string stamp = steam_file_stamp();
  // The stamp is the process id in hex followed by more hex digits, all in lowercase.
  EXPECT_TRUE(stamp.starts_with(fmt::format("{:x}", ::getpid()))) << stamp;
  EXPECT_EQ(stamp.find_first_not_of("0123456789abcdef"), std::string::npos) << stamp;
}

TEST_F(SteamHome, ReplacingAListKeepsEveryOldOneAsABackup) {
  const fs::path config = t.path / "acct" / "config";
  const fs::path list = config / "shortcuts.vdf";
  // No list yet: the folder is made, the list written, no backup.
  ASSERT_TRUE(replace_shortcuts_file(config, list, "", "first"));
  EXPECT_EQ(read_bytes(list), "first");
  EXPECT_EQ(std::distance(fs::directory_iterator(config), {}), 1);

  ASSERT_TRUE(replace_shortcuts_file(config, list, "first", "second"));
  ASSERT_TRUE(replace_shortcuts_file(config, list, "second", "third"));
  EXPECT_EQ(read_bytes(list), "third");
  std::vector<std::string> kept;
  for (const auto& e : fs::directory_iterator(config)) {
    const std::string name = e.path().filename().string();
    if (name == "shortcuts.vdf") continue;
    // Each backup name starts with "shortcuts.vdf.kbt-backup-" and the process id in hex. The
    // texts are sorted because directory order is unspecified.
    EXPECT_TRUE(name.starts_with(fmt::format("shortcuts.vdf.kbt-backup-{:x}", ::getpid()))) << name;
    kept.push_back(read_bytes(e.path()));
  }
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, (std::vector<std::string>{"first", "second"}));

  // Changed since it was read, or made since it was found missing: left
  // alone, and the temporary file is gone.
  const std::string changed = "Steam shortcuts changed during setup. Please try again.";
  // The list now holds "third", not the expected "second", so nothing is written.
  EXPECT_EQ(replace_shortcuts_file(config, list, "second", "fourth").error(), changed);
  EXPECT_EQ(read_bytes(list), "third");
  const fs::path other = t.path / "other" / "config";
  write_bytes(other / "shortcuts.vdf", "Steam's own");
  // An empty expected text requires that no list exists, so Steam's own file is left as it is.
  EXPECT_EQ(replace_shortcuts_file(other, other / "shortcuts.vdf", "", "ours").error(), changed);
  EXPECT_EQ(read_bytes(other / "shortcuts.vdf"), "Steam's own");
  for (const fs::path& folder : {config, other}) {
    for (const auto& e : fs::directory_iterator(folder)) {
      EXPECT_FALSE(e.path().extension() == ".tmp") << e.path();
    }
  }
  // A folder in the list's place: the system's text.
  fs::create_directories(t.path / "odd" / "shortcuts.vdf");
  // Errors from the system come back as their message plus "(os error N)". read_shortcut_list
  // reports the raw errno instead.
  EXPECT_EQ(replace_shortcuts_file(t.path / "odd", t.path / "odd" / "shortcuts.vdf", "", "x").error(),
            "Is a directory (os error 21)");
  EXPECT_EQ(read_shortcut_list(t.path / "odd" / "shortcuts.vdf").error(), EISDIR);
}

// Each refusal ends with 1 and shows a Warning box captioned "Add KBT to Steam", as the loop at
// the end checks.
TEST_F(SteamHome, RefusalsEachShowTheirWarningAndEndWithOne) {
  SteamStateLock steam_closed(false);
  EXPECT_EQ(add(), 1);
  EXPECT_EQ(last_text(), kNotFound);

  // The tree is built without steam.sh, so accounts alone still give kNotFound.
  FakeSteamTree tree(home, /*installed=*/false);
  tree.account("5");
  EXPECT_EQ(add(), 1);
  EXPECT_EQ(last_text(), kNotFound);  // accounts, but no steam.sh

  write_bytes(tree.steam / "steam.sh", "");
  fs::remove_all(tree.steam / "userdata" / "5");
  // Accounts named "0" and "abc" do not count, so no account is found.
  tree.account("0");
  tree.account("abc");
  EXPECT_EQ(add(), 1);
  EXPECT_EQ(last_text(), kNoAccount);

  tree.account("5");
  // Thirteen bytes including the NULs, so the text is kept whole. It fails the header check, and
  // the check's own message is the box text.
  write_bytes(tree.list("5"), std::string("\x01not a list\0", 13));
  EXPECT_EQ(add(), 1);
  EXPECT_EQ(last_text(), "Invalid Steam shortcut header");
  fs::remove(tree.list("5"));
  fs::create_directories(tree.list("5"));
  EXPECT_EQ(add(), 1);
  EXPECT_EQ(last_text(), "Is a directory (os error 21)");
  fs::remove(tree.list("5"));

  // Several accounts: the chooser's outcomes.
  tree.account("6");
  choose_error = "the video system did not start";
  EXPECT_EQ(add(), 1);
  EXPECT_EQ(last_text(), "The Steam account chooser could not open (the video system did not start).");
  choose_error.reset();
  chooser_broken = true;
  EXPECT_EQ(add(), 1);
  EXPECT_EQ(last_text(), "The Steam account chooser failed.");
  chooser_broken = false;
  const std::size_t boxes = shown.size();
  // Closing the chooser without a choice ends with 0 and shows no box.
  EXPECT_EQ(add(), 0);  // closed without a choice
  EXPECT_EQ(shown.size(), boxes);

  // The launcher copy cannot be put in its folder.
  fs::remove(launcher);
  {
    // The user root is a file, so the launcher folder under it cannot be made. Choosing account 0
    // gets the run as far as the copy.
    ScopedEnv root("BRUSK_USER_ROOT", (t.path / "root-file").string());
    write_bytes(t.path / "root-file", "a file where the user root should be");
    chosen = 0;
    EXPECT_EQ(add(), 1);
    EXPECT_TRUE(last_text().starts_with("The launcher could not be copied to your user folder (could not make the "
                                        "launcher folder ("))
        << last_text();
  }
  for (const Shown& s : shown) {
    EXPECT_EQ(s.level, MessageLevel::Warning) << s.text;
    EXPECT_EQ(s.caption, "Add KBT to Steam") << s.text;
  }
  EXPECT_TRUE(printed.empty());
  // No refusal writes a list to any account.
  EXPECT_FALSE(fs::exists(tree.list("5")));
  EXPECT_FALSE(fs::exists(tree.list("6")));
}

TEST_F(SteamHome, AddsToTheChosenAccountThenFindsItThere) {
  SteamStateLock steam_closed(false);
  FakeSteamTree tree(home);
  for (const char* id : {"99", "100", "1000"}) tree.account(id);
  chosen = 2;
  EXPECT_EQ(add(), 0);
  // Labels come in text order, so choice 2 is "99".
  EXPECT_EQ(chooser_labels, (std::vector<std::string>{"100", "1000", "99"}));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].level, MessageLevel::Information);
  EXPECT_EQ(shown[0].caption, "Added to Steam");
  EXPECT_EQ(shown[0].text, kAddedToSteamText);
  // The written list is what add_or_repoint_steam_entry makes from an empty list.
  EXPECT_EQ(read_bytes(tree.list("99")), *add_or_repoint_steam_entry("", target(), launcher_script_text(game)));
  EXPECT_FALSE(fs::exists(tree.list("100")));
  EXPECT_TRUE(tree.backups("99").empty());

  // Again: nothing changes, no backup, the same box.
  EXPECT_EQ(add(), 0);
  EXPECT_EQ(shown.back().caption, "Added to Steam");
  EXPECT_TRUE(tree.backups("99").empty());
  EXPECT_TRUE(printed.empty());
}

TEST_F(SteamHome, PointsTheOldEntryOfTheOnlyAccountAtTheLauncher) {
  SteamStateLock steam_closed(false);
  FakeSteamTree tree(home);
  tree.account("42");
  const std::string old = list_with_old_entry(game, "3");
  write_bytes(tree.list("42"), old);
  // With one account the tool must not open the chooser.
  seams.choose = [](const std::vector<std::string>&, std::shared_ptr<ChosenAccount>) -> std::expected<void, std::string> {
    ADD_FAILURE() << "one account needs no chooser";
    return {};
  };
  EXPECT_EQ(add(), 0);
  const std::string now = read_bytes(tree.list("42"));
  EXPECT_EQ(now, *add_or_repoint_steam_entry(old, target(), launcher_script_text(game)));
  const auto parsed = parse_steam_shortcuts(now);
  ASSERT_TRUE(parsed);
  ASSERT_EQ(parsed->entries.size(), 1u);
  // The repointed entry keeps its index 3, and its exe is the launcher path in quotes.
  EXPECT_EQ(parsed->entries[0].index, 3);
  EXPECT_EQ(parsed->entries[0].exe, "\"" + launcher.string() + "\"");
  const auto backups = tree.backups("42");
  ASSERT_EQ(backups.size(), 1u);
  // The one backup holds the list exactly as it was before the change.
  EXPECT_EQ(read_bytes(backups[0]), old);
}

TEST_F(SteamHome, AListChangedOrSteamStartedMeanwhileIsLeftAlone) {
  FakeSteamTree tree(home);
  tree.account("42");
  const std::string old = list_with_old_entry(game);
  write_bytes(tree.list("42"), old);
  {
    SteamStateLock steam_closed(false);
    // after_read runs between reading the list and replacing it, here writing new content as Steam
    // would.
    seams.after_read = [&] { write_bytes(tree.list("42"), "Steam wrote this meanwhile"); };
    EXPECT_EQ(add(), 1);
    EXPECT_EQ(last_text(), "Steam shortcuts changed during setup. Please try again.");
    EXPECT_EQ(read_bytes(tree.list("42")), "Steam wrote this meanwhile");
    EXPECT_TRUE(tree.backups("42").empty());  // no backup, no temporary file

    // A list that appears after it was found missing is not overwritten.
    fs::remove(tree.list("42"));
    // The list is gone when read, then after_read writes it again, so a list that appears after it
    // was found missing is not overwritten.
    EXPECT_EQ(add(), 1);
    EXPECT_EQ(last_text(), "Steam shortcuts changed during setup. Please try again.");
    EXPECT_EQ(read_bytes(tree.list("42")), "Steam wrote this meanwhile");
  }
  write_bytes(tree.list("42"), old);
  SteamStateLock steam_running(true);
  std::optional<RunningProgram> steam;
  // A program named "steam" starting after the read makes the tool refuse and leave the list
  // untouched.
  seams.after_read = [&] { steam.emplace(t.path / "client", "steam"); };
  EXPECT_EQ(add(), 1);
  EXPECT_EQ(last_text(), "Steam has started. Exit Steam and try again; no shortcuts were changed.");
  EXPECT_EQ(read_bytes(tree.list("42")), old);
  seams.after_read = nullptr;
  // With Steam already running before the read, the tool asks to exit Steam instead.
  EXPECT_EQ(add(), 1);
  EXPECT_EQ(last_text(), kPleaseExit);
  EXPECT_TRUE(tree.backups("42").empty());
}

// ---------------------------------------------------------------- the start-up repoint

class Repoint : public SteamHome {
 protected:
  // The marker and the activity log live in the launcher folder under BRUSK_USER_ROOT.
  fs::path marker() const { return basics::launcher_folder() / "steam-repoint-pending.txt"; }
  std::string log() const { return read_bytes(basics::launcher_folder() / "launcher-activity.txt"); }
  void mark(std::string_view text) { write_bytes(marker(), text); }
};

TEST_F(Repoint, RewritesEveryAccountWithAnOldEntryAndRemovesTheMarker) {
  SteamStateLock steam_closed(false);
  FakeSteamTree tree(home);
  const std::string a = list_with_old_entry(game, "1"), b = list_with_old_entry(game, "8");
  tree.account("20");
  write_bytes(tree.list("20"), a);
  tree.account("30");  // no list: skipped
  tree.account("40");
  write_bytes(tree.list("40"), b);

  // No marker: nothing happens.
  repoint_steam_shortcuts_at_start(launcher);
  EXPECT_EQ(read_bytes(tree.list("20")), a);
  EXPECT_FALSE(fs::exists(basics::launcher_folder() / "launcher-activity.txt"));

  // The marker holds the game folder; the trailing "\r\n" is trimmed before it is used.
  mark(game.string() + "\r\n");
  repoint_steam_shortcuts_at_start(launcher);
  EXPECT_EQ(read_bytes(tree.list("20")), *add_or_repoint_steam_entry(a, target(), launcher_script_text(game)));
  EXPECT_EQ(read_bytes(tree.list("40")), *add_or_repoint_steam_entry(b, target(), launcher_script_text(game)));
  EXPECT_EQ(tree.backups("20").size(), 1u);
  EXPECT_FALSE(fs::exists(tree.list("30")));
  EXPECT_FALSE(fs::exists(marker()));
  // Accounts 20 and 40 are rewritten and account 30 has no list, so the log counts 2.
  EXPECT_NE(log().find(" UTC Change-over: 2 Steam shortcuts now start the launcher\n"), std::string::npos) << log();

  // Lists already rewritten hold no old entry: the next run changes nothing
  // and logs nothing.
  mark(game.string());
  // repoint_steam_shortcuts returns its outcome directly: here it ran, changed nothing, did not
  // stop, and still removed the marker.
  const RepointOutcome again = repoint_steam_shortcuts(launcher);
  EXPECT_TRUE(again.ran);
  EXPECT_EQ(again.count, 0);
  EXPECT_FALSE(again.stopped);
  EXPECT_FALSE(fs::exists(marker()));
}

TEST_F(Repoint, StopsAndKeepsTheMarkerWhileAListCannotBeHandled) {
  FakeSteamTree tree(home);
  const std::string a = list_with_old_entry(game, "1");
  tree.account("1");
  write_bytes(tree.list("1"), a);
  tree.account("2");
  // Ten bytes including the NULs; the header check rejects them.
  write_bytes(tree.list("2"), std::string("\x01garbage\0", 10));
  tree.account("3");
  write_bytes(tree.list("3"), list_with_old_entry(game));
  {
    SteamStateLock steam_closed(false);
    mark(game.string());
    // Accounts are visited in name order 1, 2, 3, so the bad list in 2 stops the run after 1 and
    // before 3.
    repoint_steam_shortcuts_at_start(launcher);
    // The first list is rewritten, the second stops the run, the third is
    // not looked at.
    EXPECT_NE(read_bytes(tree.list("1")), a);
    EXPECT_EQ(read_bytes(tree.list("3")), list_with_old_entry(game));
    EXPECT_TRUE(fs::exists(marker()));
    EXPECT_NE(log().find(" UTC Change-over: Steam shortcuts wait for the next start (Invalid Steam shortcut header)\n"),
              std::string::npos)
        << log();

    // A list that exists but cannot be read stops the run too.
    fs::remove(tree.list("2"));
    fs::create_directories(tree.list("2"));
    // `stopped` holds the reason text, here the system's message for a folder in the list's place.
    const RepointOutcome unreadable = repoint_steam_shortcuts(launcher);
    EXPECT_EQ(unreadable.stopped, "Is a directory (os error 21)");
    EXPECT_TRUE(fs::exists(marker()));
    fs::remove(tree.list("2"));
  }
  // Steam running while an account holds an old entry.
  SteamStateLock steam_running(true);
  RunningProgram steam(t.path / "client", "steam");
  // Steam running while account 3 still holds an old entry logs "Steam is running", keeps the
  // marker and leaves the list alone.
  repoint_steam_shortcuts_at_start(launcher);
  EXPECT_NE(log().find(" UTC Change-over: Steam shortcuts wait for the next start (Steam is running)\n"),
            std::string::npos)
      << log();
  EXPECT_EQ(read_bytes(tree.list("3")), list_with_old_entry(game));
  EXPECT_TRUE(fs::exists(marker()));
  // With no old entry anywhere the marker goes even while Steam runs.
  fs::remove(tree.list("3"));
  // With no old entry left, the outcome is a count of 0 with no stop, and the marker goes.
  const RepointOutcome done = repoint_steam_shortcuts(launcher);
  EXPECT_EQ(done.count, 0);
  EXPECT_FALSE(done.stopped);
  EXPECT_FALSE(fs::exists(marker()));
}

TEST_F(Repoint, WithoutSteamOrWithABlankMarker) {
  SteamStateLock steam_closed(false);
  // Steam not installed: the marker goes, nothing is logged.
  mark(game.string());
  // With no Steam tree under the home, the marker is removed and no log is written.
  repoint_steam_shortcuts_at_start(launcher);
  EXPECT_FALSE(fs::exists(marker()));
  EXPECT_FALSE(fs::exists(basics::launcher_folder() / "launcher-activity.txt"));

  // A blank marker names no folder: only entries that name "launcher.ps1"
  // itself count, and the icon is the bare file name.
  FakeSteamTree tree(home);
  tree.account("7");
  const std::string bare = list_with_old_entry("");
  write_bytes(tree.list("7"), bare);
  tree.account("8");
  write_bytes(tree.list("8"), list_with_old_entry(game));
  // Whitespace alone trims to an empty folder, so only the list naming bare "launcher.ps1"
  // (account 7) counts.
  mark(" \n\t");
  const RepointOutcome outcome = repoint_steam_shortcuts(launcher);
  EXPECT_EQ(outcome.count, 1);
  const auto parsed = parse_steam_shortcuts(read_bytes(tree.list("7")));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->entries[0].exe, "\"" + launcher.string() + "\"");
  // 30 bytes = type byte + "icon" (4) + NUL + "KalumBruskThandrels.ico" (23) + NUL: the icon with
  // no folder.
  EXPECT_NE(read_bytes(tree.list("7")).find(std::string("\x01icon\0KalumBruskThandrels.ico\0", 30)), std::string::npos);
  // Account 8's entry names launcher.ps1 under the game folder, not the bare name, so it is
  // untouched.
  EXPECT_EQ(read_bytes(tree.list("8")), list_with_old_entry(game));

  // A marker that is not UTF-8 is no marker.
  mark("\xff\xfe");
  // A marker that is not UTF-8 makes the run not start at all, and the marker stays.
  EXPECT_FALSE(repoint_steam_shortcuts(launcher).ran);
  EXPECT_TRUE(fs::exists(marker()));
}

// The real program started from the launcher folder: the repoint's log lines
// and the marker's life across two starts.
TEST(RepointProgram, WaitsForSteamToCloseThenRepointsAndDropsTheMarker) {
  TempDir t;
  const fs::path launcher_folder = t.path / "local/KalumBruskThandrels/Launcher";
  const fs::path copy = launcher_folder / "brusk-launcher.exe";
  fs::create_directories(launcher_folder);
  std::error_code ec;
  // A hard link is tried first, with a copy when linking fails.
  fs::create_hard_link(BRUSK_LAUNCHER_PROGRAM, copy, ec);
  if (ec) fs::copy_file(BRUSK_LAUNCHER_PROGRAM, copy);
  const fs::path game = t.path / "game";
  // The marker names the game folder, as a finished change-over would leave it.
  write_bytes(launcher_folder / "steam-repoint-pending.txt", game.string() + "\n");
  FakeSteamTree tree(t.path / "home");
  tree.account("77");
  const std::string old = list_with_old_entry(game, "4");
  write_bytes(tree.list("77"), old);
  // Only these variables reach the program. LOCALAPPDATA leads it to
  // local/KalumBruskThandrels/Launcher, which is where the copy and marker sit, and HOME leads it
  // to the fake Steam tree.
  const std::map<std::string, std::string> env = {{"HOME", (t.path / "home").string()},
                                                  {"LOCALAPPDATA", (t.path / "local").string()},
                                                  {"PATH", "/usr/bin:/bin"},
                                                  {"SDL_VIDEODRIVER", "dummy"},
                                                  {"SDL_AUDIODRIVER", "dummy"}};
  const auto start = [&] {
    // The start goes on after the repoint and then fails to open a window
    // on the dummy video driver.
    return testing_support::run_program(copy, {"-service", "http://127.0.0.1:9/"}, env,
                                        {.cwd = t.path, .scratch = t.path, .time_limit = std::chrono::seconds(120)});
  };
  const fs::path log = launcher_folder / "launcher-activity.txt";
  {
    SteamStateLock steam_running(true);
    RunningProgram steam(t.path / "client", "steam");
    // With Steam running, the start still ends with 1, and the repoint waits.
    const auto r = start();
    EXPECT_EQ(r.code, 1) << r.err;
  }
  EXPECT_NE(read_bytes(log).find(" UTC Change-over: Steam shortcuts wait for the next start (Steam is running)\n"),
            std::string::npos)
      << read_bytes(log);
  // The first start leaves the list and the marker as they were.
  EXPECT_EQ(read_bytes(tree.list("77")), old);
  EXPECT_TRUE(fs::exists(launcher_folder / "steam-repoint-pending.txt"));

  SteamStateLock steam_closed(false);
  const auto r = start();
  // The second start, with Steam closed, repoints the one list, logs a count of 1 and removes the
  // marker.
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_NE(read_bytes(log).find(" UTC Change-over: 1 Steam shortcuts now start the launcher\n"), std::string::npos)
      << read_bytes(log);
  EXPECT_FALSE(fs::exists(launcher_folder / "steam-repoint-pending.txt"));
  EXPECT_EQ(read_bytes(tree.list("77")),
            *add_or_repoint_steam_entry(old, steam_entry_paths(copy, game), launcher_script_text(game)));
  // The rewrite keeps one backup of the old list.
  EXPECT_EQ(tree.backups("77").size(), 1u);
}

}  // namespace
}  // namespace brusk::app
