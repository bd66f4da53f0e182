#pragma once
// What the opened class's parts share within one frame: the three layout
// requests, the frame's record, the box chrome and the tooltips.
#include <functional>

#include "shell/classes.h"
#include "shell/geometry.h"

namespace brusk::shell {

// The page's named colours.
inline constexpr look::Color32 kClassGold = look::Color32::rgb(255, 209, 89);
inline constexpr look::Color32 kClassParchment = look::Color32::rgb(237, 224, 194);
inline constexpr look::Color32 kClassMuted = look::Color32::rgb(179, 161, 128);
inline constexpr look::Color32 kClassGrey = look::Color32::rgb(140, 132, 116);
inline constexpr look::Color32 kClassBronze = look::Color32::rgb(166, 130, 61);
inline constexpr look::Color32 kClassInk = look::Color32::rgb(19, 15, 9);
inline constexpr look::Color32 kClassWhite = look::Color32::rgb(255, 255, 255);

// All four channels times `f`, rounded and kept in 0..255.
look::Color32 scaled_colour(look::Color32 c, float f);

// The opened class's layout requests over one room: each reads the layout
// source generation afresh.
struct ClassRequests {
  Rect room;
  float shape = 0;
  class_window::LaidOutPtr lay_out(float kit_want, float starter_want) const;
};

struct ClassFrame {
  ClassesPage& page;
  look::Area& ui;
  const look::LookKit& kit;
  look::Painter& painter;
  std::size_t cls;
  look::Color32 colour;
  const class_window::ClassWindowNumbers& n;
  const ClassRequests& requests;
  Rect middle, right;
  // From the third request, for the talents.
  Rect tabs, talents;
};

void draw_ability_boxes(ClassFrame& f);
void draw_talent_tabs(ClassFrame& f);
void draw_talent_grid(ClassFrame& f);

// The compact frame's inner area of a box, or the box shrunk by 6 without
// the frame picture.
Rect compact_inner(const look::LookKit& kit, Rect rect);
// A glow in the box's colour that fades in over 0.15 s under the pointer.
void box_hover_glow(ClassesPage& page, look::Area& ui, const look::Texture& frame, look::Painter& painter,
                    std::size_t box, Rect rect, look::Color32 colour);
// A rectangle that answers the pointer, recorded under a label tests find.
look::Response sensed_rect(look::Area& ui, Rect rect, std::string_view id, std::string_view label, look::Sense sense,
                           bool selected = false);

// ---------------------------------------------------------------- text and tooltips

// Text wrapped at `width` in at most `rows` rows (0: no limit), the last row
// cut with "…" when the text goes on.
look::GalleyPtr layout_text_rows(look::UiContext& ctx, float width, std::string_view text, look::FontId font,
                                 look::Color32 colour, std::size_t rows);

// Runs of differently coloured text wrapped as one block.
struct RichText {
  struct Piece {
    ImVec2 at;
    look::GalleyPtr galley;
  };
  std::vector<Piece> pieces;
  ImVec2 size{0, 0};
  void paint(look::Painter& painter, ImVec2 top_left) const;
};
RichText runs_text_job(look::UiContext& ctx, const std::vector<class_window::TextRun>& runs, float width, bool dimmed);

// A tooltip 340 wide beside the anchor, in the compact frame; `contents`
// draws into it.
void framed_tooltip(look::Area& ui, const look::LookKit& kit, Rect anchor, std::string_view id,
                    const std::function<void(look::Area&)>& contents);
void ability_tooltip(look::Area& ui, const look::LookKit& kit, const TipIcons& tips,
                     const std::array<class_window::ClassAbility, 5>& abilities, std::size_t hovered,
                     const std::array<look::Texture, 5>& icons);
void talent_tooltip(look::Area& ui, const look::LookKit& kit, const TipIcons& tips, std::string_view tree,
                    const class_window::Talent& talent, const look::Texture& icon);

}  // namespace brusk::shell
