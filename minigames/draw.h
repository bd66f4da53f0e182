#pragma once
// Painting the games area: the Circle game's field (octagonal circles,
// slides, spins, judgments and taunts), the score pop-ups, the leaderboard's
// rows (drawn in the Brusk Net column), the Score and Combo plates with their
// combo effects, and the Bullshit confirmation box. Everything is read from the state each frame.
#include <optional>
#include <vector>

#include "look/ui.h"
#include "minigames/palette.h"
#include "minigames/panel_layout.h"
#include "minigames/pictures.h"
#include "minigames/scores.h"
#include "minigames/target_game.h"

namespace brusk::minigames {

// The play area as painted: the field, the header line and the plates.
struct GamePageLayout {
  Box play;
  Box line;
  Box score_plate, combo_plate;
  float score_size = 0, combo_size = 0;
  bool plates_shown = true;
};
GamePageLayout page_layout_of(const PanelLayout& layout);

enum class BoardSource : std::uint8_t { None, Local, Online };
struct LeaderboardView {
  std::vector<ScoreRow> rows;  // best first
  std::vector<ScoreRow> all;   // what the rows were taken from
  BoardSource source = BoardSource::None;
};

// What the painter needs of the pointer: where it is when the panel's layer
// lies under it.
struct OverlayPointer {
  std::optional<ImVec2> position;
};

look::Rect to_rect(const Box& b);
Box to_box(const look::Rect& r);

// One circle: octagon halo, body, two-tone band, inner disc, gold borders,
// the closing ring at `ring` x R and the number.
void draw_target(look::Painter& painter, const GamesPalette& palette, ImVec2 centre, float R, double alpha, int number,
                 double ring, double flash);
void draw_circle_field(look::Painter& painter, const GamesPalette& palette, const GamePageLayout& layout,
                       const Box& field, const CircleGame& game);
// The paint of the Score and Combo plates and their effects.
void paint_plates(look::Painter& painter, const GamePictures& pictures, const GamePageLayout& layout,
                  const CircleGame& game);
// The scores' well: the games' bronze tiled over `box` under their frame
// strip (without those pictures, the panel colour with an accent border).
// Gives the frame's width, which the rows keep clear of.
float paint_board_well(look::Painter& painter, const GamePictures& pictures, const Box& box);
// The leaderboard's rows that fit in `room`, one every `pitch` points with 3
// points between them, texts at `size`: rank, name (cut to its column),
// score and level, the player's own row marked and the hovered one lit.
// Gives the rows shown, each with its rectangle.
struct ShownRow {
  ScoreRow row;
  look::Rect rect;
};
std::vector<ShownRow> paint_score_rows(look::Painter& painter, const GamesPalette& palette, const Box& room, float size,
                                       float pitch, const LeaderboardView& view, const OverlayPointer& pointer);
void paint_confirm_box(look::Painter& painter, const GamesPalette& palette, const ConfirmBox& box);

// The whole overlay, in order: field, pop-ups, plates, box.
void paint_game_overlay(look::Painter& painter, const GamePictures& pictures, const GamePageLayout& layout,
                        float clip_left, float clip_right, const CircleGame& game, bool circle_on,
                        std::optional<float> hero_x, const std::optional<ConfirmBox>& box);

// The ranks of shown rows: an own row ranks after every strictly higher
// score of `all`; the others count on from the previous row.
std::vector<int> board_ranks(const std::vector<ScoreRow>& shown, const std::vector<ScoreRow>& all);
// The rows that fit: the first `fit`, with an own row beyond them taking the
// last place.
std::vector<ScoreRow> rows_that_fit(const std::vector<ScoreRow>& rows, std::size_t fit);
// Where the taunt label goes: above its judgment, moved off circles, plates
// and taunts already placed.
look::Rect place_taunt(float x, float y, float w, float h, const Box& field, const std::vector<look::Rect>& obstacles);

}  // namespace brusk::minigames
