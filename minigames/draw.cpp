/*
 * Paints the mini-games page with a look::Painter: the circle game's field, the score and combo
 * plates, the leaderboard's well and rows, and the confirm box. Game coordinates are fractions of
 * the play field, which on_screen turns into pixels, and nearly every disc is drawn as an octagon.
 * paint_game_overlay ties the game's parts together in a fixed order: it draws the field and the
 * point popups clipped to the band-and-play area, then the plates and the confirm box unclipped,
 * so these sit over everything. The leaderboard side is separate: paint_board_well frames the
 * well, and paint_score_rows fills it and returns each shown row's box.
 */
#include "minigames/draw.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include <fmt/format.h>

#include "look/frames.h"
#include "look/fonts.h"

namespace brusk::minigames {

using look::Color32;
using look::FontId;
using look::Painter;
using look::Rect;

namespace {

constexpr double kPi = std::numbers::pi;
// Near-black used for every drop shadow and text outline, with its alpha set at each use.
const Color32 kShadow = Color32::rgb(8, 6, 4);

// Maps field fractions to pixels. For example, x = 0.5 in a field spanning 100 to 300 gives 200.
ImVec2 on_screen(const Box& field, double x, double y) {
  return {field.min_x + float(x) * field.width(), field.min_y + float(y) * field.height()};
}

// Eight vertices 45° apart, starting at first_degrees. The default of 22.5 leaves flat edges
// facing right, left, up and down, while 0 puts a vertex pointing right. Because screen y grows
// downward, rising angles run clockwise on screen.
std::vector<ImVec2> octagon(ImVec2 c, float rho, double first_degrees = 22.5) {
  std::vector<ImVec2> pts;
  pts.reserve(8);
  for (int k = 0; k < 8; ++k) {
    const double a = (first_degrees + 45.0 * k) * kPi / 180;
    pts.push_back({c.x + rho * float(std::cos(a)), c.y + rho * float(std::sin(a))});
  }
  return pts;
}

// A zero or negative radius draws nothing rather than a degenerate polygon.
void fill_octagon(Painter& p, ImVec2 c, float rho, Color32 colour) {
  if (rho > 0) p.convex_polygon(octagon(c, rho), colour);
}

// Skips the stroke when it would be invisible: zero width, zero radius, or a fully transparent
// colour.
void outline_octagon(Painter& p, ImVec2 c, float rho, float width, Color32 colour) {
  if (width > 0 && rho > 0 && !(colour == Color32::transparent())) p.closed_line(octagon(c, rho), width, colour);
}

// Text is never asked for below 8 px, however small the caller's size gets.
FontId font(float size) { return FontId::proportional(std::max(size, 8.0f)); }

Rect centred_text(Painter& p, ImVec2 c, std::string_view text, float size, Color32 colour) {
  return paint_text_at(p, c.x, c.y, Anchor::Centre, text, font(size), colour);
}

Color32 gold_of(const GamesPalette& pal) { return blend_colour(pal[kAccent], pal[kLightGold], 0.35); }

// The colour without its translucency.
Color32 opaque(Color32 c) {
  // Alpha 0 and 255 keep the channels unchanged. Otherwise each channel is divided by a/255 with
  // rounding and capped at 255, as if the channels were premultiplied. For example, (50,50,50,128)
  // becomes (100,100,100,255).
  if (c.a == 0 || c.a == 255) return {c.r, c.g, c.b, 255};
  auto un = [&](std::uint8_t v) { return std::uint8_t(std::min(255, (v * 255 + c.a / 2) / c.a)); };
  return {un(c.r), un(c.g), un(c.b), 255};
}

void stroke_joined_path(Painter& p, const std::vector<ImVec2>& pts, float width, Color32 colour) {
  // Octagon caps of half the stroke width at every point round off the joints and both ends, so
  // the segments meet without notches.
  for (std::size_t i = 1; i < pts.size(); ++i) p.line_segment(pts[i - 1], pts[i], width, colour);
  for (const ImVec2& pt : pts) fill_octagon(p, pt, width / 2, colour);
}

void dashed_line(Painter& p, ImVec2 a, ImVec2 b, float width, float dash, float gap, Color32 colour) {
  // Walks the line in steps of dash+gap and cuts the last dash at the end. For example, len 10,
  // dash 3 and gap 1 give dashes over 0–3, 4–7 and 8–10. A zero-length line draws nothing.
  const float len = std::hypot(b.x - a.x, b.y - a.y);
  if (len <= 0) return;
  const ImVec2 d{(b.x - a.x) / len, (b.y - a.y) / len};
  for (float s = 0; s < len; s += dash + gap) {
    const float e = std::min(s + dash, len);
    p.line_segment({a.x + d.x * s, a.y + d.y * s}, {a.x + d.x * e, a.y + d.y * e}, width, colour);
  }
}

void sector_band(Painter& p, ImVec2 c, float outer, float inner, Color32 lower, Color32 upper) {
  // Fills the ring between two octagons as eight quads. Quads 0–3 start at 22.5°–157.5°, where sin
  // is positive, so on screen they lie mostly below the centre and take `lower`; the rest take
  // `upper`.
  const auto o = octagon(c, outer), i = octagon(c, inner);
  for (int k = 0; k < 8; ++k) {
    const int n = (k + 1) % 8;
    p.convex_polygon({o[std::size_t(k)], o[std::size_t(n)], i[std::size_t(n)], i[std::size_t(k)]}, k < 4 ? lower : upper);
  }
}

}  // namespace

look::Rect to_rect(const Box& b) { return {{b.min_x, b.min_y}, {b.max_x, b.max_y}}; }
Box to_box(const look::Rect& r) { return {r.min.x, r.min.y, r.max.x, r.max.y}; }

// Copies the panel's regions and sizes; the plates are always marked shown.
GamePageLayout page_layout_of(const PanelLayout& l) {
  GamePageLayout out;
  out.play = l.field;
  out.line = l.band;
  out.score_plate = l.score_plaque;
  out.combo_plate = l.combo_plaque;
  out.score_size = l.score_size;
  out.combo_size = l.combo_size;
  out.plates_shown = true;
  return out;
}

// ---------------------------------------------------------------- circles

void draw_target(Painter& p, const GamesPalette& pal, ImVec2 C, float R, double a, int number, double ring,
                 double flash) {
  // The border, the band and the inner disc get their normal colours here, and the flash swaps in
  // warning colours below.
  Color32 border = gold_of(pal), band = blend_colour(pal[kRed], pal[kDialog], 0.35), inner = pal[kDeepTeal];
  // While flash is positive the target blinks in steps of 1/12. For example, flash 0.05 gives step
  // 0, which is even, so warning colours show; flash 0.1 gives step 1, so the normal colours show.
  if (flash > 0 && int(std::floor(flash * 12)) % 2 == 0) {
    border = pal[kWarning];
    band = blend_colour(pal[kText], Color32::rgb(255, 255, 255), 0.6);
    inner = darkened(pal[kWarning], 0.45);
  }
  // Three shadow octagons, each wider and fainter than the last, make a soft drop shadow under the
  // disc. Here `a` is the target's alpha on a 0–255 scale.
  fill_octagon(p, C, 1.28f * R, at_alpha(kShadow, a * 0.16));
  fill_octagon(p, C, 1.17f * R, at_alpha(kShadow, a * 0.22));
  fill_octagon(p, C, 1.08f * R, at_alpha(kShadow, a * 0.3));
  fill_octagon(p, C, R, at_alpha(pal[kDialog], a));
  // The coloured band lies between R and 0.61R, darker in its lower half. The inner disc and the
  // two gold outlines then sit on its edges.
  sector_band(p, C, R, 0.61f * R, at_alpha(darkened(band, 0.7), a), at_alpha(band, a));
  fill_octagon(p, C, 0.61f * R, at_alpha(inner, a));
  // The outline unit is 7 % of R but never under 1.5 px, so small targets keep visible borders.
  const float w = std::max(0.07f * R, 1.5f);
  outline_octagon(p, C, 0.61f * R, 2 * w, at_alpha(border, a));
  outline_octagon(p, C, R, 2.6f * w, at_alpha(border, a));
  // The approach ring's radius is `ring` times R. ring_of in draw_circle_field makes it shrink
  // from 2.61R to the inner octagon at 0.61R over the target's lifetime.
  const float fr = float(ring) * R;
  if (fr > 0) {
    const float w2 = std::max(0.5f * w, 1.0f);
    // Three wide, faint gold strokes make a glow. A dark stroke and then the gold line are laid
    // over it.
    for (float extra : {6.0f, 4.0f, 2.0f}) outline_octagon(p, C, fr, w2 + extra, at_alpha(pal[kLightGold], a * 0.055));
    outline_octagon(p, C, fr, w2 + 2.5f, at_alpha(kShadow, a * 0.6));
    outline_octagon(p, C, fr, 1.3f * w2, at_alpha(gold_of(pal), a));
  }
  // Numbers of 0 or less are not drawn.
  if (number > 0) {
    const float size = std::max(std::floor(R), 8.0f);
    const float o = std::clamp(std::floor(R) * 0.06f, 1.0f, 2.5f);
    const std::string text = fmt::format("{}", number);
    // Eight shadow copies, offset in every direction, outline the digits. The two text copies half
    // a pixel apart then thicken the glyphs.
    static constexpr int kOffsets[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    for (const auto& d : kOffsets)
      centred_text(p, {C.x + 1.4f * o * float(d[0]), C.y + 1.4f * o * float(d[1])}, text, size, at_alpha(kShadow, a * 0.85));
    centred_text(p, {C.x - 0.45f, C.y}, text, size, at_alpha(pal[kText], a));
    centred_text(p, {C.x + 0.45f, C.y}, text, size, at_alpha(pal[kText], a));
  }
}

// Starts with x clamped so the box fits across the field; a box wider than the field is pinned to
// the left side.
look::Rect place_taunt(float x, float y, float w, float h, const Box& field, const std::vector<look::Rect>& obstacles) {
  auto clamp_x = [&](float v) { return std::clamp(v, field.min_x + w / 2, std::max(field.max_x - w / 2, field.min_x + w / 2)); };
  x = clamp_x(x);
  // Makes up to 12 passes against the first obstacle the box overlaps. If there is room above that
  // obstacle, the box moves to 2 px over it. Otherwise it moves sideways to the obstacle's side
  // that faces the field centre. After 12 passes the last spot is used, even if it still overlaps.
  for (int attempt = 0; attempt < 12; ++attempt) {
    const Box box{x - w / 2, y - h / 2, x + w / 2, y + h / 2};
    const look::Rect* hit = nullptr;
    for (const look::Rect& o : obstacles) {
      if (box.overlaps(to_box(o))) {
        hit = &o;
        break;
      }
    }
    if (!hit) break;
    const float y2 = hit->min.y - h / 2 - 2;
    if (y2 - h / 2 >= field.min_y) {
      y = y2;
    } else {
      x = hit->center().x > field.centre_x() ? hit->min.x - w / 2 - 2 : hit->max.x + w / 2 + 2;
      x = clamp_x(x);
      y = std::max(y, field.min_y + h / 2);
    }
  }
  // Whatever the passes did, the box never rises above the field's top.
  y = std::max(y, field.min_y + h / 2);
  return {{x - w / 2, y - h / 2}, {x + w / 2, y + h / 2}};
}

void draw_circle_field(Painter& p, const GamesPalette& pal, const GamePageLayout& layout, const Box& field,
                       const CircleGame& g) {
  // Level 3 and any higher level count as Bullshit: a faster fade-in and a ":)" drawn under the
  // targets.
  const bool bullshit = g.difficulty >= 3;
  // Levels above 3 use the last lifetime in kLifetime.
  const double lifetime = kLifetime[std::min<std::uint64_t>(g.difficulty, 3)];
  // For example, lifetime 1.0 and age 0.5 give 2·0.5/1.0 + 0.61 = 1.61 radii. The ring reaches
  // 0.61, the inner octagon, at the lifetime.
  auto ring_of = [&](const CircleTarget& t) { return 2 * (lifetime - t.age) / lifetime + 0.61; };
  const float radius = float(g.radius);
  if (bullshit)
    centred_text(p, {field.centre_x(), field.centre_y()}, ":)", std::floor(std::max(0.16f * field.height(), 24.0f)),
                 pal[kRed]);
  // Fading targets are drawn at full alpha and keep their own flash.
  for (const CircleTarget& t : g.fading)
    draw_target(p, pal, on_screen(field, t.x, t.y), radius * float(t.scale), 255, t.number, ring_of(t), t.flash);

  // Walks the list backwards, so earlier targets are painted last and sit on top.
  for (auto it = g.targets.rbegin(); it != g.targets.rend(); ++it) {
    const CircleTarget& t = *it;
    // A target with negative age has not appeared yet.
    if (t.age < 0) continue;
    // Fades in over 0.25 (0.12 on Bullshit). For example, age 0.1 on a normal level gives alpha
    // floor(0.4·255) = 102.
    double A = std::floor(std::min(t.age / (bullshit ? 0.12 : 0.25), 1.0) * 255);
    const ImVec2 c = on_screen(field, t.x, t.y);
    const float R = radius * float(t.scale);
    // `time` is negative before the target's due moment and counts up after it. Slides use it to
    // place the ball, and spinners use it to decide when to start.
    const double time = t.age - lifetime;
    if (t.kind == TargetKind::Tap) {
      // While a moving tap target is live, a dashed guide runs to its destination. There a dashed
      // octagon, with a vertex pointing right, marks where the target will stop.
      if (t.moving && t.age < lifetime) {
        const float gw = std::max(0.06f * R, 1.5f);
        const Color32 guide = at_alpha(pal[kText], A * 0.45);
        const ImVec2 end = on_screen(field, t.to_x, t.to_y);
        dashed_line(p, c, end, gw, 3 * gw, gw, guide);
        const auto pts = octagon(end, R, 0);
        for (int k = 0; k < 8; ++k) dashed_line(p, pts[std::size_t(k)], pts[std::size_t((k + 1) % 8)], gw, 3 * gw, gw, guide);
      }
      draw_target(p, pal, c, R, A, t.number, ring_of(t), t.flash);
    } else if (t.kind == TargetKind::Slide) {
      const float b = std::max(0.12f * radius, 2.0f);
      // `pass` counts the whole passes since the hold began, capped at repeats. For example,
      // duration 0.5 and time 1.2 give pass 2. Unheld slides stay on pass 0.
      const std::uint64_t pass =
          t.held ? std::min<std::uint64_t>(std::uint64_t(std::floor(std::max(time, 0.0) / t.duration)), t.repeats) : 0;
      std::vector<ImVec2> path;
      for (std::size_t i = 0; i < t.path_x.size() && i < t.path_y.size(); ++i) path.push_back(on_screen(field, t.path_x[i], t.path_y[i]));
      // A wide accent stroke overlaid by a deep-teal stroke 2b narrower leaves an accent border of
      // width b along the path.
      stroke_joined_path(p, path, 2 * radius, at_alpha(pal[kAccent], A));
      stroke_joined_path(p, path, std::max(2 * radius - 2 * b, 1.0f), at_alpha(pal[kDeepTeal], A * 0.92));
      auto point_at = [&](double fraction) {
        const auto [x, y] = path_point(g.field_w, g.field_h, t, fraction);
        return on_screen(field, x, y);
      };
      outline_octagon(p, point_at(1), 0.8f * radius, b, at_alpha(pal[kText], A));
      // Ticks are stored in groups of ticks_per_pass+1 per pass. The last index of each group is
      // skipped, so ticks_per_pass dots show for the current pass. Starting at next_tick hides the
      // ticks already reached.
      const std::uint64_t per = t.ticks_per_pass + 1;
      for (std::uint64_t i = std::max(pass * per, t.next_tick); i < (pass + 1) * per && i < t.ticks.size(); ++i) {
        if (i % per == t.ticks_per_pass) continue;
        fill_octagon(p, point_at(slide_fraction(t, t.ticks[i])), std::max(0.36f * radius, 3.0f) / 2, at_alpha(pal[kAccent], A));
      }
      // While passes remain, a triangle sits at the end the ball is heading for: fraction 1 on
      // even passes and 0 on odd ones. Its tip points back along the path, towards the next pass's
      // direction.
      if (pass < t.repeats) {
        const double end_f = pass % 2 == 0 ? 1.0 : 0.0;
        const ImVec2 E = point_at(end_f), P = point_at(std::abs(end_f - 0.15));
        // Keeps the direction finite when the two path points coincide.
        const float len = std::max(std::hypot(P.x - E.x, P.y - E.y), 1e-6f);
        const ImVec2 d{(P.x - E.x) / len, (P.y - E.y) / len}, n{-d.y, d.x};
        p.convex_polygon({{E.x + 0.55f * radius * d.x, E.y + 0.55f * radius * d.y},
                          {E.x - 0.25f * radius * d.x + 0.4f * radius * n.x, E.y - 0.25f * radius * d.y + 0.4f * radius * n.y},
                          {E.x - 0.25f * radius * d.x - 0.4f * radius * n.x, E.y - 0.25f * radius * d.y - 0.4f * radius * n.y}},
                         at_alpha(pal[kText], A));
      }
      // Before it is held, a slide looks like a tap target at its start. Once held, the ball
      // follows slide_fraction of `time`, and a larger follow octagon appears while any button is
      // down.
      if (!t.held) {
        draw_target(p, pal, c, R, A, t.number, ring_of(t), t.flash);
      } else {
        const ImVec2 ball = point_at(slide_fraction(t, time));
        fill_octagon(p, ball, 0.8f * radius, at_alpha(pal[kAccent], A));
        if (g.held_buttons != 0)
          outline_octagon(p, ball, 2.4f * radius, std::max(0.08f * radius, 1.5f), at_alpha(pal[kAccent], A * 0.7));
      }
    } else {
      // A spinner's radius u is 42 % of the smaller of g.field_w and g.field_h.
      const float m = float(std::min(g.field_w, g.field_h)), u = 0.42f * m;
      // Before its due moment the spinner shows at half its fade-in alpha.
      if (time < 0) A = std::floor(A * 0.5);
      fill_octagon(p, c, 1.12f * u, at_alpha(kShadow, A * 0.16));
      fill_octagon(p, c, 1.07f * u, at_alpha(kShadow, A * 0.22));
      fill_octagon(p, c, 1.03f * u, at_alpha(kShadow, A * 0.3));
      fill_octagon(p, c, u, at_alpha(pal[kDialog], A));
      const Color32 band = blend_colour(pal[kTeal], pal[kOwnRow], 0.3);
      sector_band(p, c, u, 0.92f * u, at_alpha(darkened(band, 0.7), A), at_alpha(band, A));
      fill_octagon(p, c, 0.92f * u, at_alpha(pal[kDeepTeal], A));
      outline_octagon(p, c, 0.92f * u, std::max(0.008f * u, 1.0f), at_alpha(pal[kAccent], A * 0.7));
      outline_octagon(p, c, u, std::max(0.03f * u, 2.0f), at_alpha(pal[kAccent], A));
      outline_octagon(p, c, std::max(0.12f * m, 10.0f), 1.5f, at_alpha(pal[kText], A * 0.6));
      fill_octagon(p, c, 3, at_alpha(pal[kAccent], A));
      if (time >= 0) {
        // The timer octagon shrinks from 0.94u to nothing over the spin's duration; below 2 px it
        // is not drawn.
        const float tr = float(std::max(1 - time / t.duration, 0.0)) * 0.94f * u;
        if (tr > 2) outline_octagon(p, c, tr, std::max(0.012f * u, 1.5f), at_alpha(pal[kText], A * 0.8));
        // Signed progress in degrees, capped at a full turn. For example, spun equal to
        // −0.5·spin_needed gives −180.
        const double s = (t.spun < 0 ? -1 : 1) * std::min(std::abs(t.spun) / t.spin_needed, 1.0) * 360;
        if (std::abs(s) >= 0.5) {
          // Splits the arc into steps of at most 45°, so −180° uses 4 segments.
          const int n = std::max(int(std::ceil(std::abs(s) / 45)), 1);
          std::vector<ImVec2> arc;
          for (int i = 0; i <= n; ++i) {
            // The arc starts at −90°, the top on screen, and runs clockwise for positive progress.
            const double a = (-90 + double(i) * s / n) * kPi / 180;
            arc.push_back({c.x + 0.8f * u * float(std::cos(a)), c.y + 0.8f * u * float(std::sin(a))});
          }
          for (std::size_t i = 1; i < arc.size(); ++i) p.line_segment(arc[i - 1], arc[i], std::max(0.07f * u, 3.0f), at_alpha(pal[kWarning], A));
        }
      }
      centred_text(p, {c.x, c.y - 0.45f * u}, "Spin!", std::floor(std::max(0.16f * u, 12.0f)), at_alpha(pal[kText], A));
    }
  }

  // Taunts already placed this frame become obstacles for later ones, so taunts don't stack on
  // each other.
  std::vector<Rect> placed;
  for (const Judgment& j : g.judgments) {
    // Taunts live 1.6 and plain grades 0.6, fading linearly to zero.
    const double life = j.taunt ? 1.6 : 0.6;
    const double alpha = std::floor(std::max(1 - j.age / life, 0.0) * 255);
    ImVec2 at = on_screen(field, j.x, j.y);
    // The label rises by one radius per unit of age, starting 0.2 radius above the hit.
    at.y -= float(j.age + 0.2) * radius;
    Color32 colour = pal[kText];
    std::string label;
    switch (j.grade) {
      case Grade::Perfect: label = "Perfect 2x", colour = pal[kOwnRow]; break;
      case Grade::Good: label = "Good", colour = pal[kAccent]; break;
      case Grade::Ok: label = "OK", colour = pal[kText]; break;
      default: label = "Miss", colour = pal[kWarning]; break;
    }
    if (!j.taunt) {
      // Only OK and Miss get "early" or "late" added, and only when timing is nonzero.
      if ((j.grade == Grade::Ok || j.grade == Grade::Miss) && j.timing != 0) label += j.timing < 0 ? " early" : " late";
      centred_text(p, at, label, std::floor(0.55f * radius), at_alpha(colour, alpha));
      continue;
    }
    // Taunt text is at least 14 px and also scales with the field's height and the target radius.
    const float S = std::floor(std::max({0.028f * field.height(), std::floor(0.55f * radius), 14.0f}));
    const TextSize size = label_size(p.ctx(), *j.taunt, S);
    std::vector<Rect> obstacles;
    auto add_targets = [&](const std::vector<CircleTarget>& list) {
      for (const CircleTarget& t : list) {
        if (t.age < 0) continue;
        // Each obstacle is a square of the target's drawn half-size, with spinners at 0.42 of the
        // smaller field side, grown by 4 px. The score and combo plates get 6 px of margin, and
        // earlier taunts get 2 px.
        const float half = t.kind == TargetKind::Spin ? 0.42f * float(std::min(g.field_w, g.field_h)) : radius * float(t.scale);
        obstacles.push_back(Rect::from_center_size(on_screen(field, t.x, t.y), {2 * half, 2 * half}).expand(4, 4));
      }
    };
    add_targets(g.targets);
    add_targets(g.fading);
    if (layout.plates_shown) {
      obstacles.push_back(to_rect(layout.score_plate).expand(6, 6));
      obstacles.push_back(to_rect(layout.combo_plate).expand(6, 6));
    }
    for (const Rect& r : placed) obstacles.push_back(r.expand(2, 2));
    // The first try puts the taunt's box just above the hit's target circle, with a 4 px margin.
    const Rect r = place_taunt(at.x, at.y - (size.height / 2 + radius + 4), size.width, size.height, field, obstacles);
    placed.push_back(r);
    centred_text(p, r.center(), *j.taunt, S, at_alpha(colour, alpha));
  }
}

// ---------------------------------------------------------------- plates

namespace {

// Three additive discs of the tier colour, each smaller and brighter, then a grey core. `k` scales
// every layer, and the clamp keeps each strength within 0–1.
void paint_glow_dot(Painter& p, ImVec2 c, float a, const ComboTier& tier, double k) {
  const Color32 colour = Color32::rgb(tier.r, tier.g, tier.b);
  auto f = [&](double x) { return std::clamp(x, 0.0, 1.0); };
  p.circle_filled(c, 2.2f * a, additive(colour, f(0.12 * k)));
  p.circle_filled(c, 1.4f * a, additive(colour, f(0.25 * k)));
  p.circle_filled(c, 0.8f * a, additive(colour, f(0.55 * k)));
  const auto grey = std::uint8_t(f(0.8 * k) * 255);
  p.circle_filled(c, 0.35f * a, Color32::additive(grey, grey, grey));
}

// Eight points with each corner cut by ch, which stays convex while ch is at most half of each
// side.
std::vector<ImVec2> chamfered(const Box& r, float ch) {
  return {{r.min_x + ch, r.min_y}, {r.max_x - ch, r.min_y}, {r.max_x, r.min_y + ch}, {r.max_x, r.max_y - ch},
          {r.max_x - ch, r.max_y}, {r.min_x + ch, r.max_y}, {r.min_x, r.max_y - ch}, {r.min_x, r.min_y + ch}};
}

void paint_combo_glow(Painter& p, double clock, const Box& rect, const ComboTier& tier) {
  if (tier.glow <= 0) return;
  // The pulse swings between 0.6 and 1.0 with tier.pulse_rate.
  const double pulse = (std::sin(clock * tier.pulse_rate) * 0.5 + 0.5) * 0.4 + 0.6;
  const float g = std::clamp(rect.height() * 0.22f, 3.0f, 12.0f);
  // Four layers, each grown by 4·k·glow, with strength falling as 1/k, so the outermost layer is
  // the faintest. For example, glow 1 gives an outer margin of 16 and strength 0.05·pulse.
  for (int k = 4; k >= 1; --k) {
    const float m = float(4 * k * tier.glow);
    const Box grown = rect.grown(m);
    // The chamfer is capped at half the grown box's size so the polygon stays convex.
    const float ch = std::min({0.6f * m + g, grown.width() / 2, grown.height() / 2});
    const double B = std::clamp(tier.glow * 0.2 * pulse / k, 0.0, 1.0);
    p.convex_polygon(chamfered(grown, ch), additive(Color32::rgb(tier.r, tier.g, tier.b), B));
  }
}

void paint_outlined_text(Painter& p, const Box& rect, std::string_view text, float size, Color32 colour) {
  // The outline thickness is 7 % of the text size, held between 1 and 3 px.
  const float t = std::clamp(size * 0.07f, 1.0f, 3.0f);
  const ImVec2 c{rect.centre_x(), rect.centre_y()};
  static constexpr int kOffsets[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
  for (const auto& d : kOffsets) centred_text(p, {c.x + t * float(d[0]), c.y + t * float(d[1])}, text, size, at_alpha(Color32::rgb(12, 8, 6), 230));
  centred_text(p, c, text, size, colour);
}

void paint_combo_effects(Painter& painter, const CircleGame& g, const Box& rect, std::int64_t c, const ComboTier& tier) {
  // The effects build up with the combo. Below 5 nothing is drawn. From 30 a light sweep crosses
  // the plate. Particles and rings show for every combo of 5 or more, and from 15 dots circle the
  // border.
  if (c < 5) return;
  const float w = rect.width(), h = rect.height();
  auto at = [&](double u, double v) { return ImVec2{rect.min_x + float(u) * w, rect.min_y + float(v) * h}; };
  const Color32 colour = Color32::rgb(tier.r, tier.g, tier.b);
  if (c >= 30) {
    Painter p = painter.with_clip_rect(to_rect(rect));
    // The sweep's centre runs from 0.2 of the width left of the plate to 0.2 right of it,
    // repeating every 1.4/0.6 clock units. The clip keeps it on the plate.
    const float centre = rect.min_x + w * float(std::fmod(g.effects_clock * 0.6, 1.4) - 0.2);
    look::Mesh m;
    const Color32 light = Color32::additive(102, 96, 80), none = Color32::transparent();
    // Two quads, each 0.7 of the height wide, go from transparent at the outside to light at the
    // centre line.
    push_quad(m, {ImVec2{centre - 0.7f * h, rect.min_y}, {centre, rect.min_y}, {centre, rect.max_y}, {centre - 0.7f * h, rect.max_y}},
              {none, light, light, none});
    push_quad(m, {ImVec2{centre, rect.min_y}, {centre + 0.7f * h, rect.min_y}, {centre + 0.7f * h, rect.max_y}, {centre, rect.max_y}},
              {light, none, none, light});
    p.mesh(m);
  }
  for (const ComboParticle& q : g.combo_particles) {
    const float G = float(q.size) * h;
    // Kind-2 particles draw a streak back along their velocity plus a larger glow dot. All other
    // particles fade as age approaches life, and bright ones are boosted by 1.4, capped at 1.
    if (q.kind == 2) {
      painter.line_segment(at(q.x - 0.15 * q.vx, q.y - 0.15 * q.vy), at(q.x, q.y), 0.5f * G, additive(colour, 0.7));
      paint_glow_dot(painter, at(q.x, q.y), 1.6f * G, tier, 1);
    } else {
      double k = q.life > 0 ? 1 - q.age / q.life : 0;
      if (q.bright) k = std::min(k * 1.4, 1.0);
      paint_glow_dot(painter, at(q.x, q.y), G, tier, k);
    }
  }
  if (c >= 15) {
    for (int i = 0; i < tier.dots; ++i) {
      // Dots are evenly spaced by index and drift 0.2 of the perimeter per clock unit. The fmod
      // result is folded into [0,1).
      double f = std::fmod(double(i) / tier.dots + g.effects_clock * 0.2, 1.0);
      if (f < 0) f += 1;
      const double s = 10 * f;
      // Maps s in [0,10) onto the edges: 0–4 runs along the top from left to right, 4–5 down the
      // right side, 5–9 along the bottom from right to left, and 9–10 up the left side. For
      // example, s 4.5 gives the right edge's midpoint, whatever the plate's aspect.
      ImVec2 pt = s < 4 ? at(s / 4, 0) : s < 5 ? at(1, s - 4) : s < 9 ? at(1 - (s - 5) / 4, 1) : at(0, 1 - (s - 9));
      paint_glow_dot(painter, pt, float(tier.dot_radius) * h, tier, 0.95);
    }
  }
  for (const ComboRing& r : g.combo_rings) {
    // q is the ring's progress from 0 to 1, and a zero life counts as finished. Impact rings grow
    // half as far.
    const double q = r.life > 0 ? r.age / r.life : 1, e = r.impact ? 0.5 : 1;
    // At q 1 a normal ring is 2.4 times the plate's width and 1.6 times its height.
    const float rw = w * float(1 + 1.4 * q * e), rh = h * float(1 + 0.6 * q * e);
    const Box ring{rect.centre_x() - rw / 2, rect.centre_y() - rh / 2, rect.centre_x() + rw / 2, rect.centre_y() + rh / 2};
    const float ch = std::min({std::clamp(0.22f * rw, 3.0f, 12.0f), rh / 2, rw / 2});
    // The stroke thins from 3 to 0.5 px while its strength fades to zero. A black additive colour
    // adds nothing, so it is skipped.
    const float width = float((1 - q) * 2.5 + 0.5);
    const Color32 rc = additive(colour, std::clamp((1 - q) * 0.8, 0.0, 1.0));
    if (width > 0 && (rc.r | rc.g | rc.b) != 0) painter.closed_line(chamfered(ring, ch), width, rc);
  }
}

}  // namespace

void paint_plates(Painter& p, const GamePictures& pics, const GamePageLayout& layout, const CircleGame& g) {
  // Both plates share the game's shake offset.
  const Box score = layout.score_plate.moved(g.shake_x, g.shake_y);
  const Box combo = layout.combo_plate.moved(g.shake_x, g.shake_y);
  const std::int64_t c = shown_combo(g);
  const std::optional<ComboTier> tier = combo_tier(c);
  // Each glow is painted before its plate's frame, so the frame covers the glow's inner part.
  if (tier) paint_combo_glow(p, g.effects_clock, score, *tier);
  look::paint_ornate_frame(pics.kit, p, to_rect(score), 0);
  if (tier) paint_combo_glow(p, g.effects_clock, combo, *tier);
  look::paint_button_plate(pics.kit, p, to_rect(combo), false, false, false);
  // With a tier, the wrought-metal frame is laid over both plates again in the tier colour, added
  // at 0.9.
  if (tier && pics.kit.wrought_metal) {
    const Color32 glow = additive(Color32::rgb(tier->r, tier->g, tier->b), 0.9);
    p.mesh(look::nine_slice_mesh(pics.kit.wrought_metal, to_rect(score), look::frame_slices(0), glow));
    p.mesh(look::nine_slice_mesh(pics.kit.wrought_metal, to_rect(combo), look::frame_slices(1), glow));
  }
  const std::string score_text = "Score " + number_text(g.score);
  const std::string combo_text = "Combo " + number_text(c) + "x";
  // With a tier, both labels take the tier colour with a dark outline, and the effects are painted
  // over them.
  if (tier) {
    const Color32 colour = Color32::rgb(tier->r, tier->g, tier->b);
    paint_outlined_text(p, score, score_text, layout.score_size, colour);
    paint_outlined_text(p, combo, combo_text, layout.combo_size, colour);
  } else {
    centred_text(p, {score.centre_x(), score.centre_y()}, score_text, layout.score_size, pics.palette[kText]);
    centred_text(p, {combo.centre_x(), combo.centre_y()}, combo_text, layout.combo_size, pics.palette[kText]);
  }
  if (tier) {
    paint_combo_effects(p, g, score, c, *tier);
    paint_combo_effects(p, g, combo, c, *tier);
  }
}

// ---------------------------------------------------------------- leaderboard

std::vector<ScoreRow> rows_that_fit(const std::vector<ScoreRow>& rows, std::size_t fit) {
  // At least one row is always kept. When rows don't all fit, the last kept row is swapped for the
  // player's own row if that row lies past the cut. For example, with 10 rows, fit 5 and own at
  // index 7, the result is rows 0–3 plus the own row.
  fit = std::max<std::size_t>(fit, 1);
  if (rows.size() <= fit) return rows;
  std::vector<ScoreRow> shown(rows.begin(), rows.begin() + std::ptrdiff_t(fit));
  auto own = std::find_if(rows.begin(), rows.end(), [](const ScoreRow& r) { return r.own; });
  if (own != rows.end() && std::size_t(own - rows.begin()) >= fit) shown.back() = *own;
  return shown;
}

// Other rows count up from 1 in shown order. The own row's rank is 1 plus the number of rows in
// `all` with a strictly higher score, so ties share the better rank. For example, three higher
// scores give rank 4. A row after the own row continues from the own row's rank.
std::vector<int> board_ranks(const std::vector<ScoreRow>& shown, const std::vector<ScoreRow>& all) {
  std::vector<int> ranks;
  for (const ScoreRow& r : shown) {
    if (r.own) {
      int above = 0;
      for (const ScoreRow& o : all)
        if (o.score > r.score) ++above;
      ranks.push_back(1 + above);
    } else {
      ranks.push_back(ranks.empty() ? 1 : ranks.back() + 1);
    }
  }
  return ranks;
}

float paint_board_well(Painter& painter, const GamePictures& pics, const Box& b) {
  const GamesPalette& pal = pics.palette;
  Painter p = painter.with_clip_rect(to_rect(b));
  const float w = b.width(), h = b.height();
  // Without both pictures, the well is a flat panel with a 2 px accent border, and 2 is returned
  // as the border's thickness.
  if (!(pics.bronze && pics.frame)) {
    p.rect_filled(to_rect(b), 0, pal[kPanel]);
    p.rect_stroke(to_rect(b).shrink(1), 0, 2, pal[kAccent]);
    return 2;
  }
  // A box under 3 px in either direction draws nothing and returns 0.
  if (w < 3 || h < 3) return 0;
  const float bw = std::max(pics.bronze_w, 1.0f), bh = std::max(pics.bronze_h, 1.0f);
  // The UVs run past 1 in proportion to the box's size over the bronze picture's size. The max(…,
  // 1) guards keep the divisions finite.
  p.image(pics.bronze, to_rect(b), {{0, 0}, {w / bw, h / bh}}, Color32::rgb(255, 255, 255));
  // The frame thickness is half the smaller side, floored and capped at 12 px. The same value is
  // returned to the caller.
  const float c = std::min(std::floor(std::min(w, h) / 2), 12.0f);
  const float W2 = std::max(w - 2 * c, 1.0f), H2 = std::max(h - 2 * c, 1.0f);
  // The order is left, right, top and bottom edges, then the four corners. Quad k takes column k
  // of the eight equal columns in the frame picture.
  const Box quads[8] = {{b.min_x, b.min_y + c, b.min_x + c, b.min_y + c + H2},
                        {b.max_x - c, b.min_y + c, b.max_x, b.min_y + c + H2},
                        {b.min_x + c, b.min_y, b.min_x + c + W2, b.min_y + c},
                        {b.min_x + c, b.max_y - c, b.min_x + c + W2, b.max_y},
                        {b.min_x, b.min_y, b.min_x + c, b.min_y + c},
                        {b.max_x - c, b.min_y, b.max_x, b.min_y + c},
                        {b.min_x, b.max_y - c, b.min_x + c, b.max_y},
                        {b.max_x - c, b.max_y - c, b.max_x, b.max_y}};
  look::Mesh m;
  m.texture = pics.frame;
  const Color32 white = Color32::rgb(255, 255, 255);
  for (int k = 0; k < 8; ++k) {
    const float u0 = float(k) / 8, u1 = float(k + 1) / 8;
    const Box& q = quads[k];
    if (k == 2 || k == 3) {  // the top and bottom tiles are turned a quarter
      m.add_quad({{q.min_x, q.min_y}, {u0, 1}, white}, {{q.max_x, q.min_y}, {u0, 0}, white},
                 {{q.max_x, q.max_y}, {u1, 0}, white}, {{q.min_x, q.max_y}, {u1, 1}, white});
    } else {
      m.add_quad({{q.min_x, q.min_y}, {u0, 0}, white}, {{q.max_x, q.min_y}, {u1, 0}, white},
                 {{q.max_x, q.max_y}, {u1, 1}, white}, {{q.min_x, q.max_y}, {u0, 1}, white});
    }
  }
  p.mesh(m);
  return c;
}

std::vector<ShownRow> paint_score_rows(Painter& painter, const GamesPalette& pal, const Box& room, float size,
                                       float pitch, const LeaderboardView& view, const OverlayPointer& pointer) {
  Painter p = painter.with_clip_rect(to_rect(room));
  // The text size is at least 8 px and the row pitch at least 4 px. The number of rows that fit is
  // floor(height/pitch), but never less than 1.
  const float S = std::max(size, 8.0f), R = std::max(pitch, 4.0f);
  const float fit_f = std::floor(room.height() / R);
  const std::size_t fit = fit_f < 1 ? 1 : std::size_t(fit_f);
  const std::vector<ScoreRow> shown = rows_that_fit(view.rows, fit);
  const std::vector<int> ranks = board_ranks(shown, view.all);
  // Leaves a 6 px margin on each side. Rank, level and score columns get widths from their widest
  // text, capped at 12 %, 27 % and 30 % of the inner width, and the name takes the rest. The score
  // column's width is measured over all of view.rows, not just the shown ones, so it stays steady.
  const float Wi = std::max(room.width() - 12, 0.0f);
  auto tw = [&](std::string_view t) { return label_size(p.ctx(), t, S).width; };
  const float rank_w = std::min(tw("10.") + 4, 0.12f * Wi);
  const float level_w = std::min(tw("Bullshit") + 10, 0.27f * Wi);
  float widest = tw("000000");
  for (const ScoreRow& r : view.rows) widest = std::max(widest, tw(number_text(r.score)));
  const float score_w = std::min(widest + 10, 0.3f * Wi);
  const float name_w = std::max(Wi - rank_w - level_w - score_w, 0.0f);
  const float X = room.min_x + 6, Nx = X + rank_w;
  std::vector<ShownRow> out;
  float y = room.min_y;
  for (std::size_t i = 0; i < shown.size(); ++i, y += R) {
    const ScoreRow& row = shown[i];
    // Each row is R−3 tall, leaving a 3 px gap. The box is returned with its row for hit-testing.
    const Rect box{{room.min_x, y}, {room.max_x, y + R - 3}};
    out.push_back({row, box});
    // Hover also needs the pointer inside the clip, because the forced first row can reach below
    // the room.
    const bool hovered = pointer.position && box.contains(*pointer.position) && p.clip_rect().contains(*pointer.position);
    const float cy = y + R / 2 - 1.5f;
    // An opaque backing goes first so the translucent tint doesn't show what is behind it. The
    // tint then goes hover, then own row, then plain.
    p.rect_filled(box, 0, opaque(pal[kPanel]));
    p.rect_filled(box, 0, hovered ? scaled(pal[kAccent], 0.1) : row.own ? scaled(pal[kAccent], 0.055) : scaled(pal[kPanel], 0.45));
    p.rect_stroke(box.shrink(0.5f), 0, 1, scaled(pal[kAccent], hovered ? 0.8 : 0.2));
    const Color32 text = row.own ? pal[kOwnRow] : pal[kText];
    paint_text_at(p, X, cy, Anchor::Left, fmt::format("{}.", ranks[i]), font(S), pal[kAccent]);
    // The name, cut with an ellipsis to its column.
    const float room_n = std::max(name_w - 4, 1.0f);
    std::string name = row.name;
    // A name that is too long loses one character at a time until it fits with the ellipsis. If
    // nothing fits, only the ellipsis remains.
    if (look::layout_text(p.ctx(), name, font(S), text)->size.x > room_n) {
      std::size_t n = character_count(name);
      while (n > 0 && look::layout_text(p.ctx(), first_characters(row.name, n) + "\u2026", font(S), text)->size.x > room_n) --n;
      name = first_characters(row.name, n) + "\u2026";
    }
    paint_text_at(p, Nx, cy, Anchor::Left, name, font(S), text);
    const std::string digits = number_text(row.score);
    const float dw = look::layout_text(p.ctx(), digits, font(S), text)->size.x;
    const float room_s = std::max(score_w - 6, 1.0f);
    // The score is right-aligned 6 px inside its column. Its font shrinks by room/width, but never
    // below 8 px. For example, digits 80 px wide in a 60 px room at size 20 are drawn at size 15.
    paint_text_at(p, Nx + name_w + std::max(score_w - 6, 0.0f), cy, Anchor::Right, digits,
                  font(std::max(std::min(room_s / std::max(dw, 1.0f), 1.0f) * S, 8.0f)), text);
    // Levels above 3 are shown with the last label. Level 3 is drawn in the warning colour.
    const std::string_view level = kDifficultyLabels[std::min<std::uint64_t>(row.level, 3)];
    const float lw = look::layout_text(p.ctx(), level, font(S), text)->size.x;
    paint_text_at(p, Nx + name_w + score_w + level_w, cy, Anchor::Right, level,
                  font(std::max(std::min(level_w / std::max(lw, 1.0f), 1.0f) * S, 8.0f)),
                  row.level == 3 ? pal[kWarning] : text);
  }
  return out;
}

void paint_confirm_box(Painter& p, const GamesPalette& pal, const ConfirmBox& box) {
  // The stroke thickness is a tenth of the text size, rounded and at least 1. "Yes" is drawn
  // outlined and "No" filled in accent.
  const float s = std::max(std::round(box.size / 10), 1.0f);
  p.rect_filled(to_rect(box.box), 0, pal[kDialog]);
  p.rect_stroke(to_rect(box.box).shrink(s / 2), 0, s, pal[kWarning]);
  centred_text(p, {box.text_line.centre_x(), box.text_line.centre_y()}, kConfirmTitle, box.size, pal[kText]);
  p.rect_stroke(to_rect(box.yes).shrink(s / 2), 0, s, pal[kAccent]);
  centred_text(p, {box.yes.centre_x(), box.yes.centre_y()}, "Yes", box.size, pal[kText]);
  p.rect_filled(to_rect(box.no), 0, pal[kAccent]);
  centred_text(p, {box.no.centre_x(), box.no.centre_y()}, "No", box.size, pal[kDialog]);
}

void paint_game_overlay(Painter& painter, const GamePictures& pics, const GamePageLayout& layout, float clip_left,
                        float clip_right, const CircleGame& g, bool circle_on, std::optional<float> hero_x,
                        const std::optional<ConfirmBox>& box) {
  const GamesPalette& pal = pics.palette;
  // The clip runs from clip_left to clip_right across, and from the band's top to the play field's
  // bottom.
  Painter clipped = painter.with_clip_rect(Rect{{clip_left, layout.line.min_y}, {clip_right, layout.play.max_y}});
  if (circle_on) draw_circle_field(clipped, pal, layout, layout.play, g);
  {
    // The popup size matches the taunts' minimum. The popup's x comes from hero_x or the field's
    // centre, kept 2·o in from each side.
    const float o = std::floor(std::max({float(g.radius) * 0.55f, 14.0f, layout.play.height() * 0.028f}));
    float x = hero_x.value_or(layout.play.centre_x());
    x = std::min(x, layout.play.max_x - 2 * o);
    x = std::max(x, layout.play.min_x + 2 * o);
    auto popup = [&](char sign, std::int64_t points, Color32 colour, float base, double age) {
      // A popup needs at least 1 point and shows for 1.6 of age. It fades and rises as it ages,
      // and the bonus line sits 1.4·o above the penalty line.
      if (points < 1 || age >= 1.6) return;
      const double alpha = std::floor(std::max(1 - age / 1.6, 0.0) * 255);
      const float y = layout.play.max_y - o - base - float(g.radius * (age + 0.2));
      centred_text(clipped, {x, y}, fmt::format("{}{}", sign, points), o, at_alpha(colour, alpha));
    };
    popup('-', g.penalty_points, pal[kWarning], 0, g.penalty_age);
    popup('+', g.bonus_points, pal[kAccent], 1.4f * o, g.bonus_age);
  }
  // The plates and the confirm box use the unclipped painter, so they are drawn over the field and
  // its clip. The box appears only while the circle game is on and the box is valid.
  if (layout.plates_shown) paint_plates(painter, pics, layout, g);
  if (circle_on && box && box->valid) paint_confirm_box(painter, pal, *box);
}

}  // namespace brusk::minigames
