// Journeys through the real launcher window with real X input: signing in
// by pointer and by keyboard alone, a wrong password, every top-bar tab,
// the account menu with Settings, Report a bug and Sign out, the caption
// buttons and a drag of the title area. The stand-in plays the account
// service; screenshots go to <build>/journeys/.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "app/tests/journey.h"
#include "brusk-basics/hex.h"

namespace brusk::app::journey {
namespace {

class JourneyWindow : public SignInJourneys {
 protected:
  // The requests the stand-in received, as text.
  static std::string requests() {
    std::string all;
    const std::string list = service().body_of("GET", "/control/requests");
    // A JSON array of hex strings.
    std::size_t at = 0;
    while ((at = list.find('"', at)) != std::string::npos) {
      const std::size_t end = list.find('"', at + 1);
      if (end == std::string::npos) break;
      if (auto bytes = basics::hex_decode(list.substr(at + 1, end - at - 1)))
        all.append(bytes->begin(), bytes->end()), all += "\n";
      at = end + 1;
    }
    return all;
  }

  static bool on_home(const Frame& f) { return f.view == 0 && f.find("Home") && f.find("Account"); }

  static void sign_in_by_pointer(Journey& j) { sign_in(j, "Home"); }
};

TEST_F(JourneyWindow, SignInByPointer) {
  Journey j(signed_out());
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.view == 4; }));
  j.screenshot("sign-in");
  // Sign in stays off until there is something to send.
  EXPECT_FALSE(j.frame().find(" Sign in ")->enabled);
  type_into_form(j, "email", account().mail);
  type_into_form(j, "password", account().password);
  j.screenshot("typed");
  j.click(" Sign in ");
  ASSERT_TRUE(j.wait_until(on_home, 30s)) << j.frame().labels();
  j.screenshot("home");
  EXPECT_NE(requests().find("POST /v1/"), std::string::npos);
}

TEST_F(JourneyWindow, SignInByKeyboardAlone) {
  Journey j(signed_out());
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.view == 4; }));
  // The pointer rests away from the window; only keys from here on.
  j.key("Tab");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.keyboard_label() == "email" && f.text_focus != 0; }, 10s))
      << "keyboard on '" << j.frame().keyboard_label() << "'";
  j.type(account().mail);
  j.key("Tab");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.keyboard_label() == "password" && f.text_focus != 0; }, 10s));
  j.type(account().password);
  // Tab walks the form's controls in order, up to Sign in.
  std::vector<std::string> walked;
  for (int i = 0; i < 8 && j.frame().keyboard_label() != " Sign in "; ++i) {
    j.key("Tab");
    // Each Tab's step seen before the next key.
    const std::string before = walked.empty() ? "password" : walked.back();
    std::string now;
    j.wait_for("Tab from '" + before + "'", [&](const Frame& f) {
      now = f.keyboard_label();
      return now != before;
    });
    walked.push_back(now);
  }
  EXPECT_EQ(walked, (std::vector<std::string>{"Show", "Keep me signed in", "Forgot password?", " Sign in "}));
  j.screenshot("on-sign-in");
  j.key("Return");
  ASSERT_TRUE(j.wait_until(on_home, 30s)) << j.frame().labels();
  j.screenshot("home");
}

TEST_F(JourneyWindow, WrongPasswordSaysSo) {
  Journey j(signed_out());
  type_into_form(j, "email", account().mail);
  type_into_form(j, "password", "not-the-password");
  j.click(" Sign in ");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find("Wrong e-mail or password.") != nullptr; }, 20s))
      << j.frame().labels();
  EXPECT_EQ(j.frame().view, 4);
  // The password field is emptied and has the keyboard for another try.
  EXPECT_TRUE(j.wait_until([](const Frame& f) { return f.keyboard_label() == "password" && f.text_focus != 0; }, 5s))
      << "keyboard on '" << j.frame().keyboard_label() << "'";
  j.screenshot("wrong-password");
}

TEST_F(JourneyWindow, EveryTopBarTabOpensItsPage) {
  Journey j(signed_out());
  sign_in_by_pointer(j);
  const std::vector<std::string> tabs{"Patch Notes", "How to Play", "Mini-games", "Trading Post",
                                      "Meet the classes", "Meet Zarnet", "Home"};
  const std::vector<int> pages{1, 2, 3, 4, 5, 6, 0};
  for (std::size_t i = 0; i < tabs.size(); ++i) {
    j.click(tabs[i]);
    EXPECT_TRUE(j.wait_until(
        [&](const Frame& f) {
          const Widget* tab = f.find(tabs[i], "button");
          return f.page == pages[i] && tab && tab->selected;
        },
        10s))
        << tabs[i] << ": page " << j.frame().page;
    j.screenshot(tabs[i]);
  }
}

TEST_F(JourneyWindow, AccountMenuSettingsReportABugAndSignOut) {
  Journey j(signed_out());
  sign_in_by_pointer(j);
  j.click("Account");
  j.need("Settings");
  j.screenshot("account-menu");
  j.click("Settings");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.view == 1; }, 10s));
  j.screenshot("settings");
  j.click("x");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.view == 0; }, 10s));

  j.click("Account");
  j.click("Report a bug");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.view == 3; }, 10s));
  j.need("Make a crash report");
  j.screenshot("report-a-bug");
  j.click("x");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.view == 0; }, 10s));

  j.click("Account");
  j.click("Sign out");
  // Signed out, the launcher stays where it was and offers to sign in again.
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return !f.find("Account") && f.find("Sign in"); }, 20s))
      << j.frame().labels();
  j.screenshot("signed-out");
  j.click("Sign in");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.view == 4 && f.find("email"); }, 10s));
  j.screenshot("sign-in-again");
}

TEST_F(JourneyWindow, CaptionButtonsAndDraggingTheTitle) {
  Journey j(signed_out());
  sign_in_by_pointer(j);
  // With no room above the launcher on this display the player's window
  // stands over the top bar, where the drag below takes hold.
  ASSERT_TRUE(put_away_music_player(j, 20s)) << j.frame().labels();
  const Frame start = j.frame();
  ASSERT_FALSE(start.maximized);

  // A drag of the top bar's free stretch (between the theme button and the
  // clock) moves the window with the pointer; the rest of the drag waits
  // until the window follows its first step.
  const Widget* theme = start.find("Theme: backdrop and dust colours, profiles and share codes");
  ASSERT_NE(theme, nullptr);
  const auto [theme_x, grab_y] = start.centre_of(*theme);
  const int grab_x = theme_x + int(50 * start.zoom);
  ASSERT_TRUE(j.drag(grab_x, grab_y, grab_x - 120, grab_y - 60, 12,
                     [&](const Frame& f) { return f.window_x != start.window_x; }))
      << "the window did not follow the first move: at " << j.frame().window_x << "," << j.frame().window_y;
  ASSERT_TRUE(j.wait_until([&](const Frame& f) {
    return f.window_x == start.window_x - 120 && f.window_y == start.window_y - 60;
  })) << "window at " << j.frame().window_x << "," << j.frame().window_y;
  j.screenshot("dragged");

  j.click("Maximize");
  EXPECT_TRUE(j.wait_until([&](const Frame& f) { return f.maximized && f.window_w == j.display().width(); }))
      << "window " << j.frame().window_w << " wide";
  j.screenshot("maximised");
  j.click("Restore");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return !f.maximized; }));

  j.click("Minimize");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.minimized; }));
  j.screenshot("minimised");
  j.activate_window();
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return !f.minimized; }));

  j.click("Close");
  EXPECT_EQ(j.wait_exit(30s), std::optional<int>(0));
}

// Enter in the password field signs in, as in every form.
TEST_F(JourneyWindow, EnterInThePasswordSignsIn) {
  Journey j(signed_out());
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.view == 4; }));
  type_into_form(j, "email", account().mail);
  type_into_form(j, "password", account().password);
  j.key("Return");
  ASSERT_TRUE(j.wait_until(on_home, 30s)) << j.frame().labels();
  j.screenshot("signed-in-by-enter");
}

// Settings names the places in this desktop's words and puts the shortcuts
// there.
TEST_F(JourneyWindow, SettingsPutsShortcutsOnTheDesktopAndInTheApplicationsMenu) {
  Options o = signed_out();
  o.env["BRUSK_TEXT_RECORDS"] = "1";
  Journey j(o);
  sign_in_by_pointer(j);
  j.click("Account");
  j.click("Settings");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.view == 1; }, 10s));
  constexpr std::string_view kButton = "Put shortcuts on the desktop and in the applications menu";
  j.need(kButton);
  EXPECT_FALSE(j.wait_until(
      [](const Frame& f) {
        for (const auto& t : f.texts)
          if (t.text.find("Start menu") != std::string::npos) return true;
        return false;
      },
      1s));
  j.click(kButton);
  const fs::path shortcuts = j.user_root() / "Shortcuts";
  ASSERT_TRUE(j.wait_until(
      [&](const Frame&) {
        return fs::exists(shortcuts / "Desktop/Kalum Brusk Thandrels.desktop") &&
               fs::exists(shortcuts / "Start Menu/Kalum Brusk Thandrels.desktop");
      },
      10s));
  j.screenshot("shortcuts-made");
}

}  // namespace
}  // namespace brusk::app::journey
