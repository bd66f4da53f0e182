// Meet the classes through the real launcher window with real X input: the
// wall with its torches and idle loops, a hovered card's hero clip, a class
// opened by a click, an ability's and a talent's tooltips, every talent tab,
// Day/Night and the 3D view's answer, the switcher, the preview's Pause,
// Escape and Back. The stand-in plays the account service; screenshots go
// to <build>/journeys/.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "app/tests/journey.h"
#include "app/view_3d.h"
#include "brusk-basics/testing/temp_folder.h"
#include "start/run.h"

namespace brusk::app::journey {
namespace {

const std::string kViewAnswer(kViewNeedsDeveloperCopy);

// A game folder holding the game's program, so the 3D view is not blocked;
// gone with the object.
struct InstalledGame {
  InstalledGame() {
    fs::create_directories(path / "bin");
    std::ofstream(path / "bin/KalumBruskThandrels.exe") << "game";
  }
  basics::testing::TempDir folder{"classes-journey-game"};
  fs::path path = folder.path / "Kalum Brusk Thandrels";
};

// Clips and tooltips settle for a moment before a screenshot.
void settle(std::chrono::milliseconds d = 1500ms) { std::this_thread::sleep_for(d); }

bool on_wall(const Frame& f) { return f.page == 5 && f.find("Warrior") && f.find("Mage") && !f.find("Back"); }

// A talent tab is drawn as chosen.
auto tab_chosen(const char* tab) {
  return [tab](const Frame& f) {
    const Widget* w = f.find(tab, "button");
    return w && w->selected;
  };
}

class ClassesJourney : public SignInJourneys {
 protected:
  static Options options(int width = 1600, int height = 1000) {
    Options o = signed_out();
    o.screen_width = width;
    o.screen_height = height;
    return o;
  }
  static void sign_in(Journey& j) { SignInJourneys::sign_in(j, "Meet the classes"); }
};

TEST_F(ClassesJourney, WallCardsClassPageTooltipsTabsViewSwitcherEscapeAndBack) {
  InstalledGame game;
  Options o = options();
  o.args.insert(o.args.end(), {"-root", game.path.string()});
  Journey j(o);
  sign_in(j);

  // The wall: five cards, each with its idle loop.
  j.click("Meet the classes");
  ASSERT_TRUE(j.wait_until(on_wall)) << j.frame().labels();
  for (const char* name : {"Warrior", "Hunter", "Rogue", "Priest", "Mage"}) EXPECT_TRUE(j.shows(name)) << name;
  settle(3000ms);
  j.screenshot("wall");

  // A hovered card plays its hero clip.
  j.hover("Rogue");
  settle(2500ms);
  j.screenshot("wall-rogue-hovered");

  // A click opens the class: its abilities, Starting attack, the switcher
  // with the other four, its three talent tabs and the preview's controls.
  j.click("Priest");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find("Back") && f.find("Smite") && !f.find("Warrior"); }))
      << j.frame().labels();
  for (const char* label : {"Meet the Warrior", "Meet the Hunter", "Meet the Rogue", "Meet the Mage", "Thought Lance",
                            "Radiant Pulse", "Neutral", "Healing", "Shadow", "3D view", "Day", "Pause"})
    EXPECT_TRUE(j.shows(label)) << label;
  EXPECT_FALSE(j.shows("Meet the Priest"));  // the open class is not offered again
  EXPECT_TRUE(j.frame().find("Neutral", "button")->selected);
  settle(2500ms);
  j.screenshot("priest");

  // An ability row's tooltip; the preview follows the row.
  j.hover("Radiant Pulse");
  settle();
  j.screenshot("priest-ability-tooltip");

  // Every talent tab, then a talent's tooltip.
  j.click("Healing");
  ASSERT_TRUE(j.wait_until(tab_chosen("Healing"))) << j.frame().labels();
  EXPECT_FALSE(j.frame().find("Neutral", "button")->selected);
  settle(800ms);
  j.screenshot("priest-healing-tab");
  j.click("Shadow");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return tab_chosen("Shadow")(f) && f.find("Soul Drink"); }))
      << j.frame().labels();
  j.hover("Soul Drink");
  settle();
  j.screenshot("priest-talent-tooltip");

  // Day/Night: the toggle says which light the 3D view opens in.
  j.hover("Day");
  ASSERT_TRUE(j.wait_until([](const Frame& f) {
    return f.find("Day: the 3D view opens in daylight (click for night).") != nullptr;
  })) << j.frame().labels();
  j.click("Day");
  ASSERT_TRUE(j.wait_until([](const Frame& f) {
    return f.find("Night") && f.find("Night: the 3D view opens in the dark (click for day).");
  })) << j.frame().labels();

  // The 3D view: before a click the button explains itself; after one, the
  // host's answer is its hover text, and stays so.
  j.hover("3D view");
  ASSERT_TRUE(j.wait_until([](const Frame& f) {
    return f.find("Open this ability in the game's engine, in its own window: Front, Side or Top-down sets the camera, "
                  "the wheel zooms, a double click recenters.") != nullptr;
  })) << j.frame().labels();
  j.click("3D view");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find(kViewAnswer) != nullptr; })) << j.frame().labels();
  settle(800ms);
  j.screenshot("priest-view-answer");
  j.hover("Radiant Pulse");
  j.hover("3D view");
  EXPECT_TRUE(j.wait_until([](const Frame& f) { return f.find(kViewAnswer) != nullptr; })) << j.frame().labels();

  // The preview's Pause.
  j.click("Pause");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find("Play") != nullptr; })) << j.frame().labels();

  // The switcher: another class, its own tabs, Night kept; then Escape back
  // to the wall.
  j.click("Meet the Mage");
  ASSERT_TRUE(j.wait_until([](const Frame& f) {
    return f.find("Fireball") && f.find("Meet the Priest") && !f.find("Meet the Mage");
  })) << j.frame().labels();
  for (const char* tab : {"Fire", "Ice", "Arcane", "Night"}) EXPECT_TRUE(j.shows(tab)) << tab;
  j.click("Ice");
  ASSERT_TRUE(j.wait_until(tab_chosen("Ice"))) << j.frame().labels();
  settle(2000ms);
  j.screenshot("mage-ice-tab");
  j.key("Escape");
  ASSERT_TRUE(j.wait_until(on_wall)) << j.frame().labels();
  j.screenshot("wall-after-escape");

  // Back does the same.
  j.click("Hunter");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find("Auto Shot") && f.find("Back"); })) << j.frame().labels();
  settle(1500ms);
  j.screenshot("hunter");
  j.click("Back");
  ASSERT_TRUE(j.wait_until(on_wall)) << j.frame().labels();
  EXPECT_TRUE(j.running());
}

// Without the game in the game folder the 3D view is disabled, and says why.
TEST_F(ClassesJourney, ThreeDViewWaitsForTheGame) {
  Journey j(options());
  sign_in(j);
  j.click("Meet the classes");
  ASSERT_TRUE(j.wait_until(on_wall)) << j.frame().labels();
  j.click("Mage");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find("Fireball") && f.find("3D view"); }))
      << j.frame().labels();
  const Frame shown = j.frame();
  const Widget* view = shown.find("3D view", "button");
  ASSERT_NE(view, nullptr) << shown.labels();
  EXPECT_FALSE(view->enabled);
  // The hover text shows once the pointer rests on the button. A single
  // jump onto this disabled button is at times not seen as a hover until the
  // pointer moves again, so it comes back as a person's would.
  const auto says_why = [](const Frame& f) { return f.find(start::kNeedsInstalledGame) != nullptr; };
  bool said = false;
  for (int attempt = 0; attempt < 4 && !said; ++attempt) {
    j.hover("3D view");
    said = j.wait_until(says_why, 1500ms);
  }
  ASSERT_TRUE(said) << j.frame().labels();
  settle(800ms);
  j.screenshot("mage-view-waits-for-the-game");
  // The toggle still works.
  j.click("Day");
  EXPECT_TRUE(j.wait_until([](const Frame& f) { return f.find("Night") != nullptr; })) << j.frame().labels();
}

// On a wide window with the friends list folded, the wall shows whole, with
// both torches burning at its sides.
TEST_F(ClassesJourney, WideWallShowsItsTorches) {
  Journey j(options(2400, 1000));
  sign_in(j);
  j.click("Maximize");
  ASSERT_TRUE(j.wait_until([&](const Frame& f) { return f.maximized && f.window_w == j.display().width(); }, 10s))
      << "window " << j.frame().window_w << " wide";
  j.click("\xC2\xBB");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find("\xC2\xAB") != nullptr; })) << j.frame().labels();
  j.click("Meet the classes");
  ASSERT_TRUE(j.wait_until(on_wall)) << j.frame().labels();
  settle(3000ms);
  j.screenshot("wide-wall");
  j.click("Warrior");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find("Back") && f.find("Meet the Mage"); }))
      << j.frame().labels();
  settle(2000ms);
  j.screenshot("wide-warrior");
}

}  // namespace
}  // namespace brusk::app::journey
