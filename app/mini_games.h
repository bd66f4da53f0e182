#pragma once
// The app's side of the Mini-games page: the leaderboard's requests over the
// general HTTPS client, and the facts the page is run with.
#include <memory>
#include <optional>

#include "app/start_state.h"
#include "brusk-pass/role_display.h"
#include "minigames/leaderboard.h"

namespace brusk::app {

// Reports and fetches with a 10 s connect limit, a 60 s stall limit and 8 s
// for the whole request; plain HTTP only to 127.0.0.1 when the link allows it.
std::shared_ptr<const minigames::LeaderboardTransport> net_leaderboard_transport();

// The games pause while something covers the launcher, a close waits for
// its confirmation, or the game runs.
bool mini_games_paused(std::uint8_t view, bool close_confirm, const StartState& start, bool linking_heroes);

// The developer look preview: for the developer role, or without a role
// when the launcher runs from a developer checkout.
bool look_preview_allowed(std::optional<pass::DisplayRole> role, bool developer_checkout);

}  // namespace brusk::app
