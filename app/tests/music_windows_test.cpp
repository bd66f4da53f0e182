// Where the music windows go: the player window centred above the main
// window and clear of it, kept inside the monitor cell that holds the main
// window; and the player card at the foot of the pages when the music is
// drawn inside the main window.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <functional>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/music_windows.h"
#include "look/window.h"
#include "shell/chrome.h"

namespace brusk::app {
namespace {

using look::Rect;

struct Placement {
  const char* what;
  std::optional<music::Point> last;
  std::optional<Rect> main;
  std::optional<ImVec2> monitor;
  music::Point expected;
  UnderThePlayer under = {};
};

// The main window's inside: its top bar's bottom edge, its quiet part and
// its controls.
UnderThePlayer under(float top_bar_bottom, std::optional<Rect> quiet = std::nullopt, std::vector<Rect> controls = {}) {
  UnderThePlayer u;
  u.top_bar_bottom = top_bar_bottom;
  u.quiet = quiet;
  u.controls = std::move(controls);
  return u;
}

TEST(MusicWindows, ThePlayerWindowOpensAboveBesideOrBelowTheTopBarNeverOverIt) {
  const ImVec2 size{482, 150};
  // A laptop's screen, 1366 x 768, that the launcher fills: its top bar
  // ends at 98, Home's Welcome picture stands below it.
  const Rect laptop = Rect::from_min_size({43, 4}, {1280, 760});
  const Rect welcome{{65, 120}, {1005, 370}};
  const Placement cases[] = {
      {"room above: centred, 8 clear of the top", std::nullopt, Rect::from_min_size({320, 200}, {1280, 760}),
       ImVec2{1920, 1080}, {320 + 640 - 241, 200 - 150 - 8}},
      {"near the top, no room beside: centred below it", std::nullopt,
       Rect::from_min_size({320, 60}, {1280, 760}), ImVec2{1920, 1080}, {719, 828}, under(156.0f)},
      {"no room around it, every place over a control: at the cell's foot on its left", std::nullopt,
       Rect::from_min_size({160, 120}, {1280, 760}), ImVec2{1600, 1000}, {168, 850},
       under(200.0f, std::nullopt, {Rect::from_min_size({160, 200}, {1280, 680})})},
      {"filling the monitor, every place over a control: at the cell's foot on its left", std::nullopt,
       Rect::from_min_size({0, 0}, {1920, 1050}), ImVec2{1920, 1080}, {8, 930},
       under(96.0f, std::nullopt, {Rect{{0, 100}, {1920, 1050}}})},
      {"a cell too low for it: never over the top bar", std::nullopt, Rect::from_min_size({0, 0}, {1920, 200}),
       ImVec2{1920, 200}, {8, 104}, under(96.0f)},
      {"no room around it, the foot clear of every control: at the cell's foot on its left", std::nullopt,
       Rect::from_min_size({160, 105}, {1280, 760}), ImVec2{1600, 1000}, {168, 850},
       under(190.0f, Rect{{185, 238}, {1123, 490}}, {Rect{{515, 820}, {580, 846}}})},
      {"a laptop's screen, the chat's controls at the foot: the Welcome picture's top right corner", std::nullopt, laptop, ImVec2{1366, 768},
       {1005 - 8 - 482, 128}, under(98.0f, welcome, {Rect{{439, 700}, {475, 730}}, Rect{{505, 700}, {1040, 730}}})},
      {"controls at the foot and in the picture's corner: the first place clear of every control, from the top", std::nullopt,
       Rect::from_min_size({0, 0}, {1366, 768}), ImVec2{1366, 768}, {0, 152},
       under(96.0f, Rect{{20, 110}, {900, 360}},
             {Rect{{0, 104}, {600, 150}}, Rect{{700, 110}, {900, 200}}, Rect{{0, 700}, {1366, 730}}})},
      {"a picture too small for it: the first place clear of every control", std::nullopt,
       Rect::from_min_size({0, 0}, {1366, 768}), ImVec2{1366, 768}, {504, 104},
       under(96.0f, Rect{{10, 110}, {300, 200}}, {Rect{{0, 100}, {500, 768}}})},
      {"near the top with room on the right: beside it, level with its top", std::nullopt,
       Rect::from_min_size({100, 60}, {1000, 640}), ImVec2{1920, 1080}, {1108, 60}, under(156.0f)},
      {"near the top with room on the left only: beside it there", std::nullopt,
       Rect::from_min_size({900, 60}, {1000, 640}), ImVec2{1920, 1080}, {410, 60}, under(156.0f)},
      {"above the cell's top: level with the cell's top beside it", std::nullopt,
       Rect::from_min_size({100, 1060}, {1000, 640}), ImVec2{1920, 1080}, {1108, 1080}, under(1156.0f)},
      {"on the second monitor, near its left edge: kept inside that cell", std::nullopt,
       Rect::from_min_size({1900, 300}, {300, 500}), ImVec2{1920, 1080}, {1920, 142}},
      {"wider than the cell allows: its left edge", std::nullopt, Rect::from_min_size({0, 300}, {300, 500}),
       ImVec2{400, 1080}, {0, 142}},
      {"no monitor size: only centred above", std::nullopt, Rect::from_min_size({0, 100}, {300, 500}), std::nullopt,
       {150 - 241, 100 - 158}},
      {"no main window: top middle of the monitor", std::nullopt, std::nullopt, ImVec2{1920, 1080}, {719, 8}},
      {"nothing known: the top left", std::nullopt, std::nullopt, std::nullopt, {0, 8}},
      {"where it stood before wins", music::Point{33, 44}, Rect::from_min_size({320, 200}, {1280, 760}),
       ImVec2{1920, 1080}, {33, 44}},
      {"where it stood before wins on a laptop's screen too", music::Point{60, 600}, laptop, ImVec2{1366, 768},
       {60, 600}, under(98.0f, welcome)},
  };
  for (const Placement& c : cases) {
    const music::Point at = place_player_window(c.last, c.main, c.monitor, size, 8, c.under);
    EXPECT_FLOAT_EQ(at.first, c.expected.first) << c.what;
    EXPECT_FLOAT_EQ(at.second, c.expected.second) << c.what;
  }
}

TEST(MusicWindows, InsideTheMainWindowThePlayerSitsAtTheFootOfThePages) {
  const Rect page{{14, 80}, {1000, 700}};
  const ImVec2 size{482, 136};
  const Rect at = in_window_player_rect(page, size, std::nullopt);
  EXPECT_FLOAT_EQ(at.min.x, page.min.x + kInWindowMargin);
  EXPECT_FLOAT_EQ(at.max.y, page.max.y - kInWindowMargin);
  EXPECT_FLOAT_EQ(at.width(), size.x);
  // Dragged: where it was left, but never out of the pages (nor over the
  // top bar above them).
  EXPECT_FLOAT_EQ(in_window_player_rect(page, size, music::Point{300, 200}).min.y, 200);
  const Rect high = in_window_player_rect(page, size, music::Point{900, -50});
  EXPECT_FLOAT_EQ(high.min.y, page.min.y);
  EXPECT_FLOAT_EQ(high.max.x, page.max.x);
  // Pages lower than the card: its top stays on the pages.
  EXPECT_FLOAT_EQ(in_window_player_rect({{14, 80}, {400, 150}}, size, std::nullopt).min.y, 80);
}

// The launcher's window in a test: a real window whose platform may or may
// not give further windows.
class OpenerWindow final : public AppWindow {
 public:
  explicit OpenerWindow(bool gives_windows) : gives_(gives_windows) {
    look::WindowOptions o;
    o.title = "music windows opener";
    o.width = 1100;
    o.height = 700;
    o.vsync = false;
    auto opened = look::UiWindow::open(o);
    if (opened) ui = std::move(*opened);
    else error = opened.error();
  }
  look::UiContext& ctx() override { return ui->ctx(); }
  bool close_requested() const override { return false; }
  void cancel_close() override {}
  void close(int) override {}
  void minimise() override {}
  void unminimise() override {}
  void focus() override {}
  Rect content_rect() const override { return Rect{{0, 0}, {1100, 700}}; }
  std::optional<Rect> screen_rect() const override { return screen; }
  std::optional<ImVec2> monitor_size() const override { return monitor; }
  float native_pixels_per_point() const override { return 1; }
  float zoom() const override { return 1; }
  void set_zoom(float) override {}
  void set_inner_size(float, float) override {}
  void request_screenshot() override {}
  std::optional<look::RgbaPicture> take_screenshot() override { return std::nullopt; }
  shell::WindowControl* window_control() override { return nullptr; }
  std::expected<std::unique_ptr<look::UiWindow>, std::string> open_child_window(
      const look::ChildWindowOptions& o) override {
    if (!gives_) return std::unexpected(std::string("no further window here"));
    return ui->open_child(o);
  }

  std::unique_ptr<look::UiWindow> ui;
  std::string error;
  std::optional<Rect> screen;     // where the window stands on the screen, when told
  std::optional<ImVec2> monitor;  // the monitor's size, when told

 private:
  bool gives_;
};

class MusicWindowsDrawn : public ::testing::Test {
 protected:
  // One frame of the launcher's window describing the music windows; the
  // controls it drew in its own window.
  void open(bool gives_windows) {
    window = std::make_unique<OpenerWindow>(gives_windows);
    ASSERT_TRUE(window->ui) << window->error;
  }
  std::vector<look::WidgetRecord> frame() {
    std::vector<look::WidgetRecord> drawn;
    window->ui->pump_events();
    window->ui->frame([&](look::UiContext& ctx) {
      look::Area ui(ctx);
      for (const Rect& r : page_controls)
        ctx.record_widget({ui.make_id("page control"), look::WidgetRole::Button, "page control", r, true, false, false,
                           false, 0});
      draw_music_windows(ui, kit, player, art, page, windows, window.get(), true, std::nullopt, to_come);
      drawn = ctx.widgets();
    });
    return drawn;
  }
  static const look::WidgetRecord* find(const std::vector<look::WidgetRecord>& ws, std::string_view label) {
    const auto it = std::find_if(ws.begin(), ws.end(), [&](const auto& w) { return w.label == label; });
    return it == ws.end() ? nullptr : &*it;
  }

  const Rect page{{14, 80}, {1086, 690}};  // below the top bar
  look::LookKit kit;                       // no textures: the plain fallbacks
  MusicArt art;
  music::MusicPlayer player;
  std::unique_ptr<OpenerWindow> window;
  MusicWindows windows;  // the further windows go before the launcher's
  std::vector<Rect> page_controls;  // controls the pages draw under the music windows
  std::vector<Rect> to_come;        // places of controls the pages draw later
};

TEST_F(MusicWindowsDrawn, WhereNoFurtherWindowOpensTheyAreCardsInsideClearOfTheTopBar) {
  ASSERT_NO_FATAL_FAILURE(open(false));
  auto drawn = frame();
  EXPECT_TRUE(windows.one_window);
  EXPECT_EQ(windows.refusal, "no further window here");
  drawn = frame();
  const look::WidgetRecord* minimise = find(drawn, "Minimise the music player");
  ASSERT_NE(minimise, nullptr);
  // At the foot of the pages, far below the top bar and the headings.
  EXPECT_GT(minimise->rect.min.y, page.min.y + 300);
  EXPECT_LE(minimise->rect.max.y, page.max.y);
  // The library card, inside the pages too.
  player.library_open = true;
  frame();
  drawn = frame();
  const look::WidgetRecord* title = find(drawn, "Music library");
  ASSERT_NE(title, nullptr);
  EXPECT_GE(title->rect.min.y, page.min.y);
  EXPECT_TRUE(windows.library == nullptr);
}

TEST_F(MusicWindowsDrawn, EachIsAWindowOfItsOwnAndThePartyTakesTheLibrarysPlace) {
  ASSERT_NO_FATAL_FAILURE(open(true));
  frame();
  ASSERT_FALSE(windows.one_window) << windows.refusal;
  ASSERT_TRUE(windows.player);
  EXPECT_STREQ(SDL_GetWindowTitle(windows.player->sdl_window()), "Kalum Brusk Thandrels: music");
  const Uint32 flags = SDL_GetWindowFlags(windows.player->sdl_window());
  EXPECT_TRUE(flags & SDL_WINDOW_BORDERLESS);
  EXPECT_FALSE(flags & SDL_WINDOW_RESIZABLE);
  int w = 0, h = 0;
  SDL_GetWindowSize(windows.player->sdl_window(), &w, &h);
  EXPECT_EQ(w, 482);
  // Nothing of the player in the launcher's own window.
  EXPECT_EQ(find(frame(), "Minimise the music player"), nullptr);
  EXPECT_NE(find(windows.player->ctx().widgets(), "Minimise the music player"), nullptr);

  player.library_open = true;
  frame();
  ASSERT_TRUE(windows.library);
  EXPECT_STREQ(SDL_GetWindowTitle(windows.library->sdl_window()), "Kalum Brusk Thandrels: music library");
  SDL_GetWindowSize(windows.library->sdl_window(), &w, &h);
  EXPECT_EQ(w, 502);
  EXPECT_EQ(h, 600);
  EXPECT_TRUE(SDL_GetWindowFlags(windows.library->sdl_window()) & SDL_WINDOW_RESIZABLE);

  // A party: its window in the library's place, the library's flag kept.
  player.party = music::TogetherParty{};
  frame();
  EXPECT_FALSE(windows.library);
  ASSERT_TRUE(windows.party);
  EXPECT_STREQ(SDL_GetWindowTitle(windows.party->sdl_window()), "Kalum Brusk Thandrels: Listen Together");
  SDL_GetWindowSize(windows.party->sdl_window(), &w, &h);
  EXPECT_EQ(w, 512);
  EXPECT_EQ(h, 640);
  // Its platform close asks to leave, once per request, and it stays.
  for (int i = 0; i < 2; ++i) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    e.window.windowID = SDL_GetWindowID(windows.party->sdl_window());
    SDL_PushEvent(&e);
    frame();
  }
  ASSERT_EQ(player.outbox.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<protocol::LeaveTogetherParty>(player.outbox[0]));
  EXPECT_TRUE(windows.party);
  // The party over, the library is back.
  player.party.reset();
  frame();
  EXPECT_FALSE(windows.party);
  EXPECT_TRUE(windows.library);

  // The player's own close, as Escape or the platform's: closed, where it
  // was placed forgotten, where it stood kept.
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_CLOSE;
  e.window.windowID = SDL_GetWindowID(windows.player->sdl_window());
  SDL_PushEvent(&e);
  frame();
  EXPECT_FALSE(player.player_open);
  EXPECT_FALSE(windows.player);
  EXPECT_FALSE(player.player_placed_pos);
  EXPECT_TRUE(player.player_last_pos);
}

// A screen the launcher fills: the player window opens over the launcher's
// pages, clear of the pop-up shown as it opens and of a place where the
// page draws its controls a moment later (the chat's message row). From then
// on nothing but the player's drag moves it: not a control or a pop-up that
// comes to lie under it, not the launcher's window moved or resized, not
// closing it and opening it again.
TEST_F(MusicWindowsDrawn, ThePlayerWindowStaysWhereItOpenedUntilThePlayerMovesIt) {
  ASSERT_NO_FATAL_FAILURE(open(true));
  window->screen = Rect{{0, 0}, {1100, 700}};
  window->monitor = ImVec2{1100, 700};
  const auto overlaps = [](const Rect& a, const Rect& b) {
    return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
  };
  // As it opens: a button to come at the pages' foot on the left (where it
  // would go first) and a pop-up over the pages' middle.
  const Rect button{{20, 600}, {300, 640}};
  const Rect popup{{300, 200}, {800, 500}};
  to_come = {button};
  note_popup(windows, popup);
  frame();
  ASSERT_TRUE(windows.player) << windows.refusal;
  const auto where = [&] {
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(windows.player->sdl_window(), &x, &y);
    SDL_GetWindowSize(windows.player->sdl_window(), &w, &h);
    return Rect::from_min_size({float(x), float(y)}, {float(w), float(h)});
  };
  const Rect placed = where();
  EXPECT_TRUE(placed.min.y > page.min.y && placed.max.y <= 700) << placed.min.x << "," << placed.min.y;
  EXPECT_FALSE(overlaps(placed, button)) << placed.min.x << "," << placed.min.y;
  EXPECT_FALSE(overlaps(placed, popup)) << placed.min.x << "," << placed.min.y;

  struct Change {
    const char* what;
    std::function<void()> make;
  };
  const Change changes[] = {
      {"the pop-up closed", [&] { note_popup(windows, std::nullopt); }},
      {"the button drawn, and a control under it", [&] { page_controls = {button, placed}; }},
      {"a pop-up opened under it", [&] { note_popup(windows, placed.expand(30, 30)); }},
      {"the launcher's window moved", [&] { window->screen = Rect{{40, 30}, {1140, 730}}; }},
      {"the launcher's window made smaller", [&] { window->screen = Rect{{0, 0}, {900, 600}}; }},
      {"the monitor changed", [&] { window->monitor = ImVec2{1366, 768}; }},
  };
  for (const Change& c : changes) {
    c.make();
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(where().min.x, placed.min.x) << c.what;
    EXPECT_EQ(where().min.y, placed.min.y) << c.what;
    ASSERT_TRUE(player.player_placed_pos) << c.what;
    EXPECT_EQ(player.player_placed_pos->first, placed.min.x) << c.what;
    EXPECT_EQ(player.player_placed_pos->second, placed.min.y) << c.what;
  }
  // Closed as the music button does, and opened again, with all of that
  // still under it: back where it stood.
  player.player_open = false;
  frame();
  EXPECT_FALSE(windows.player);
  player.player_open = true;
  frame();
  ASSERT_TRUE(windows.player);
  EXPECT_EQ(where().min.x, placed.min.x);
  EXPECT_EQ(where().min.y, placed.min.y);
}

// A move of the player window follows the display's pointer and ends when
// it sees the button up; a frame drawn after that which still holds the
// press (its release not taken in yet) begins no second move from the same
// press, which would throw the window the whole way once more. A new press
// moves it again.
TEST_F(MusicWindowsDrawn, OnePressMovesThePlayerWindowOnce) {
  ASSERT_NO_FATAL_FAILURE(open(true));
  frame();
  ASSERT_TRUE(windows.player) << windows.refusal;
  shell::SdlWindowControl& mover = *windows.player_mover;
  const auto press = [&] {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.windowID = SDL_GetWindowID(windows.player->sdl_window());
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = SDL_PRESSED;
    e.button.x = 200;
    e.button.y = 20;
    SDL_PushEvent(&e);
    frame();
  };
  press();
  mover.begin_move();
  ASSERT_TRUE(mover.following());
  EXPECT_FALSE(mover.follow_pointer());  // the display's button is up: the move ends
  EXPECT_FALSE(mover.following());
  mover.begin_move();  // the same press, seen by a late frame
  EXPECT_FALSE(mover.following()) << "a second move from one press";
  press();
  mover.begin_move();
  EXPECT_TRUE(mover.following());
}

// In a Listen Together party the player card goes through the party: the
// party's song and where it stands, while this launcher's own sound is
// silent (the song not started here, or not in this launcher).
TEST_F(MusicWindowsDrawn, ThePlayerCardShowsThePartysSongAndPlace) {
  ASSERT_NO_FATAL_FAILURE(open(false));
  const auto now = std::chrono::steady_clock::now();
  player.now = [now] { return now; };
  player.local_anchor = now;
  player.tracks = {music::Track{"old-songs-1", std::nullopt, "The Old Road", 169, "music/a.mp3", "chill", {}}};
  struct Case {
    const char* what;
    std::uint32_t you;
    bool playing;
    float value;
    bool enabled;
    const char* hover;
    const char* button;  // the play or pause button of every view, the party's and the card's
    const char* not_button;
  };
  const Case cases[] = {
      {"a listener, the song playing", 2, true, 47.0f / 169, false,
       "The Old Road\n0:47 / 2:49. Only the host controls what plays.", "Pause", "Play"},
      {"the host, the song paused", 1, false, 47.0f / 169, true, "The Old Road\n0:47 / 2:49 \u2014 click or drag to jump.",
       "Play", "Pause"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    music::TogetherParty party;
    party.listeners = {{"Hollis", 1}, {"Rook", 2}};
    party.host = 1;
    party.you = c.you;
    party.current = music::TogetherSong{"old-songs-1", "The Old Road", 47000, 1000, c.playing, 5000, 5000, 1};
    player.party = party;
    player.playing = false;  // silent here
    frame();
    const auto drawn = frame();
    const look::WidgetRecord* bar = find(drawn, "Song position");
    ASSERT_NE(bar, nullptr);
    EXPECT_NEAR(bar->value, c.value, 0.001);
    EXPECT_EQ(bar->enabled, c.enabled);
    EXPECT_EQ(position_hover_text(player), c.hover);
    EXPECT_NE(find(drawn, c.button), nullptr);
    EXPECT_EQ(find(drawn, c.not_button), nullptr);
  }
  // The party's song missing from this launcher: its title, no length.
  player.party->current->id = "not-here";
  player.party->current->title = "";
  EXPECT_EQ(position_hover_text(player), "not-here\n0:47 / 0:00 \u2014 click or drag to jump.");
}

}  // namespace
}  // namespace brusk::app
