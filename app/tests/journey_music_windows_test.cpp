// The music player in windows of its own, as a player meets it on a desktop
// with a window manager: the player window is a separate X window above the
// launcher's and clear of it; the library opens as a second window; real
// clicks in those windows play and pause; a Listen Together party's window
// takes the library's place; the top bar's music button minimises the
// player and opens it again. The launcher's own top bar and page headings
// stay uncovered, at the design size and 1100 wide.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/tests/journey.h"

// The X headers last: their macros clash with names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace brusk::app::journey {
namespace {

constexpr const char* kMail = "windows@example.invalid";
constexpr const char* kPassword = "windows-password-1";
constexpr const char* kPlayerTitle = "Kalum Brusk Thandrels: music";
constexpr const char* kLibraryTitle = "Kalum Brusk Thandrels: music library";
constexpr const char* kPartyTitle = "Kalum Brusk Thandrels: Listen Together";
constexpr const char* kOpenTip = "Music player: open it.";
constexpr const char* kMinimiseTip = "Music player: minimise it into this button. Music keeps playing.";

// One of the launcher's windows as the window manager lists it.
struct XWin {
  unsigned long id = 0;
  std::string title;
  int x = 0, y = 0, w = 0, h = 0;  // the inside, on the screen
  unsigned long transient_for = 0;
  int stacking = -1;  // position in the manager's stacking list, bottom first
  bool contains(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
};

// The managed windows of one process, through the window manager's lists.
class XWindows {
 public:
  explicit XWindows(const std::string& display) : d_(XOpenDisplay(display.c_str())) {}
  ~XWindows() {
    if (d_) XCloseDisplay(d_);
  }
  XWindows(const XWindows&) = delete;
  XWindows& operator=(const XWindows&) = delete;

  std::vector<XWin> of(pid_t pid) {
    std::vector<XWin> out;
    if (!d_) return out;
    const Window root = DefaultRootWindow(d_);
    const auto stack = list(root, "_NET_CLIENT_LIST_STACKING");
    for (std::size_t i = 0; i < stack.size(); ++i) {
      const Window w = stack[i];
      const auto pids = cardinals(w, "_NET_WM_PID");
      if (pids.empty() || pid_t(pids[0]) != pid) continue;
      XWin x;
      x.id = w;
      x.title = utf8(w, "_NET_WM_NAME");
      x.stacking = int(i);
      XWindowAttributes a;
      if (XGetWindowAttributes(d_, w, &a)) {
        Window child = 0;
        XTranslateCoordinates(d_, w, root, 0, 0, &x.x, &x.y, &child);
        x.w = a.width;
        x.h = a.height;
      }
      Window owner = 0;
      if (XGetTransientForHint(d_, w, &owner)) x.transient_for = owner;
      out.push_back(std::move(x));
    }
    return out;
  }
  std::optional<XWin> titled(pid_t pid, std::string_view title) {
    for (auto& w : of(pid))
      if (w.title == title) return w;
    return std::nullopt;
  }
  // The launcher's own window: the one whose title starts with its name and
  // version.
  std::optional<XWin> main(pid_t pid) {
    for (auto& w : of(pid))
      if (w.title.starts_with("Kalum Brusk Thandrels Launcher")) return w;
    return std::nullopt;
  }
  void move_resize(unsigned long id, int x, int y, int w, int h) {
    XMoveResizeWindow(d_, Window(id), x, y, unsigned(w), unsigned(h));
    XSync(d_, False);
  }

 private:
  std::vector<Window> list(Window w, const char* name) {
    std::vector<Window> out;
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d_, w, XInternAtom(d_, name, False), 0, 4096, False, XA_WINDOW, &type, &format, &n, &after,
                           &data) == Success &&
        data) {
      const auto* ws = reinterpret_cast<const Window*>(data);
      out.assign(ws, ws + n);
    }
    if (data) XFree(data);
    return out;
  }
  std::vector<unsigned long> cardinals(Window w, const char* name) {
    std::vector<unsigned long> out;
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d_, w, XInternAtom(d_, name, False), 0, 16, False, XA_CARDINAL, &type, &format, &n, &after,
                           &data) == Success &&
        data) {
      const auto* v = reinterpret_cast<const unsigned long*>(data);
      out.assign(v, v + n);
    }
    if (data) XFree(data);
    return out;
  }
  std::string utf8(Window w, const char* name) {
    std::string out;
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d_, w, XInternAtom(d_, name, False), 0, 1024, False, XInternAtom(d_, "UTF8_STRING", False),
                           &type, &format, &n, &after, &data) == Success &&
        data)
      out.assign(reinterpret_cast<const char*>(data), n);
    if (data) XFree(data);
    return out;
  }
  Display* d_;
};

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
  bool overlaps(const XWin& w) const { return x0 < w.x + w.w && w.x < x1 && y0 < w.y + w.h && w.y < y1; }
};
ScreenRect on_screen(const Frame& f, const Widget& w) {
  return {f.window_x + int(w.x * f.zoom), f.window_y + int(w.y * f.zoom), f.window_x + int((w.x + w.w) * f.zoom),
          f.window_y + int((w.y + w.h) * f.zoom)};
}

class JourneyMusicWindows : public SignInJourneys {
 protected:
  static void SetUpTestSuite() { start_service({.mail = kMail, .password = kPassword, .name = "Lark"}); }

  // The player window above the main one, as the window manager has them.
  static void expect_player_above(XWindows& x, const Journey& j) {
    std::optional<XWin> player, main;
    ASSERT_TRUE(j.wait_until([&](const Frame&) {
      player = x.titled(const_cast<Journey&>(j).pid(), kPlayerTitle);
      main = x.main(const_cast<Journey&>(j).pid());
      return player && main && player->w > 0;
    })) << "the player window is not among the managed windows";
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

TEST_F(JourneyMusicWindows, PlayerLibraryAndPartyAreWindowsOfTheirOwn) {
  const auto net = start_social_stand_in({"--demo"});
  ASSERT_GT(net->ws_port, 0) << "Brusk Net's stand-in did not start listening";
  Options o = signed_out_with(*net);
  // Tall enough for the player above a launcher of the design size.
  o.screen_height = 1100;
  Journey j(o);
  ASSERT_NO_FATAL_FAILURE(sign_in(j));
  XWindows x(j.display().name());

  // The player is a window of its own, above the launcher and clear of it;
  // the launcher keeps the keyboard.
  ASSERT_NO_FATAL_FAILURE(expect_player_above(x, j));
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find("Pause") != nullptr; }, 20s)) << j.frame().labels();
  EXPECT_TRUE(j.frame().focused);
  const XWin player = *x.titled(j.pid(), kPlayerTitle);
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

  // The library opens as a second window.
  j.click("Library");
  std::optional<XWin> library;
  ASSERT_TRUE(j.wait_until([&](const Frame&) { return (library = x.titled(j.pid(), kLibraryTitle)).has_value(); }))
      << "no library window";
  j.need("Music library");
  {
    const Frame f = j.frame();
    const auto [lx, ly] = f.centre_of(*f.find("Music library"));
    library = x.titled(j.pid(), kLibraryTitle);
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
    return x.titled(j.pid(), kPartyTitle).has_value() && !x.titled(j.pid(), kLibraryTitle).has_value();
  })) << "the party window did not take the library's place";
  j.screenshot("party-window");

  // The music button minimises the player into the top bar, and opens it
  // again where it stood.
  j.click(kMinimiseTip);
  ASSERT_TRUE(j.wait_until([&](const Frame& f) { return f.find(kOpenTip) && !x.titled(j.pid(), kPlayerTitle); }))
      << "the player window stayed";
  j.screenshot("player-minimised");
  j.click(kOpenTip);
  std::optional<XWin> again;
  ASSERT_TRUE(j.wait_until([&](const Frame& f) {
    again = x.titled(j.pid(), kPlayerTitle);
    return again && f.find("Next song");
  })) << "the player window did not come back";
  EXPECT_EQ(again->x, player.x);
  EXPECT_EQ(again->y, player.y);
  j.screenshot("player-opened-again");

  // Leaving the party closes its window.
  j.click("Leave");
  ASSERT_TRUE(j.wait_until([&](const Frame&) { return !x.titled(j.pid(), kPartyTitle).has_value(); }))
      << "the party window stayed";
}

TEST_F(JourneyMusicWindows, TheTopBarAndPageHeadingsStayClearAtTheDesignSizeAnd1100Wide) {
  Options o = signed_out();
  o.screen_height = 1100;
  Journey j(o);
  ASSERT_NO_FATAL_FAILURE(sign_in(j));
  XWindows x(j.display().name());
  ASSERT_NO_FATAL_FAILURE(expect_player_above(x, j));

  const std::pair<const char*, int> pages[] = {{"Patch Notes", 1},  {"How to Play", 2},      {"Mini-games", 3},
                                               {"Trading Post", 4}, {"Meet the classes", 5}, {"Home", 0}};
  for (int width : {1280, 1100}) {
    if (width != 1280) {
      const XWin main = *x.main(j.pid());
      x.move_resize(main.id, main.x, main.y, width, main.h);
      ASSERT_TRUE(j.wait_until([&](const Frame& f) { return f.window_w == width; })) << j.frame().window_w;
    }
    const XWin player = *x.titled(j.pid(), kPlayerTitle);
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

}  // namespace
}  // namespace brusk::app::journey
