/*
 * Turns the launcher-gatehouse sheet's numbers and the window's content rectangle into the sign-in
 * screen's rectangles. gatehouse_numbers fills a GatehouseNumbers record, and place_screen runs
 * one pass over it: scene and inner rectangles, scale, design placement, shrink to fit, centring
 * and clamping, growth for the form, the tall card, the slide and the knock lift, then the card's
 * inner parts. step_slide and ease_slide turn frame times into a 0 to 1 slide value, and
 * learn_form_height holds measured form heights; place_screen takes such values through
 * ScreenInputs.
 */
#include "gatehouse/screen_layout.h"

#include <algorithm>
#include <cmath>

#include "layout/lookup.h"

namespace brusk::gatehouse {

using look::Rect;

GatehouseNumbers gatehouse_numbers() {
  GatehouseNumbers n;
  // Each field is passed in as its own fallback, so a key the sheet lacks leaves the default from
  // the header in place.
  auto v = [](std::string_view key, float& field) { field = layout::sheet_var("launcher-gatehouse", key, field); };
  v("window-w", n.window_w), v("window-h", n.window_h), v("card-w", n.card_w), v("card-h", n.card_h);
  v("card-x", n.card_x), v("card-y", n.card_y), v("card-scale", n.card_scale), v("logo-x", n.logo_x);
  v("logo-y", n.logo_y), v("logo-scale", n.logo_scale), v("logo-square", n.logo_square);
  v("logo-inset-x", n.logo_inset_x), v("logo-inset-y", n.logo_inset_y), v("logo-seen-w", n.logo_seen_w);
  v("logo-seen-h", n.logo_seen_h), v("plaque-w", n.plaque_w), v("panel-top", n.panel_top);
  v("form-side", n.form_side), v("plate-y", n.plate_y), v("plate-w", n.plate_w), v("form-gap", n.form_gap);
  v("foot-pad", n.foot_pad), v("footer", n.footer), v("form-least", n.form_least), v("rule-gap", n.rule_gap);
  v("rule-h", n.rule_h), v("line-gap", n.line_gap), v("close", n.close), v("close-inset", n.close_inset);
  v("close-more", n.close_more), v("top-shade", n.top_shade), v("foot-shade", n.foot_shade);
  v("strip-h", n.strip_h), v("row-top", n.row_top), v("row-foot", n.row_foot), v("row-right", n.row_right);
  v("row-clear", n.row_clear), v("top-row", n.top_row), v("slide", n.slide), v("logo-clear", n.logo_clear);
  v("knock-clear", n.knock_clear);
  return n;
}

namespace {
Rect unite(const Rect& a, const Rect& b) {
  return {{std::min(a.min.x, b.min.x), std::min(a.min.y, b.min.y)}, {std::max(a.max.x, b.max.x), std::max(a.max.y, b.max.y)}};
}
Rect moved(const Rect& r, float dx, float dy) { return {{r.min.x + dx, r.min.y + dy}, {r.max.x + dx, r.max.y + dy}}; }
}  // namespace

ScreenPlaces place_screen(const GatehouseNumbers& n, const ScreenInputs& in) {
  ScreenPlaces p;
  // The scene is inset unevenly: 4 px at each side, 7 px at the top and 6 px at the bottom, so a
  // raw rectangle of w + 8 by h + 13 gives a scene of w by h.
  p.scene = {{in.raw.min.x + 4, in.raw.min.y + 7}, {in.raw.max.x - 4, in.raw.max.y - 6}};
  p.inner = in.raw.shrink(14);
  const float W = p.scene.width(), H = p.scene.height();
  p.portrait = H > W;
  // Scale.
  p.s = p.portrait ? p.inner.width() / (n.card_scale * n.card_w) : std::min(W / n.window_w, H / n.window_h);
  // The card and logo scales are derived from s, so both follow the window size together.
  p.cs = n.card_scale * p.s;
  p.ls = n.logo_scale * p.s;
  // Design place.
  const ImVec2 card_tl{p.scene.min.x + n.card_x * W / n.window_w, p.scene.min.y + n.card_y * H / n.window_h};
  // The logo is held at its design offset from the card. With the defaults at s = 1 that offset is
  // (215.3, -125.6).
  ImVec2 logo_off{p.s * (n.logo_x - n.card_x), p.s * (n.logo_y - n.card_y)};
  auto card_at = [&](ImVec2 tl) { return Rect::from_min_size(tl, {n.card_w * p.cs, n.card_h * p.cs}); };
  auto logo_at = [&](ImVec2 tl) {
    return Rect::from_min_size({tl.x + logo_off.x, tl.y + logo_off.y}, {n.logo_seen_w * p.ls, n.logo_seen_h * p.ls});
  };
  Rect card = card_at(card_tl), logo = logo_at(card_tl);
  Rect group = unite(card, logo);
  // Fit.
  const float f = std::min({p.inner.width() / group.width(), p.inner.height() / group.height(), 1.0f});
  // Both rectangles are rebuilt from the unchanged card_tl, so the shrink keeps the top-left
  // corner; the moves below re-centre the group.
  if (f < 1) {
    p.cs *= f;
    p.ls *= f;
    logo_off = {logo_off.x * f, logo_off.y * f};
    card = card_at(card_tl);
    logo = logo_at(card_tl);
    group = unite(card, logo);
  }
  // Across.
  float dx = 0;
  // A landscape window keeps the design x, and only a portrait window centres across.
  if (p.portrait) dx = p.scene.center().x - group.center().x;
  group = moved(group, dx, 0);
  // One term pushes right when the left edge sticks out and the other pushes left when the right
  // edge does. If the group is wider than inner, both apply and partly cancel.
  const float clamp_x = std::max(p.inner.min.x - group.min.x, 0.0f) + std::min(p.inner.max.x - group.max.x, 0.0f);
  dx += clamp_x;
  group = moved(group, clamp_x, 0);
  // In landscape the top row starts row_clear to the right of the group's right edge; in portrait
  // it spans from the inner left edge.
  p.row_left = p.portrait ? p.inner.min.x : group.max.x + n.row_clear;
  // Down.
  float dy = p.scene.center().y - group.center().y;
  group = moved(group, 0, dy);
  const float clamp_y = std::max(p.inner.min.y - group.min.y, 0.0f) + std::min(p.inner.max.y - group.max.y, 0.0f);
  dy += clamp_y;
  group = moved(group, 0, clamp_y);
  // The group was moved step by step, but card and logo take the summed dx and dy in one move.
  card = moved(card, dx, dy);
  logo = moved(logo, dx, dy);
  p.group = group;
  // normal_top is taken before growth, slide and lift; the slide starts from it and tall_top is
  // bounded by it.
  p.normal_top = card.min.y;

  // Growth for the form.
  const float P = kPlaqueAspect * n.plaque_w * p.cs;
  {
    const float form_top = card.min.y + P + n.form_gap * p.cs;
    // room is the design-unit height left for the form between its top and the footer, less a
    // fixed 6 px.
    const float room = (card.max.y - 6 - n.foot_pad * p.cs - n.footer * p.cs - form_top) / p.cs;
    // The card's bottom grows by the form's shortfall, but never past the inner bottom and never
    // upward. A normal_height of 2000 stops it exactly at inner.max.y.
    card.max.y += std::min(std::max(in.normal_height - room, 0.0f) * p.cs, std::max(p.inner.max.y - card.max.y, 0.0f));
  }
  // The tall card.
  const float F = (kPlaqueAspect * n.plaque_w + n.form_gap + n.foot_pad + n.footer) * p.cs + 6;
  // The first bound is the top that fits the whole tall form at cs, but no lower than the group's
  // top. The outer max keeps it from rising above the top row's line, or above normal_top when
  // that is higher.
  p.tall_top = std::max(std::min(card.max.y - F - in.tall_height * p.cs, group.min.y),
                        std::min(p.inner.min.y + n.top_row, p.normal_top));
  // The form scale fits the space left under tall_top and stays between a tenth of cs and cs. A
  // tall_height of 0 skips the division and keeps cs.
  p.tall_scale = in.tall_height > 0 ? std::clamp((card.max.y - p.tall_top - F) / in.tall_height, 0.1f * p.cs, p.cs)
                                    : p.cs;
  // Slide.
  const float e = std::clamp(in.eased_slide, 0.0f, 1.0f);
  // Only the top moves with e, so the card stretches upward while its bottom stays where growth
  // left it.
  card.min.y = p.normal_top + (p.tall_top - p.normal_top) * e;
  p.form_scale = p.cs + (p.tall_scale - p.cs) * e;
  // The square is the whole logo picture, reached from the visible part by stepping back the
  // insets at logo scale.
  Rect square = Rect::from_min_size({logo.min.x - n.logo_inset_x * p.ls, logo.min.y - n.logo_inset_y * p.ls},
                                    {n.logo_square * p.ls, n.logo_square * p.ls});
  // At e = 1 the rise puts the square's bottom logo_clear above the scene top: square.max.y - rise
  // = scene.min.y - logo_clear.
  const float logo_rise = (square.max.y - p.scene.min.y + n.logo_clear) * e;
  // Knock lift: every part goes up together, and not at all with the tall card.
  const float lift = (std::max(card.max.y, square.max.y) - p.scene.min.y + n.knock_clear) * in.knock * (1 - e);
  square = moved(square, 0, -logo_rise - lift);
  card = moved(card, 0, -lift);
  p.card = card;
  p.logo_square = square;

  // The plaque, panel, form and close button are built from the final card, so they move with the
  // slide and the lift.
  p.plaque = Rect::from_min_size({card.center().x - n.plaque_w * p.cs / 2, card.min.y}, {n.plaque_w * p.cs, P});
  p.panel = {{card.min.x, card.min.y + n.panel_top * p.cs}, {card.max.x, card.max.y}};
  const float form_top = card.min.y + P + n.form_gap * p.cs;
  // The form's bottom is held at least form_least * cs below its top, so a card too short for the
  // footer still gets a form of positive height.
  p.form = {{p.panel.min.x + n.form_side * p.cs, form_top},
            {p.panel.max.x - n.form_side * p.cs,
             std::max(card.max.y - 6 - n.foot_pad * p.cs - n.footer * p.cs, form_top + n.form_least * p.cs)}};
  // The close button keeps an unscaled size n.close; only part of its margin scales with the card.
  const float m = n.close_inset + n.close_more * p.cs;
  p.close = Rect::from_min_size({p.panel.max.x - m - n.close, p.panel.min.y + m}, {n.close, n.close});
  return p;
}

// last_time is overwritten before the checks, so a frame that jumps still becomes the base for the
// next step.
bool step_slide(SlideState& slide, bool tall, double now, float slide_seconds) {
  const float target = tall ? 1.0f : 0.0f;
  const std::optional<double> last = slide.last_time;
  slide.last_time = now;
  const double dt = last ? now - *last : -1;
  // A first frame, a clock running backward, a gap of 0.25 s or more, or a non-positive duration
  // all jump straight to the target.
  if (!last || dt < 0 || dt >= 0.25 || slide_seconds <= 0) {
    slide.progress = target;
  } else {
    // progress moves by dt / slide_seconds toward the target and does not overshoot. From 1 toward
    // 0 with dt 0.1 and 0.42 s, it reaches 1 - 0.238 = 0.762.
    const float step = float(dt / slide_seconds);
    slide.progress = target > slide.progress ? std::min(target, slide.progress + step)
                                             : std::max(target, slide.progress - step);
  }
  return slide.progress != target;
}

// Cubic ease-in-out on a clamped input. 0.25 gives 4 * 0.015625 = 0.0625, and 0.75 gives q = 0.5,
// so 1 - 0.125 / 2 = 0.9375.
float ease_slide(float p) {
  p = std::clamp(p, 0.0f, 1.0f);
  if (p < 0.5f) return 4 * p * p * p;
  const float q = 2 - 2 * p;
  return 1 - q * q * q / 2;
}

bool learn_form_height(float& kept, float h, bool shrunk_tall) {
  // For a shrunk tall form, any growth over 0.5 counts, but a fall only counts below 92 %: from
  // 100, 95 is ignored and 90 replaces. Otherwise any change over 0.5 counts.
  const bool replace = shrunk_tall ? (h > kept + 0.5f || h < 0.92f * kept) : std::abs(h - kept) > 0.5f;
  if (replace) kept = h;
  return replace;
}

}  // namespace brusk::gatehouse
