/*
 * Draws two pictures pixel by pixel and maps built-in names to textures. Each pixel's place inside
 * a shape, a rounded box by signed distance for the plaque and a diamond for the mark, picks its
 * colour band, lighter toward the top, and put clamps every channel as it stores it.
 * make_builtin_picture gives a 543×181 plaque for the two plaque names, a clip's still PNG for the
 * two home panels, and null otherwise.
 */
#include "shell/art.h"

#include <algorithm>
#include <cmath>

#include "look/textures.h"
#include "look/video.h"

namespace brusk::shell {

namespace {

struct Px {
  float r, g, b, a;
};

// Pixels are row-major RGBA, and x and y must lie inside the picture. Channels are clamped and
// then truncated, so 290.4 stores 255.
void put(look::RgbaPicture& p, std::uint32_t x, std::uint32_t y, Px c) {
  auto* d = &p.pixels[(std::size_t(y) * p.width + x) * 4];
  d[0] = std::uint8_t(std::clamp(c.r, 0.0f, 255.0f));
  d[1] = std::uint8_t(std::clamp(c.g, 0.0f, 255.0f));
  d[2] = std::uint8_t(std::clamp(c.b, 0.0f, 255.0f));
  d[3] = std::uint8_t(std::clamp(c.a, 0.0f, 255.0f));
}

// Signed distance to a rounded box centred at the origin.
float rounded_box(float x, float y, float hw, float hh, float r) {
  // Negative inside and zero on the edge. With half sizes 10 and 5 and radius 2, the centre gives
  // -3 - 2 = -5, its distance to the nearer long side.
  const float qx = std::abs(x) - hw + r, qy = std::abs(y) - hh + r;
  return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - r;
}

// A fixed grain, so the bronze does not look flat.
float grain(std::uint32_t x, std::uint32_t y) {
  // The same x and y always give the same grain.
  std::uint32_t n = x * 0x9e3779b1U ^ y * 0x85ebca77U;
  n ^= n >> 15;
  n *= 0x2c1b3c6dU;
  n ^= n >> 12;
  return float(n & 0xff) / 255.0f;
}

}  // namespace

look::RgbaPicture plaque_picture(std::uint32_t w, std::uint32_t h) {
  look::RgbaPicture p{w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 4)};
  const float hw = float(w) / 2, hh = float(h) / 2, r = float(h) * 0.22f;
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      const float fx = float(x) + 0.5f - hw, fy = float(y) + 0.5f - hh;
      const float d = rounded_box(fx, fy, hw - 2, hh - 2, r);
      if (d > 1) {
        put(p, x, y, {0, 0, 0, 0});
        continue;
      }
      // Pixels up to one pixel outside the box fade: a d of 0.5 keeps half the alpha.
      const float edge = std::clamp(1 - d, 0.0f, 1.0f);
      const float depth = -d;  // distance inside
      const float g = grain(x, y) * 10;
      Px c;
      // Bands by depth: bevel under 5, groove to 9, rim to 12, then the face. Fading edge pixels
      // have negative depth and fall in the bevel.
      if (depth < 5) {  // outer gold bevel, lit from the top
        const float light = 0.75f + 0.35f * (-fy / hh);
        c = {(205 + g) * light, (160 + g) * light, (70 + g * 0.5f) * light, 255};
      } else if (depth < 9) {  // dark groove
        c = {40 + g, 29 + g, 14, 255};
      } else if (depth < 12) {  // inner bronze rim
        c = {150 + g, 112 + g, 52, 255};
      } else {  // the face, darkest in its middle
        // The face is 0.65 times its colour at the centre, brightening toward 1 at the edges.
        const float v = 1 - 0.35f * std::exp(-(fx * fx) / (hw * hw * 0.4f) - (fy * fy) / (hh * hh * 0.5f));
        c = {(58 + g) * v, (42 + g) * v, (22 + g * 0.5f) * v, 255};
      }
      c.a *= edge;
      put(p, x, y, c);
    }
  return p;
}

look::RgbaPicture mark_picture(std::uint32_t side) {
  look::RgbaPicture p{side, side, std::vector<std::uint8_t>(std::size_t(side) * side * 4)};
  const float c = float(side) / 2;
  for (std::uint32_t y = 0; y < side; ++y)
    for (std::uint32_t x = 0; x < side; ++x) {
      const float fx = float(x) + 0.5f - c, fy = float(y) + 0.5f - c;
      const float diamond = (std::abs(fx) + std::abs(fy)) / c;  // 1 on the outer edge
      // Beyond 0.98 stays clear. Inside, the rim lies above 0.8, the dark band reaches down to 0.7
      // and the ground fills the rest. The bar, 0.14 of the half side wide, and the cross, 0.1
      // above centre, overwrite any band.
      Px px{0, 0, 0, 0};
      if (diamond <= 0.98f) {
        const float light = 0.8f + 0.3f * (-fy / c);
        if (diamond > 0.8f) px = {230 * light, 180 * light, 80 * light, 255};
        else if (diamond > 0.7f) px = {30, 22, 10, 255};
        else px = {60, 44, 22, 255};
        // A gold bar and cross: the mark's rune.
        if ((std::abs(fx) < c * 0.07f && std::abs(fy) < c * 0.5f) ||
            (std::abs(fy + c * 0.1f) < c * 0.06f && std::abs(fx) < c * 0.3f))
          px = {255 * light, 209 * light, 89 * light, 255};
      }
      put(p, x, y, px);
    }
  return p;
}

look::Texture make_builtin_picture(look::UiContext& ctx, std::string_view name) {
  auto from_picture = [&](const look::RgbaPicture& pic) {
    return look::load_texture_named(ctx, name, look::ColorImage::from_picture(pic), look::kLinearMipmapped);
  };
  if (name == kPatchNotesHeader || name == kSignInPlaque) return from_picture(plaque_picture(543, 181));
  if (name == kHomeDawn || name == kHomeTradingPost) {
    const auto clip =
        name == kHomeDawn ? look::LivingClip::WelcomeLivingPanel : look::LivingClip::TradingPostLivingPanel;
    if (auto png = look::clip_still_png(clip)) return look::texture_from_png(ctx, name, *png);
  }
  return nullptr;
}

}  // namespace brusk::shell
