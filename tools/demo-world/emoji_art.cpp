/*
 * Draws a 32x32 picture for an emoji from its code, name and Unicode category, and returns it as a
 * TGA file. A Canvas takes shapes given as signed-distance functions on a 64-unit square and
 * blends each into straight-alpha pixels, supersampling only the pixels on an edge. Motif
 * functions pick shapes and colours from words in the name, and a hash of the code supplies every
 * remaining variation, so the same code always gives the same picture. emoji_picture_tga first
 * tries the launcher's own control pictures, then dispatches on category, and falls back to a
 * coloured puzzle piece. tga_of_rgba writes the pixels bottom-up as BGRA, run-length encoded or
 * raw, followed by the standard TGA 2.0 footer.
 */
#include "tools/demo-world/emoji_art.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <optional>
#include <span>
#include <vector>

namespace brusk::demo_world {
namespace {

// With 64 units over 32 pixels, each pixel covers 2 units.
constexpr int kSize = 32;        // pixels
constexpr float kUnit = 64.0f;   // shapes are laid out on a 64-unit square
// Edge pixels are sampled on a 3x3 grid, giving 9 samples.
constexpr int kSamples = 3;      // per pixel side

// Colour channels are not premultiplied by alpha; over() keeps them in that form.
struct Px {
  float r = 0, g = 0, b = 0, a = 0;  // straight, 0..1
};

Px rgb(int r, int g, int b) { return {r / 255.f, g / 255.f, b / 255.f, 1}; }
// shade scales the colour channels toward black, while lighten moves each channel toward white by
// k: with k = 0.5, a channel of 0.2 becomes 0.6. Both leave alpha unchanged.
Px shade(Px c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
Px lighten(Px c, float k) { return {c.r + (1 - c.r) * k, c.g + (1 - c.g) * k, c.b + (1 - c.b) * k, c.a}; }

using Shape = std::function<float(float, float)>;  // signed distance in units, negative inside

// Holds kSize*kSize pixels in rows from the top; each paint() blends a whole shape over what is
// already there, so later calls appear on top.
class Canvas {
 public:
  Canvas() : px_(kSize * kSize) {}
  void paint(const Shape& shape, Px c) {
    // step is 2 units, so half_diagonal comes to about 1.414 units, half a pixel's diagonal.
    const float step = kUnit / kSize;
    // Distances are true enough that a pixel whose centre lies further from
    // the edge than its half diagonal is wholly in or out: only pixels on an
    // edge are sampled finer.
    const float half_diagonal = step * 0.7072f;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        // The shape is first sampled at the pixel centre to decide whether the pixel needs finer
        // sampling.
        const float d = shape((x + 0.5f) * step, (y + 0.5f) * step);
        if (d > half_diagonal) continue;
        if (d < -half_diagonal) {
          over(px_[y * kSize + x], c, 1);
          continue;
        }
        int in = 0;
        for (int sy = 0; sy < kSamples; ++sy)
          for (int sx = 0; sx < kSamples; ++sx)
            in += shape((x + (sx + 0.5f) / kSamples) * step, (y + (sy + 0.5f) / kSamples) * step) <= 0;
        // A pixel with no sub-sample inside is left untouched.
        if (in) over(px_[y * kSize + x], c, float(in) / (kSamples * kSamples));
      }
  }
  // Converts each pixel to bytes and hands the rows to tga_of_rgba with run-length encoding on.
  std::string tga() const {
    std::vector<unsigned char> rgba(kSize * kSize * 4);
    for (std::size_t i = 0; i < px_.size(); ++i) {
      const Px& p = px_[i];
      rgba[4 * i] = to_byte(p.r), rgba[4 * i + 1] = to_byte(p.g), rgba[4 * i + 2] = to_byte(p.b);
      rgba[4 * i + 3] = to_byte(p.a);
    }
    return tga_of_rgba(kSize, kSize, rgba.data(), true);
  }

 private:
  // Clamps to 0..1 and rounds to the nearest step, so 0.5 becomes 128.
  static unsigned char to_byte(float v) { return static_cast<unsigned char>(std::lround(std::clamp(v, 0.f, 1.f) * 255)); }
  // Source-over blend in straight alpha: alpha is the colour's alpha times coverage, and the
  // colour channels are divided by the result alpha. Opaque colour at coverage 4/9 over an empty
  // pixel gives alpha 0.444 with the colour itself unchanged.
  static void over(Px& d, Px c, float k) {
    const float a = std::clamp(c.a * k, 0.0f, 1.0f);
    const float out = a + d.a * (1 - a);
    // When both the source and the pixel are fully transparent the pixel stays as it is, which
    // avoids a division by zero.
    if (out <= 0) return;
    d.r = (c.r * a + d.r * d.a * (1 - a)) / out;
    d.g = (c.g * a + d.g * d.a * (1 - a)) / out;
    d.b = (c.b * a + d.b * d.a * (1 - a)) / out;
    d.a = out;
  }
  std::vector<Px> px_;
};

// ---- shapes

float circle(float x, float y, float cx, float cy, float r) { const float dx = x - cx, dy = y - cy;
  return std::sqrt(dx * dx + dy * dy) - r; }
// The largest of the four half-plane distances to the box sides; negative only inside the box.
float box(float x, float y, float x0, float y0, float x1, float y1) {
  return std::max(std::max(x0 - x, x - x1), std::max(y0 - y, y - y1));
}
// Shrinks the box by r on each side and then subtracts r, which gives corners rounded with radius
// r.
float rounded(float x, float y, float x0, float y0, float x1, float y1, float r) {
  return box(x, y, x0 + r, y0 + r, x1 - r, y1 - r) - r;
}
// Projects the point onto segment AB, clamps to the endpoints with t in 0..1, and subtracts r, so
// r > 0 makes a capsule and r = 0 gives the plain distance to the segment.
float segment(float x, float y, float ax, float ay, float bx, float by, float r) {
  const float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
  const float t = std::clamp((px * dx + py * dy) / (dx * dx + dy * dy), 0.f, 1.f);
  const float ex = px - dx * t, ey = py - dy * t;
  return std::sqrt(ex * ex + ey * ey) - r;
}
// A band of width 2w centred on the circle of radius r.
float ring(float x, float y, float cx, float cy, float r, float w) { return std::abs(circle(x, y, cx, cy, r)) - w; }
using Point = std::pair<float, float>;
// The sign comes from an even-odd crossing test and the magnitude from the nearest edge; j starts
// at the last vertex, so the closing edge is included.
float polygon(float x, float y, std::span<const Point> p) {
  bool inside = false;
  float d = 1e9f;
  for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
    auto [xi, yi] = p[i];
    auto [xj, yj] = p[j];
    // An edge is counted only when its ends lie on opposite sides of y, which also keeps yj - yi
    // from being zero in the division.
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
    d = std::min(d, segment(x, y, xi, yi, xj, yj, 0));
  }
  return inside ? -d : d;
}
// The listed form allocates nothing: shapes are asked for every pixel.
float polygon(float x, float y, std::initializer_list<Point> p) { return polygon(x, y, std::span<const Point>(p.begin(), p.size())); }
// Returns 2*points vertices alternating between outer and 0.45*outer, starting straight up and
// stepping pi/points each time: 10 vertices 36 degrees apart for five points.
std::vector<std::pair<float, float>> star_points(float cx, float cy, float outer, int points = 5) {
  std::vector<std::pair<float, float>> p;
  for (int i = 0; i < 2 * points; ++i) {
    const float r = i % 2 ? outer * 0.45f : outer;
    const float a = -std::numbers::pi_v<float> / 2 + float(i) * std::numbers::pi_v<float> / points;
    p.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
  }
  return p;
}
// The point is mapped into the heart's own 64-unit frame, and the distance is multiplied by s
// again to return to canvas units, so s = 0.3 gives the small eye hearts.
float heart(float x, float y, float cx, float cy, float s) {
  // Two lobes and a point, scaled by s (1 fills the square).
  const float u = (x - cx) / s + 32, v = (y - cy) / s + 32;
  // The third term is a wedge below v = 24 whose two slanted sides meet at (32, 56), the heart's
  // point, joined to the two lobes.
  const float d = std::min({circle(u, v, 22, 24, 13), circle(u, v, 42, 24, 13),
                            std::max({-(v - 24), (u - 32) + (v - 56) * 0.9f, -(u - 32) + (v - 56) * 0.9f})});
  return d * s;
}

// ---- colours and words

std::uint32_t hash_of(std::string_view text) {
  // Hashes the code with 32-bit FNV-1a over its bytes, then mixes the bits further with shifts and
  // a multiply, so the different bit ranges used by the motifs vary independently.
  std::uint32_t h = 2166136261u;
  for (char c : text) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  h ^= h >> 15;
  h *= 0x2c1b3c6du;
  h ^= h >> 12;
  return h;
}

// HSV to RGB with the hue wrapped into 0..1. For h = 0.25 at the defaults, the sector is 1, c =
// 0.585 and m = 0.315, giving roughly (0.61, 0.9, 0.32), a yellow-green.
Px hue(float h, float s = 0.65f, float v = 0.9f) {
  h = h - std::floor(h);
  const float c = v * s, x = c * (1 - std::abs(std::fmod(h * 6, 2.0f) - 1)), m = v - c;
  float r = 0, g = 0, b = 0;
  switch (int(h * 6) % 6) {
    case 0: r = c, g = x; break;
    case 1: r = x, g = c; break;
    case 2: g = c, b = x; break;
    case 3: g = x, b = c; break;
    case 4: r = x, b = c; break;
    default: r = c, b = x; break;
  }
  return {r + m, g + m, b + m, 1};
}

// A plain substring test, so "cat" also matches any name that contains those letters.
bool has(std::string_view name, std::string_view word) { return name.find(word) != std::string_view::npos; }
bool has_any(std::string_view name, std::initializer_list<std::string_view> words) {
  return std::any_of(words.begin(), words.end(), [&](std::string_view w) { return has(name, w); });
}

// A colour the name asks for, if any.
std::optional<Px> named_colour(std::string_view name) {
  // The first listed word found in the name wins, which is why "light blue" comes before "blue".
  struct Named {
    std::string_view word;
    Px colour;
  };
  static const Named colours[] = {
      {"light blue", rgb(120, 196, 240)}, {"red", rgb(221, 46, 68)},     {"orange", rgb(244, 144, 12)},
      {"yellow", rgb(253, 203, 88)},      {"green", rgb(120, 177, 89)},  {"blue", rgb(85, 172, 238)},
      {"purple", rgb(170, 142, 214)},     {"brown", rgb(160, 110, 60)},  {"black", rgb(49, 55, 61)},
      {"white", rgb(240, 240, 236)},      {"pink", rgb(244, 171, 186)},  {"grey", rgb(150, 150, 150)},
      {"gold", rgb(255, 209, 89)},        {"silver", rgb(200, 204, 210)}};
  for (const auto& c : colours)
    if (has(name, c.word)) return c.colour;
  return std::nullopt;
}

// Longer tones are tested first because "light skin tone" and "dark skin tone" also occur inside
// "medium-light" and "medium-dark"; a name with no tone gets the default yellow.
Px skin_of(std::string_view name) {
  if (has(name, "medium-light skin tone")) return rgb(226, 187, 150);
  if (has(name, "medium-dark skin tone")) return rgb(164, 109, 73);
  if (has(name, "light skin tone")) return rgb(248, 222, 196);
  if (has(name, "medium skin tone")) return rgb(199, 148, 106);
  if (has(name, "dark skin tone")) return rgb(110, 72, 50);
  return rgb(255, 204, 77);
}

// Shared dark colour for eyes, mouths and outlines, plus an off-white for eye whites, sails and
// tile glyphs.
const Px kInk = rgb(60, 40, 20);
const Px kWhite = rgb(245, 240, 228);

// ---- motifs

void face(Canvas& c, std::string_view name, Px skin) {
  // Layers go head, rim, eyes, mouth, then tongue and tear, each painted over the last; only the
  // first matching eye branch and the first matching mouth branch are drawn.
  c.paint([](float x, float y) { return circle(x, y, 32, 33, 28); }, skin);
  c.paint([](float x, float y) { return ring(x, y, 32, 33, 28, 1.2f); }, shade(skin, 0.7f));
  // Eyes.
  if (has(name, "heart")) {
    // Heart, star and cross eyes are drawn at the same two centres, x = 22 and x = 42.
    for (float ex : {22.f, 42.f}) c.paint([ex](float x, float y) { return heart(x, y, ex, 27, 0.3f); }, rgb(221, 46, 68));
  } else if (has(name, "star")) {
    for (float ex : {22.f, 42.f}) {
      const auto p = star_points(ex, 27, 7);
      c.paint([p](float x, float y) { return polygon(x, y, p); }, rgb(255, 170, 40));
    }
  } else if (has_any(name, {"dizzy", "knocked", "x-"})) {
    for (float ex : {22.f, 42.f}) {
      c.paint([ex](float x, float y) { return segment(x, y, ex - 4, 23, ex + 4, 31, 1.6f); }, kInk);
      c.paint([ex](float x, float y) { return segment(x, y, ex + 4, 23, ex - 4, 31, 1.6f); }, kInk);
    }
  } else if (has_any(name, {"sunglasses", "disguised"})) {
    c.paint([](float x, float y) { return std::min(rounded(x, y, 12, 21, 30, 32, 4), rounded(x, y, 34, 21, 52, 32, 4)); },
            rgb(40, 44, 52));
    c.paint([](float x, float y) { return segment(x, y, 28, 24, 36, 24, 1.5f); }, rgb(40, 44, 52));
  } else if (has(name, "wink")) {
    c.paint([](float x, float y) { return circle(x, y, 22, 27, 3.6f); }, kInk);
    // Wink: the left eye is an open dot, while the right keeps only the upper part of a small
    // ring, above y = 29, drawn as a closed-eye arc.
    c.paint([](float x, float y) { return std::max(ring(x, y, 42, 30, 5, 1.5f), y - 29); }, kInk);
  } else if (has_any(name, {"smiling eyes", "squinting", "relieved", "sleeping", "closed", "grimacing", "pensive",
                            "kissing face with closed"})) {
    for (float ex : {22.f, 42.f})
      c.paint([ex](float x, float y) { return std::max(ring(x, y, ex, 30, 5, 1.5f), y - 29); }, kInk);
  } else if (has_any(name, {"rolling eyes", "upside", "monocle", "raised eyebrow"})) {
    c.paint([](float x, float y) { return circle(x, y, 22, 26, 5); }, kWhite);
    c.paint([](float x, float y) { return circle(x, y, 42, 26, 5); }, kWhite);
    c.paint([](float x, float y) { return std::min(circle(x, y, 23, 24, 2.5f), circle(x, y, 43, 24, 2.5f)); }, kInk);
  } else {
    // Eyes widen from 3.6 to 4.8 units for startled names.
    const float r = has_any(name, {"astonished", "flushed", "screaming", "fearful", "anxious"}) ? 4.8f : 3.6f;
    c.paint([r](float x, float y) { return std::min(circle(x, y, 22, 27, r), circle(x, y, 42, 27, r)); }, kInk);
  }
  // Mouth.
  if (has_any(name, {"frowning", "sad", "crying", "disappointed", "worried", "weary", "tired", "confounded",
                     "persevering", "pouting", "angry", "enraged", "loudly", "unamused", "downcast", "anguished"})) {
    // The ring is centred at y = 54 and clipped to y <= 48, which leaves its top arc curving
    // upward: a frown.
    c.paint([](float x, float y) { return std::max(ring(x, y, 32, 54, 11, 2.2f), y - 48); }, kInk);
  } else if (has_any(name, {"open mouth", "astonished", "hushed", "screaming", "yawning", "surprised", "exploding"})) {
    c.paint([](float x, float y) { return circle(x, y, 32, 45, 6); }, kInk);
  } else if (has_any(name, {"neutral", "expressionless", "zipper", "without mouth", "grimacing", "shaking", "diagonal"})) {
    c.paint([](float x, float y) { return segment(x, y, 22, 45, 42, 45, 2); }, kInk);
  } else if (has_any(name, {"kiss", "whistl"})) {
    c.paint([](float x, float y) { return ring(x, y, 33, 45, 3.5f, 1.5f); }, kInk);
  } else if (has_any(name, {"grinning", "beaming", "laugh", "tears of joy", "rolling on"})) {
    // Two layers: a dark half-disc below y = 39, then a smaller pink half-disc inside it, below y
    // = 40, leaving a dark rim.
    c.paint([](float x, float y) { return std::max(circle(x, y, 32, 38, 14), -(y - 39)); }, kInk);
    c.paint([](float x, float y) { return std::max(circle(x, y, 32, 38, 12), -(y - 40)); }, rgb(240, 120, 110));
  } else {
    // The default smile is the lower part of a ring centred at y = 35, kept below y = 39.
    c.paint([](float x, float y) { return std::max(ring(x, y, 32, 35, 13, 2.2f), -(y - 39)); }, kInk);
  }
  if (has(name, "tongue")) c.paint([](float x, float y) { return circle(x, y, 35, 51, 5); }, rgb(230, 90, 100));
  // The drop is a circle joined to a triangle, which gives a point at the top.
  if (has_any(name, {"tear", "crying", "sweat", "cold"}))
    c.paint([](float x, float y) {
      return std::min(circle(x, y, 50, 40, 4.5f), polygon(x, y, {{46, 39}, {54, 39}, {50, 30}}));
    }, rgb(90, 170, 240));
}

// Shirt colour comes from h % 360 and hair from h / 7 % 5, so both vary by code while the skin
// follows any tone named.
void person(Canvas& c, std::string_view name, std::uint32_t h) {
  const Px skin = skin_of(name);
  const Px shirt = hue(float(h % 360) / 360.f, 0.55f, 0.8f);
  const Px hair = std::array{rgb(60, 40, 25), rgb(120, 80, 40), rgb(220, 180, 90), rgb(170, 60, 30), rgb(200, 200, 200)}[h / 7 % 5];
  // The shirt is the part of a large circle lying below y = 42, painted first so the head sits
  // over it.
  c.paint([](float x, float y) { return std::max(circle(x, y, 32, 66, 26), -(y - 42)); }, shirt);
  c.paint([](float x, float y) { return circle(x, y, 32, 26, 15); }, skin);
  // Hair is the top cap of a circle slightly larger than the head, cut at y = 19 and laid over the
  // head.
  if (!has(name, "bald")) c.paint([](float x, float y) { return std::max(circle(x, y, 32, 24, 16), y - 19); }, hair);
  c.paint([](float x, float y) { return std::min(circle(x, y, 26, 27, 2), circle(x, y, 38, 27, 2)); }, kInk);
}

void hand(Canvas& c, std::string_view name, std::uint32_t h) {
  const Px skin = skin_of(name);
  // Fist and thumbs give no raised fingers, victory gives 2, index gives 1, and every other hand
  // gives 4.
  const int fingers = has_any(name, {"fist", "thumbs"}) ? 0 : has(name, "victory") ? 2 : has(name, "index") ? 1 : 4;
  c.paint([](float x, float y) { return rounded(x, y, 17, 30, 47, 58, 9); }, skin);
  for (int i = 0; i < fingers; ++i) {
    // Fewer than 3 fingers are shifted 7 units toward the middle: 2 fingers stand at x = 28 and
    // 35.5, while 4 stand at 21, 28.5, 36 and 43.5.
    const float fx = 21.f + float(i) * 7.5f + (fingers < 3 ? 7.f : 0.f);
    c.paint([fx](float x, float y) { return segment(x, y, fx, 34, fx, 12, 3.4f); }, skin);
  }
  // Hands with no raised fingers get a thumb instead.
  if (fingers == 0) c.paint([](float x, float y) { return segment(x, y, 20, 36, 18, 18, 4.5f); }, skin);
  // A 1-unit band around the palm's edge, painted last so it outlines the fingers' bases too.
  c.paint([](float x, float y) { return std::abs(rounded(x, y, 17, 30, 47, 58, 9)) - 1.0f; }, shade(skin, 0.65f));
  (void)h;
}

// Fur comes from h % 8 and the ear style from h / 11 % 3; ears are painted first so the head
// covers their bases.
void animal(Canvas& c, std::uint32_t h) {
  static const Px furs[] = {rgb(160, 110, 60), rgb(230, 170, 90), rgb(120, 120, 128), rgb(240, 230, 215),
                            rgb(90, 70, 50),   rgb(250, 150, 60), rgb(200, 140, 110), rgb(110, 160, 90)};
  const Px fur = furs[h % std::size(furs)];
  const int ears = h / 11 % 3;
  if (ears == 0) {
    c.paint([](float x, float y) { return std::min(circle(x, y, 14, 16, 9), circle(x, y, 50, 16, 9)); }, shade(fur, 0.8f));
  } else if (ears == 1) {
    c.paint([](float x, float y) {
      return std::min(polygon(x, y, {{8, 30}, {14, 2}, {28, 18}}), polygon(x, y, {{56, 30}, {50, 2}, {36, 18}}));
    }, shade(fur, 0.8f));
  } else {
    c.paint([](float x, float y) { return std::min(segment(x, y, 22, 24, 16, 2, 5), segment(x, y, 42, 24, 48, 2, 5)); },
            shade(fur, 0.8f));
  }
  c.paint([](float x, float y) { return circle(x, y, 32, 36, 23); }, fur);
  c.paint([](float x, float y) { return circle(x, y, 32, 45, 10); }, lighten(fur, 0.45f));
  c.paint([](float x, float y) { return std::min(circle(x, y, 23, 31, 3.2f), circle(x, y, 41, 31, 3.2f)); }, kInk);
  c.paint([](float x, float y) { return circle(x, y, 32, 42, 3.5f); }, kInk);
}

void plant(Canvas& c, std::string_view name, std::uint32_t h) {
  const Px stem = rgb(90, 150, 70);
  if (has_any(name, {"tree", "palm", "cactus", "leaf", "herb", "seedling", "shamrock", "clover", "sheaf", "plant"})) {
    // Maple and fallen leaves are orange; other foliage takes a green hue between 0.25 and 0.3475
    // from h % 40.
    const Px leaf = has_any(name, {"maple", "fallen"}) ? rgb(220, 110, 40) : hue(0.25f + float(h % 40) / 400.f, 0.6f, 0.75f);
    c.paint([](float x, float y) { return segment(x, y, 32, 60, 32, 28, 4); }, rgb(130, 90, 50));
    c.paint([](float x, float y) { return std::min({circle(x, y, 32, 22, 16), circle(x, y, 20, 32, 11), circle(x, y, 44, 32, 11)}); },
            leaf);
    return;
  }
  // A flower's petals use the named colour if one is given, otherwise a pale hue from the hash.
  const Px petal = named_colour(name).value_or(hue(float(h % 360) / 360.f, 0.5f, 0.95f));
  c.paint([](float x, float y) { return segment(x, y, 32, 60, 32, 30, 2.5f); }, stem);
  c.paint([](float x, float y) { return std::min(circle(x, y, 22, 50, 6), circle(x, y, 42, 46, 6)); }, stem);
  // Five petals at 72-degree steps, on a circle of radius 11 around (32, 24), starting straight
  // up; the centre disc is painted over them.
  for (int i = 0; i < 5; ++i) {
    const float a = float(i) * 2 * std::numbers::pi_v<float> / 5;
    c.paint([a](float x, float y) { return circle(x, y, 32 + 11 * std::sin(a), 24 - 11 * std::cos(a), 8); }, petal);
  }
  c.paint([](float x, float y) { return circle(x, y, 32, 24, 6); }, rgb(250, 210, 80));
}

void food(Canvas& c, std::string_view name, std::uint32_t h) {
  if (has_any(name, {"cup", "glass", "bottle", "tea", "coffee", "beer", "wine", "cocktail", "juice", "milk", "mate",
                     "sake", "tumbler", "beverage", "drink", "champagne"})) {
    // A drink shows a pale glass with the liquid as a smaller trapezoid inside it.
    const Px liquid = named_colour(name).value_or(hue(float(h % 360) / 360.f, 0.6f, 0.7f));
    c.paint([](float x, float y) { return polygon(x, y, {{14, 14}, {50, 14}, {45, 58}, {19, 58}}); }, rgb(220, 230, 235));
    c.paint([](float x, float y) { return polygon(x, y, {{17, 26}, {47, 26}, {44, 55}, {20, 55}}); }, liquid);
    return;
  }
  // Baked food is a wedge: a crust triangle with a filling triangle inside it, coloured by a hue
  // within the first 60 degrees.
  if (has_any(name, {"bread", "cake", "pie", "sandwich", "pizza", "taco", "burrito", "cookie", "cheese", "bacon"})) {
    const Px crust = rgb(220, 160, 80);
    c.paint([](float x, float y) { return polygon(x, y, {{8, 52}, {56, 52}, {32, 12}}); }, crust);
    c.paint([](float x, float y) { return polygon(x, y, {{14, 48}, {50, 48}, {32, 20}}); }, hue(float(h % 60) / 360.f, 0.55f, 0.95f));
    return;
  }
  // Anything else is a round fruit with a lighter highlight, a stalk and a leaf.
  const Px skin = named_colour(name).value_or(hue(float(h % 360) / 360.f, 0.7f, 0.9f));
  c.paint([](float x, float y) { return circle(x, y, 32, 38, 22); }, skin);
  c.paint([](float x, float y) { return circle(x, y, 25, 30, 6); }, lighten(skin, 0.5f));
  c.paint([](float x, float y) { return segment(x, y, 32, 18, 36, 8, 2.5f); }, rgb(120, 80, 40));
  // The leaf is one circle minus another, taking the maximum with the negated second distance,
  // which leaves a crescent.
  c.paint([](float x, float y) { return std::max(circle(x, y, 44, 12, 8), -circle(x, y, 36, 20, 8)); }, rgb(100, 170, 70));
}

// Air vehicles are a diagonal fuselage with a crossing wing, boats a hull with a sail, and
// everything else a car body with a cabin, window and two wheels.
void vehicle(Canvas& c, std::string_view name, std::uint32_t h) {
  const Px body = named_colour(name).value_or(hue(float(h % 360) / 360.f, 0.65f, 0.85f));
  if (has_any(name, {"plane", "rocket", "helicopter", "satellite", "parachute", "saucer"})) {
    c.paint([](float x, float y) { return segment(x, y, 10, 54, 54, 10, 6); }, body);
    c.paint([](float x, float y) { return segment(x, y, 18, 24, 40, 46, 4.5f); }, shade(body, 0.8f));
    return;
  }
  if (has_any(name, {"ship", "boat", "canoe", "ferry", "sailboat", "anchor"})) {
    c.paint([](float x, float y) { return polygon(x, y, {{6, 40}, {58, 40}, {48, 54}, {16, 54}}); }, body);
    c.paint([](float x, float y) { return polygon(x, y, {{30, 36}, {30, 8}, {50, 36}}); }, kWhite);
    return;
  }
  c.paint([](float x, float y) { return rounded(x, y, 6, 26, 58, 48, 6); }, body);
  c.paint([](float x, float y) { return rounded(x, y, 16, 14, 46, 32, 6); }, body);
  c.paint([](float x, float y) { return rounded(x, y, 20, 18, 42, 27, 2); }, rgb(180, 220, 240));
  c.paint([](float x, float y) { return std::min(circle(x, y, 18, 50, 7), circle(x, y, 46, 50, 7)); }, rgb(40, 40, 46));
}

void sky(Canvas& c, std::string_view name, std::uint32_t h) {
  if (has_any(name, {"moon", "crescent"})) {
    // Cutting a circle away from a larger one leaves a crescent.
    c.paint([](float x, float y) { return std::max(circle(x, y, 32, 32, 26), -circle(x, y, 44, 24, 22)); }, rgb(255, 209, 89));
  } else if (has_any(name, {"cloud", "rain", "snow", "fog", "tornado", "umbrella"})) {
    c.paint([](float x, float y) { return std::min({circle(x, y, 22, 34, 12), circle(x, y, 36, 26, 15), circle(x, y, 46, 36, 10),
                                                    rounded(x, y, 12, 34, 56, 46, 6)}); }, rgb(225, 230, 238));
    if (has_any(name, {"rain", "umbrella"}))
      for (int i = 0; i < 3; ++i) c.paint([i](float x, float y) { return segment(x, y, 22.f + i * 10, 50, 19.f + i * 10, 58, 1.8f); },
                                          rgb(90, 170, 240));
  } else if (has_any(name, {"star", "comet", "sparkle"})) {
    const auto p = star_points(32, 34, 28);
    c.paint([p](float x, float y) { return polygon(x, y, p); }, rgb(255, 209, 89));
  } else if (has_any(name, {"fire", "flame"})) {
    c.paint([](float x, float y) { return std::min(circle(x, y, 32, 42, 18), segment(x, y, 32, 40, 34, 6, 9)); }, rgb(244, 144, 12));
    c.paint([](float x, float y) { return circle(x, y, 32, 46, 9); }, rgb(253, 203, 88));
  } else if (has_any(name, {"droplet", "wave", "water"})) {
    c.paint([](float x, float y) { return std::min(circle(x, y, 32, 40, 16), polygon(x, y, {{17, 36}, {47, 36}, {32, 6}})); },
            rgb(90, 170, 240));
  } else if (has_any(name, {"globe", "earth", "world", "map"})) {
    c.paint([](float x, float y) { return circle(x, y, 32, 32, 28); }, rgb(85, 172, 238));
    // The land mass's x position shifts with h % 7, so globes differ by code.
    c.paint([h](float x, float y) { return std::min(circle(x, y, 22.f + float(h % 7), 24, 12), circle(x, y, 42, 44, 10)); },
            rgb(120, 177, 89));
  } else {
    // The fallback is a sun: a disc with 8 rays at 45-degree steps, each running from radius 19 to
    // 27.
    c.paint([](float x, float y) { return circle(x, y, 32, 32, 14); }, rgb(255, 200, 60));
    for (int i = 0; i < 8; ++i) {
      const float a = float(i) * std::numbers::pi_v<float> / 4;
      c.paint([a](float x, float y) {
        return segment(x, y, 32 + 19 * std::cos(a), 32 + 19 * std::sin(a), 32 + 27 * std::cos(a), 32 + 27 * std::sin(a), 2.5f);
      }, rgb(255, 200, 60));
    }
  }
}

void clock_face(Canvas& c, std::uint32_t h) {
  c.paint([](float x, float y) { return circle(x, y, 32, 32, 27); }, rgb(200, 204, 210));
  c.paint([](float x, float y) { return circle(x, y, 32, 32, 23); }, kWhite);
  // The hour hand's angle is (h % 12) * 30 degrees clockwise from the top, since x uses sin and y
  // uses -cos: h % 12 = 3 points right. The long hand always points up.
  const float a = float(h % 12) * std::numbers::pi_v<float> / 6;
  c.paint([a](float x, float y) { return segment(x, y, 32, 32, 32 + 13 * std::sin(a), 32 - 13 * std::cos(a), 2); }, kInk);
  c.paint([](float x, float y) { return segment(x, y, 32, 32, 32, 14, 1.5f); }, kInk);
}

// Wall and roof share one hue from h % 360 at different saturations; h / 13 % 3 chooses a house, a
// tower with 4x2 windows, or a domed hall with four columns.
void building(Canvas& c, std::uint32_t h) {
  const Px wall = hue(float(h % 360) / 360.f, 0.25f, 0.9f), roof = hue(float(h % 360) / 360.f, 0.6f, 0.65f);
  const int kind = h / 13 % 3;
  if (kind == 0) {
    c.paint([](float x, float y) { return box(x, y, 12, 28, 52, 58); }, wall);
    c.paint([](float x, float y) { return polygon(x, y, {{6, 30}, {58, 30}, {32, 6}}); }, roof);
    c.paint([](float x, float y) { return box(x, y, 27, 40, 37, 58); }, rgb(130, 90, 50));
  } else if (kind == 1) {
    c.paint([](float x, float y) { return box(x, y, 16, 8, 48, 58); }, wall);
    for (int r = 0; r < 4; ++r)
      for (int k = 0; k < 2; ++k)
        c.paint([r, k](float x, float y) { return box(x, y, 21.f + k * 13, 13.f + r * 11, 29.f + k * 13, 19.f + r * 11); },
                rgb(120, 190, 235));
  } else {
    c.paint([](float x, float y) { return box(x, y, 8, 30, 56, 58); }, wall);
    c.paint([](float x, float y) { return std::max(circle(x, y, 32, 32, 18), y - 31); }, roof);
    for (int k = 0; k < 4; ++k) c.paint([k](float x, float y) { return box(x, y, 12.f + k * 11, 36, 17.f + k * 11, 56); }, roof);
  }
}

// Medals and trophies are a ribbon above a metal disc, gold unless a colour is named; any other
// activity is a ball.
void ball(Canvas& c, std::string_view name, std::uint32_t h) {
  if (has_any(name, {"medal", "trophy"})) {
    const Px metal = named_colour(name).value_or(rgb(255, 209, 89));
    c.paint([](float x, float y) { return std::min(polygon(x, y, {{20, 4}, {28, 4}, {34, 26}, {30, 26}}),
                                                    polygon(x, y, {{44, 4}, {36, 4}, {30, 26}, {34, 26}})); }, rgb(85, 140, 230));
    c.paint([](float x, float y) { return circle(x, y, 32, 42, 17); }, metal);
    c.paint([](float x, float y) { return ring(x, y, 32, 42, 11, 1.5f); }, shade(metal, 0.7f));
    return;
  }
  const Px colour = named_colour(name).value_or(hue(float(h % 360) / 360.f, 0.6f, 0.9f));
  c.paint([](float x, float y) { return circle(x, y, 32, 32, 27); }, colour);
  // h / 5 % 3 chooses the seam: a band, an arc or a cross. Each seam is intersected with the
  // ball's circle so it stays inside the ball.
  const int seam = h / 5 % 3;
  if (seam == 0) c.paint([](float x, float y) { return std::max(std::abs(y - 32) - 2, circle(x, y, 32, 32, 27)); }, kWhite);
  else if (seam == 1) c.paint([](float x, float y) { return std::max(ring(x, y, 6, 32, 22, 1.8f), circle(x, y, 32, 32, 27)); }, kWhite);
  else c.paint([](float x, float y) { return std::max(std::min(std::abs(x - 32), std::abs(y - 32)) - 1.8f, circle(x, y, 32, 32, 27)); },
               shade(colour, 0.6f));
}

// Word groups are checked in order and the first match returns; unmatched objects become a chest,
// a bottle or a gem, chosen by h / 3 % 3.
void object(Canvas& c, std::string_view name, std::uint32_t h) {
  const Px main = named_colour(name).value_or(hue(float(h % 360) / 360.f, 0.55f, 0.85f));
  if (has_any(name, {"book", "notebook", "ledger", "scroll", "page", "memo", "clipboard", "newspaper"})) {
    c.paint([](float x, float y) { return rounded(x, y, 12, 8, 52, 58, 3); }, main);
    c.paint([](float x, float y) { return box(x, y, 18, 12, 48, 54); }, kWhite);
    for (int i = 0; i < 4; ++i) c.paint([i](float x, float y) { return segment(x, y, 23, 20.f + i * 8, 43, 20.f + i * 8, 1.2f); }, rgb(150, 150, 150));
    return;
  }
  if (has_any(name, {"key", "lock"})) {
    c.paint([](float x, float y) { return ring(x, y, 22, 24, 10, 3.5f); }, rgb(230, 190, 70));
    c.paint([](float x, float y) { return std::min({segment(x, y, 29, 31, 52, 54, 3.5f), segment(x, y, 44, 46, 50, 40, 3),
                                                    segment(x, y, 48, 50, 54, 44, 3)}); }, rgb(230, 190, 70));
    return;
  }
  if (has_any(name, {"phone", "computer", "laptop", "television", "keyboard", "desktop", "camera", "video", "radio"})) {
    c.paint([](float x, float y) { return rounded(x, y, 8, 12, 56, 46, 4); }, rgb(60, 64, 72));
    c.paint([](float x, float y) { return box(x, y, 13, 17, 51, 41); }, main);
    c.paint([](float x, float y) { return box(x, y, 22, 48, 42, 54); }, rgb(60, 64, 72));
    return;
  }
  if (has_any(name, {"sword", "dagger", "axe", "hammer", "wrench", "pick", "tool", "knife", "bow", "shield"})) {
    c.paint([](float x, float y) { return segment(x, y, 14, 50, 48, 16, 4); }, rgb(200, 204, 210));
    c.paint([](float x, float y) { return std::min(segment(x, y, 10, 42, 22, 54, 3), segment(x, y, 10, 54, 18, 46, 3)); },
            rgb(160, 110, 60));
    return;
  }
  const int kind = h / 3 % 3;
  if (kind == 0) {  // a chest
    c.paint([](float x, float y) { return rounded(x, y, 8, 22, 56, 54, 4); }, main);
    c.paint([](float x, float y) { return std::max(circle(x, y, 32, 34, 24), y - 24); }, shade(main, 0.8f));
    c.paint([](float x, float y) { return box(x, y, 28, 30, 36, 40); }, rgb(255, 209, 89));
  } else if (kind == 1) {  // a bottle
    c.paint([](float x, float y) { return std::min(rounded(x, y, 18, 24, 46, 58, 8), box(x, y, 27, 8, 37, 26)); }, main);
    c.paint([](float x, float y) { return box(x, y, 25, 6, 39, 11); }, rgb(160, 110, 60));
  } else {  // a gem
    c.paint([](float x, float y) { return polygon(x, y, {{14, 24}, {22, 12}, {42, 12}, {50, 24}, {32, 56}}); }, main);
    c.paint([](float x, float y) { return polygon(x, y, {{22, 24}, {28, 14}, {36, 14}, {42, 24}, {32, 44}}); }, lighten(main, 0.4f));
  }
}

void symbol_tile(Canvas& c, std::string_view name, std::uint32_t h) {
  // A coloured shape name, such as a colour plus "circle", draws only that shape with no tile
  // behind it.
  if (auto colour = named_colour(name); colour && has_any(name, {"circle", "square", "heart", "diamond"})) {
    if (has(name, "heart")) c.paint([](float x, float y) { return heart(x, y, 32, 32, 1); }, *colour);
    else if (has(name, "circle")) c.paint([](float x, float y) { return circle(x, y, 32, 32, 25); }, *colour);
    else if (has(name, "diamond")) c.paint([](float x, float y) { return std::abs(x - 32) + std::abs(y - 32) - 26; }, *colour);
    else c.paint([](float x, float y) { return box(x, y, 9, 9, 55, 55); }, *colour);
    return;
  }
  // Warning words give a red tile; other tiles get a blue-green hue that varies with h % 60.
  const Px tile = has_any(name, {"prohibited", "no ", "stop", "sos", "cross mark", "exclamation", "question"})
                      ? rgb(221, 46, 68)
                      : hue(0.55f + float(h % 60) / 600.f, 0.55f, 0.85f);
  c.paint([](float x, float y) { return rounded(x, y, 5, 5, 59, 59, 9); }, tile);
  if (has(name, "arrow")) {
    // Arrows without a direction word point in one of 8 directions chosen by h % 8. The direction
    // checks run in order, so "up" overrides any word tested before it.
    float a = float(h % 8) * std::numbers::pi_v<float> / 4;
    if (has(name, "right")) a = 0;
    if (has(name, "down")) a = std::numbers::pi_v<float> / 2;
    if (has(name, "left")) a = std::numbers::pi_v<float>;
    if (has(name, "up")) a = -std::numbers::pi_v<float> / 2;
    const float ca = std::cos(a), sa = std::sin(a);
    // Rotates the point into the arrow's own frame, where the arrow points along +u, so one shaft
    // and head serve every angle.
    c.paint([=](float x, float y) {
      const float u = (x - 32) * ca + (y - 32) * sa, v = -(x - 32) * sa + (y - 32) * ca;
      return std::min(segment(u, v, -18, 0, 8, 0, 4), polygon(u, v, {{4, -12}, {20, 0}, {4, 12}}));
    }, kWhite);
    return;
  }
  // Other symbols draw one of six white glyphs on the tile, chosen by h / 17 % 6.
  switch (h / 17 % 6) {
    case 0: c.paint([](float x, float y) { return ring(x, y, 32, 32, 14, 3.5f); }, kWhite); break;
    case 1: c.paint([](float x, float y) { return polygon(x, y, {{16, 46}, {48, 46}, {32, 16}}); }, kWhite); break;
    case 2: c.paint([](float x, float y) { return std::min(segment(x, y, 32, 16, 32, 48, 4), segment(x, y, 16, 32, 48, 32, 4)); }, kWhite); break;
    case 3: for (int i = 0; i < 3; ++i) c.paint([i](float x, float y) { return box(x, y, 16.f + i * 12, 42.f - i * 9, 23.f + i * 12, 48); }, kWhite); break;
    case 4: { const auto p = star_points(32, 33, 17); c.paint([p](float x, float y) { return polygon(x, y, p); }, kWhite); break; }
    default: c.paint([](float x, float y) { return std::abs(x - 32) + std::abs(y - 32) - 15; }, kWhite); break;
  }
}

// Colours and layout come only from the hash: a is colours[k % 8], b is colours[(k / 8 + 1 + k %
// 8) % 8], third is colours[(k / 64) % 8], and bit 9 of k picks horizontal or vertical bands. For
// k = 10 the indexes are 2, 4 and 0 with horizontal bands.
void flag(Canvas& c, std::string_view code, std::uint32_t h) {
  static const Px colours[] = {rgb(221, 46, 68), rgb(240, 240, 236), rgb(40, 90, 180), rgb(250, 200, 40),
                               rgb(30, 140, 70), rgb(20, 20, 24),    rgb(120, 196, 240), rgb(240, 120, 30)};
  // Each flag takes its colours and stripes from its code.
  const std::uint32_t k = h;
  (void)code;
  const Px a = colours[k % 8], b = colours[(k / 8 + 1 + k % 8) % 8], third = colours[(k / 64) % 8];
  const bool across = (k / 512) % 2 == 0;
  c.paint([](float x, float y) { return segment(x, y, 10, 8, 10, 60, 2.2f); }, rgb(150, 150, 150));
  // The whole field is painted in a first, and the later bands cover part of it, so a shows only
  // as the top or left band.
  c.paint([](float x, float y) { return box(x, y, 13, 10, 57, 42); }, a);
  if (across) {
    c.paint([](float x, float y) { return box(x, y, 13, 21, 57, 31); }, b);
    c.paint([](float x, float y) { return box(x, y, 13, 31.5f, 57, 42); }, third);
  } else {
    c.paint([](float x, float y) { return box(x, y, 28, 10, 42, 42); }, b);
    c.paint([](float x, float y) { return box(x, y, 42.5f, 10, 57, 42); }, third);
  }
}

// ---- the launcher's own control pictures

bool special(Canvas& c, std::string_view code) {
  // Paints a fixed picture for each code listed here and returns true; any other code returns
  // false, and the caller falls through to the category motifs.
  const Px play = rgb(245, 240, 228), tile = rgb(70, 110, 170);
  auto tile_back = [&] { c.paint([](float x, float y) { return rounded(x, y, 5, 5, 59, 59, 9); }, tile); };
  if (code == "25b6") {
    tile_back();
    c.paint([](float x, float y) { return polygon(x, y, {{22, 16}, {48, 32}, {22, 48}}); }, play);
  } else if (code == "23f8") {
    tile_back();
    c.paint([](float x, float y) { return std::min(box(x, y, 20, 16, 28, 48), box(x, y, 36, 16, 44, 48)); }, play);
  } else if (code == "23ed" || code == "23ee") {
    tile_back();
    // s = -1 mirrors x about 32, so one drawing serves both directions.
    const float s = code == "23ed" ? 1.f : -1.f;
    c.paint([s](float x, float y) {
      const float u = 32 + (x - 32) * s;
      return std::min({polygon(u, y, {{14, 18}, {30, 32}, {14, 46}}), polygon(u, y, {{30, 18}, {46, 32}, {30, 46}}),
                       box(u, y, 46, 18, 51, 46)});
    }, play);
  } else if (code == "1f50a" || code == "1f507") {
    c.paint([](float x, float y) { return std::min(box(x, y, 8, 24, 20, 40), polygon(x, y, {{18, 24}, {34, 10}, {34, 54}, {18, 40}})); },
            rgb(200, 204, 210));
    if (code == "1f50a") {
      c.paint([](float x, float y) { return std::max(ring(x, y, 34, 32, 10, 2), -(x - 38)); }, rgb(200, 204, 210));
      c.paint([](float x, float y) { return std::max(ring(x, y, 34, 32, 19, 2), -(x - 42)); }, rgb(200, 204, 210));
    } else {
      c.paint([](float x, float y) { return std::min(segment(x, y, 40, 22, 56, 42, 2.5f), segment(x, y, 56, 22, 40, 42, 2.5f)); },
              rgb(221, 46, 68));
    }
  } else if (code == "1f514") {
    c.paint([](float x, float y) { return std::min(std::max(circle(x, y, 32, 30, 18), y - 30), box(x, y, 14, 29, 50, 46)); },
            rgb(255, 200, 60));
    c.paint([](float x, float y) { return rounded(x, y, 9, 44, 55, 50, 3); }, rgb(230, 170, 40));
    c.paint([](float x, float y) { return circle(x, y, 32, 54, 5); }, rgb(230, 170, 40));
  } else if (code == "1f3ae") {
    c.paint([](float x, float y) { return std::min({rounded(x, y, 8, 20, 56, 44, 10), circle(x, y, 16, 44, 9), circle(x, y, 48, 44, 9)}); },
            rgb(80, 84, 96));
    c.paint([](float x, float y) { return std::min(box(x, y, 14, 30, 26, 34), box(x, y, 18, 26, 22, 38)); }, kWhite);
    c.paint([](float x, float y) { return std::min(circle(x, y, 42, 28, 3), circle(x, y, 48, 34, 3)); }, rgb(221, 46, 68));
  } else if (code == "1f3b5" || code == "1f3b6") {
    const Px ink = rgb(85, 120, 200);
    c.paint([](float x, float y) { return circle(x, y, 20, 48, 8); }, ink);
    c.paint([](float x, float y) { return segment(x, y, 27, 48, 27, 12, 2.5f); }, ink);
    if (code == "1f3b6") {
      c.paint([](float x, float y) { return circle(x, y, 44, 42, 8); }, ink);
      c.paint([](float x, float y) { return segment(x, y, 51, 42, 51, 8, 2.5f); }, ink);
      c.paint([](float x, float y) { return polygon(x, y, {{25, 10}, {53, 6}, {53, 14}, {25, 18}}); }, ink);
    } else {
      c.paint([](float x, float y) { return polygon(x, y, {{25, 10}, {42, 18}, {42, 24}, {25, 17}}); }, ink);
    }
  } else if (code == "1f44f") {
    const Px skin = rgb(255, 204, 77);
    c.paint([](float x, float y) { return std::min(rounded(x, y, 10, 20, 32, 56, 9), rounded(x, y, 30, 12, 52, 48, 9)); }, skin);
    c.paint([](float x, float y) { return std::abs(rounded(x, y, 30, 12, 52, 48, 9)) - 1.0f; }, shade(skin, 0.65f));
    for (int i = 0; i < 3; ++i) c.paint([i](float x, float y) { return segment(x, y, 8.f + i * 6, 14.f - i * 2, 4.f + i * 6, 6.f - i * 2, 1.5f); },
                                        rgb(244, 144, 12));
  } else {
    return false;
  }
  return true;
}

}  // namespace

// Writes a TGA of 32-bit BGRA pixels: type 10 is run-length true colour and type 2 is
// uncompressed. Width and height go in as little-endian 16-bit values, so 32 is stored as bytes 32
// and 0.
std::string tga_of_rgba(int width, int height, const unsigned char* rgba, bool run_length) {
  std::string out(18, '\0');
  out[2] = run_length ? 10 : 2;
  out[12] = static_cast<char>(width & 0xFF), out[13] = static_cast<char>(width >> 8);
  out[14] = static_cast<char>(height & 0xFF), out[15] = static_cast<char>(height >> 8);
  out[16] = 32;
  // The descriptor's origin bit stays clear, so the file's first row is the bottom row; the loop
  // below writes rows from the last to the first to match.
  out[17] = 8;  // eight bits of alpha, rows bottom-up
  auto put = [&](const unsigned char* p) {
    out += static_cast<char>(p[2]), out += static_cast<char>(p[1]), out += static_cast<char>(p[0]);
    out += static_cast<char>(p[3]);
  };
  // The input rows run top-down, while the output is written bottom-up.
  for (int row = height - 1; row >= 0; --row) {
    const unsigned char* line = rgba + std::size_t(row) * width * 4;
    auto same = [&](int a, int b) { return std::equal(line + a * 4, line + a * 4 + 4, line + b * 4); };
    int x = 0;
    while (x < width) {
      if (!run_length) {
        put(line + x * 4);
        ++x;
        continue;
      }
      // A run packet covers up to 128 equal pixels; the header byte is 0x80 plus the count minus
      // one, followed by a single pixel.
      int run = 1;
      while (x + run < width && run < 128 && same(x, x + run)) ++run;
      if (run > 1) {
        out += static_cast<char>(0x80 | (run - 1));
        put(line + x * 4);
        x += run;
        continue;
      }
      // Pixels up to the next pair of equal ones go raw.
      int raw = 1;
      while (x + raw < width && raw < 128 && !(x + raw + 1 < width && same(x + raw, x + raw + 1))) ++raw;
      // A raw packet stops before the first pixel that starts an equal pair, so that pair can
      // become a run. For pixels A B C C, A and B go raw and C C becomes a run of 2.
      out += static_cast<char>(raw - 1);
      for (int k = 0; k < raw; ++k) put(line + (x + k) * 4);
      x += raw;
    }
  }
  // The TGA 2.0 footer: zero extension and developer offsets, then the signature with its
  // terminating NUL.
  out.append(8, '\0');
  out.append("TRUEVISION-XFILE.", 17);
  out += '\0';
  return out;
}

// Hashes the code once up front, so every variation drawn for a given code is the same on every
// call.
std::string emoji_picture_tga(std::string_view code, std::string_view name, std::string_view category) {
  Canvas c;
  const std::uint32_t h = hash_of(code);
  // The launcher's control pictures take priority over any category.
  if (special(c, code)) return c.tga();
  if (category == "Smileys & Emotion") {
    // Standalone hearts are filled with the named colour, red by default; faces with heart eyes
    // fall through to face().
    if (has(name, "heart") && !has(name, "face")) {
      const Px colour = named_colour(name).value_or(rgb(221, 46, 68));
      c.paint([](float x, float y) { return heart(x, y, 32, 32, 1); }, colour);
    } else if (has(name, "cat")) {
      c.paint([](float x, float y) { return std::min(polygon(x, y, {{6, 28}, {12, 2}, {28, 14}}), polygon(x, y, {{58, 28}, {52, 2}, {36, 14}})); },
              rgb(244, 170, 60));
      // Cat ears are painted first, then a normal face in the cat's orange over them.
      face(c, name, rgb(244, 170, 60));
    } else if (has_any(name, {"face", "grinning", "smiling", "zany"})) {
      Px skin = rgb(255, 204, 77);
      if (has_any(name, {"angry", "pouting", "enraged", "hot"})) skin = rgb(240, 110, 80);
      else if (has_any(name, {"nauseated", "vomiting"})) skin = rgb(150, 200, 90);
      else if (has(name, "cold")) skin = rgb(120, 196, 240);
      else if (has_any(name, {"devil", "horns", "imp"})) skin = rgb(170, 110, 214);
      else if (has_any(name, {"ghost", "skull", "clown"})) skin = rgb(235, 235, 235);
      face(c, name, skin);
    } else {
      symbol_tile(c, name, h);
    }
  } else if (category == "People & Body") {
    if (has_any(name, {"hand", "finger", "thumbs", "fist", "palm", "clapping", "victory", "vulcan", "writing", "nail",
                       "crossed fingers", "ok ", "pinch", "call me", "horns", "love-you", "backhand", "folded"})) {
      hand(c, name, h);
    } else {
      person(c, name, h);
    }
  } else if (category == "Component") {
    const Px swatch = has(name, "red") ? rgb(200, 80, 40) : has(name, "white") ? rgb(235, 235, 235)
                      : has(name, "curly") ? rgb(90, 60, 40) : has(name, "bald") ? rgb(255, 204, 77) : skin_of(name);
    c.paint([](float x, float y) { return rounded(x, y, 8, 8, 56, 56, 10); }, swatch);
  } else if (category == "Animals & Nature") {
    if (has_any(name, {"flower", "blossom", "rose", "tulip", "tree", "leaf", "plant", "herb", "cactus", "sheaf",
                       "seedling", "shamrock", "clover", "hibiscus", "sunflower", "bouquet", "lotus", "hyacinth",
                       "maple", "palm", "mushroom"})) {
      plant(c, name, h);
    } else {
      animal(c, h);
    }
  } else if (category == "Food & Drink") {
    food(c, name, h);
  } else if (category == "Travel & Places") {
    if (has_any(name, {"car", "bus", "train", "tram", "taxi", "truck", "bicycle", "motor", "scooter", "ship", "boat",
                       "plane", "rocket", "helicopter", "canoe", "ferry", "sailboat", "locomotive", "railway", "metro",
                       "ambulance", "fire engine", "police", "tractor", "van", "skateboard", "satellite", "wheel",
                       "anchor", "saucer", "parachute"})) {
      vehicle(c, name, h);
    } else if (has_any(name, {"o\xe2\x80\x99" "clock", "oclock", "thirty", "clock", "watch", "hourglass", "timer"})) {
      clock_face(c, h);
    } else if (has_any(name, {"sun", "moon", "star", "cloud", "rain", "snow", "lightning", "tornado", "fog", "rainbow",
                              "comet", "globe", "earth", "crescent", "umbrella", "fire", "droplet", "wave", "cyclone",
                              "sparkle", "world", "map"})) {
      sky(c, name, h);
    } else {
      building(c, h);
    }
  } else if (category == "Activities") {
    ball(c, name, h);
  } else if (category == "Objects") {
    object(c, name, h);
  } else if (category == "Flags") {
    flag(c, code, h);
  } else if (category == "Symbols") {
    symbol_tile(c, name, h);
  } else {
    // Pictures outside the Unicode list: a puzzle piece of their own colour.
    c.paint([](float x, float y) { return std::min({rounded(x, y, 10, 16, 48, 54, 4), circle(x, y, 29, 14, 7), circle(x, y, 50, 35, 7)}); },
            hue(float(h % 360) / 360.f, 0.55f, 0.8f));
  }
  return c.tga();
}

}  // namespace brusk::demo_world
