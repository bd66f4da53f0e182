/*
 * Looks up emoji pictures by name and caches every outcome in EmojiPictures, failures included, so
 * each name is read at most once until released. A name is checked, read as a TGA file under the
 * content location through the cache's reader, and uploaded as a texture. A text is named by its
 * first character in hexadecimal. Where no picture exists, the text can be drawn with the emoji
 * face into a white coverage texture, kept in the same map under a key of its own.
 */
#include "look/emoji.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "brusk-basics/files.h"
#include "look/emoji_face.h"
#include "look/textures.h"

namespace brusk::look {

std::optional<std::vector<std::uint8_t>> read_loose_content_file(const std::string& location, const std::string& file,
                                                                 std::size_t limit) {
  // The content names its files with backslashes; as '/' they join onto the location as folders.
  std::string relative = file;
  for (char& c : relative)
    if (c == '\\') c = '/';
  auto bytes = basics::read_file_capped(std::filesystem::path(location) / relative, limit);
  if (!bytes) return std::nullopt;
  return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

namespace {

// An emoji name becomes part of a file name: anything that could leave the
// emoji folder is refused outright.
bool safe_name(std::string_view name) {
  return name.find('/') == std::string_view::npos && name.find('\\') == std::string_view::npos &&
         name.find("..") == std::string_view::npos && name.find('\0') == std::string_view::npos &&
         name.find(':') == std::string_view::npos;
}

// One UTF-8 character at `s`; a broken sequence counts as U+FFFD, one byte.
unsigned decode_utf8(const unsigned char*& s, const unsigned char* end) {
  const unsigned c = *s;
  // n is the number of continuation bytes the lead byte announces: 110xxxxx one, 1110xxxx two,
  // 11110xxx three; a stray continuation byte or any other lead gives -1.
  int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
  // Also taken when fewer than n bytes follow, so the loop below never reads past end.
  if (n < 0 || end - s <= n) {
    ++s;
    return n == 0 ? c : 0xFFFD;
  }
  // The lead keeps 6-n payload bits (0x3F >> 3 = 0x07 for four bytes): F0 9F 98 80 builds 0x1F600.
  unsigned cp = n == 0 ? c : c & (0x3F >> n);
  for (int i = 1; i <= n; ++i) {
    // Only the lead byte is consumed, so the byte that broke the sequence is decoded afresh next
    // time.
    if ((s[i] & 0xC0) != 0x80) {
      ++s;
      return 0xFFFD;
    }
    cp = (cp << 6) | (s[i] & 0x3F);
  }
  s += n + 1;
  return cp;
}

}  // namespace

void release_emoji_pictures(EmojiPictures& cache) {
  // Only loaded pictures go; null entries stay, so missing names are neither read again nor listed
  // again in missing.
  std::erase_if(cache.pictures, [](const auto& entry) { return entry.second != nullptr; });
}

Texture emoji_picture(EmojiPictures& cache, UiContext& ctx, std::string_view name) {
  if (auto it = cache.pictures.find(name); it != cache.pictures.end()) return it->second;
  // The slot is inserted as null before any reading, so every failure below is cached as none;
  // std::map nodes do not move, so the reference stays valid.
  Texture& slot = cache.pictures[std::string(name)];
  const auto none = [&]() -> Texture& {
    cache.missing.emplace_back(name);
    return slot;
  };
  if (!cache.content_location || !safe_name(name) || !cache.reader) return none();
  auto bytes = cache.reader(*cache.content_location, "BruskMenu\\EmojiAssets\\" + std::string(name) + ".tga",
                            kEmojiFileLimit);
  // Checked again because a custom reader may not honour the limit.
  if (!bytes || bytes->size() > kEmojiFileLimit) return none();
  slot = texture_from_tga(ctx, "emoji-" + std::string(name), *bytes);
  if (!slot) return none();
  return slot;
}

std::string emoji_name_for_text(std::string_view text) {
  auto s = reinterpret_cast<const unsigned char*>(text.data());
  const auto end = s + text.size();
  while (s < end) {
    const unsigned c = decode_utf8(s, end);
    // "❤️" (U+2764 U+FE0F) is therefore named "2764".
    if (c == 0xFE0F) continue;
    return fmt::format("{:x}", c);
  }
  return {};
}

Texture emoji_picture_for_text(EmojiPictures& cache, UiContext& ctx, std::string_view text) {
  return emoji_picture(cache, ctx, emoji_name_for_text(text));
}

Texture emoji_text_picture(EmojiPictures& cache, UiContext& ctx, std::string_view text, int pixels) {
  // The key uses the clamped size, so 0 and 1 share one entry.
  pixels = std::clamp(pixels, 1, 256);
  // A key no picture name has: names are hexadecimal.
  std::string key = fmt::format("text|{}|", pixels);
  key += text;
  if (auto it = cache.pictures.find(key); it != cache.pictures.end()) return it->second;
  Texture& slot = cache.pictures[key];
  std::vector<FaceGlyph> glyphs;
  for (const char32_t c : emoji_face_characters(text))
    if (auto g = emoji_face_glyph(c, float(pixels))) glyphs.push_back(std::move(*g));
  // Nothing drawable: the null slot caches none for this text and size.
  if (glyphs.empty()) return slot;
  // One line on the face's baseline, a pixel of room around it.
  const int ascent = int(std::ceil(emoji_face_ascent(float(pixels))));
  // Starting top at 0 and bottom at pixels keeps the box at least one line tall; it grows only for
  // glyphs reaching above the ascent or below that height.
  int width = 0, top = 0, bottom = pixels;
  float pen = 0;
  for (const auto& g : glyphs) {
    width = std::max(width, int(std::ceil(pen)) + g.x0 + g.width);
    top = std::min(top, ascent + g.y0);
    bottom = std::max(bottom, ascent + g.y0 + g.height);
    pen += g.advance;
  }
  width = std::max(width, int(std::ceil(pen)));
  if (width <= 0) return slot;
  ColorImage image;
  // Two more pixels give a transparent border on each side, matching the 1 added to each glyph's
  // origin below.
  image.width = std::uint32_t(width + 2);
  image.height = std::uint32_t(bottom - top + 2);
  image.source_width = float(image.width);
  image.source_height = float(image.height);
  image.pixels.assign(std::size_t(image.width) * image.height, Color32::transparent());
  pen = 0;
  for (const auto& g : glyphs) {
    const int gx = 1 + int(std::lround(pen)) + g.x0, gy = 1 + ascent + g.y0 - top;
    for (int y = 0; y < g.height; ++y)
      for (int x = 0; x < g.width; ++x) {
        const int px = gx + x, py = gy + y;
        if (px < 0 || py < 0 || px >= int(image.width) || py >= int(image.height)) continue;
        const std::uint8_t a = g.coverage[std::size_t(y) * g.width + x];
        Color32& out = image.pixels[std::size_t(py) * image.width + px];
        // Where glyphs overlap the stronger coverage wins instead of adding, and white
        // premultiplied by coverage lets the picture be tinted like text.
        if (a > out.a) out = Color32::premultiplied(a, a, a, a);
      }
    pen += g.advance;
  }
  slot = ctx.textures().upload("emoji-text-" + key, image, kLinearPlain);
  return slot;
}

}  // namespace brusk::look
