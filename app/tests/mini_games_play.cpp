#include "app/tests/mini_games_play.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>

namespace brusk::app::journey::games {

namespace {

using Clock = std::chrono::steady_clock;

Clock::duration seconds(double s) {
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
}

// Fresh records as they come, and the page's own pace read from them.
// Input is timed in the page's frames, not in seconds: a busy launcher draws
// its frames further apart, and a frame moves the games on by at most a
// quarter of a second however long it took, so a target reaches its moment
// later than the wall clock says (its recorded seconds assume a frame's
// whole time counts).
class Frames {
 public:
  explicit Frames(Journey& journey) : j_(journey) {}

  struct Seen {
    Frame frame;
    Clock::time_point at;
  };

  // The next fresh record and when it was seen; the same one again when no
  // fresh one comes within a second (a page that stopped moving).
  Seen next() {
    const auto give_up = Clock::now() + std::chrono::seconds(1);
    for (;;) {
      Frame f = j_.frame();
      if (f.frame == last_ && Clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        continue;
      }
      const auto at = Clock::now();
      if (f.frame != last_) {
        seen_.emplace_back(f.frame, at);
        // About the last second: the pace a loaded machine has now.
        while (seen_.size() > 2 && seen_.back().second - seen_[1].second > std::chrono::seconds(1)) seen_.pop_front();
      }
      last_ = f.frame;
      return {std::move(f), at};
    }
  }

  // Notes a target's count-down to its moment (seconds, as recorded) in a
  // fresh record; from one record to the next it gives how far a frame
  // moves the games on.
  void note(const std::string& target, double left, std::uint64_t frame) {
    if (const auto was = countdowns_.find(target); was != countdowns_.end()) {
      const auto [before, at] = was->second;
      if (frame > at && left < before) per_frame_ = (before - left) / double(frame - at);
    }
    countdowns_[target] = {left, frame};
  }

  // When to send input so that the frame that reads it shows the target
  // `aim` from its moment, given a record that showed it `left` from it:
  // now, later before a fresher record comes, or none (wait for that one).
  std::optional<Clock::time_point> send_time(const Seen& s, double left, double aim) const {
    // A record is read once its frame is drawn, and the launcher has begun
    // the next frame by then: input sent at once is read by the frame after
    // that one, input sent later by one frame more for each frame's time.
    const double step = per_frame();
    const int frames = std::max(2, int(std::ceil((left - aim) / step - 0.5)));
    if (frames == 2) return Clock::now();
    const auto at = s.at + seconds((frames - 1.5) * frame_time());
    if (at >= s.at + seconds(record_gap())) return std::nullopt;
    return at;
  }

  // Seconds (as recorded) a frame moves the games on; until a target has
  // been seen twice, a frame's time at the page's clock.
  double per_frame() const { return per_frame_ > 0 ? per_frame_ : frame_time(); }

 private:
  // Wall seconds from one frame to the next.
  double frame_time() const {
    if (seen_.size() < 2 || seen_.back().first == seen_.front().first) return 0.05;
    return std::chrono::duration<double>(seen_.back().second - seen_.front().second).count() /
           double(seen_.back().first - seen_.front().first);
  }
  // Wall seconds from one fresh record to the next (a record is written at
  // most ten times a second, or once a frame when frames are slower).
  double record_gap() const {
    if (seen_.size() < 2) return 0.1;
    return std::chrono::duration<double>(seen_.back().second - seen_.front().second).count() /
           double(seen_.size() - 1);
  }

  Journey& j_;
  std::uint64_t last_ = 0;
  std::deque<std::pair<std::uint64_t, Clock::time_point>> seen_;
  std::map<std::string, std::pair<double, std::uint64_t>> countdowns_;
  double per_frame_ = 0;
};

// The nearest obstacle still ahead of the Runner's hero, if any.
const Widget* next_obstacle(const Frame& f) {
  const Widget* next = nullptr;
  for (const Widget& w : f.widgets)
    if (w.label == "Obstacle" && w.enabled && w.value > 0 && (!next || w.value < next->value)) next = &w;
  return next;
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
  // The circles clicked, by label, with their count-down then: the labels'
  // numbers come round again, on circles that start further off.
  std::map<std::string, double> clicked;
  int clicks = 0;
  const auto end = Clock::now() + limit;
  while (Clock::now() < end) {
    const Frames::Seen s = frames.next();
    const Frame& f = s.frame;
    if (clicks >= enough && done(f)) break;
    // The oldest circle is the one a click judges; one already clicked is
    // not clicked again while the launcher has yet to read the click.
    const Widget* next = nullptr;
    for (const Widget& w : f.widgets) {
      if (!is_circle(w)) continue;
      frames.note(w.label, -w.value, f.frame);
      const auto was = clicked.find(w.label);
      const bool done_with = was != clicked.end() && -w.value <= was->second;
      if (w.enabled && !done_with && (!next || w.value > next->value)) next = &w;
    }
    if (!next) continue;
    // Clicked at its hit moment, where its closing ring meets the inner
    // border. (click_at moves onto the point and waits 25 ms before it
    // presses.)
    const auto send = frames.send_time(s, -next->value, 0);
    if (!send) continue;
    const auto [x, y] = f.centre_of(*next);
    std::this_thread::sleep_until(*send - std::chrono::milliseconds(25));
    j.click_at(x, y);
    clicked[next->label] = -next->value;
    ++clicks;
  }
  return clicks;
}

// A jump clears an obstacle from 0.06 s to 0.78 s of game time after it
// starts (less the time the obstacle takes to pass under the hero), so it
// starts 0.2 s before the obstacle reaches the hero.
Run run_and_jump(Journey& j, double clock, int enough, std::chrono::milliseconds limit) {
  j.key("space");  // the run starts
  Frames frames(j);
  Run run;
  // The Combo plate follows the Runner while it runs alone (the hero is
  // recorded then): it grows by one for each obstacle the hero clears and
  // starts again at a knock. -1 while the Runner is not running.
  const auto runner_combo = [](const Frame& f) { return f.find("Runner hero") ? combo_of(f) : -1; };
  double last_combo = runner_combo(j.frame());
  // Obstacles are told apart by their count-down: a later one is further
  // off than the one before it ever was.
  int obstacles = 0;
  double ahead = 0;
  const auto watch = [&](const Frames::Seen& s) {
    const Frame& f = s.frame;
    const Widget* hero = f.find("Runner hero");
    if (hero && hero->value > 0) run.jumped = true;
    const double combo = runner_combo(f);
    if (last_combo >= 0 && combo > last_combo) run.cleared += int(combo - last_combo);
    last_combo = combo;
    const Widget* next = next_obstacle(f);
    if (next) {
      if (obstacles == 0 || next->value > ahead + 0.3 / clock) ++obstacles;
      ahead = next->value;
      frames.note("obstacle " + std::to_string(obstacles), next->value, f.frame);
    }
    return next;
  };
  const double lead = 0.2 / clock;
  const auto end = Clock::now() + limit;
  while (run.cleared < enough && Clock::now() < end) {
    const Frames::Seen s = frames.next();
    const Widget* next = watch(s);
    // A Space while the hero is still up (the one that started the run
    // jumps too) would only be kept for a moment.
    const Widget* hero = s.frame.find("Runner hero");
    if (!next || (hero && hero->value > 0)) continue;
    const auto send = frames.send_time(s, next->value, lead);
    if (!send) continue;
    std::this_thread::sleep_until(*send);
    j.key("space");
    ++run.jumps;
    // Up in the air until this obstacle is behind (passed, or gone with a
    // knock) and the hero is down again, as the page's frames show it: a
    // Space while in the air would only be kept for the next jump.
    const int jumped_at = obstacles;
    for (;;) {
      const Frames::Seen later = frames.next();
      watch(later);
      const Widget* hero = later.frame.find("Runner hero");
      const bool landed = !hero || hero->value <= 0;
      if ((obstacles > jumped_at || !next_obstacle(later.frame)) && landed) break;
      if (run.cleared >= enough || Clock::now() > end) break;
    }
  }
  return run;
}

}  // namespace brusk::app::journey::games
