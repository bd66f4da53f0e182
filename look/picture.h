#pragma once
// Decoded pictures and the small pure steps on them: PNG front end, the
// shrink to the driver's largest texture side, straight-to-premultiplied
// conversion and the outline mask test.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace brusk::look {

// A decoded picture: straight (not premultiplied) RGBA, rows top down.
struct RgbaPicture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;  // 4 x width x height
};

// An 8-bit colour in the premultiplied form the renderer blends with
// (GL_ONE, GL_ONE_MINUS_SRC_ALPHA). A colour with alpha 0 and non-zero
// channels adds itself to what lies beneath.
struct Color32 {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;

  static constexpr Color32 rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return {r, g, b, 255}; }
  static constexpr Color32 premultiplied(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    return {r, g, b, a};
  }
  static constexpr Color32 additive(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return {r, g, b, 0}; }
  static constexpr Color32 transparent() { return {0, 0, 0, 0}; }
  // Premultiplies a straight colour: each channel becomes round(c x a / 255).
  static Color32 from_straight(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);
  // All four bytes scaled by `factor` (0..1): the fade of a whole area.
  Color32 faded(float factor) const;
  std::uint32_t packed() const {  // ImGui's ImU32 byte order
    return std::uint32_t(r) | (std::uint32_t(g) << 8) | (std::uint32_t(b) << 16) | (std::uint32_t(a) << 24);
  }
  friend constexpr bool operator==(const Color32&, const Color32&) = default;
};

// The toolkit's colour image: premultiplied pixels, rows top down, with the
// size it was made at (kept through shrinking).
struct ColorImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<Color32> pixels;
  float source_width = 0;
  float source_height = 0;

  static ColorImage from_picture(const RgbaPicture& picture);
};

std::optional<RgbaPicture> decode_png_rgba(std::span<const std::uint8_t> bytes);

// Turns the picture's rows over in place and makes every pixel opaque: a
// window's pixels as OpenGL reads them (rows bottom up, alpha whatever the
// blending left) become the picture as shown. Pixels that do not match the
// size are left alone.
void flip_rows_opaque(RgbaPicture& picture);

// The picture as a PNG file (8-bit RGBA), made for speed rather than size:
// screenshots are written while the window waits. Null for an empty
// picture or one whose pixels do not match its size.
std::optional<std::string> encode_png_rgba(const RgbaPicture& picture);

// Shrinks the image by box averaging when a side exceeds `max_side` (0 counts
// as 1); otherwise returns it unchanged.
ColorImage fit_max_texture_side(ColorImage image, std::uint32_t max_side);

// True when one of the twelve cells around (x, y) (distance 1 and 2 in line,
// 1 diagonally) inside the mask holds 128 or more. The mask must hold at
// least width x height bytes.
bool mask_edge_near(std::span<const std::uint8_t> mask, std::uint32_t width, std::uint32_t height,
                    std::int64_t x, std::int64_t y);

}  // namespace brusk::look
