#include "app/tests/mini_games_play.h"

#include <cstdint>
#include <thread>
#include <utility>

namespace brusk::app::journey::games {

namespace {

using Clock = std::chrono::steady_clock;

// Fresh records as they come, with the measured time between frames.
// The records give a target's seconds to its moment as of the start of
// the frame that wrote them; that frame was drawn before the records were
// seen, and input counts at the start of the frame after it arrives:
// about one and a half frame times in all.
struct Frames {
  explicit Frames(Journey& journey) : j(journey) {}
  Journey& j;
  std::uint64_t last = 0;
  std::uint64_t first_frame = 0;  // 0 until the first fresh frame
  Clock::time_point first_seen{};
  double frame_time = 0.05;
  // The next fresh frame and when it was seen; the same one again when no
  // fresh one comes within a second (a page that stopped moving).
  std::pair<Frame, Clock::time_point> next() {
    const auto give_up = Clock::now() + std::chrono::seconds(1);
    for (;;) {
      Frame f = j.frame();
      if (f.frame == last && Clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        continue;
      }
      last = f.frame;
      const auto seen = Clock::now();
      if (first_frame == 0) {
        first_frame = f.frame;
        first_seen = seen;
      } else if (f.frame > first_frame + 10) {
        frame_time = std::chrono::duration<double>(seen - first_seen).count() / double(f.frame - first_frame);
      }
      return {std::move(f), seen};
    }
  }
  // When an event sent now counts, less `seconds` ahead of `seen`.
  Clock::time_point send_at(Clock::time_point seen, double seconds) const {
    return seen + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds - 1.5 * frame_time));
  }
};

std::chrono::milliseconds game_time(double clock, double seconds) {
  return std::chrono::milliseconds(static_cast<long long>(seconds * 1000 / clock));
}

}  // namespace

double score_of(const Frame& f) {
  const Widget* w = f.find("Score");
  return w ? w->value : -1;
}

double combo_of(const Frame& f) {
  const Widget* w = f.find("Combo");
  return w ? w->value : -1;
}

bool is_circle(const Widget& w) {
  return w.role == "button" && w.label.size() > 7 && w.label.starts_with("Circle ") &&
         w.label.find_first_not_of("0123456789", 7) == std::string::npos;
}

int play_circles(Journey& j, int enough, std::chrono::milliseconds limit,
                 const std::function<bool(const Frame&)>& done) {
  Frames frames(j);
  int clicks = 0;
  const auto end = Clock::now() + limit;
  while (Clock::now() < end) {
    const auto [f, seen] = frames.next();
    if (clicks >= enough && done(f)) break;
    // The oldest circle is the one a click judges.
    const Widget* next = nullptr;
    for (const Widget& w : f.widgets)
      if (is_circle(w) && w.enabled && (!next || w.value > next->value)) next = &w;
    // Far off: look again at a later frame.
    if (!next || next->value < -0.4) continue;
    const auto [x, y] = f.centre_of(*next);
    // click_at moves onto the point and waits 25 ms before it presses.
    std::this_thread::sleep_until(frames.send_at(seen, -next->value - 0.025));
    j.click_at(x, y);
    ++clicks;
  }
  return clicks;
}

// A jump clears an obstacle from 0.06 s to 0.78 s of game time after it
// starts, so it starts 0.2 s before the obstacle reaches the hero.
Run run_and_jump(Journey& j, double clock, int enough, std::chrono::milliseconds limit) {
  j.key("space");  // the run starts
  Frames frames(j);
  Run run;
  // The Combo plate follows the Runner while it runs alone (the hero is
  // recorded then): it grows by one for each obstacle the hero clears and
  // starts again at a knock. -1 while the Runner is not running.
  const auto runner_combo = [](const Frame& f) { return f.find("Runner hero") ? combo_of(f) : -1; };
  double last_combo = runner_combo(j.frame());
  const auto watch = [&](const Frame& f) {
    if (const Widget* hero = f.find("Runner hero"); hero && hero->value > 0) run.jumped = true;
    const double combo = runner_combo(f);
    if (last_combo >= 0 && combo > last_combo) run.cleared += int(combo - last_combo);
    last_combo = combo;
  };
  const double lead = 0.2 / clock;
  const auto end = Clock::now() + limit;
  while (run.cleared < enough && Clock::now() < end) {
    const auto [f, seen] = frames.next();
    watch(f);
    const Widget* next = nullptr;
    for (const Widget& w : f.widgets)
      if (w.label == "Obstacle" && w.enabled && w.value > 0 && (!next || w.value < next->value)) next = &w;
    if (!next || next->value > lead + 2 * frames.frame_time + 0.3 / clock) continue;
    std::this_thread::sleep_until(frames.send_at(seen, next->value - lead));
    j.key("space");
    ++run.jumps;
    // Up in the air until this obstacle is behind.
    const auto landed = Clock::now() + game_time(clock, 0.8);
    while (Clock::now() < landed) watch(frames.next().first);
  }
  return run;
}

}  // namespace brusk::app::journey::games
