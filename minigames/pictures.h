#pragma once
// The Mini-games page's pictures and small drawing tools: the seven kalum
// backdrops (also shown on player profiles), the games' picture set, cover
// painting, the on/off game switch, and the text helpers every games painter
// measures and writes with.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "look/kit.h"
#include "look/ui.h"
#include "minigames/palette.h"
#include "minigames/panel_layout.h"
#include "minigames/scores.h"

namespace brusk::minigames {

// ---------------------------------------------------------------- kalums

struct Kalum {
  std::string_view key;
  std::string_view name;
};
// In the order the page offers them.
inline constexpr std::array<Kalum, 7> kKalums{{{"hollowmere", "Hollowmere"},
                                               {"ashfield", "Ashfield"},
                                               {"gloamwood", "Gloamwood"},
                                               {"tanglewater", "Tanglewater"},
                                               {"cairnmoor", "Cairnmoor"},
                                               {"brinehook", "Brinehook Cove"},
                                               {"cinderhollow", "Cinderhollow"}}};
inline constexpr std::string_view kDefaultKalum = "cairnmoor";

// The program's own copy of the key when the text is exactly one of the seven
// (case matters, no blanks), else "cairnmoor".
std::string_view canonical_kalum_key(std::string_view text);
// The kalum's shown name; none for a key outside the table.
std::optional<std::string_view> kalum_name(std::string_view key);
// The embedded backdrop (PNG) of a kalum; none for a key outside the table.
std::optional<std::span<const std::uint8_t>> kalum_backdrop_png(std::string_view key);

// Backdrop textures by key, each decoded at most once; a picture that does
// not decode is remembered as none.
struct KalumPictures {
  std::map<std::string, look::Texture, std::less<>> textures;
  std::size_t decoded = 0;  // how many decodes ran
};
// The kalum's backdrop texture ("kalum-backdrop-" + key); none for a key
// outside the table (exact match) or a picture that does not decode.
look::Texture kalum_picture(KalumPictures& cache, look::UiContext& ctx, std::string_view key);

// ---------------------------------------------------------------- game pictures

struct GamePictures {
  look::LookKit kit;
  look::Texture bronze;  // "games-bronze", darkened
  float bronze_w = 0, bronze_h = 0;
  look::Texture frame;   // "games-frame": eight tiles side by side
  look::Texture target;  // "games-target": 256 x 256
  GamesPalette palette;
};
std::shared_ptr<GamePictures> load_game_pictures(look::UiContext& ctx, const GamesPalette& palette);
// The bronze plate darkening: each channel times 0.763, 0.748 and 0.717.
void darken_bronze(look::RgbaPicture& picture);

// ---------------------------------------------------------------- covers

// Texture ranges that show the picture over the rectangle without
// distortion, cropped evenly on the sides that overflow.
look::Rect cover_uv(ImVec2 picture_size, ImVec2 rect_size);
// The textured quad that covers the rectangle with the picture, untinted.
look::Mesh cover_crop_uv(const look::Texture& texture, look::Rect rect);
void paint_cover(look::Painter& painter, const look::Texture& texture, look::Rect rect, look::Color32 tint);
// Darkened to 150/255 with edges shading to black at 120/255.
void paint_cover_picture(look::Painter& painter, const look::Texture& texture, look::Rect rect);
// Four untextured corners and two triangles (0, 1, 2) and (0, 2, 3).
void push_quad(look::Mesh& mesh, const std::array<ImVec2, 4>& corners, const std::array<look::Color32, 4>& colours);
void paint_kalum_face(const look::Texture& texture, look::Painter& painter, look::Rect rect);

// ---------------------------------------------------------------- switch and text

// A ticked box with its label; takes the label's width plus 48 by 30 points.
// True when the enabled switch was clicked this frame.
bool game_switch(look::Area& ui, std::string_view label, bool on, bool enabled, std::string_view hover_text);

enum class Anchor : std::uint8_t { Left, Centre, Right };
// Width (plus a third of the size) and height of a one-line label at
// max(size, 8).
TextSize label_size(const look::UiContext& ctx, std::string_view text, float size);
MeasureText label_measure(const look::UiContext& ctx);
MeasureWidth width_measure(const look::UiContext& ctx);
// Paints a one-line text at the anchor, vertically centred on y; gives its
// rectangle (an empty text paints nothing).
look::Rect paint_text_at(look::Painter& painter, float x, float y, Anchor anchor, std::string_view text,
                         look::FontId font, look::Color32 colour);
// Decimal digits, "-" before a negative number, no grouping.
std::string number_text(std::int64_t n);
std::vector<ScoreRow> copy_score_rows(const std::vector<ScoreRow>& rows);

}  // namespace brusk::minigames
