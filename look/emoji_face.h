#pragma once
// The emoji face: Noto Emoji's outlines (one colour, tinted like text), for
// the emoji the text faces lack. The toolkit's atlas holds 16-bit characters
// only, so the face's glyphs are rasterised here: the few the launcher's own
// labels use go into the atlas beside each baked font, any other emoji is
// drawn as a picture of its own on demand.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace brusk::look {

inline constexpr std::string_view kEmojiFaceFile = "fonts/noto-emoji.ttf";

// The emoji the launcher's own labels and icons put in text (the bell, the
// Members toggle, applause, the eye of a "Seen by" line, page and channel
// icons, the play mark, the heart and the check mark of the lists).
std::span<const char32_t> label_emoji();

// One glyph of the emoji face, rasterised at a font size in pixels (the
// size the toolkit bakes its fonts at): coverage bytes, row by row, and
// where the box stands from the pen on the baseline (y grows downward).
struct FaceGlyph {
  int width = 0, height = 0;
  int x0 = 0, y0 = 0;
  float advance = 0;
  std::vector<std::uint8_t> coverage;
};

// Whether the emoji face draws the character.
bool emoji_face_has(char32_t c);
// The glyph, or none when the face lacks the character or is not embedded.
// An empty box (a space) gives a glyph with no coverage.
std::optional<FaceGlyph> emoji_face_glyph(char32_t c, float pixels);
// The glyph's advance at that size, in pixels, without drawing it.
std::optional<float> emoji_face_advance(char32_t c, float pixels);
// The face's ascent at that size, in pixels.
float emoji_face_ascent(float pixels);

// Reads one character of UTF-8 at `s` and moves past it; a malformed
// sequence gives U+FFFD and moves one byte.
char32_t next_character(const char*& s, const char* end);

// The characters of a text that the face draws, in order: the emoji
// presentation selector and the zero-width joiner are left out.
std::vector<char32_t> emoji_face_characters(std::string_view text);

}  // namespace brusk::look
