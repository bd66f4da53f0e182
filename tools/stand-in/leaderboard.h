#pragma once
// The mini-games leaderboard, below any base path:
//   POST .../loading-scores                  a report: "v1|circles|level|score|hits|seconds|name"
//                                            with "X-Player"; recorded (head and body) and filed
//   GET  .../loading-top?game=circles&level=N&limit=10
//                                            "v1|name|level|score|date" lines, best first
// Test control:
//   POST /control/leaderboard/answer?level=N the body becomes that level's answer as it is
//   POST /control/leaderboard/mode?mode=M[&delay_ms=D]
//                                            "ok", "404" (every fetch answers 404) or
//                                            "oversize" (a 70,000-byte answer); fetches and
//                                            reports wait D ms first
//   GET  /control/leaderboard/log            {"reports": [{"at_ms", "head", "body"}],
//                                             "fetches": [{"at_ms", "target", "level"}]}
//   POST /control/leaderboard/reset          no rows, no log, mode "ok"
#include "tools/stand-in/server.h"

namespace brusk::stand_in {

// With demo rows, each level starts with a few scores to beat: the same three
// names on every level and a champion of its own (Pebblewick on Easy,
// Marrowind on Medium, Grimsell on Hard, Vexmoor on Bullshit).
void add_leaderboard_routes(Server& server, bool demo_rows);

}  // namespace brusk::stand_in
