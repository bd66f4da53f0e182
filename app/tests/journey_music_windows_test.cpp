// The music player in windows of its own, as a player meets it on a desktop
// with a window manager: the player window is a separate X window above the
// launcher's and clear of it; the library opens as a second window; real
// clicks in those windows play and pause; a Listen Together party's window
// takes the library's place; the top bar's music button minimises the
// player and opens it again. The launcher's own top bar and page headings
// stay uncovered, at the design size and 1100 wide, and on a screen the
// launcher fills, where a moved player window is opened again. On screens
// that leave no room around the launcher the player window opens over no
// control and stays where it opened, page after page, until it is dragged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/tests/journey.h"
#include "app/tests/tour.h"
#include "brusk-basics/testing/temp_folder.h"

// The X headers last: their macros clash with names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace brusk::app::journey {
namespace {

constexpr const char* kWindowsMail = "windows@example.invalid";
constexpr const char* kWindowsPassword = "windows-password-1";
constexpr const char* kWindowsOpenTip = "Music player: open it.";
constexpr const char* kWindowsMinimiseTip = "Music player: minimise it into this button. Music keeps playing.";

// Moves and resizes a window as a person dragging its frame would have it.
void move_resize(const Journey& j, unsigned long id, int x, int y, int w, int h) {
  Display* d = XOpenDisplay(j.display().name().c_str());
  ASSERT_NE(d, nullptr);
  XMoveResizeWindow(d, Window(id), x, y, unsigned(w), unsigned(h));
  XSync(d, False);
  XCloseDisplay(d);
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string music_line(const Journey& j, std::string_view key) {
  const std::string text = slurp(j.user_root() / "Launcher" / "launcher-music.txt");
  const std::size_t at = text.find(std::string(key) + " ");
  if (at == std::string::npos) return "";
  return text.substr(at + key.size() + 1, text.find('\n', at) - at - key.size() - 1);
}

// Where a widget stands on the screen, pixels.
struct ScreenRect {
  int x0, y0, x1, y1;
  bool overlaps(const ScreenWindow& w) const { return x0 < w.x + w.w && w.x < x1 && y0 < w.y + w.h && w.y < y1; }
};
ScreenRect on_screen(const Frame& f, const Widget& w) {
  return {f.window_x + int(w.x * f.zoom), f.window_y + int(w.y * f.zoom), f.window_x + int((w.x + w.w) * f.zoom),
          f.window_y + int((w.y + w.h) * f.zoom)};
}

class JourneyMusicWindows : public SignInJourneys {
 protected:
  static void SetUpTestSuite() { start_service({.mail = kWindowsMail, .password = kWindowsPassword, .name = "Lark"}); }

  // The player window above the main one, as the window manager has them.
  static void expect_player_above(const Journey& j) {
    const std::optional<ScreenWindow> player = wait_for_window(j, kMusicPlayerTitle);
    ASSERT_TRUE(player) << "the player window is not among the managed windows";
    const std::optional<ScreenWindow> main = launcher_main_window(j);
    ASSERT_TRUE(main) << "no main window";
    EXPECT_NE(player->id, main->id);
    EXPECT_EQ(player->w, 482);
    // Centred above the launcher and 8 clear of it (the frame has no border).
    EXPECT_LE(player->y + player->h + 8, main->y) << player->y << "+" << player->h << " against " << main->y;
    EXPECT_NEAR(player->x + player->w / 2.0, main->x + main->w / 2.0, 1.0);
    // Owned by the launcher's window and stacked above it.
    EXPECT_EQ(player->transient_for, main->id);
    EXPECT_GT(player->stacking, main->stacking);
  }
};

// Settings' own close: the x recorded just before its first control
// (Brusk Net has buttons named x too).
const Widget* settings_close(const Frame& f) {
  for (std::size_t i = 1; i < f.widgets.size(); ++i)
    if (f.widgets[i].label == "Use another game folder" && f.widgets[i - 1].label == "x") return &f.widgets[i - 1];
  return nullptr;
}

TEST_F(JourneyMusicWindows, PlayerLibraryAndPartyAreWindowsOfTheirOwn) {
  const auto net = start_social_stand_in({"--demo"});
  ASSERT_GT(net->ws_port, 0) << "Brusk Net's stand-in did not start listening";
  Options o = signed_out_with(*net);
  // Tall enough for the player above a launcher of the design size.
  o.screen_height = 1100;
  Journey j(o);
  ASSERT_NO_FATAL_FAILURE(sign_in(j));

  // The player is a window of its own, above the launcher and clear of it;
  // the launcher keeps the keyboard.
  ASSERT_NO_FATAL_FAILURE(expect_player_above(j));
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find("Pause") != nullptr; }, 20s)) << j.frame().labels();
  EXPECT_TRUE(j.frame().focused);
  const ScreenWindow player = *launcher_window(j, kMusicPlayerTitle);
  {
    const Frame f = j.frame();
    const Widget* pause = f.find("Pause");
    const auto [px, py] = f.centre_of(*pause);
    EXPECT_TRUE(player.contains(px, py)) << px << "," << py;
  }
  j.screenshot("player-window");

  // Pause and play with real clicks in the player window.
  j.click("Pause");
  j.need("Play");
  j.screenshot("player-paused");
  j.click("Play");
  j.need("Pause");

  // A pop-up over the launcher (Settings) leaves the player window where
  // it is, and it still answers clicks.
  j.click("Account");
  j.click("Settings");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.view == 1; }, 10s));
  ASSERT_TRUE(launcher_window(j, kMusicPlayerTitle)) << "the player window went with Settings open";
  j.click("Pause");
  j.need("Play");
  j.screenshot("settings-open");
  j.click("Play");
  j.need("Pause");
  {
    const Frame f = j.frame();
    const Widget* close = settings_close(f);
    ASSERT_NE(close, nullptr) << f.labels();
    const auto [cx, cy] = f.centre_of(*close);
    j.click_at(cx, cy);
  }
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.view == 0; }, 10s));

  // The library opens as a second window.
  j.click("Library");
  std::optional<ScreenWindow> library = wait_for_window(j, kMusicLibraryTitle);
  ASSERT_TRUE(library) << "no library window";
  j.need("Music library");
  {
    const Frame f = j.frame();
    const auto [lx, ly] = f.centre_of(*f.find("Music library"));
    library = launcher_window(j, kMusicLibraryTitle);
    ASSERT_TRUE(library);
    EXPECT_TRUE(library->contains(lx, ly)) << lx << "," << ly;
    EXPECT_NE(library->id, player.id);
  }
  // A song clicked in the library plays: another than the one playing.
  const bool gates = music_line(j, "choice") == "main_menu_v3";
  const std::string song = gates ? "Rust Harvest" : "Before the Gates", id = gates ? "ashfield_v3" : "main_menu_v3";
  j.click(song);
  ASSERT_TRUE(j.wait_until([&](const Frame&) { return music_line(j, "choice") == id; }, 10s))
      << music_line(j, "choice");
  j.screenshot("library-window");

  // A Listen Together party: its window takes the library's place.
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find("Online") != nullptr; }, 30s)) << j.frame().labels();
  j.click("Listen Together");
  j.click("Start a party");
  // (Brusk Net's stand-in knows the player as Rook.)
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find("Leave") && f.find("Rook (host) (you)"); }))
      << j.frame().labels();
  ASSERT_TRUE(j.wait_until([&](const Frame&) {
    return launcher_window(j, kListenTogetherTitle).has_value() && !launcher_window(j, kMusicLibraryTitle).has_value();
  })) << "the party window did not take the library's place";
  j.screenshot("party-window");

  // The music button minimises the player into the top bar, and opens it
  // again where it stood.
  j.click(kWindowsMinimiseTip);
  ASSERT_TRUE(j.wait_until([&](const Frame& f) { return f.find(kWindowsOpenTip) && !launcher_window(j, kMusicPlayerTitle); }))
      << "the player window stayed";
  j.screenshot("player-minimised");
  const std::optional<ScreenWindow> again = open_music_player(j);
  ASSERT_TRUE(again) << "the player window did not come back";
  j.need("Next song");
  EXPECT_EQ(again->x, player.x);
  EXPECT_EQ(again->y, player.y);
  j.screenshot("player-opened-again");

  // Leaving the party closes its window.
  j.click("Leave");
  ASSERT_TRUE(wait_until_window_gone(j, kListenTogetherTitle)) << "the party window stayed";
}

TEST_F(JourneyMusicWindows, TheTopBarAndPageHeadingsStayClearAtTheDesignSizeAnd1100Wide) {
  Options o = signed_out();
  o.screen_height = 1100;
  Journey j(o);
  ASSERT_NO_FATAL_FAILURE(sign_in(j));
  ASSERT_NO_FATAL_FAILURE(expect_player_above(j));

  const std::pair<const char*, int> pages[] = {{"Patch Notes", 1},  {"How to Play", 2},      {"Mini-games", 3},
                                               {"Trading Post", 4}, {"Meet the classes", 5}, {"Home", 0}};
  for (int width : {1280, 1100}) {
    if (width != 1280) {
      const ScreenWindow main = *launcher_main_window(j);
      ASSERT_NO_FATAL_FAILURE(move_resize(j, main.id, main.x, main.y, width, main.h));
      ASSERT_TRUE(j.wait_until([&](const Frame& f) { return f.window_w == width; })) << j.frame().window_w;
    }
    const ScreenWindow player = *launcher_window(j, kMusicPlayerTitle);
    // Every control of the launcher's window on every page (the top bar's,
    // the headings, the rest): none under the player window.
    for (const auto& [page, number] : pages) {
      if (!j.frame().find(page)) {
        j.click("»");
        j.need(page);
      }
      j.click(page);
      ASSERT_TRUE(j.wait_until([&](const Frame& f) { return f.page == number; }, 10s))
          << page << ": " << j.frame().labels();
      const Frame f = j.frame();
      std::size_t inside = 0;
      for (const Widget& w : f.widgets) {
        const ScreenRect r = on_screen(f, w);
        // The player's own controls are drawn in its window, outside this one.
        if (r.x0 < f.window_x || r.y0 < f.window_y || r.x1 > f.window_x + f.window_w ||
            r.y1 > f.window_y + f.window_h)
          continue;
        ++inside;
        EXPECT_FALSE(r.overlaps(player)) << "'" << w.label << "' on " << page << " at " << width;
      }
      EXPECT_GT(inside, 10u) << page;
    }
    j.screenshot(width == 1280 ? "design-size" : "1100-wide");
    // Meet Zarnet, in the » list at 1100 wide, opens with a click.
    if (!j.frame().find("Meet Zarnet")) j.click("»");
    j.click("Meet Zarnet");
    ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.page == 6; }, 10s)) << j.frame().page;
  }
}

// A launcher as large as the screen leaves no room above it: the player
// window opens where it covers none of the top bar, and once the player
// moved it, it opens there again.
TEST_F(JourneyMusicWindows, ALargeLauncherKeepsItsTopBarAndAMovedPlayerStaysPut) {
  Options o = signed_out();
  o.screen_width = 1400;
  o.screen_height = 860;
  Journey j(o);
  ASSERT_NO_FATAL_FAILURE(sign_in(j));
  const std::optional<ScreenWindow> main = launcher_main_window(j);
  ASSERT_TRUE(main);
  const std::optional<ScreenWindow> player = wait_for_window(j, kMusicPlayerTitle);
  ASSERT_TRUE(player);
  ASSERT_LT(main->y, player->h + 8) << "the screen left room above the launcher";

  // The top bar: its tabs, its buttons and the band they stand in.
  const Frame f = j.frame();
  const Widget* home = f.find("Home", "button");
  ASSERT_NE(home, nullptr) << f.labels();
  const int bar_bottom = on_screen(f, *home).y1;
  EXPECT_FALSE((ScreenRect{main->x, main->y, main->x + main->w, bar_bottom}.overlaps(*player)))
      << "player at " << player->x << "," << player->y << ", top bar down to " << bar_bottom;
  std::size_t bar_controls = 0;
  for (const Widget& w : f.widgets) {
    const ScreenRect r = on_screen(f, w);
    if (r.y1 > bar_bottom || r.x0 < f.window_x || r.y0 < f.window_y) continue;
    ++bar_controls;
    EXPECT_FALSE(r.overlaps(*player)) << "'" << w.label << "'";
  }
  EXPECT_GT(bar_controls, 5u);
  j.screenshot("large-launcher");

  // Dragged by its card's background (the title row between the title and
  // the close button) to the middle of the launcher's lower half, it stays
  // there when minimised and opened again. A drag the busy window took hold
  // of late, or not at all, is made again from where the window stands by
  // then, as a hand would.
  const int to_x = main->x + main->w / 2, to_y = main->y + main->h - player->h - 60 + 24;
  std::optional<ScreenWindow> moved;
  bool placed = false;
  for (int attempt = 0; attempt < 3 && !placed; ++attempt) {
    const std::optional<ScreenWindow> now = launcher_window(j, kMusicPlayerTitle);
    ASSERT_TRUE(now) << "the player window went away";
    const int grab_x = now->w / 2, grab_y = 24;
    // Small steps: a launcher that sees the press only with the first move
    // takes it where that move ended, which must still be the title row
    // (a long first step lands on the song's slider below it).
    j.drag(now->x + grab_x, now->y + grab_y, to_x, to_y, 60, [&](const Frame&) {
      const auto seen = launcher_window(j, kMusicPlayerTitle);
      return seen && (seen->x != now->x || seen->y != now->y);
    });
    placed = j.wait_until(
        [&](const Frame&) {
          moved = launcher_window(j, kMusicPlayerTitle);
          return moved && std::abs(moved->x - (to_x - grab_x)) <= 8 && std::abs(moved->y - (to_y - grab_y)) <= 8;
        },
        5s);
  }
  ASSERT_TRUE(placed) << "the player window did not end where it was dragged: "
                      << (moved ? std::to_string(moved->x) + "," + std::to_string(moved->y) : std::string("gone"));
  // Where it came to rest: a busy launcher may still be taking in the last
  // moves when it first passes near the place.
  {
    auto still_since = std::chrono::steady_clock::now();
    ASSERT_TRUE(j.wait_until(
        [&](const Frame&) {
          const std::optional<ScreenWindow> now = launcher_window(j, kMusicPlayerTitle);
          if (!now) return false;
          if (now->x != moved->x || now->y != moved->y) {
            moved = now;
            still_since = std::chrono::steady_clock::now();
          }
          return std::chrono::steady_clock::now() - still_since > 1s;
        },
        20s))
        << "the player window did not come to rest";
  }
  j.screenshot("player-moved");
  j.click(kWindowsMinimiseTip);
  ASSERT_TRUE(wait_until_window_gone(j, kMusicPlayerTitle)) << "the player window stayed";
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find(kWindowsOpenTip) != nullptr; }));
  j.click_held(kWindowsOpenTip, 150ms);
  std::optional<ScreenWindow> again = wait_for_window(j, kMusicPlayerTitle);
  ASSERT_TRUE(again) << "the player window did not come back: " << j.frame().labels();
  // Where it was moved to, once the window manager has placed the new window.
  j.wait_until(
      [&](const Frame&) {
        if (const auto now = launcher_window(j, kMusicPlayerTitle)) again = now;
        return again->x == moved->x && again->y == moved->y;
      },
      5s);
  EXPECT_EQ(again->x, moved->x);
  EXPECT_EQ(again->y, moved->y);
  j.screenshot("player-opened-where-moved");
}

// Opens the player minimised into its button, once its button says so,
// with one click (a second would minimise it again): where it opened.
std::optional<ScreenWindow> reopen_player(Journey& j) {
  if (!j.wait_until([](const Frame& f) { return f.find(kWindowsOpenTip) != nullptr; })) return std::nullopt;
  j.click(kWindowsOpenTip);
  return wait_for_window(j, kMusicPlayerTitle);
}

// Waits until `shown` holds, then proves the launcher drew two frames more
// (the pointer onto the first of `hover` that the player window leaves
// uncovered, and off it again, each seen in the records), looking at every
// turn where the player window stands: a failure when it is not at `at`.
void expect_player_stays(Journey& j, const ScreenWindow& at, std::string_view where,
                         const std::function<bool(const Frame&)>& shown,
                         std::vector<std::string> hover = {"Home"}) {
  std::optional<ScreenWindow> now;
  const auto stays_and = [&](const std::function<bool(const Frame&)>& also, std::chrono::milliseconds limit = 30s) {
    return j.wait_until(
        [&](const Frame& f) {
          now = launcher_window(j, kMusicPlayerTitle);
          if (!now || now->x != at.x || now->y != at.y) return true;
          return also(f);
        },
        limit);
  };
  const auto check = [&](std::string_view step, bool seen) {
    ASSERT_TRUE(now) << "the player window went away on " << where;
    ASSERT_EQ(now->x, at.x) << "the player window moved on " << where << " to " << now->x << "," << now->y;
    ASSERT_EQ(now->y, at.y) << "the player window moved on " << where << " to " << now->x << "," << now->y;
    ASSERT_TRUE(seen) << where << ": " << step << " not seen: " << j.frame().labels();
  };
  ASSERT_NO_FATAL_FAILURE(check("the page", stays_and(shown)));
  // The controls of `hover` the player window leaves uncovered, where the
  // latest frame has them: the one `skip` names, counted round.
  const auto uncovered = [&](std::size_t skip) -> std::optional<std::pair<std::string, std::pair<int, int>>> {
    const Frame f = j.frame();
    std::vector<std::pair<std::string, std::pair<int, int>>> targets;
    for (const std::string& h : hover) {
      const Widget* w = f.find(h);
      if (!w) continue;
      const auto centre = f.centre_of(*w);
      if (!at.contains(centre.first, centre.second)) targets.emplace_back(h, centre);
    }
    if (targets.empty()) return std::nullopt;
    return targets[skip % targets.size()];
  };
  ASSERT_TRUE(uncovered(0)) << "none of the controls to point at is uncovered on " << where << ": "
                            << j.frame().labels();
  std::string label;
  const auto pointed = [&](bool on) {
    return [&, on](const Frame& g) {
      const Widget* w = g.find(label);
      return shown(g) && w && w->hovered == on;
    };
  };
  // A control that moved on before the pointer reached it (a page still
  // settling) is followed to where the latest frame has it; one that does
  // not light makes way for the next.
  bool lit = false;
  for (std::size_t attempt = 0; attempt < 6 && !lit; ++attempt) {
    const auto target = uncovered(attempt);
    if (!target) break;
    const auto& [name, centre] = *target;
    label = name;
    j.move_to(centre.first + int(attempt / hover.size()) % 2, centre.second);
    lit = stays_and(pointed(true), 3s);
    if (now && (now->x != at.x || now->y != at.y)) break;
  }
  ASSERT_NO_FATAL_FAILURE(check("the pointer on " + label, lit));
  j.move_to(2, 2);
  ASSERT_NO_FATAL_FAILURE(check("the pointer off " + label, stays_and(pointed(false))));
}

// No control of the launcher's window, as recorded with the player
// minimised into its button (its own controls then leave the records),
// lies under `player`; nor the top bar.
void expect_no_control_under(Journey& j, const ScreenWindow& player, std::string_view where,
                             const std::function<bool(const Frame&)>& shown) {
  j.click(kWindowsMinimiseTip);
  ASSERT_TRUE(wait_until_window_gone(j, kMusicPlayerTitle)) << "the player window stayed";
  ASSERT_TRUE(j.wait_until([&](const Frame& f) { return f.find(kWindowsOpenTip) && shown(f); })) << j.frame().labels();
  const Frame f = j.frame();
  std::size_t controls = 0;
  for (const Widget& w : f.widgets) {
    if (w.role == "label") continue;
    ++controls;
    const ScreenRect r = on_screen(f, w);
    EXPECT_FALSE(r.overlaps(player)) << "'" << w.label << "' (" << w.role << ") at " << r.x0 << "," << r.y0 << " to "
                                     << r.x1 << "," << r.y1 << " under the player at " << player.x << "," << player.y
                                     << " on " << where;
  }
  EXPECT_GT(controls, 20u) << f.labels();
  const Widget* home = f.find("Home", "button");
  ASSERT_NE(home, nullptr) << f.labels();
  EXPECT_GT(player.y, on_screen(f, *home).y1) << "the player over the top bar";
  // Opened again, it is where it stood.
  const std::optional<ScreenWindow> back = reopen_player(j);
  ASSERT_TRUE(back) << "the player window did not come back";
  EXPECT_EQ(back->x, player.x);
  EXPECT_EQ(back->y, player.y);
}

// A laptop's screen (1366 x 768) leaves no room around the launcher: the
// player window opens over a part of Home that holds no control, never over
// a button, a slider or a text box (the chat's Emoji button and World box
// first of all), at the first start and at the next. Where it opened it
// stays: Home's chat connecting and Settings opened over it leave it there.
void expect_player_over_no_control(Journey& j) {
  const std::optional<ScreenWindow> main = launcher_main_window(j);
  ASSERT_TRUE(main);
  const std::optional<ScreenWindow> player = wait_for_window(j, kMusicPlayerTitle);
  ASSERT_TRUE(player) << "no player window";
  // No room above, beside or below the launcher on this screen.
  ASSERT_LT(main->y, player->h + 8);
  ASSERT_LT(1366 - (main->x + main->w), player->w + 8);
  ASSERT_LT(main->x, player->w + 8);
  ASSERT_LT(768 - (main->y + main->h), player->h + 8);
  // Home with its chat connected: the World box and the Emoji button shown.
  const auto connected = [](const Frame& f) {
    return f.page == 0 && f.view == 0 && f.find("Emoji") && f.find("Write to World") && f.find("Online");
  };
  ASSERT_NO_FATAL_FAILURE(expect_player_stays(j, *player, "Home with its chat connected", connected));
  j.screenshot("laptop-home");
  ASSERT_NO_FATAL_FAILURE(expect_no_control_under(j, *player, "Home", connected));

  // Settings opened under it leaves it where it stands; closed with the
  // player minimised (its close lies under the player), the player opens
  // again where it was.
  j.click_until("Account menu", "Account", [](const Frame& f) { return f.find("Settings") != nullptr; });
  j.click_until("Settings", "Settings", [](const Frame& f) { return f.view == 1; });
  ASSERT_NO_FATAL_FAILURE(expect_player_stays(
      j, *player, "Settings", [](const Frame& f) { return f.view == 1 && f.find("Use another game folder"); },
      {"Check for updates", "Open the activity log"}));
  j.screenshot("settings-over-laptop-home");
  j.click(kWindowsMinimiseTip);
  ASSERT_TRUE(wait_until_window_gone(j, kMusicPlayerTitle)) << "the player window stayed";
  {
    ASSERT_TRUE(j.wait_until([](const Frame& f) { return settings_close(f) != nullptr; })) << j.frame().labels();
    const Frame f = j.frame();
    const auto [cx, cy] = f.centre_of(*settings_close(f));
    j.click_at(cx, cy);
  }
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.view == 0; }, 10s)) << "Settings stayed open";
  const std::optional<ScreenWindow> back = reopen_player(j);
  ASSERT_TRUE(back) << "the player window did not come back";
  EXPECT_EQ(back->x, player->x);
  EXPECT_EQ(back->y, player->y);
  ASSERT_NO_FATAL_FAILURE(expect_player_stays(j, *player, "Home after Settings", connected));
}

// scripts/run's demo world on a 1600 x 1000 screen, which leaves the
// 1280 x 760 launcher no room around it: the player window is placed once,
// as it opens, and stays there through every page a player visits; closed
// and opened again, it comes back to the same place.
TEST(JourneyMusicPlacing, ThePlayerWindowStaysWhereItOpenedThroughEveryPage) {
  basics::testing::TempDir folder("brusk-journey-music-placing");
  auto world = tour::DemoWorld::start(folder.path);
  ASSERT_TRUE(world) << world.error();
  Options o = (*world)->options();
  o.screen_width = 1600;
  o.screen_height = 1000;
  Journey j(o);
  ASSERT_NO_FATAL_FAILURE(sign_in(j, (*world)->account()));
  const std::optional<ScreenWindow> main = launcher_main_window(j);
  ASSERT_TRUE(main);
  const std::optional<ScreenWindow> player = wait_for_window(j, kMusicPlayerTitle);
  ASSERT_TRUE(player) << "no player window";
  ASSERT_EQ(main->w, 1280);
  ASSERT_EQ(main->h, 760);
  ASSERT_LT(main->y, player->h + 8) << "the screen left room above the launcher";
  ASSERT_LT(1000 - (main->y + main->h), player->h + 8) << "the screen left room below the launcher";

  const auto home = [](const Frame& f) { return f.page == 0 && f.find("Emoji") && f.find("Write to World"); };
  ASSERT_NO_FATAL_FAILURE(expect_player_stays(j, *player, "Home", home));
  j.screenshot("home");
  struct Visit {
    const char* tab;
    int page;
    const char* shot;
  };
  for (const Visit& v : {Visit{"Patch Notes", 1, "patch-notes"}, Visit{"How to Play", 2, "how-to-play"},
                         Visit{"Mini-games", 3, "mini-games"}, Visit{"Trading Post", 4, "trading-post"},
                         Visit{"Meet the classes", 5, "meet-the-classes"}, Visit{"Meet Zarnet", 6, "meet-zarnet"},
                         Visit{"Home", 0, "home-again"}}) {
    const int page = v.page;
    j.click_until(v.tab, v.tab, [page](const Frame& f) { return f.page == page; });
    ASSERT_NO_FATAL_FAILURE(
        expect_player_stays(j, *player, v.tab, [page](const Frame& f) { return f.page == page; }, {v.tab}));
    j.screenshot(v.shot);
  }
  // Minimised into its button and opened again: where it stood.
  j.click(kWindowsMinimiseTip);
  ASSERT_TRUE(wait_until_window_gone(j, kMusicPlayerTitle)) << "the player window stayed";
  const std::optional<ScreenWindow> back = reopen_player(j);
  ASSERT_TRUE(back) << "the player window did not come back";
  EXPECT_EQ(back->x, player->x);
  EXPECT_EQ(back->y, player->y);
}

TEST_F(JourneyMusicWindows, OnALaptopScreenThePlayerCoversNoControlOfHome) {
  const auto net = start_social_stand_in({"--demo"});
  ASSERT_GT(net->ws_port, 0) << "Brusk Net's stand-in did not start listening";
  Options o = signed_out_with(*net);
  o.screen_width = 1366;
  o.screen_height = 768;
  // One user root for both starts, kept apart from the first journey's
  // folder (which goes with it) and removed with the test.
  basics::testing::TempDir root("brusk-laptop-root");
  ASSERT_FALSE(root.path.empty());
  o.user_root = root.path;
  {
    Journey j(o);
    ASSERT_NO_FATAL_FAILURE(sign_in(j));
    ASSERT_NO_FATAL_FAILURE(expect_player_over_no_control(j));
  }
  // The next start of the same launcher, with what the first one kept (its
  // account key): the same again.
  ASSERT_TRUE(fs::exists(root.path / "account-key.dat")) << "the first start kept no account key";
  o.shots_folder = "next-start";
  Journey j(o);
  ASSERT_NO_FATAL_FAILURE(sign_in(j));
  ASSERT_NO_FATAL_FAILURE(expect_player_over_no_control(j));
}

}  // namespace
}  // namespace brusk::app::journey
