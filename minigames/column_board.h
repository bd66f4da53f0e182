#pragma once
// The Mini-games leaderboard in the Brusk Net column, laid out from its own
// screen: the title, the four levels, the scores' well and, at the foot, the
// toggle between the board and the friends list (which the column's owner
// draws in the room it is given).
#include <array>
#include <optional>

#include "look/ui.h"
#include "minigames/tab.h"

namespace brusk::minigames {

// Where the board's parts stand in the column's room.
struct BoardPlaces {
  Box board, title, levels, scores, toggle;
};
// The board's screen solved in `room`; without a solve, the same rules
// worked out here. The toggle is 90 % of the board wide, kept between the
// sheet's least and most widths (never wider than the board), and centred.
BoardPlaces board_places(const Box& room);

// The four levels' buttons in their strip: two rows of two, `gap` apart,
// Easy and Medium over Hard and Bullshit.
std::array<Box, 4> level_cells(const Box& levels, float gap);

// What the column shows on the Mini-games page: none while it shows the
// board; while the toggle is on Friends, the room for the friends list,
// above the toggle.
struct ColumnBoard {
  std::optional<Box> friends_room;
};

// Draws the board into `room` (the column's content), or with the toggle on
// Friends the toggle alone. Recorded: the levels ("Leaderboard level: Hard",
// the level shown selected), each shown row ("Leaderboard: NAME", the score
// as value, the player's own selected) and the toggle's two sides
// ("Leaderboard", "Friends", the one shown selected). A level clicked becomes
// the board's, and the games' next tick asks the service for it; a side of
// the toggle clicked shows from the next frame.
ColumnBoard column_board(look::Area& ui, MiniGamesTab& tab, const Box& room);

}  // namespace brusk::minigames
