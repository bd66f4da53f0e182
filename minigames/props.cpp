/*
 * Turns the program's own prop and coin pictures into cropped textures for the Runner, hands the
 * Runner the obstacle shapes and pickup proportion those textures give, and paints the lane each
 * frame. load_runner_props gathers the bytes, load_runner_pictures decodes and crops them with
 * visible_box and crop_picture, and give_runner_shapes copies their aspects and heights into the
 * Runner. draw_runner_lane reads the Runner's positions and the lane the frame update published.
 * Where a prop texture is missing it draws a flat box instead.
 */
#include "minigames/props.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <fmt/format.h>

#include "assets/embedded.h"
#include "look/textures.h"
#include "minigames/palette.h"
#include "minigames/record.h"

namespace brusk::minigames {

using look::Color32;
using look::Rect;

// The size check guards the indexing below. x0 and y0 start at the largest value so the first
// visible pixel sets them. The box is inclusive, so visible pixels at x 3 and x 7 give x 3 and
// width 7 - 3 + 1 = 5.
std::optional<std::array<std::uint32_t, 4>> visible_box(const look::RgbaPicture& p) {
  if (p.pixels.size() != std::size_t(p.width) * p.height * 4) return std::nullopt;
  std::uint32_t x0 = ~0u, y0 = ~0u, x1 = 0, y1 = 0;
  bool any = false;
  for (std::uint32_t y = 0; y < p.height; ++y)
    for (std::uint32_t x = 0; x < p.width; ++x)
      if (p.pixels[(std::size_t(y) * p.width + x) * 4 + 3] > 8) {
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        any = true;
      }
  if (!any) return std::nullopt;
  return std::array<std::uint32_t, 4>{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// Copies one row at a time and does no bounds check, so the box must lie inside the picture. The
// callers take it from visible_box or check the coin box against every frame first.
look::RgbaPicture crop_picture(const look::RgbaPicture& p, const std::array<std::uint32_t, 4>& box) {
  look::RgbaPicture out;
  out.width = box[2];
  out.height = box[3];
  out.pixels.resize(std::size_t(out.width) * out.height * 4);
  for (std::uint32_t y = 0; y < out.height; ++y)
    std::copy_n(&p.pixels[(std::size_t(box[1] + y) * p.width + box[0]) * 4], std::size_t(out.width) * 4,
                &out.pixels[std::size_t(y) * out.width * 4]);
  return out;
}

std::shared_ptr<RunnerPictures> load_runner_pictures(look::UiContext& ctx,
                                                     const std::vector<std::optional<std::span<const std::uint8_t>>>& props,
                                                     const std::vector<std::optional<std::span<const std::uint8_t>>>& coins) {
  auto out = std::make_shared<RunnerPictures>();
  // Walks only as far as the shorter of the two lists, so each prop keeps its kProps name and
  // height. A missing, undecodable or fully transparent prop is skipped, and the props after it
  // move up one place in out->props.
  for (std::size_t i = 0; i < props.size() && i < kProps.size(); ++i) {
    if (!props[i]) continue;
    auto picture = look::decode_png_rgba(*props[i]);
    if (!picture) continue;
    auto box = visible_box(*picture);
    if (!box) continue;
    auto texture = look::load_texture_named(ctx, fmt::format("runner-prop-{}", kProps[i].name),
                                            look::ColorImage::from_picture(crop_picture(*picture, *box)), look::kLinearPlain);
    // The aspect is the cropped width over the cropped height; the height in hero heights comes
    // from kProps.
    out->props.push_back({texture, float((*box)[2]) / float((*box)[3]), kProps[i].height});
  }
  // The coins turn as one: all sixteen, cropped to one box, or none.
  std::vector<look::RgbaPicture> frames;
  // Reading stops at the first missing or undecodable frame, and fewer than kCoinFrames frames
  // loads no coins at all.
  for (const auto& bytes : coins) {
    auto picture = bytes ? look::decode_png_rgba(*bytes) : std::nullopt;
    if (!picture || picture->pixels.size() != std::size_t(picture->width) * picture->height * 4) break;
    frames.push_back(std::move(*picture));
  }
  if (frames.size() == std::size_t(kCoinFrames)) {
    // The common box is the union of the frames' visible boxes, held as x, y, width, height, so
    // the far edges are x + width and y + height. For example, (2, 3, 10, 10) and (4, 1, 10, 10)
    // give (2, 1, 12, 12). Fully transparent frames add nothing.
    std::optional<std::array<std::uint32_t, 4>> common;
    for (const auto& f : frames) {
      auto b = visible_box(f);
      if (!b) continue;
      if (!common) {
        common = b;
      } else {
        const std::uint32_t x0 = std::min((*common)[0], (*b)[0]), y0 = std::min((*common)[1], (*b)[1]);
        const std::uint32_t x1 = std::max((*common)[0] + (*common)[2], (*b)[0] + (*b)[2]);
        const std::uint32_t y1 = std::max((*common)[1] + (*common)[3], (*b)[1] + (*b)[3]);
        common = std::array<std::uint32_t, 4>{x0, y0, x1 - x0, y1 - y0};
      }
    }
    // No coins load when every frame is transparent, or when the union reaches past any frame's
    // edge, as it can with frames of different sizes.
    bool fits = common.has_value();
    for (const auto& f : frames)
      fits = fits && (*common)[0] + (*common)[2] <= f.width && (*common)[1] + (*common)[3] <= f.height;
    if (fits) {
      for (std::size_t i = 0; i < frames.size(); ++i) {
        auto texture = look::load_texture_named(ctx, fmt::format("runner-coin-{}", i),
                                                look::ColorImage::from_picture(crop_picture(frames[i], *common)),
                                                look::kLinearPlain);
        // Every coin frame gets the same aspect, the common box's width over its height.
        out->coins.push_back({texture, float((*common)[2]) / float((*common)[3])});
      }
    }
  }
  return out;
}

std::shared_ptr<RunnerPictures> load_runner_props(look::UiContext& ctx) {
  std::vector<std::optional<std::span<const std::uint8_t>>> props, coins;
  for (const PropEntry& p : kProps) props.push_back(assets::find(fmt::format("minigames/prop-{}.png", p.name)));
  for (int i = 0; i < kCoinFrames; ++i) coins.push_back(assets::find(fmt::format("minigames/coin-{:02}.png", i)));
  return load_runner_pictures(ctx, props, coins);
}

// The shapes are rebuilt from scratch. With no props the default obstacle is the only kind.
// Pickups turn on only when there are props and the first coin frame's aspect is finite and
// positive.
void give_runner_shapes(Runner& r, const RunnerPictures& pictures) {
  r.obstacle_kinds.clear();
  r.pickup_size = 1.0;
  r.pickups_on = false;
  if (pictures.props.empty()) {
    r.obstacle_kinds.push_back(kDefaultObstacle);
  } else {
    for (const RunnerProp& p : pictures.props) r.obstacle_kinds.push_back({p.aspect, p.height});
    if (!pictures.coins.empty() && std::isfinite(pictures.coins[0].aspect) && pictures.coins[0].aspect > 0) {
      r.pickup_size = pictures.coins[0].aspect;
      r.pickups_on = true;
    }
  }
  // Obstacles already on the track are clamped to the last kind, so none indexes past the new
  // list. The list always has at least one entry at this point.
  for (RunnerObstacle& o : r.obstacles) o.kind = std::min<std::uint64_t>(o.kind, r.obstacle_kinds.size() - 1);
}

void draw_runner_lane(look::Painter& painter, const MiniGames& g, double now) {
  if (!g.lane.present || !g.runner_active) return;
  const Runner& r = g.runner;
  const float h = g.lane.hero.height(), L = g.lane.right - g.lane.left;
  const float left = g.lane.left, ground = g.lane.ground;
  // Drawing is clipped to a band three hero heights tall above the ground line.
  look::Painter p = painter.with_clip_rect(Rect{{left, ground - 3 * h}, {g.lane.right, ground}});
  const Color32 label = g.palette[kAccent], sparkle = g.palette[kLightGold];
  // Converts sizes measured in hero heights into fractions of the track, which L then turns into
  // pixels.
  const double world = r.hero_height / r.track_width;
  const RunnerPictures* pics = g.runner_pictures.get();
  for (const RunnerObstacle& o : r.obstacles) {
    // These sizes apply only when the obstacle's kind is unknown. Width is height times aspect in
    // hero heights, then times world and L. For example, height 0.25, aspect 2, world 0.1 and L
    // 1000 give 0.5 × 0.1 × 1000 = 50 pixels. Both sides are at least 2 pixels.
    double size = 0.23, product = 0.1794;
    if (o.kind < r.obstacle_kinds.size()) {
      size = r.obstacle_kinds[o.kind].height;
      product = r.obstacle_kinds[o.kind].height * r.obstacle_kinds[o.kind].aspect;
    }
    const float oh = std::max(2.0f, float(std::round(size * h)));
    const float ow = std::max(2.0f, float(std::round(product * world * L)));
    const float x = left + float(std::round(o.x * L));
    const Rect rect{{x, ground - oh}, {x + ow, ground}};
    // Falls back to a filled box in the accent colour when the kind has no loaded texture.
    if (pics && o.kind < pics->props.size() && pics->props[o.kind].texture) {
      p.image(pics->props[o.kind].texture, rect, {{0, 0}, {1, 1}}, Color32::rgb(255, 255, 255));
    } else {
      p.rect_filled(rect, 0, label);
    }
  }
  if (pics && !pics->coins.empty()) {
    const float c = std::max(2.0f, float(std::round(0.2 * h)));
    const float cw = std::max(2.0f, float(std::round(world * pics->coins[0].aspect * 0.2 * L)));
    const std::size_t n = pics->coins.size();
    // The coin turns through n frames a second, and a negative time stays on frame 0. For example,
    // n = 16 and now = 2.3 give floor(36.8) = 36, and 36 mod 16 = 4.
    const std::size_t frame = std::size_t(std::max(0.0, std::floor(now * double(n)))) % n;
    for (double pos : r.pickups) {
      // Each coin sits pickup_lift + 0.4 hero heights above the ground, with its top one coin
      // height higher still.
      const float top = ground - float(std::round((r.pickup_lift + 0.4) * h)) - c;
      const float x = left + float(std::round(pos * L));
      p.image(pics->coins[frame].texture, Rect{{x, top}, {x + cw, top + c}}, {{0, 0}, {1, 1}}, Color32::rgb(255, 255, 255));
    }
  }
  for (const PickupSpark& s : r.pickup_sparks) {
    const ImVec2 centre{left + float(s.x) * L, ground - float(s.y) * h};
    // A spark plays out over 0.6 seconds as t runs from 0 to 1. Its radius grows from 0.12 to 0.47
    // hero heights and its alpha falls from 255 to 0. The eight rays turn 22.5 degrees over that
    // time.
    const double t = std::clamp(s.age / 0.6, 0.0, 1.0);
    const float radius = float((0.12 + 0.35 * t) * h);
    const double a = (1 - t) * 255;
    std::vector<ImVec2> ring;
    for (int k = 0; k < 24; ++k) {
      const float ang = float(k) * 2 * std::numbers::pi_v<float> / 24;
      ring.push_back({centre.x + 0.8f * radius * std::cos(ang), centre.y + 0.8f * radius * std::sin(ang)});
    }
    p.closed_line(ring, 2, at_alpha(sparkle, 0.8 * a));
    for (int i = 0; i < 8; ++i) {
      const double ang = (45.0 * i + 22.5 * t) * std::numbers::pi / 180;
      const ImVec2 dir{float(std::cos(ang)), float(std::sin(ang))};
      p.line_segment({centre.x + dir.x * 0.6f * radius, centre.y + dir.y * 0.6f * radius},
                     {centre.x + dir.x * 1.15f * radius, centre.y + dir.y * 1.15f * radius}, 2, at_alpha(label, a));
    }
  }
}

}  // namespace brusk::minigames
