// The profile editor in the real launcher with real X input, against both
// stand-ins: signed in, Brusk Net, My profile, Edit profile. At the
// launcher's usual 1280 x 760, in its least window and with the Brusk Net
// window dragged down to its smallest, every control the editor records
// (its boxes with their arrows, the motto field, the showcase boxes and
// arrows, the visibility rows, Appear offline, Save and Cancel) lies whole
// inside the editor's width, at its top and scrolled to its foot. The
// screenshots are for a person to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app/main_window.h"
#include "app/tests/journey.h"

// The X headers last: their macros clash with names above.
#include <X11/Xlib.h>

namespace brusk::app::journey {
namespace {

// The launcher's window resized as the window manager would have it, and
// waited for until the launcher draws at that size.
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

// The editor as one frame recorded it: its heading, recorded across the
// band its rails fill (the editor's width, less the scroll bar once that
// shows), and the controls recorded from there to its Cancel button.
struct Editor {
  Widget band;
  std::vector<Widget> controls;
};

std::optional<Editor> editor_of(const Frame& f) {
  const auto first = std::find_if(f.widgets.begin(), f.widgets.end(),
                                  [](const Widget& w) { return w.label == "Edit profile" && w.role == "label"; });
  if (first == f.widgets.end()) return std::nullopt;
  Editor e{*first, {}};
  for (auto it = std::next(first); it != f.widgets.end(); ++it) {
    e.controls.push_back(*it);
    if (it->label == "Cancel" && it->role == "button") return e;
  }
  return std::nullopt;
}

const Widget* control(const Editor& e, std::string_view label) {
  for (const Widget& w : e.controls)
    if (w.label == label && w.role != "label") return &w;
  return nullptr;
}

// The editor drawn down to its foot, with both its drop-down boxes.
bool editor_drawn(const Frame& f) {
  const auto e = editor_of(f);
  return e && control(*e, "Title box") && control(*e, "Banner box") && control(*e, "Save");
}

// Each control that reaches past the editor's left or right edge, and the
// editor where it does not lie across inside the Brusk Net window and the
// launcher's: "name (x..x) past (x..x)".
std::vector<std::string> outside(const Editor& e, const Box& window, const Frame& f) {
  std::vector<std::string> out;
  constexpr float spare = 0.5f;
  const float left = e.band.x, right = e.band.x + e.band.w;
  if (left < window.x - spare || right > window.x + window.w + spare)
    out.push_back(fmt::format("the editor ({:.1f}..{:.1f}) past the Brusk Net window ({:.1f}..{:.1f})", left, right,
                              window.x, window.x + window.w));
  if (left < -spare || right > f.window_w / f.zoom + spare)
    out.push_back(fmt::format("the editor ({:.1f}..{:.1f}) past the launcher's window (0..{:.1f})", left, right,
                              f.window_w / f.zoom));
  for (const Widget& w : e.controls)
    if (w.x < left - spare || w.x + w.w > right + spare)
      out.push_back(fmt::format("{} \"{}\" ({:.1f}..{:.1f}) past the editor ({:.1f}..{:.1f})", w.role, w.label, w.x,
                                w.x + w.w, left, right));
  return out;
}

std::string lines(const std::vector<std::string>& all) {
  std::string out;
  for (const auto& l : all) out += l + "\n";
  return out;
}

class JourneyProfileEditor : public SignInJourneys {};

TEST_F(JourneyProfileEditor, EveryControlLiesWholeInsideTheEditor) {
  const auto social = start_social_stand_in({"--demo"});
  ASSERT_GT(social->ws_port, 0) << "the social stand-in did not start";
  Journey j(signed_out_with(*social));
  ASSERT_NO_FATAL_FAILURE(sign_in(j, "Open Brusk Net", 60s));
  ASSERT_NO_FATAL_FAILURE(put_away_music_player(j));
  {
    const Frame f = j.frame();
    ASSERT_EQ(f.window_w, 1280);
    ASSERT_EQ(f.window_h, 760);
  }
  const Region net = brusk_net_window();
  j.click_until("open Brusk Net", "Open Brusk Net", showing(net, "Close Brusk Net"));
  j.wait_for("Brusk Net's home", showing(net, "My profile"));
  j.click_until("the own profile", net, "My profile", showing(net, "Edit profile"));
  j.click_until("the profile editor", net, "Edit profile", showing(net, "Title box"));

  // The pointer onto the middle of what shows of the editor's most visible
  // control, for the wheel (which opens or ticks nothing).
  const auto over_editor = [&] {
    const Frame f = j.frame();
    const auto e = editor_of(f);
    ASSERT_TRUE(e) << f.labels();
    const auto window = f.box_of(net);
    ASSERT_TRUE(window);
    std::optional<Widget> most;
    for (const Widget& w : e->controls)
      if (window->holds(w) && w.seen_w > 0 && (!most || w.seen_h > most->seen_h)) most = w;
    ASSERT_TRUE(most && most->seen_h >= 4) << "nothing of the editor in sight";
    Widget seen = *most;
    seen.x = seen.seen_x;
    seen.y = seen.seen_y;
    seen.w = seen.seen_w;
    seen.h = seen.seen_h;
    const auto [x, y] = f.centre_of(seen);
    j.move_to(x, y);
  };
  // Turns of the wheel over the editor, each waited for until the editor
  // has moved, until `there` holds.
  const auto scroll_until = [&](std::string_view step, const std::function<bool(const Frame&)>& there, int notches) {
    for (int i = 0; i < 40 && !there(j.frame()); ++i) {
      ASSERT_NO_FATAL_FAILURE(over_editor());
      const float before = editor_of(j.frame())->band.y;
      j.scroll(notches);
      j.wait_until([&](const Frame& f) {
        const auto e = editor_of(f);
        return e && (there(f) || e->band.y != before);
      }, 5s);
    }
    j.wait_for(step, there, 1ms);
  };
  // Seen whole inside the Brusk Net window and the launcher's.
  const auto seen_whole = [&](const Frame& f, std::string_view label) {
    const auto e = editor_of(f);
    const Widget* w = e ? control(*e, label) : nullptr;
    const auto window = f.box_of(net);
    const Box launcher{0, 0, f.window_w / f.zoom, f.window_h / f.zoom};
    return w && window && w->seen_w >= w->w - 0.5f && w->seen_h >= w->h - 0.5f && window->holds(*w) &&
           launcher.holds(*w);
  };
  // Nothing past the editor's edges, in the frame now shown.
  const auto expect_inside = [&] {
    const Frame f = j.frame();
    const auto e = editor_of(f);
    ASSERT_TRUE(e) << f.labels();
    const auto faults = outside(*e, *f.box_of(net), f);
    EXPECT_TRUE(faults.empty()) << lines(faults);
  };
  // A picture, the pointer on the window's title strip, clear of the
  // editor's hover texts.
  const auto picture = [&](const std::string& name) {
    const auto [x, y] = j.frame().centre_of(j.need_in(net, "Brusk Net"));
    j.move_to(x, y);
    j.wait_until([](const Frame&) { return false; }, 400ms);
    j.screenshot(name);
  };

  // The editor at its top, where the Title box stands whole beside Banner
  // or on its own row under it (scrolled to it where the window is too low
  // to show it at the top), and at its foot, where Save and Cancel stand:
  // nothing past the editor's edges. A picture of each.
  const auto check = [&](const std::string& size) {
    SCOPED_TRACE(size);
    j.wait_for("the editor drawn", editor_drawn);
    scroll_until("the editor's top", [](const Frame& f) {
      const auto e = editor_of(f);
      return e && e->band.seen_h >= e->band.h - 0.5f;
    }, -5);
    j.wait_until([](const Frame&) { return false; }, 400ms);
    ASSERT_NO_FATAL_FAILURE(expect_inside());
    picture(size + "-editor-top");
    if (!seen_whole(j.frame(), "Title box")) {
      scroll_until("the Title box in sight", [&](const Frame& f) { return seen_whole(f, "Title box"); }, 1);
      ASSERT_NO_FATAL_FAILURE(expect_inside());
      picture(size + "-editor-title");
    }
    {
      const Frame f = j.frame();
      const auto e = editor_of(f);
      const Widget* title = control(*e, "Title box");
      const Widget* banner = control(*e, "Banner box");
      ASSERT_TRUE(title && banner);
      EXPECT_TRUE(seen_whole(f, "Banner box"));
      EXPECT_TRUE(std::abs(title->y - banner->y) < 0.5f || title->y >= banner->y + banner->h)
          << "Title at " << title->x << "," << title->y << ", Banner at " << banner->x << "," << banner->y;
      fmt::print("{}: the editor {:.0f} points wide; Banner box at ({:.0f}, {:.0f}) {:.0f} wide, Title box at ({:.0f}, "
                 "{:.0f}) {:.0f} wide\n",
                 size, e->band.w, banner->x, banner->y, banner->w, title->x, title->y, title->w);
    }
    scroll_until("the editor's foot", [&](const Frame& f) { return seen_whole(f, "Cancel"); }, 5);
    j.wait_until([](const Frame&) { return false; }, 400ms);
    ASSERT_NO_FATAL_FAILURE(expect_inside());
    for (const char* label : {"Appear offline", "Save", "Where you are: Only me", "Motto: Friends & guild"})
      EXPECT_TRUE(seen_whole(j.frame(), label)) << label << " is not seen whole at the editor's foot";
    picture(size + "-editor-foot");
  };

  // The launcher's usual size, Brusk Net as it opens.
  ASSERT_NO_FATAL_FAILURE(check("1280x760"));

  // The Brusk Net window dragged by its grip as small as it goes, the
  // narrowest the editor gets; then back. The grip is taken once it is lit
  // where it stands, and the drag waits until the grip follows.
  const auto grip_lit = [&](std::string_view step) {
    std::pair<int, int> at{};
    const auto lit_at = [&](const Frame& f) {
      const Widget* grip = f.find_in(net, "Resize Brusk Net");
      return grip && grip->hovered && f.centre_of(*grip) == at;
    };
    const auto until = std::chrono::steady_clock::now() + 30s;
    do {
      at = j.frame().centre_of(j.need_in(net, "Resize Brusk Net"));
      j.move_to(at.first, at.second);
    } while (!j.wait_until(lit_at, 1500ms) && std::chrono::steady_clock::now() < until);
    j.wait_for(step, lit_at, 1ms);
    return at;
  };
  const auto drag_grip = [&](int x, int y) {
    const auto [gx, gy] = grip_lit("the grip lit before the drag");
    const auto moved = [&](const Frame& f) {
      const Widget* grip = f.find_in(net, "Resize Brusk Net");
      if (!grip) return false;
      const auto [nx, ny] = f.centre_of(*grip);
      return std::abs(nx - gx) + std::abs(ny - gy) > 5;
    };
    EXPECT_TRUE(j.drag(gx, gy, x, y, 12, moved)) << "the grip did not follow the drag";
    grip_lit("the grip lit where the drag left it");
    return std::pair{gx, gy};
  };
  const float opened_w = editor_of(j.frame())->band.w;
  const auto grip = drag_grip(0, 0);
  j.wait_for("the editor narrower", [&](const Frame& f) {
    const auto e = editor_of(f);
    return e && e->band.w < opened_w - 50;
  });
  ASSERT_NO_FATAL_FAILURE(check("1280x760-brusk-net-smallest"));
  drag_grip(grip.first, grip.second);
  j.wait_for("the editor as wide as it opened", [&](const Frame& f) {
    const auto e = editor_of(f);
    return e && std::abs(e->band.w - opened_w) < 4;
  });

  // The least window the launcher allows, Brusk Net as it opened.
  const int least_w = static_cast<int>(kDesignMinWidth), least_h = static_cast<int>(kDesignMinHeight);
  ASSERT_NO_FATAL_FAILURE(resize_launcher(j, least_w, least_h));
  ASSERT_NO_FATAL_FAILURE(check(fmt::format("{}x{}", least_w, least_h)));

  // Cancel closes the editor.
  j.click_until("the editor closed", net, "Cancel", [&](const Frame& f) { return f.box_of(net) && !editor_of(f); });
  ASSERT_TRUE(j.running()) << j.output();
}

}  // namespace
}  // namespace brusk::app::journey
