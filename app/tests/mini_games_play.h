#pragma once
// Playing the Mini-games page as a player does, from what the page records:
// the Score plate's number, each shown circle with its seconds to its hit
// moment, each obstacle with its seconds to the hero and the hero's jump.
// Shared by the mini-games journey and the afternoon tour.
#include <chrono>
#include <functional>

#include "app/tests/journey.h"

namespace brusk::app::journey::games {

// The Score plate's number; -1 while it is not shown.
double score_of(const Frame& f);
// A shown circle, "Circle N" (not the game's switch or its buttons).
bool is_circle(const Widget& w);

// Clicks the oldest circle as its closing ring meets the inner border,
// until `enough` clicks are sent and `done` holds (or for `limit`): the
// clicks sent.
int play_circles(Journey& j, int enough, std::chrono::milliseconds limit,
                 const std::function<bool(const Frame&)>& done = [](const Frame&) { return true; });

struct Run {
  int jumps = 0;
  bool jumped = false;       // some frame showed the hero in the air
  bool score_moved = false;  // some frame showed a score other than the one before it
};
// Starts the Runner with Space and jumps each obstacle until `enough` are
// jumped (or for `limit`), then watches until the score moves (a pass or a
// knock) for a little longer. `clock` is the games' seconds in a second
// (BRUSK_MINIGAMES_CLOCK; 1 for a player's).
Run run_and_jump(Journey& j, double clock, int enough, std::chrono::milliseconds limit);

}  // namespace brusk::app::journey::games
