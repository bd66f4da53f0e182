#pragma once
// Playing the Mini-games page as a player does, from what the page records:
// the Score plate's number, each shown circle with its seconds to its hit
// moment, each obstacle with its seconds to the hero and the hero's jump.
// Clicks and Space presses are timed by the page's own frames (how far a
// frame moves a target on, read from record to record), so a launcher
// starved of time, whose games move on less than the wall clock, is played
// as well as an idle one. Shared by the mini-games journey and the
// afternoon tour.
#include <chrono>
#include <functional>

#include "app/tests/journey.h"

namespace brusk::app::journey::games {

// The Score and Combo plates' numbers; -1 while not shown.
double score_of(const Frame& f);
double combo_of(const Frame& f);
// A shown circle, "Circle N" (not the game's switch or its buttons).
bool is_circle(const Widget& w);

// Clicks the oldest circle as its closing ring meets the inner border,
// until `enough` clicks are sent and `done` holds (or for `limit`): the
// clicks sent.
int play_circles(Journey& j, int enough, std::chrono::milliseconds limit,
                 const std::function<bool(const Frame&)>& done = [](const Frame&) { return true; });

struct Run {
  int jumps = 0;         // Space presses sent at obstacles
  bool jumped = false;   // some frame showed the hero in the air
  int cleared = 0;       // obstacles the hero cleared, as the page's records show them
};
// Starts the Runner with Space and jumps each obstacle until the records
// show `enough` cleared (or for `limit`), each jump's obstacle left behind
// before the next. The Combo plate, which follows the Runner when it runs
// alone, counts the obstacles cleared (a knock sets it back): the Runner
// must run alone. `clock` is the games' seconds in a second
// (BRUSK_MINIGAMES_CLOCK; 1 for a player's).
Run run_and_jump(Journey& j, double clock, int enough, std::chrono::milliseconds limit);

}  // namespace brusk::app::journey::games
