// Without a system folder chooser (no zenity, no kdialog on the launcher's
// PATH, whatever this machine has installed) Settings' "Use another game
// folder" opens a field in the pop-up that says why, and a typed folder is
// judged as a chosen one is. Screenshots go to <build>/journeys/.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "app/tests/journey.h"
#include "brusk-basics/testing/temp_folder.h"

namespace brusk::app::journey {
namespace {

constexpr std::string_view kNoChooser =
    "No folder chooser (zenity or kdialog) is installed on this computer, so type the folder's path here.";
constexpr std::string_view kNotTheGame =
    "That folder does not hold Kalum Brusk Thandrels. Pick the folder with the bin folder and version.txt in it.";

bool says(const Frame& f, std::string_view words) {
  for (const auto& t : f.texts)
    if (t.text.find(words) != std::string::npos) return true;
  return false;
}

std::string file_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces what the field holds with `text`.
void retype(Journey& j, std::string_view field, std::string_view text) {
  j.type_into(field, "");
  j.key("ctrl+a");
  j.key("BackSpace");
  j.type(text);
}

TEST(JourneyTypedFolder, WithoutAChooserTheGameFolderIsTypedAndJudgedAsAChosenOne) {
  auto service = start_account_service();
  ASSERT_TRUE(service->running());
  basics::testing::TempDir folders("brusk-journey-typed");
  // A PATH that holds no folder chooser.
  const fs::path empty_path = folders.path / "bin";
  fs::create_directories(empty_path);
  // A folder that is not the game, and one that holds it (as the fake game's
  // files stand: the programs in bin, version.txt beside).
  const fs::path not_game = folders.path / "Downloads";
  fs::create_directories(not_game);
  const fs::path game = folders.path / "Games" / "Kalum Brusk Thandrels";
  fs::create_directories(game / "bin");
  for (const char* file : {"bin/KalumBruskThandrels.exe", "bin/brusk-server.exe"}) std::ofstream(game / file) << "x";
  std::ofstream(game / "version.txt") << "1.0.0\n";

  Options o = signed_out_against(*service);
  o.env["PATH"] = empty_path.string();
  o.env["BRUSK_TEXT_RECORDS"] = "1";
  Journey j(o);
  sign_in(j, DemoAccount{}, "Home");
  put_away_music_player(j);

  j.click("Account");
  j.click("Settings");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.view == 1; }, 10s));
  j.click("Use another game folder");
  // No chooser opened: the pop-up says why and offers its own field.
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find("Folder path") && says(f, kNoChooser); }))
      << j.frame().labels();
  j.screenshot("no-chooser");

  // Not a whole path.
  j.type_into("Folder path", "Games");
  j.click("Use this folder");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return says(f, "Type the folder's whole path, beginning with /."); }));

  // A folder without the game: the same words a chosen one gets.
  retype(j, "Folder path", not_game.string());
  j.click("Use this folder");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return says(f, kNotTheGame); })) << j.frame().labels();
  EXPECT_TRUE(j.shows("Folder path"));  // the field stays for another try
  j.hover("Use this folder");
  j.screenshot("not-the-game");

  // The game's folder (typed with a blank after it) is taken: it becomes
  // the game folder, is saved, and the field closes.
  retype(j, "Folder path", game.string() + " ");
  j.key("Return");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return says(f, "Found the game. Press Play."); }))
      << j.frame().labels();
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return !f.find("Folder path"); }));
  const std::string settings = file_text(j.user_root() / "Launcher" / "launcher-settings.json");
  EXPECT_NE(settings.find(game.string()), std::string::npos) << settings;
  j.hover("Use another game folder");
  j.screenshot("taken");
}

}  // namespace
}  // namespace brusk::app::journey
