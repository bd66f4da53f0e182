#pragma once
// The launcher's typefaces, base style, palette and small text helpers.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "look/ui.h"

namespace brusk::look {

namespace palette {
inline constexpr Color32 kParchment = Color32::rgb(237, 224, 194);
inline constexpr Color32 kMuted = Color32::rgb(179, 161, 128);
inline constexpr Color32 kGold = Color32::rgb(255, 209, 89);
inline constexpr Color32 kBronze = Color32::rgb(166, 130, 61);
inline constexpr Color32 kDimBronze = Color32::rgb(128, 99, 48);
inline constexpr Color32 kNearBlack = Color32::rgb(10, 8, 5);
inline constexpr Color32 kDarkBrown = Color32::rgb(19, 15, 9);
inline constexpr Color32 kWarmBrown = Color32::rgb(36, 26, 14);
inline constexpr Color32 kPressedBrown = Color32::rgb(26, 19, 10);
inline constexpr Color32 kGrey = Color32::rgb(27, 27, 27);
inline constexpr Color32 kAlarmRed = Color32::rgb(255, 110, 92);
inline constexpr Color32 kGreen = Color32::rgb(115, 199, 107);
}  // namespace palette

enum class TextRole : std::uint8_t { Heading, Body, Monospace, Button, Small };
FontId text_style(TextRole role);

// Embedded font files under these names in assets/fonts.
inline constexpr std::string_view kAtkinsonFile = "fonts/atkinson-hyperlegible-regular.ttf";
inline constexpr std::string_view kMuseumFile = "fonts/lt-museum-stand-in.ttf";
inline constexpr std::string_view kAlegreyaFile = "fonts/alegreya-sans-medium.ttf";
// The symbols merged into every family: ✕ ★ ✔ ▲ ▼.
inline constexpr std::string_view kSymbolsFile = "fonts/dejavu-sans-symbols.ttf";

// Point sizes baked into the atlas; other sizes scale from the next larger.
inline constexpr float kBakedSizes[] = {10, 12, 13, 14, 16, 18, 20, 24, 32};

// Replaces the window's fonts and base style: three embedded typefaces in
// four families (proportional and monospace: Atkinson Hyperlegible;
// lt-museum and alegreya-sans each falling back to it) baked at
// `pixels_per_point`, and the dark parchment-and-gold look. The atlas is
// rebuilt only when the scale changed. Windows draw its coverage as
// premultiplied white.
void install_fonts(UiContext& ctx, float pixels_per_point = 1.0f);

// The same families baked into an atlas of their own, before the window's
// toolkit context exists, so that a worker can bake them while the window
// opens. The toolkit counts every allocation on whichever context is
// current, from any thread: a worker may bake only while no context is
// current anywhere in the program. The window takes the atlas over
// (`WindowOptions::take_fonts`) and installs the set.
struct BakedFonts {
  std::unique_ptr<ImFontAtlas> atlas;
  FontSet set;
};
BakedFonts bake_fonts(float pixels_per_point = 1.0f);
// Installs a set baked into the context's own atlas, with the base style.
void install_baked_fonts(UiContext& ctx, FontSet set);

// Extra letter spacing of 0.14 x size, one run, no wrapping.
GalleyPtr spaced_caps_text(UiContext& ctx, std::string_view text, FontFamily family, float size, Color32 colour);

// Paints the text centred on (cx, cy) unless it is empty; the rectangle of
// the laid-out size centred on the point is returned either way.
Rect paint_text_centered(Painter& painter, float cx, float cy, std::string_view text, FontId font, Color32 colour);

struct PreparedStatusLine {
  GalleyPtr galley;
  float scale = 1;
  std::uint8_t state = 0;  // 0 fine, 1 alarm, 2 waiting
};
PreparedStatusLine prepare_status_line(UiContext& ctx, std::string text, std::uint8_t state, float scale);
Rect paint_status_line(const PreparedStatusLine& line, Painter& painter, float left_x, float centre_y);

}  // namespace brusk::look
