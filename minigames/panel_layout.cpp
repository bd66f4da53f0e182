/*
 * Computes the panel's boxes. panel_layout works in area-local coordinates from width and height
 * alone: it lays out the band and field, an optional side column, header buttons fitted by
 * shrinking the font, and score and combo plaques pushed clear of blockers. game_panel_layout
 * moves that result into the area, drops the side column, recentres and rescales the plaques at
 * the top, and swaps the header for a two-group choice strip near the foot. slide_strip shifts
 * that strip by the choice fades, and confirm_box_layout centres the Yes/No dialog in the field.
 */
#include "minigames/panel_layout.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace brusk::minigames {

namespace {

float rnd(double v) { return float(std::round(v)); }

constexpr std::array<std::string_view, 4> kLabels{"Easy", "Medium", "Hard", "Bullshit"};

bool near_plaque(const Box& b, const Box& plaque) {
  // A blocker with no area never counts. Otherwise it counts when it comes within 4 points of the
  // plaque on every side, edges included.
  return b.width() > 0 && b.height() > 0 && b.max_y + 4 >= plaque.min_y && b.max_x + 4 >= plaque.min_x &&
         b.min_x - 4 <= plaque.max_x && b.min_y - 4 <= plaque.max_y;
}

// Pushes plaques down (by g) until none comes within 4 points of a blocker;
// `tops` gives each plaque's top for a shift g.
float find_shift(const std::vector<Box>& blockers, const std::vector<Box>& plaques_at_zero) {
  // The shift only ever grows, each time putting a plaque's top 6 below a blocker it nears: a
  // blocker ending at 100 against a plaque top of 90 gives g = 16. Up to four passes are made,
  // since a shift can bring a plaque near a lower blocker; a pass that changes nothing ends the
  // loop.
  float g = 0;
  for (int pass = 0; pass < 4; ++pass) {
    const float before = g;
    for (const Box& base : plaques_at_zero) {
      for (const Box& b : blockers) {
        const Box plaque = base.moved(0, g);
        if (near_plaque(b, plaque)) g = std::max(g, b.max_y + 6 - base.min_y);
      }
    }
    if (g == before) break;
  }
  return g;
}

}  // namespace

std::optional<PanelLayout> panel_layout(float W, float H, std::optional<float> cut, bool runner_active,
                                        const std::vector<Box>& given_blockers, const MeasureWidth& measure) {
  // Y is 3% of H kept within 16..48, and u is the greater of 120 and 14% of H. For H = 900 this
  // gives Y = 27 and u = 126.
  const float Y = rnd(std::min(48.0, std::max(16.0, 0.03 * H)));
  const float u = rnd(std::max(120.0, 0.14 * H));
  // A is the field's bottom: 24 above the foot, or 12 above the cut when that is higher.
  float A = H - 24;
  if (cut) A = std::min(H - 24, *cut - 12);
  // No layout when the usable width is under 120, the height under 300, or the field would be
  // under 80 tall.
  if (W - 32 < 120 || H < 300 || A - (u + 64 + Y + 4) < 80) return std::nullopt;

  PanelLayout out;
  out.band = {rnd(0.1 * W), u + 64, rnd(0.8 * W) + rnd(0.1 * W), u + 64 + Y};
  out.field = {16, u + 64 + Y + 4, W - 16, A};
  float V = 0;
  // The side column needs W ≥ 1000 and a height V = min(A − 16, 11.5 Y) of at least 4 Y. The field
  // must also keep 400 points beside a column of width B (18% of W, within 280..440).
  if (W >= 1000) {
    V = rnd(std::min(double(A) - 16, 11.5 * Y));
    if (V >= 4 * Y) {
      const float B = rnd(std::min(440.0, std::max(280.0, 0.18 * W)));
      if ((W - 32) - (B + 12) >= 400) {
        out.side_on = true;
        out.side = {16, 16, B + 16, V + 16};
        out.field.min_x = B + 28;
      }
    }
  }

  // The header: the Circle game's four buttons, then the Runner's titled three.
  struct Group {
    std::optional<std::string_view> title;
    int buttons;
  };
  std::vector<Group> groups{{std::nullopt, 4}};
  if (runner_active) groups.push_back({"Runner", 3});
  std::vector<Box> blockers = given_blockers;
  const float D0 = std::min(52.0f, std::max(22.0f, rnd(0.27 * u)));
  // Font sizes run down from D0 (27% of u, within 22..52) to 9. The first size whose row fits both
  // u − 4 in height and W − 32 in width is taken; if none fits, there is no header.
  for (float D = D0; D >= 9; D -= 1) {
    const float h = rnd(1.6 * D);
    const float F = std::max(49.0f, rnd((u - 4 - h) / 2));
    if (F + h > u - 4) continue;
    const float J = rnd(0.6 * D), I = std::max(3.0f, rnd(0.25 * D));
    Header header;
    float x = 0;
    for (std::size_t gi = 0; gi < groups.size(); ++gi) {
      if (gi > 0) x += 2 * D;
      if (groups[gi].title) {
        const float w = rnd(measure(*groups[gi].title, D));
        header.items.push_back({HeaderItem::Kind::Title, int(gi), 0, std::string(*groups[gi].title), {x, F, x + w, F + h}});
        x += w + J;
      }
      for (int b = 0; b < groups[gi].buttons; ++b) {
        const float w = rnd(measure(kLabels[std::size_t(b)], D)) + J;
        header.items.push_back({HeaderItem::Kind::Button, int(gi), b, std::string(kLabels[std::size_t(b)]), {x, F, x + w, F + h}});
        x += w + I;
      }
      x -= I;
    }
    if (x > W - 32) continue;
    // The row is centred by shifting it half the spare width, rounded down.
    const float shift = std::floor((W - x) / 2);
    for (HeaderItem& item : header.items) item.rect = item.rect.moved(shift, 0);
    header.row = header.items.front().rect;
    for (const HeaderItem& item : header.items) header.row = header.row.united(item.rect);
    header.label_size = header.title_size = D;
    const float left = std::max(12.0f, header.row.min_x - 24);
    const float top = std::max(12.0f, F - 16);
    // The clearance is 24 points wider than the row on each side and 16 above and below, kept 12
    // inside the panel. Adding it as a blocker keeps the plaques off the header, and it pushes the
    // side column below it when they overlap.
    const Box clearance{left, top, std::max(left + 1, std::min(header.row.max_x + 24, W - 12)), top + h + 32};
    blockers.push_back(clearance);
    if (out.side_on && clearance.overlaps(out.side)) {
      out.side.min_y = clearance.max_y + 16;
      out.side.max_y = out.side.min_y + std::max(0.0f, std::min(V, A - out.side.min_y));
    }
    out.header = std::move(header);
    break;
  }

  // The combo font is 1.6 Y and the score font 3.2 Y, each at least 8. The plaque widths come from
  // the widest sample texts.
  const float Ec = std::max(8.0f, std::floor(1.6f * Y));
  const float Es = std::max(8.0f, std::floor(3.2f * Y));
  const float combo_w = rnd(measure("Combo 000x", Ec)) + 24;
  const float score_w = rnd(measure("Score 000000", Es)) + 28;
  Box score{W - 16 - score_w, 16, W - 16, 16 + 4 * Y + 12};
  Box combo{W - 16 - combo_w, score.max_y + 6, W - 16, score.max_y + 6 + 2 * Y + 12};
  float g = find_shift(blockers, {score, combo});
  // The stacked pair reaches 6 Y + 46 + g. It is kept while that is at most 7 Y + u + 64; for Y =
  // 27 and u = 126, that means a shift of up to 171. Otherwise the plaques sit side by side at the
  // combo font, the score 8 points left of the combo.
  if (6 * Y + 46 + g <= 7 * Y + u + 64) {
    out.stacked = true;
    out.score_plaque = score.moved(0, g);
    out.combo_plaque = combo.moved(0, g);
    out.score_size = Es;
  } else {
    const float wide = rnd(measure("Score 000000", Ec)) + 24;
    combo = {W - 16 - combo_w, 16, W - 16, 16 + 2 * Y + 12};
    score = {combo.min_x - 8 - wide, 16, combo.min_x - 8, 16 + 2 * Y + 12};
    g = find_shift(blockers, {score, combo});
    out.stacked = false;
    out.score_plaque = score.moved(0, g);
    out.combo_plaque = combo.moved(0, g);
    out.score_size = Ec;
  }
  out.combo_size = Ec;
  const float lowest = std::max(out.score_plaque.max_y, out.combo_plaque.max_y) + 4;
  // The field starts 4 below the lower plaque when the plaques reach into it.
  if (lowest > out.field.min_y) out.field.min_y = lowest;
  return out;
}

PanelLayout move_panel_layout(PanelLayout l, float dx, float dy) {
  if (dx == 0 && dy == 0) return l;
  l.field = l.field.moved(dx, dy);
  l.band = l.band.moved(dx, dy);
  if (l.side_on) l.side = l.side.moved(dx, dy);
  if (l.header) {
    l.header->row = l.header->row.moved(dx, dy);
    for (Box& b : l.header->further) b = b.moved(dx, dy);
    for (HeaderItem& item : l.header->items) item.rect = item.rect.moved(dx, dy);
    if (l.header->divider) l.header->divider = l.header->divider->moved(dx, dy);
  }
  l.score_plaque = l.score_plaque.moved(dx, dy);
  l.combo_plaque = l.combo_plaque.moved(dx, dy);
  return l;
}

Header choice_strip(const Box& area, float scale, const MeasureText& label_size) {
  const float W = area.width();
  // Each group gets half the width left after 16-point margins and a 30-point gap, at least 40: W
  // = 1200 gives 569.
  const float GW = std::max(40.0f, std::floor((W - 32 - 30) / 2));
  float f = std::clamp(rnd(17 * scale), 12.0f, 30.0f);
  float gap = 0, cell = 0;
  // The font starts at 17 × scale within 12..30 and shrinks by 1 until every label plus padding
  // fits one of four cells. At 9 it stops even if the labels still don't fit.
  for (;;) {
    gap = std::max(4.0f, rnd(0.35 * f));
    cell = std::floor((GW - 32 - 3 * gap) / 4);
    const float padding = 2 * rnd(f / 2);
    bool fits = true;
    for (std::string_view label : kLabels) fits = fits && label_size(label, f).width + padding <= cell;
    if (fits || f <= 9) break;
    f -= 1;
  }
  // All buttons share one width: 3 f plus the widest label, capped at the cell.
  const float bw = std::max(1.0f, std::min(cell, rnd(3 * f + label_size("Bullshit", f).width)));
  const float bh = rnd(1.9 * f);
  const float lf = std::max(9.0f, rnd(0.85 * f));
  const float lh = rnd(1.35 * lf);
  // The strip's height is 14 above the title, the title line, a 4-point gap, the buttons and 14
  // below. Its bottom sits 14 above the area's foot.
  const float H = lh + 14 + 4 + bh + 14;
  const float T = rnd(area.max_y - 14 - H);
  Header strip;
  for (int i = 0; i < 2; ++i) {
    const float x0 = area.min_x + 16 + float(i) * (GW + 30);
    const Box group{x0, T, x0 + GW, T + H};
    strip.further.push_back(group);
    strip.items.push_back({HeaderItem::Kind::Title, i, 0, i == 0 ? "Circle game" : "Runner", {x0 + 16, T + 14, x0 + GW - 16, T + 14 + lh}});
    const int n = i == 0 ? 4 : 3;
    const float total = float(n) * bw + float(n - 1) * gap;
    // The buttons are centred in their group, so the Runner's three sit narrower than the Circle
    // game's four.
    const float start = rnd(group.centre_x() - total / 2);
    for (int b = 0; b < n; ++b) {
      const float x = start + float(b) * (bw + gap);
      strip.items.push_back({HeaderItem::Kind::Button, i, b, std::string(kLabels[std::size_t(b)]),
                             {x, T + 14 + lh + 4, x + bw, T + 14 + lh + 4 + bh}});
    }
  }
  strip.row = strip.further[0].united(strip.further[1]);
  // The divider is 14 wide, centred in the 30-point gap between the groups, and 80% of the strip's
  // height.
  const float dx = strip.further[0].max_x + 15, dh = rnd(0.8 * H);
  strip.divider = Box{dx - 7, T + H / 2 - dh / 2, dx + 7, T + H / 2 + dh / 2};
  strip.label_size = f;
  strip.title_size = lf;
  return strip;
}

std::optional<PanelLayout> game_panel_layout(const Box& area, std::optional<float> bottom_cut, bool runner_active,
                                             const std::vector<Box>& blockers, float left_reserve, float top_reserve,
                                             const MeasureWidth& measure, const MeasureText& label_size) {
  std::vector<Box> local;
  // The blockers and cut are moved into area-local coordinates to match panel_layout.
  for (const Box& b : blockers) local.push_back(b.moved(-area.min_x, -area.min_y));
  std::optional<float> cut;
  if (bottom_cut) cut = *bottom_cut - area.min_y;
  auto laid = panel_layout(area.width(), area.height(), cut, runner_active, local, measure);
  if (!laid) return std::nullopt;
  PanelLayout l = move_panel_layout(std::move(*laid), area.min_x, area.min_y);
  const float W = area.width(), H = area.height();
  if (l.side_on) {
    // The side column is always dropped here, and the field goes back to the 16-point margin.
    l.side_on = false;
    l.field.min_x = area.min_x + 16;
  }
  const float scale = std::clamp(W / 900, 1.0f, 2.0f);
  // The band and field top are lifted until the higher of the band and score plaque sits 2 below
  // the area's top; they are never moved down.
  const float shift = std::max(0.0f, std::min(l.band.min_y, l.score_plaque.min_y) - (area.min_y + 2));
  l.band = l.band.moved(0, -shift);
  l.field.min_y -= shift;

  // The plaque scale starts at 0.8 × scale, where scale is W / 900 within 1..2. It is reduced when
  // the score plaque would be wider than 42% of W, or wider than W less twice left_reserve, but
  // never below a width of 160.
  const float widest = std::max(160.0f, std::min(0.42f * W, W - 2 * left_reserve));
  float s = 0.8f * scale;
  if (l.score_plaque.width() * s > widest) s = widest / l.score_plaque.width();
  const float sw = l.score_plaque.width() * s, sh = l.score_plaque.height() * s;
  // The score plaque's centre is 0.75 of its height plus 2 below the top, but no more than 10% of
  // H and no less than 26.
  const float centre_y = area.min_y + rnd(std::max(26.0, std::min(0.75 * sh + 2, 0.1 * H)));
  l.score_plaque = {area.centre_x() - sw / 2, centre_y - sh / 2, area.centre_x() + sw / 2, centre_y + sh / 2};
  const float cw = l.combo_plaque.width() * s, ch = l.combo_plaque.height() * s;
  l.combo_plaque = {area.centre_x() - cw / 2, l.score_plaque.max_y + 4, area.centre_x() + cw / 2, l.score_plaque.max_y + 4 + ch};
  l.score_size *= s;
  l.combo_size *= s;
  l.field.min_y = std::max(l.field.min_y, l.combo_plaque.max_y + 8);
  if (l.header) {
    // The choice strip replaces the header only when a header fitted. The field then ends 16 above
    // the strip, less top_reserve.
    l.header = choice_strip(area, scale, label_size);
    l.field.max_y = std::min(l.field.max_y, l.header->row.min_y - 16 - top_reserve);
  }
  return l;
}

double ease_slide(double t) {
  t = std::clamp(t, 0.0, 1.0);
  // A cubic ease in and out: t = 0.25 gives 0.0625, and t = 0.75 gives 1 − 0.125 / 2 = 0.9375.
  return t < 0.5 ? 4 * t * t * t : 1 - std::pow(2 - 2 * t, 3) / 2;
}

Header slide_strip(const Header& stored, const Box& area, double runner_only, double circle_only) {
  const double eR = ease_slide(runner_only), eC = ease_slide(circle_only);
  // At rest, or without exactly two groups, the stored strip is returned unchanged.
  if ((eR == 0 && eC == 0) || stored.further.size() != 2) return stored;
  Header out = stored;
  const Box a = stored.further[0], b = stored.further[1];
  // The Circle group slides to the centre as circle_only rises and off the left edge as
  // runner_only rises. The Runner group does the mirror image, leaving 24 past the right edge.
  double xa = a.min_x + (area.centre_x() - a.width() / 2 - a.min_x) * eC;
  xa = xa + (area.min_x - a.width() - 24 - xa) * eR;
  double xb = b.min_x + (area.centre_x() - b.width() / 2 - b.min_x) * eR;
  xb = xb + (area.max_x + 24 - xb) * eC;
  const float da = rnd(xa - a.min_x), db = rnd(xb - b.min_x);
  out.further[0] = a.moved(da, 0);
  out.further[1] = b.moved(db, 0);
  for (HeaderItem& item : out.items) item.rect = item.rect.moved(item.group == 1 ? db : da, 0);
  if (out.divider) out.divider = out.divider->moved(da, 0);
  // The strip's bounds: the moved groups, each cut to where the strip stood.
  std::optional<Box> bounds;
  for (const Box& g : out.further) {
    // The bounds are clipped to where the strip stood. With both groups outside it, an empty box
    // of width −1 is returned.
    const Box clipped{std::max(g.min_x, stored.row.min_x), g.min_y, std::min(g.max_x, stored.row.max_x), g.max_y};
    if (clipped.width() <= 0) continue;
    bounds = bounds ? bounds->united(clipped) : clipped;
  }
  out.row = bounds.value_or(Box{0, 0, -1, -1});
  return out;
}

ConfirmBox confirm_box_layout(const Box& field, const MeasureText& measure) {
  ConfirmBox out;
  const float w = field.width(), h = field.height();
  if (!(w > 0) || !(h > 0)) return out;
  // The size starts at 7% of the field's height within 11..30 and shrinks until the box fits with
  // 4 points to spare. Below 8, the box is returned invalid.
  float s = std::clamp(rnd(0.07 * h), 11.0f, 30.0f);
  float tw = 0, th = 0, p = 0, bw = 0, bh = 0, box_w = 0, box_h = 0;
  for (;;) {
    const TextSize t = measure(kConfirmTitle, s);
    tw = rnd(t.width), th = rnd(t.height);
    p = rnd(0.8 * s);
    bw = rnd(measure("Yes", s).width) + 2 * p;
    bh = rnd(1.8 * s);
    box_w = std::max(tw, 2 * bw + p) + 2 * p;
    box_h = th + 3 * p + bh;
    if (box_w <= w - 4 && box_h <= h - 4) break;
    s -= 1;
    if (s < 8) return out;
  }
  const float left = field.min_x + std::floor((w - box_w) / 2), top = field.min_y + std::floor((h - box_h) / 2);
  out.box = {left, top, left + box_w, top + box_h};
  out.text_line = {left, top + p, left + box_w, top + p + th};
  const float by = top + 2 * p + th;
  const float mx = left + std::floor(box_w / 2);
  // Yes and No sit on either side of the box's middle, split by a gap of p.
  const float yes_x = mx - std::floor(p / 2) - bw, no_x = mx + std::ceil(p / 2);
  out.yes = {yes_x, by, yes_x + bw, by + bh};
  out.no = {no_x, by, no_x + bw, by + bh};
  out.size = s;
  out.valid = true;
  return out;
}

}  // namespace brusk::minigames
