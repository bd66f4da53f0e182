// Journeys through the Steam account chooser: the real brusk-launcher run
// as "add-to-steam" on a fake Steam tree with three accounts, its chooser
// window driven with real X input (Enter at once, a pick in the drop-down
// and the button, closing without a choice), and the message box that
// follows answered from the keyboard. Screenshots go to <build>/journeys/.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <string>

#include "app/steam_add.h"
#include "app/steam_folder.h"
#include "app/steam_shortcuts.h"
#include "app/tests/journey.h"
#include "app/tests/steam_test_support.h"
#include "brusk-basics/testing/temp_folder.h"

namespace brusk::app::journey {
namespace {

using basics::testing::TempDir;
using testing_support::FakeSteamTree;
using testing_support::read_bytes;
using testing_support::SteamStateLock;
using testing_support::write_bytes;

class SteamChooserJourney : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* id : {"99", "100", "1000"}) tree.account(id);
    write_bytes(copy, "#!/bin/sh\n");
  }
  Options options() const {
    Options o;
    o.args = {"add-to-steam", "-root", game.string()};
    o.env = {{"HOME", home.string()}, {"XDG_DATA_HOME", (home / ".local/share").string()}};
    o.user_root = root;
    o.screen_width = 900;
    o.screen_height = 600;
    return o;
  }
  // The entry Add to Steam writes for this launcher copy.
  std::string entry_list() const {
    return *add_or_repoint_steam_entry("", steam_entry_paths(copy, game), launcher_script_text(game));
  }
  // The box that follows is answered with Enter once it is on screen; the
  // program then ends.
  void answer_box_and_end(Journey& j, std::string_view shot) {
    ASSERT_TRUE(j.wait_until([&](const Frame&) {
      const auto box = screen_window(j, kAddedToSteamCaption);
      return box && box->w > 0 && box->h > 0;
    })) << j.output();
    j.screenshot(shot);
    j.key("Return");
    const auto code = j.wait_exit(20s);
    ASSERT_TRUE(code) << j.output();
    EXPECT_EQ(*code, 0) << j.output();
  }

  SteamStateLock steam_closed{false};
  TempDir t;
  fs::path home = t.path / "home", root = t.path / "root", game = t.path / "game";
  fs::path copy = t.path / "root/Launcher/brusk-launcher.exe";
  FakeSteamTree tree{t.path / "home"};
};

TEST_F(SteamChooserJourney, EnterAtOnceAddsToTheFirstAccount) {
  Journey j(options());
  const Widget list = j.need("Steam account ID");
  j.need("Add KBT");
  j.need("Select your local Steam account ID:");
  const Frame f = j.frame();
  EXPECT_EQ(f.window_w, static_cast<int>(380 * f.zoom));
  EXPECT_EQ(f.window_h, static_cast<int>(140 * f.zoom));
  j.screenshot("chooser");
  j.key("Return");
  answer_box_and_end(j, "added-box");
  EXPECT_NE(j.output().find("Added to Steam: " + std::string(kAddedToSteamText)), std::string::npos) << j.output();
  EXPECT_EQ(read_bytes(tree.list("100")), entry_list());
  EXPECT_FALSE(fs::exists(tree.list("1000")));
  EXPECT_FALSE(fs::exists(tree.list("99")));
  (void)list;
}

TEST_F(SteamChooserJourney, APickInTheListThenTheButton) {
  Journey j(options());
  j.click("Steam account ID");
  j.need("99");
  j.screenshot("list-open");
  EXPECT_TRUE(j.frame().find("100")->selected);
  j.click("99");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return !f.find("1000"); })) << j.frame().labels();
  j.screenshot("picked");
  j.click("Add KBT");
  answer_box_and_end(j, "added-box");
  EXPECT_EQ(read_bytes(tree.list("99")), entry_list());
  EXPECT_FALSE(fs::exists(tree.list("100")));
}

// An account whose folder name is as long as a name may be: the list and
// the drop-down end it with an ellipsis where the window ends, and it is
// picked like any other.
TEST_F(SteamChooserJourney, ALongAccountNameIsCutAtTheWindowsEdge) {
  const std::string id(250, '9');
  tree.account(id);
  Journey j(options());
  j.click("Steam account ID");
  j.need(id);
  j.screenshot("long-list-open");
  j.click(id);
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return !f.find("1000"); })) << j.frame().labels();
  j.screenshot("long-picked");
  j.click("Add KBT");
  answer_box_and_end(j, "long-added-box");
  EXPECT_EQ(read_bytes(tree.list(id)), entry_list());
  for (const char* other : {"99", "100", "1000"}) EXPECT_FALSE(fs::exists(tree.list(other))) << other;
}

TEST_F(SteamChooserJourney, ClosingTheWindowChangesNothing) {
  Journey j(options());
  j.click("Steam account ID");
  j.click("1000");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return !f.find("99"); })) << j.frame().labels();
  j.screenshot("picked");
  // The window manager's close, as its title bar's close button does.
  j.key("alt+F4");
  const auto code = j.wait_exit(20s);
  ASSERT_TRUE(code) << j.output();
  EXPECT_EQ(*code, 0);
  EXPECT_EQ(j.output().find("Added to Steam"), std::string::npos) << j.output();
  for (const char* id : {"99", "100", "1000"}) EXPECT_FALSE(fs::exists(tree.list(id))) << id;
}

}  // namespace
}  // namespace brusk::app::journey
