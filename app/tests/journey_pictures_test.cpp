// The launcher's own pictures in a real window, driven by real X input: the
// top bar's tab pictures as the window narrows, the clock's hour face, the
// moving scene behind the Brusk Net column, the pop-ups' title pictures and
// the Welcome card's hover texts, at the design size and on a small screen.
// The launcher records the pictures it paints (BRUSK_TEXT_RECORDS=1) with
// the texts, so each is found by its texture's name and place; the
// screenshots are for a person to look at.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "app/tests/journey.h"
#include "app/tests/tour.h"
#include "brusk-basics/testing/temp_folder.h"

// The X headers last: their macros clash with names above.
#include <X11/Xlib.h>

namespace brusk::app::journey {
namespace {

constexpr std::array<std::string_view, 7> kTabs = {"Home",         "Patch Notes",      "How to Play", "Mini-games",
                                                    "Trading Post", "Meet the classes", "Meet Zarnet"};
constexpr std::array<std::string_view, 7> kTabPictures = {"home",         "patch-notes", "how-to-play", "games",
                                                          "trading-post", "classes",     "developer"};

bool centre_inside(const PictureSeen& p, const Widget& w) {
  const float cx = p.x + p.w / 2, cy = p.y + p.h / 2;
  return cx >= w.x && cx <= w.x + w.w && cy >= w.y && cy <= w.y + w.h;
}

bool text_inside(const TextSeen& t, const Widget& w) {
  const float cx = t.x + t.w / 2, cy = t.y + t.h / 2;
  return cx >= w.x && cx <= w.x + w.w && cy >= w.y && cy <= w.y + w.h;
}

// The tabs as the bar shows them: on the bar, with their picture, with
// their title written; and whether the More pages button is there.
struct TabsSeen {
  int on_bar = 0, pictured = 0, titled = 0;
  bool more = false;
};

// The scene drawn behind the Brusk Net column, if any.
const PictureSeen* column_scene(const Frame& f) {
  for (const PictureSeen& p : f.pictures)
    if (p.name.starts_with("social-living-panel")) return &p;
  return nullptr;
}

TabsSeen tabs_seen(const Frame& f) {
  TabsSeen s;
  for (std::size_t i = 0; i < kTabs.size(); ++i) {
    const Widget* tab = nullptr;
    for (const Widget& w : f.widgets)
      if (w.label == kTabs[i] && w.role == "button" && w.y < 90) tab = &w;
    if (!tab) continue;
    ++s.on_bar;
    const std::string picture = "shell-tab-" + std::string(kTabPictures[i]);
    for (const PictureSeen& p : f.pictures)
      if (p.name == picture && centre_inside(p, *tab)) {
        ++s.pictured;
        break;
      }
    for (const TextSeen& t : f.texts)
      if (t.text == kTabs[i] && text_inside(t, *tab)) {
        ++s.titled;
        break;
      }
  }
  for (const Widget& w : f.widgets)
    if (w.label == "\xC2\xBB" && w.y < 90) s.more = true;
  return s;
}

// The window's inside in points.
struct Inside {
  float w, h;
};
Inside inside_of(const Frame& f) { return {f.window_w / f.zoom, f.window_h / f.zoom}; }

bool within(const Widget& w, Inside in) { return w.x >= 0 && w.y >= 0 && w.x + w.w <= in.w && w.y + w.h <= in.h; }

// The hover text shown now with exactly this text, if any.
std::optional<Widget> hover_label(const Frame& f, std::string_view text) {
  for (const Widget& w : f.widgets)
    if (w.role == "label" && w.hovered && w.label == text) return w;
  return std::nullopt;
}

// Faults a person would see on a page: controls under one another or under
// the PLAY corner (text sizes are judged by the tour at the design size).
std::vector<std::string> overlaps(const Frame& f) {
  std::vector<std::string> out;
  for (auto& fault : tour::faults_of(f, true))
    if (fault.find("overlap") != std::string::npos || fault.find("partly under") != std::string::npos)
      out.push_back(std::move(fault));
  return out;
}

void resize_launcher(const Journey& j, int width, int height) {
  const std::optional<ScreenWindow> main = launcher_main_window(j);
  ASSERT_TRUE(main) << "no main window";
  Display* d = XOpenDisplay(j.display().name().c_str());
  ASSERT_NE(d, nullptr);
  XMoveResizeWindow(d, Window(main->id), 0, 0, unsigned(width), unsigned(height));
  XSync(d, False);
  XCloseDisplay(d);
  ASSERT_TRUE(j.wait_until([&](const Frame& f) { return f.window_w == width && f.window_h == height; }))
      << "the window stayed " << j.frame().window_w << " x " << j.frame().window_h;
}

// Opens a pop-up from the account menu and waits for its View.
void open_from_menu(Journey& j, std::string_view entry, int view) {
  j.click("Account");
  j.click(entry);
  ASSERT_TRUE(j.wait_until([&](const Frame& f) { return f.view == view; })) << entry << ": " << j.frame().view;
}

// The pop-up's title picture and title, checked: with `picture`, that
// picture at 26 x 26 before the title and level with it; without, none.
void expect_title_picture(const Journey& j, std::string_view title, std::optional<std::string> picture) {
  ASSERT_TRUE(j.wait_until([&](const Frame& f) {
    for (const TextSeen& t : f.texts)
      if (t.text == title && t.size == 20) return true;
    return false;
  })) << title;
  const Frame f = j.frame();
  const TextSeen* heading = nullptr;
  for (const TextSeen& t : f.texts)
    if (t.text == title && t.size == 20) heading = &t;
  ASSERT_NE(heading, nullptr);
  const PictureSeen* shown = nullptr;
  for (const PictureSeen& p : f.pictures)
    if (p.name.starts_with("title-icon-")) shown = &p;
  if (!picture) {
    EXPECT_EQ(shown, nullptr) << title << " has no title picture, yet " << shown->name << " shows";
    return;
  }
  ASSERT_NE(shown, nullptr) << title << ": no title picture";
  EXPECT_EQ(shown->name, *picture);
  EXPECT_FLOAT_EQ(shown->w, 26);
  EXPECT_FLOAT_EQ(shown->h, 26);
  EXPECT_LE(shown->x + shown->w, heading->x) << "the picture stands before the title";
  EXPECT_NEAR(shown->y + shown->h / 2, heading->y + heading->h / 2, 3) << "level with the title";
}

// Clicks the pop-up's own Close ("x" on its title row) and waits for it to go.
void close_popup(Journey& j, std::string_view title) {
  const Frame f = j.frame();
  const TextSeen* heading = nullptr;
  for (const TextSeen& t : f.texts)
    if (t.text == title && t.size == 20) heading = &t;
  ASSERT_NE(heading, nullptr) << title;
  const Widget* close = nullptr;
  for (const Widget& w : f.widgets)
    if (w.label == "x" && w.x > heading->x && std::abs(w.y + w.h / 2 - (heading->y + heading->h / 2)) < 16) close = &w;
  ASSERT_NE(close, nullptr) << "no Close on " << title << "'s row: " << f.labels();
  const auto [x, y] = f.centre_of(*close);
  j.click_at(x, y);
  ASSERT_TRUE(j.wait_until([](const Frame& g) { return g.view == 0; })) << title << " stayed: " << j.frame().view;
}

// The Welcome card's title: the largest words on Home, the highest of them.
std::optional<TextSeen> welcome_title(const Frame& f) {
  std::optional<TextSeen> title;
  for (const TextSeen& t : f.texts)
    if (t.size == 28 && (!title || t.y < title->y)) title = t;
  return title;
}

// Hovers the Welcome card away from its title, then its title: the first
// tells what a click does, the second the post's words, each inside the
// window. Screenshots of both, named after `at`.
void hover_the_welcome_card(Journey& j, std::string_view at) {
  const Frame f = j.frame();
  const auto title = welcome_title(f);
  ASSERT_TRUE(title) << "no Welcome card title";
  const auto click_text = [](const Frame& g) -> std::optional<Widget> {
    if (auto tip = hover_label(g, "Opens in your browser")) return tip;
    return hover_label(g, "Read the whole post");
  };
  const int x = f.window_x + int((title->x + title->w / 2) * f.zoom);
  j.move_to(x, f.window_y + int((title->y - 100) * f.zoom));
  ASSERT_TRUE(j.wait_until([&](const Frame& g) { return click_text(g).has_value(); })) << j.frame().labels();
  {
    const Frame g = j.frame();
    const Widget tip = *click_text(g);
    EXPECT_TRUE(within(tip, inside_of(g))) << tip.x << "," << tip.y << " " << tip.w << "x" << tip.h;
  }
  j.screenshot(std::string(at) + "-welcome-card-hover");
  // Over the title: its words, and nothing of the click.
  j.move_to(x, f.window_y + int((title->y + title->h / 2) * f.zoom));
  const auto words = [&](const Frame& g) -> std::optional<Widget> {
    for (const Widget& w : g.widgets)
      if (w.role == "label" && w.hovered && w.label != "Opens in your browser" && w.label != "Read the whole post" &&
          w.label != title->text && w.w > title->w / 2)
        return w;
    return std::nullopt;
  };
  ASSERT_TRUE(j.wait_until([&](const Frame& g) { return words(g) && !click_text(g); })) << j.frame().labels();
  {
    const Frame g = j.frame();
    const Widget tip = *words(g);
    EXPECT_TRUE(within(tip, inside_of(g))) << tip.label << " at " << tip.x << "," << tip.y;
  }
  j.screenshot(std::string(at) + "-welcome-title-hover");
  // Off the cards.
  j.move_to(x, f.window_y + int((inside_of(f).h - 20) * f.zoom));
}

// The launcher in the demo world, signed in, the music player put away.
struct PicturesWorld {
  basics::testing::TempDir folder{"brusk-journey-pictures"};
  std::unique_ptr<tour::DemoWorld> world;
  void start() {
    auto started = tour::DemoWorld::start(folder.path);
    ASSERT_TRUE(started) << started.error();
    world = std::move(*started);
  }
};

TEST(JourneyPictures, TabPicturesClockFaceColumnSceneTitlePicturesAndTheWelcomeCardsHoverTexts) {
  PicturesWorld w;
  ASSERT_NO_FATAL_FAILURE(w.start());
  Options o = w.world->options();
  o.screen_width = 1920;
  o.screen_height = 1080;
  Journey j(o);
  ASSERT_NO_FATAL_FAILURE(sign_in(j, w.world->account()));
  put_away_music_player(j);

  // Wide: every tab with its picture and its title, nothing in a list.
  ASSERT_NO_FATAL_FAILURE(resize_launcher(j, 1800, 760));
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return tabs_seen(f).titled == 7; }))
      << tabs_seen(j.frame()).titled << " titled: " << j.frame().labels();
  {
    const TabsSeen s = tabs_seen(j.frame());
    EXPECT_EQ(s.pictured, 7);
    EXPECT_FALSE(s.more);
  }
  j.screenshot("1800-wide");

  // The design size: the tabs fold to their pictures (the current one keeps
  // its title) and none goes into the More pages list.
  ASSERT_NO_FATAL_FAILURE(resize_launcher(j, 1280, 760));
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return tabs_seen(f).titled == 1; })) << j.frame().labels();
  Frame f = j.frame();
  TabsSeen s = tabs_seen(f);
  EXPECT_EQ(s.on_bar, 7);
  EXPECT_EQ(s.pictured, 7);
  EXPECT_FALSE(s.more);

  // The clock: the hour's face from the game's emoji, before the time.
  const std::regex time(R"(\d{1,2}:\d{2}[ap]m)");
  const Widget* clock = nullptr;
  for (const Widget& w : f.widgets)
    if (std::regex_match(w.label, time)) clock = &w;
  ASSERT_NE(clock, nullptr) << f.labels();
  const PictureSeen* face = nullptr;
  for (const PictureSeen& p : f.pictures)
    if (centre_inside(p, *clock) && (p.name.starts_with("emoji-1f55") || p.name.starts_with("emoji-1f56"))) face = &p;
  ASSERT_NE(face, nullptr) << "no clock face in the clock";
  for (const TextSeen& t : f.texts) {
    if (t.text == clock->label) {
      EXPECT_LE(face->x + face->w, t.x);
    }
  }

  // Brusk Net's column: its scene fills the column's picture area on the
  // right, under the friends list.
  const PictureSeen* scene = column_scene(f);
  ASSERT_NE(scene, nullptr) << "no scene behind the Brusk Net column";
  EXPECT_GT(scene->x, 900);
  EXPECT_GT(scene->h, 400);
  EXPECT_LE(scene->x + scene->w, 1280);
  if (const Widget* add_friend = f.find("Add a friend")) {
    EXPECT_GE(add_friend->x, scene->x);
    EXPECT_LE(add_friend->x + add_friend->w, scene->x + scene->w);
  }
  EXPECT_TRUE(overlaps(f).empty()) << overlaps(f).front();
  j.screenshot("1280x760-home");

  // The Welcome card away from its title says what a click does; over the
  // title it shows the post's words. Both inside the window.
  ASSERT_NO_FATAL_FAILURE(hover_the_welcome_card(j, "1280x760"));

  // The pop-ups' title pictures: Settings and Report a bug have theirs.
  ASSERT_NO_FATAL_FAILURE(open_from_menu(j, "Settings", 1));
  ASSERT_NO_FATAL_FAILURE(expect_title_picture(j, "Settings", "title-icon-Settings"));
  j.screenshot("1280x760-settings");
  ASSERT_NO_FATAL_FAILURE(open_from_menu(j, "Report a bug", 3));
  ASSERT_NO_FATAL_FAILURE(expect_title_picture(j, "Report a bug", "title-icon-Report a bug"));
  j.screenshot("1280x760-report-a-bug");
  // The icon chooser's title has no picture of its own.
  ASSERT_NO_FATAL_FAILURE(open_from_menu(j, "Choose icon", 6));
  ASSERT_NO_FATAL_FAILURE(expect_title_picture(j, "Choose your icon", std::nullopt));
  j.screenshot("1280x760-icon-chooser");
  ASSERT_NO_FATAL_FAILURE(close_popup(j, "Choose your icon"));
  // The narrowest the window goes: still every tab on the bar as its
  // picture.
  j.click("x");
  ASSERT_TRUE(j.wait_until([](const Frame& g) { return g.view == 0; })) << j.frame().view;
  ASSERT_NO_FATAL_FAILURE(resize_launcher(j, 1100, 680));
  ASSERT_TRUE(j.wait_until([](const Frame& g) { return tabs_seen(g).pictured == 7; })) << j.frame().labels();
  EXPECT_FALSE(tabs_seen(j.frame()).more);
  j.screenshot("1100x680-home");
}

// On a small screen the window is the design drawn smaller: the same
// pictures, nothing over a neighbour, the hover texts inside the window.
TEST(JourneyPictures, OnASmallScreen) {
  PicturesWorld w;
  ASSERT_NO_FATAL_FAILURE(w.start());
  Options o = w.world->options();
  o.screen_width = 1000;
  o.screen_height = 640;
  Journey j(o);
  ASSERT_NO_FATAL_FAILURE(sign_in(j, w.world->account()));
  put_away_music_player(j);
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return tabs_seen(f).pictured == 7; })) << j.frame().labels();
  Frame f = j.frame();
  EXPECT_LE(f.window_w, 1000);
  EXPECT_LE(f.window_h, 640);
  EXPECT_FALSE(tabs_seen(f).more);
  EXPECT_TRUE(f.picture("title-icon-Settings") == nullptr);
  EXPECT_NE(column_scene(f), nullptr);
  EXPECT_TRUE(overlaps(f).empty()) << overlaps(f).front();
  j.screenshot("small-screen-home");

  ASSERT_NO_FATAL_FAILURE(hover_the_welcome_card(j, "small-screen"));

  ASSERT_NO_FATAL_FAILURE(open_from_menu(j, "Settings", 1));
  ASSERT_NO_FATAL_FAILURE(expect_title_picture(j, "Settings", "title-icon-Settings"));
  j.screenshot("small-screen-settings");
}

}  // namespace
}  // namespace brusk::app::journey
