#include "look/emoji_face.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "assets/embedded.h"

namespace brusk::look {
namespace {

constexpr char32_t kLabelEmoji[] = {
    U'\U0001F514',  // bell
    U'\U0001F465',  // busts in silhouette (Members)
    U'\U0001F44F',  // clapping hands (applause)
    U'\U0001F441',  // eye ("Seen by")
    U'\U0001F6E1',  // shield (My profile)
    U'\U0001F512',  // lock (Privacy and safety)
    U'\U0001F4AC',  // speech balloon (Whispers, chats, channels)
    U'\U0001F4DC',  // scroll (News, rules)
    U'\U0001F30D',  // globe (World)
    U'\U0001F3E6',  // bank (Guild Vault)
    U'\U0001F525',  // fire
    U'\U0001F319',  // crescent moon
    U'\U0001F33F',  // herb
    U'\U0001F3AF',  // direct hit
    U'\u2709',      // envelope (Mail)
    U'\u2694',      // crossed swords
    U'\u2696',      // scales
    U'\u2B50',      // star
    U'\u2795',      // plus (Join or create)
    U'\u25B6',      // play
    U'\u2764',      // heart
};

// The face, read once; the embedded bytes live as long as the program.
struct Face {
  stbtt_fontinfo info{};
  bool ok = false;
};

const Face& face() {
  static const Face f = [] {
    Face out;
    const auto bytes = assets::find(kEmojiFaceFile);
    if (bytes && !bytes->empty())
      out.ok = stbtt_InitFont(&out.info, bytes->data(), stbtt_GetFontOffsetForIndex(bytes->data(), 0)) != 0;
    return out;
  }();
  return f;
}

// stb_truetype keeps no state between calls but its scratch allocations;
// one lock keeps the worker that bakes and the interface apart anyway.
std::mutex& face_mutex() {
  static std::mutex m;
  return m;
}

}  // namespace

std::span<const char32_t> label_emoji() { return kLabelEmoji; }

char32_t next_character(const char*& s, const char* end) {
  const auto* u = reinterpret_cast<const unsigned char*>(s);
  const unsigned char b = u[0];
  const int n = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
  if (n < 0 || end - s <= n) {
    ++s;
    return n == 0 ? b : 0xFFFD;
  }
  char32_t c = n == 0 ? b : b & (0x3F >> n);
  for (int i = 1; i <= n; ++i) {
    if ((u[i] & 0xC0) != 0x80) {
      ++s;
      return 0xFFFD;
    }
    c = (c << 6) | (u[i] & 0x3F);
  }
  s += n + 1;
  // Overlong forms, surrogates and values past Unicode are not characters.
  static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
  if (c < kLeast[n] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return 0xFFFD;
  return c;
}

bool emoji_face_has(char32_t c) {
  const Face& f = face();
  if (!f.ok) return false;
  std::lock_guard lock(face_mutex());
  return stbtt_FindGlyphIndex(&f.info, static_cast<int>(c)) != 0;
}

std::optional<FaceGlyph> emoji_face_glyph(char32_t c, float pixels) {
  const Face& f = face();
  if (!f.ok || pixels <= 0) return std::nullopt;
  std::lock_guard lock(face_mutex());
  const int index = stbtt_FindGlyphIndex(&f.info, static_cast<int>(c));
  if (index == 0) return std::nullopt;
  const float scale = stbtt_ScaleForPixelHeight(&f.info, pixels);
  FaceGlyph g;
  int advance = 0, bearing = 0;
  stbtt_GetGlyphHMetrics(&f.info, index, &advance, &bearing);
  g.advance = std::round(advance * scale);
  int x1 = 0, y1 = 0;
  stbtt_GetGlyphBitmapBox(&f.info, index, scale, scale, &g.x0, &g.y0, &x1, &y1);
  g.width = std::max(x1 - g.x0, 0);
  g.height = std::max(y1 - g.y0, 0);
  g.coverage.assign(static_cast<std::size_t>(g.width) * g.height, 0);
  if (g.width > 0 && g.height > 0)
    stbtt_MakeGlyphBitmap(&f.info, g.coverage.data(), g.width, g.height, g.width, scale, scale, index);
  return g;
}

std::optional<float> emoji_face_advance(char32_t c, float pixels) {
  const Face& f = face();
  if (!f.ok || pixels <= 0) return std::nullopt;
  std::lock_guard lock(face_mutex());
  const int index = stbtt_FindGlyphIndex(&f.info, static_cast<int>(c));
  if (index == 0) return std::nullopt;
  int advance = 0, bearing = 0;
  stbtt_GetGlyphHMetrics(&f.info, index, &advance, &bearing);
  return std::round(advance * stbtt_ScaleForPixelHeight(&f.info, pixels));
}

float emoji_face_ascent(float pixels) {
  const Face& f = face();
  if (!f.ok) return 0;
  std::lock_guard lock(face_mutex());
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&f.info, &ascent, &descent, &gap);
  return ascent * stbtt_ScaleForPixelHeight(&f.info, pixels);
}

std::vector<char32_t> emoji_face_characters(std::string_view text) {
  std::vector<char32_t> out;
  const char* s = text.data();
  const char* end = s + text.size();
  while (s < end) {
    const char32_t c = next_character(s, end);
    if (c == 0xFE0F || c == 0x200D) continue;
    out.push_back(c);
  }
  return out;
}

}  // namespace brusk::look
