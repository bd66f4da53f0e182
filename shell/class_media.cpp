// The classes' pictures and clips: each class's seven textures (two of them
// worked out from the frame and the icon), the hero clip of the active card
// and every card's idle loop, and the glow that follows the hero clip.
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "assets/embedded.h"
#include "look/textures.h"
#include "shell/classes.h"

namespace brusk::shell {

namespace cw = class_window;

namespace {

std::span<const std::uint8_t> class_file(std::size_t cls, std::string_view item) {
  const auto found = assets::find(fmt::format("classes/{}-{}", cw::class_ids[cls], item));
  return found ? *found : std::span<const std::uint8_t>{};
}

std::array<std::uint8_t, 3> class_colour(std::size_t cls) {
  const auto* layout = cw::shared_class_window_layout();
  if (!layout || cls >= layout->classes.size()) return {255, 209, 89};
  return layout->classes[cls].colour;
}

std::shared_ptr<const look::CustomClip> make_clip(std::size_t cls, bool hero) {
  auto clip = std::make_shared<look::CustomClip>();
  clip->name = fmt::format("hero-{}{}", cw::class_ids[cls], hero ? "" : "-idle");
  const auto bytes = class_file(cls, hero ? "hero.mp4" : "idle.mp4");
  clip->clip.assign(bytes.begin(), bytes.end());
  if (hero && cw::shared_class_window_layout()) clip->outline = class_colour(cls);
  clip->stacked_alpha = true;
  return clip;
}

}  // namespace

// Separable 7-tap box blur: a horizontal pass into `rows`, then a vertical pass into `out`. Taps
// that fall outside the image add nothing, but the sum is still divided by 7, so values fade near
// the borders. `values` must hold width*height entries. Example: a lone 1.0 far from the edges
// becomes a 7×7 block of 1/49.
std::vector<float> box_blur7(const std::vector<float>& values, std::uint32_t width, std::uint32_t height) {
  std::vector<float> rows(values.size(), 0.0f), out(values.size(), 0.0f);
  const auto w = std::int64_t(width), h = std::int64_t(height);
  for (std::int64_t y = 0; y < h; ++y)
    for (std::int64_t x = 0; x < w; ++x) {
      float sum = 0;
      for (std::int64_t d = -3; d <= 3; ++d)
        if (x + d >= 0 && x + d < w) sum += values[std::size_t(y * w + x + d)];
      rows[std::size_t(y * w + x)] = sum / 7;
    }
  for (std::int64_t y = 0; y < h; ++y)
    for (std::int64_t x = 0; x < w; ++x) {
      float sum = 0;
      for (std::int64_t d = -3; d <= 3; ++d)
        if (y + d >= 0 && y + d < h) sum += rows[std::size_t((y + d) * w + x)];
      out[std::size_t(y * w + x)] = sum / 7;
    }
  return out;
}

// Builds a glow picture the same size as the frame. Opaque pixels inside a pentagon in the lower
// part of the frame are set to 1, then blurred twice. Transparent pixels touching that opaque area
// become a solid line in `colour`. Every other transparent pixel takes an alpha from the blur, and
// opaque pixels are left as the image's default.
look::ColorImage emblem_glow(const look::RgbaPicture& frame, std::array<std::uint8_t, 3> colour) {
  const std::uint32_t W = frame.width, H = frame.height;
  const std::size_t n = std::size_t(W) * H;
  // Frame pixels are RGBA, 4 bytes each. A pixel counts as opaque at alpha 128 or more.
  auto opaque = [&](std::int64_t x, std::int64_t y) { return frame.pixels[(std::size_t(y) * W + std::size_t(x)) * 4 + 3] >= 128; };
  const float w = float(W), h = float(H);
  // The lower pentagon: between its sides at the row's centre.
  auto inside = [&](std::uint32_t x, std::uint32_t y) {
    const float px = float(x) + 0.5f, py = float(y) + 0.5f;
    // Straight-line interpolation of x along a side from (y0, x0) to (y1, x1), evaluated at row
    // yy.
    auto at = [](float y0, float x0, float y1, float x1, float yy) { return x0 + (x1 - x0) * (yy - y0) / (y1 - y0); };
    // Rows from 62% to 92% of the height form a trapezoid whose sides move from 20%/80% of the
    // width out to 18%/82%. For a 100×100 frame at py 62.5, the row spans about x 20..80.
    if (py >= 0.62f * h && py < 0.92f * h)
      return px >= at(0.62f * h, 0.2f * w, 0.92f * h, 0.18f * w, py) && px < at(0.62f * h, 0.8f * w, 0.92f * h, 0.82f * w, py);
    // From 92% to 99% both sides converge on the middle of the width, forming the point.
    if (py >= 0.92f * h && py < 0.99f * h)
      return px >= at(0.92f * h, 0.18f * w, 0.99f * h, 0.5f * w, py) && px < at(0.92f * h, 0.82f * w, 0.99f * h, 0.5f * w, py);
    return false;
  };
  std::vector<float> values(n, 0.0f);
  std::vector<bool> edge(n, false);
  for (std::uint32_t y = 0; y < H; ++y)
    for (std::uint32_t x = 0; x < W; ++x) {
      // Pixels outside the pentagon stay 0 and are never edges. The blur below can still spread
      // alpha onto them.
      if (!inside(x, y)) continue;
      const std::size_t i = std::size_t(y) * W + x;
      if (opaque(x, y)) {
        values[i] = 1.0f;
        continue;
      }
      // An edge pixel is a transparent pixel inside the pentagon with an opaque 4-neighbour. That
      // neighbour may lie outside the pentagon.
      const std::int64_t X = x, Y = y;
      edge[i] = (X > 0 && opaque(X - 1, Y)) || (X + 1 < std::int64_t(W) && opaque(X + 1, Y)) || (Y > 0 && opaque(X, Y - 1)) ||
                (Y + 1 < std::int64_t(H) && opaque(X, Y + 1));
    }
  // Two radius-3 passes let the glow reach up to 6 pixels past the opaque area.
  values = box_blur7(box_blur7(values, W, H), W, H);
  look::ColorImage out;
  out.width = W;
  out.height = H;
  out.source_width = w;
  out.source_height = h;
  out.pixels.resize(n);
  for (std::uint32_t y = 0; y < H; ++y)
    for (std::uint32_t x = 0; x < W; ++x) {
      const std::size_t i = std::size_t(y) * W + x;
      if (edge[i]) {
        out.pixels[i] = look::Color32::rgb(colour[0], colour[1], colour[2]);
      } else if (!opaque(x, y)) {
        // Blurred coverage is boosted by 1.4 and capped at 0.85. Example: 0.5 gives 0.7 × 255 =
        // 178.5, truncated to 178. Anything from about 0.61 up gives 216.
        const float a = std::trunc(std::clamp(std::min(values[i] * 1.4f, 0.85f) * 255.0f, 0.0f, 255.0f));
        // Pixels whose alpha truncates to 0 keep the image's default colour.
        if (a > 0) out.pixels[i] = look::Color32::from_straight(colour[0], colour[1], colour[2], std::uint8_t(a));
      }
    }
  return out;
}

// The output grows 3 pixels on every side, so a 64×64 icon gives 70×70 with room for an outline
// outside the icon. Only pixels with alpha below 128 can take the outline colour, and only where
// `look::mask_edge_near` reports one.
look::ColorImage icon_outline(const look::RgbaPicture& icon, std::array<std::uint8_t, 3> colour) {
  const std::uint32_t W = icon.width + 6, H = icon.height + 6;
  std::vector<std::uint8_t> alpha(std::size_t(W) * H, 0);
  for (std::uint32_t y = 0; y < icon.height; ++y)
    for (std::uint32_t x = 0; x < icon.width; ++x)
      alpha[std::size_t(y + 3) * W + x + 3] = icon.pixels[(std::size_t(y) * icon.width + x) * 4 + 3];
  look::ColorImage out;
  out.width = W;
  out.height = H;
  out.source_width = float(W);
  out.source_height = float(H);
  out.pixels.resize(alpha.size());
  for (std::uint32_t y = 0; y < H; ++y)
    for (std::uint32_t x = 0; x < W; ++x)
      if (alpha[std::size_t(y) * W + x] < 128 && look::mask_edge_near(alpha, W, H, x, y))
        out.pixels[std::size_t(y) * W + x] = look::Color32::rgb(colour[0], colour[1], colour[2]);
  return out;
}

// `tried` is set before any loading, so each class is attempted once per page even when files are
// missing or fail to decode. The emblem and icon outline are built only when their PNGs decode.
// The other pictures go through `texture_from_png` directly.
void load_class_textures(ClassesPage& page, look::UiContext& ctx, std::size_t cls) {
  ClassTextures& t = page.class_textures[cls];
  if (t.tried) return;
  t.tried = true;
  const std::string_view id = cw::class_ids[cls];
  const auto colour = class_colour(cls);
  const auto frame_png = class_file(cls, "frame.png");
  if (auto frame = look::decode_png_rgba(frame_png))
    t.emblem = look::load_texture_named(ctx, fmt::format("meet-classes-{}-emblem", id), emblem_glow(*frame, colour),
                                        look::kLinearMipmapped);
  auto picture = [&](std::string_view item, std::string_view file) {
    return look::texture_from_png(ctx, fmt::format("meet-classes-{}-{}", id, item), class_file(cls, file));
  };
  t.frame = picture("frame", "frame.png");
  t.background = picture("background", "background.png");
  t.still = picture("still", "still.png");
  t.banner = picture("banner", "banner.png");
  const auto icon_png = class_file(cls, "icon.png");
  t.icon = look::texture_from_png(ctx, fmt::format("meet-classes-{}-icon", id), icon_png);
  if (auto icon = look::decode_png_rgba(icon_png))
    t.icon_outline = look::load_texture_named(ctx, fmt::format("meet-classes-{}-icon-outline", id),
                                              icon_outline(*icon, colour), look::kLinearMipmapped);
}

// Shared clip cache. Hero clips live in slots 0–4 and idle clips in 5–9, so `cls` is taken as
// below 5. Slots hold weak pointers: a clip is rebuilt from the embedded bytes only after every
// panel holding it has let go.
std::shared_ptr<const look::CustomClip> class_clip(std::size_t cls, bool hero) {
  static std::array<std::weak_ptr<const look::CustomClip>, 10> shared;
  std::weak_ptr<const look::CustomClip>& slot = shared[cls + (hero ? 0 : 5)];
  if (auto alive = slot.lock()) return alive;
  auto made = make_clip(cls, hero);
  slot = made;
  return made;
}

// Shift is read on every call, but it is stored only when a new hero panel starts. It picks which
// half of the clip is shown first.
void update_hero_clip(ClassesPage& page, bool active, std::size_t cls, double now) {
  const bool shift = ImGui::GetIO().KeyShift;
  if (!active) {
    page.hero_panel.reset();
    return;
  }
  // The same class with a live panel keeps playing; nothing restarts.
  if (page.hero_panel && page.hero_class == cls) return;
  // The old panel's decoder is told to stop; it is never waited for here.
  page.hero_panel.reset();
  page.hero_panel.emplace(class_clip(cls, true));
  page.hero_class = cls;
  page.hero_started = now;
  page.hero_variant = shift;
  page.hero_second_half = false;
}

// The hero texture holds two variants side by side. `true` samples the right half of the width,
// `false` the left.
Rect hero_variant_uv(bool right_hand) { return right_hand ? Rect{{0.5f, 0}, {1, 1}} : Rect{{0, 0}, {0.5f, 1}}; }

// Steps the hero panel when it belongs to this card, otherwise the card's idle panel, which is
// created on first use. The glow eases toward 1 while the hero clip is shown here.
ClassClipFrame class_clip_frame(ClassesPage& page, look::Area& ui, Rect card, std::size_t cls, double now) {
  ClassClipFrame out;
  const auto* layout = cw::shared_class_window_layout();
  // Without a layout the clip fills the whole card.
  const Rect clip_rect = layout ? card_window(card, *layout) : card;
  if (page.hero_panel && page.hero_class == cls) {
    out.texture = look::living_panel_step(*page.hero_panel, ui, clip_rect);
    out.hero_shown = true;
    out.started = page.hero_started;
    if (cls == 2 && layout) {
      const auto& rogue = layout->classes[2];
      // Playback position in frames. Example: position 1.5 at frame_rate 24 gives 36. With
      // loop_frames 48 the midpoint is 24, so frame 36 is in the second half.
      const double f = std::round(page.hero_panel->position * double(rogue.frame_rate));
      // Checking for NaN first matters, because clamping NaN and casting it to an integer are not
      // defined.
      const std::uint32_t frame =
          std::isnan(f) ? 0 : std::uint32_t(std::clamp(f, 0.0, double(std::numeric_limits<std::uint32_t>::max())));
      // With loop_frames 0 this stays false, so after the start the variant is never chosen again.
      const bool second_half = rogue.loop_frames != 0 && frame >= rogue.loop_frames / 2;
      // The variant is chosen again only where the loop passes its middle
      // or starts over.
      if (second_half != page.hero_second_half) {
        page.hero_second_half = second_half;
        page.hero_variant = ImGui::GetIO().KeyShift;
      }
      out.uv = hero_variant_uv(page.hero_variant);
    }
  } else {
    auto& idle = page.idle_panels[cls];
    if (!idle) idle.emplace(class_clip(cls, false));
    out.texture = look::living_panel_step(*idle, ui, clip_rect);
    // An idle clip reports the current time as its start on every frame.
    out.started = now;
  }
  const ImGuiID id = ImGui::GetID(fmt::format("meet-classes-glow-{}", cls).c_str());
  // The id is per class, so each card's glow animates on its own over 0.18.
  out.glow = ui.ctx().animate_bool(id, out.hero_shown, 0.18f);
  return out;
}

}  // namespace brusk::shell
