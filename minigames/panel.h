#pragma once
// The mini-game panel, drawn once a frame over the Mini-games page's play
// area after the games' update: it keeps its layout cached in the record,
// turns the frame's input into game actions, loads the Runner's pictures and
// draws its lane, draws the choice strip with its slides, and hands the
// Circle game's field and plates to the overlay painter. The leaderboard's
// rows (board_view) are drawn in the Brusk Net column (column_board.h).
#include <optional>
#include <span>
#include <vector>

#include "look/kit.h"
#include "look/ui.h"
#include "minigames/draw.h"
#include "minigames/input.h"
#include "minigames/record.h"
#include "minigames/runner_game.h"

namespace brusk::minigames {

// What the tab hands the games' update and the panel each frame.
struct GameFrameInput {
  RunnerView runner;         // hero name absent when the Runner is not shown
  std::vector<Box> blockers;  // the chat boxes' room
  double now = 0;
  Box area;
  bool paused = false;
  bool keys_free = true;
  bool closing = false;
  bool ending = false;
};

// The frame's raw input as the panel reads it.
struct PanelFrameFacts {
  std::span<const PanelEvent> events;
  bool focused = true;
  bool primary_down = false;
  bool secondary_down = false;
  // The pointer, when the panel's layer lies under it.
  std::optional<ImVec2> hover_pointer;
};

// Splits the blockers: those reaching the area's foot give the bottom cut.
struct SplitBlockers {
  std::vector<Box> blockers;
  std::optional<float> bottom_cut;
};
SplitBlockers split_blockers(const std::vector<Box>& given, const Box& area);

// Brings the cached layout up to date for this frame's key.
void update_panel_layout(MiniGames& games, const Box& area, const std::vector<Box>& blockers,
                         const MeasureWidth& measure, const MeasureText& label_size);

// The choice fades move toward the choice, a whole change taking 0.35 s; true
// while they still move.
bool step_choice_fades(MiniGames& games, double now);

// The leaderboard rows of the board's level (board_level): the service's
// when they have arrived for it, else the local ones, with the player's own
// row placed and at most ten rows.
LeaderboardView board_view(MiniGames& games);
std::vector<ScoreRow> place_own_row(std::vector<ScoreRow> rows, const ScoreRow& own);

// The panel; gives the choice strip's bounds when the layout has one.
std::optional<Box> minigame_panel(look::Area& ui, MiniGames& games, const GameFrameInput& input,
                                  const PanelFrameFacts& facts);

// Records the plates ("Score", "Combo", their numbers as values) and every
// shown target ("Circle N" or "Spin", the seconds to its hit moment as value).
void record_play(look::UiContext& ctx, const MiniGames& games, const GamePageLayout& page);
// Records the running Runner: its hero ("Runner hero") and each obstacle on
// the lane ("Obstacle", the seconds until it reaches the hero as value).
void record_runner(look::UiContext& ctx, const MiniGames& games);

// The difficulty buttons' widget labels ("Circle game: Easy", "Runner: Hard").
std::string strip_button_label(const HeaderItem& item);

}  // namespace brusk::minigames
