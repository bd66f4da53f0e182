#pragma once
// The mini-game panel's layout, computed in code: the header row of
// difficulty buttons, the playing field, the band under the header, the side
// column and the Score and Combo plaques; the choice strip that replaces the
// header at the foot of the panel, with its slide when a game is switched
// off; and the Bullshit confirmation box. The leaderboard stands in the
// Brusk Net column, not on the panel.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "minigames/geometry.h"

namespace brusk::minigames {

// The width of a text at a size (a label's inner margin included).
using MeasureWidth = std::function<float(std::string_view text, float size)>;
// Width and height of a text at a size.
struct TextSize {
  float width = 0, height = 0;
};
using MeasureText = std::function<TextSize(std::string_view text, float size)>;

struct HeaderItem {
  enum class Kind : std::uint8_t { Title, Button } kind = Kind::Button;
  int group = 0;       // 0 the Circle game, 1 the Runner
  int difficulty = 0;  // buttons: 0 to 3
  std::string label;
  Box rect;
  bool operator==(const HeaderItem&) const = default;
};

struct Header {
  std::vector<HeaderItem> items;
  std::vector<Box> further;  // the choice strip's two group boxes
  Box row;
  std::optional<Box> divider;
  float label_size = 0;  // buttons
  float title_size = 0;
  bool operator==(const Header&) const = default;
};

struct PanelLayout {
  std::optional<Header> header;
  Box field;
  Box band;
  bool side_on = false;
  Box side;
  Box score_plaque;
  Box combo_plaque;
  float score_size = 0;
  float combo_size = 0;
  bool stacked = true;
  bool operator==(const PanelLayout&) const = default;
};

// The layout of a W x H panel in its own coordinates; none when it is too
// small. Blockers are places the plaques must avoid; a bottom cut (a blocker
// reaching the foot) shortens the field.
std::optional<PanelLayout> panel_layout(float width, float height, std::optional<float> bottom_cut, bool runner_active,
                                        const std::vector<Box>& blockers, const MeasureWidth& measure);
PanelLayout move_panel_layout(PanelLayout layout, float dx, float dy);

// The two game groups side by side at the foot of `area`: "Circle game" with
// four difficulties and "Runner" with three; `scale` as the panel works it
// out (area width / 900 in 1..2).
Header choice_strip(const Box& area, float scale, const MeasureText& label_size);

// What the panel draws for an area: panel_layout moved onto the area, its
// side column off, the plaques at the top centre, the choice strip at the
// foot above the kalum row's room.
std::optional<PanelLayout> game_panel_layout(const Box& area, std::optional<float> bottom_cut, bool runner_active,
                                             const std::vector<Box>& blockers, float left_reserve, float top_reserve,
                                             const MeasureWidth& measure, const MeasureText& label_size);

// ease(t) = 4t^3 below 0.5, else 1 - (2 - 2t)^3 / 2, t clamped to 0..1.
double ease_slide(double t);
// The stored strip with its groups slid by the two choice fades: `runner_only`
// moves the Circle game out to the left, `circle_only` the Runner to the right.
Header slide_strip(const Header& stored, const Box& area, double runner_only, double circle_only);

// The Bullshit confirmation: its box, text line and "Yes" and "No" buttons
// centred in the field.
struct ConfirmBox {
  bool valid = false;
  Box box, text_line, yes, no;
  float size = 0;
};
inline constexpr std::string_view kConfirmTitle = "Lol... are you sure?";
ConfirmBox confirm_box_layout(const Box& field, const MeasureText& measure);

}  // namespace brusk::minigames
