// Without a system folder chooser (no zenity, no kdialog on the launcher's
// PATH, whatever this machine has installed) Settings' "Use another game
// folder" opens a field in the pop-up that says why, and a typed folder is
// judged as a chosen one is; a refused folder is told there and leaves PLAY
// to the game folder in use. Screenshots go to <build>/journeys/.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "app/tests/journey.h"
#include "brusk-basics/launcher_settings.h"
#include "brusk-basics/testing/temp_folder.h"

namespace brusk::app::journey {
namespace {

constexpr std::string_view kNoChooser =
    "No folder chooser (zenity or kdialog) is installed on this computer, so type the folder's path here.";
constexpr std::string_view kNotTheGame =
    "That folder does not hold Kalum Brusk Thandrels. Pick the folder with the bin folder and version.txt in it.";

// A sentence broken over lines (its text holds the line feeds) is read as
// one: where it breaks depends on the paths beside it, which are in the
// system's temporary folder.
bool says(const Frame& f, std::string_view words) {
  for (const auto& t : f.texts) {
    std::string text = t.text;
    std::replace(text.begin(), text.end(), '\n', ' ');
    if (text.find(words) != std::string::npos) return true;
  }
  return false;
}

std::string file_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool offers(const Frame& f, std::string_view label) {
  const Widget* w = f.find(label, "button");
  return w != nullptr && w->enabled;
}

// Settings' own close: the x recorded just before its first control (Brusk
// Net has buttons named x too).
void close_settings(Journey& j) {
  const Frame f = j.frame();
  const Widget* close = nullptr;
  for (std::size_t i = 1; i < f.widgets.size() && !close; ++i)
    if (f.widgets[i].label == "Use another game folder" && f.widgets[i - 1].label == "x") close = &f.widgets[i - 1];
  ASSERT_NE(close, nullptr) << f.labels();
  const auto [cx, cy] = f.centre_of(*close);
  j.click_at(cx, cy);
  ASSERT_TRUE(j.wait_until([](const Frame& g) { return g.view == 0; }, 10s));
}

void open_settings(Journey& j) {
  j.click("Account");
  j.click("Settings");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.view == 1; }, 10s));
}

// Replaces what the field holds with `text`, and waits until the field
// shows it: keys the launcher holds back for a later frame (those after
// Ctrl+A) come in a frame or two late.
void retype(Journey& j, std::string_view field, std::string_view text) {
  j.type_into(field, "");
  j.key("ctrl+a");
  j.key("BackSpace");
  j.type(text);
  std::string_view shown = text;
  while (shown.ends_with(' ')) shown.remove_suffix(1);
  j.wait_for("the typed folder shown", [&](const Frame& f) { return says(f, shown); });
}

TEST(JourneyTypedFolder, WithoutAChooserTheGameFolderIsTypedAndJudgedAsAChosenOne) {
  auto service = start_account_service();
  ASSERT_TRUE(service->running());
  basics::testing::TempDir folders("brusk-journey-typed");
  // A PATH that holds no folder chooser.
  const fs::path empty_path = folders.path / "bin";
  fs::create_directories(empty_path);
  // A folder that is not the game, and two that hold it (as the fake game's
  // files stand: the programs in bin, version.txt beside): the one the
  // launcher uses from the start, and the one typed.
  const fs::path not_game = folders.path / "Downloads";
  fs::create_directories(not_game);
  const fs::path first_game = folders.path / "Old" / "Kalum Brusk Thandrels";
  const fs::path game = folders.path / "Games" / "Kalum Brusk Thandrels";
  for (const fs::path& g : {first_game, game}) {
    fs::create_directories(g / "bin");
    for (const char* file : {"bin/KalumBruskThandrels.exe", "bin/brusk-server.exe"}) std::ofstream(g / file) << "x";
    std::ofstream(g / "version.txt") << "1.0.0\n";
  }
  const fs::path user_root = folders.path / "user";
  fs::create_directories(user_root / "Launcher");
  basics::LauncherSettings first;
  first.gameFolder = first_game;
  std::ofstream(user_root / "Launcher" / basics::kLauncherSettingsName)
      << basics::serialize_launcher_settings(first).value();

  Options o = signed_out_against(*service);
  o.env["PATH"] = empty_path.string();
  o.env["BRUSK_TEXT_RECORDS"] = "1";
  o.user_root = user_root;
  Journey j(o);
  sign_in(j, DemoAccount{}, "Home");
  put_away_music_player(j);
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return offers(f, "PLAY"); }, 20s)) << j.frame().labels();

  open_settings(j);
  j.click("Use another game folder");
  // No chooser opened: the pop-up says why and offers its own field.
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find("Folder path") && says(f, kNoChooser); }))
      << j.frame().labels();
  j.screenshot("no-chooser");

  // Not a whole path.
  retype(j, "Folder path", "Games");
  j.click("Use this folder");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return says(f, "Type the folder's whole path, beginning with /."); }));

  // A folder without the game: the same words a chosen one gets.
  retype(j, "Folder path", not_game.string());
  j.click("Use this folder");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return says(f, kNotTheGame); })) << j.frame().labels();
  EXPECT_TRUE(j.shows("Folder path"));  // the field stays for another try
  j.hover("Use this folder");
  j.screenshot("not-the-game");

  // The refusal changed nothing: once Settings closes, PLAY still starts the
  // game folder in use, and nothing else speaks of the refused folder.
  close_settings(j);
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return offers(f, "PLAY") && !says(f, kNotTheGame); }, 10s))
      << j.frame().labels();
  j.hover("PLAY");
  j.screenshot("play-after-refusal");
  const std::string kept = file_text(user_root / "Launcher" / "launcher-settings.json");
  EXPECT_NE(kept.find(first_game.string()), std::string::npos) << kept;

  // Settings again: the field opens afresh, without the old refusal.
  open_settings(j);
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find("Use another game folder") != nullptr; }));
  EXPECT_FALSE(says(j.frame(), kNotTheGame));
  EXPECT_FALSE(j.frame().find("Folder path"));
  j.click("Use another game folder");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find("Folder path") && says(f, kNoChooser); }))
      << j.frame().labels();

  // The game's folder (typed with a blank after it) is taken: it becomes
  // the game folder, is saved, and the field closes.
  retype(j, "Folder path", game.string() + " ");
  j.key("Return");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return says(f, "Found the game. Press Play."); }))
      << j.frame().labels();
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return !f.find("Folder path"); }));
  const fs::path settings = j.user_root() / "Launcher" / "launcher-settings.json";
  EXPECT_TRUE(j.wait_until([&](const Frame&) { return file_text(settings).find(game.string()) != std::string::npos; }))
      << file_text(settings);
  j.hover("Use another game folder");
  j.screenshot("taken");
  // The music player follows the new game folder with a window of its own.
  put_away_music_player(j);
  close_settings(j);
  EXPECT_TRUE(j.wait_until([](const Frame& f) { return offers(f, "PLAY"); }, 10s)) << j.frame().labels();
}

}  // namespace
}  // namespace brusk::app::journey
