/*
 * Pure geometry and timing for the launcher shell: each function maps its arguments to rectangles,
 * widths or weights and keeps no state. The one exception is step_hover_levels, which updates the
 * levels passed in. frame_layout asks the launcher-frame sheet first and calls frame_layout_direct
 * when the sheet lacks its main, column or bottom element. clamp_ordered keeps several results
 * defined when a lower bound passes the upper one.
 */
#include "shell/geometry.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>

#include "layout/lookup.h"

namespace brusk::shell {

namespace {

// Always defined: a lower bound above the upper one wins.
float clamp_ordered(float x, float lo, float hi) { return std::max(lo, std::min(x, hi)); }

Rect rect_of(const layout::LayoutRect& r) { return Rect{{r.left, r.top}, {r.right, r.bottom}}; }

}  // namespace

// ---------------------------------------------------------------- launcher frame

FrameLayout frame_layout_direct(Rect frame, const FrameInputs& in) {
  // Fixed bands from the top: a 68-high top bar and a 24-high divider end at T. The bottom strip
  // takes the last 140 from S, B leaves an 8 gap above it, and H is the card area's height.
  const float x0 = frame.min.x, y0 = frame.min.y, x1 = frame.max.x, y1 = frame.max.y;
  const float W = x1 - x0;
  const float T = y0 + 68 + 24, S = y1 - 140, B = S - 8, H = B - T;
  const float s_hero = in.hover_values_present ? in.s_hero : 0;
  const float s_tile = in.hover_values_present ? in.s_tile : 0;
  const float s_chat = in.hover_values_present ? in.s_chat : 0;
  const float s_column = in.hover_values_present && in.column_open ? in.s_column : 0;

  const float C = in.column_open ? 282.0f : 44.0f;
  const float Rw = W - C - 8;
  const float rest_hero = (H - 8) * 0.56f;
  const float rest_row = H - rest_hero - 8;
  const float rest_tile = (Rw - 16) / 3;
  const float area_hero = Rw * rest_hero, area_tile = rest_tile * rest_row;
  const float area_chat = (Rw - 8 - rest_tile) * rest_row, area_column = C * H;
  // Each hovered region asks for 4% more area per unit of score. The hero's gain is taken half
  // from the tile and half from chat, and tile and chat each give up the other's gain.
  const float gain_hero = area_hero * 0.04f * s_hero, gain_tile = area_tile * 0.04f * s_tile;
  const float gain_chat = area_chat * 0.04f * s_chat, gain_column = area_column * 0.04f * s_column;
  const float want_hero = area_hero + gain_hero;
  const float want_tile = area_tile + gain_tile - gain_hero / 2 - gain_chat;
  const float want_chat = area_chat + gain_chat - gain_hero / 2 - gain_tile;
  const float want_column = area_column + gain_column;

  // Open, the column's width is its wanted area over H, clamped to 220..306: 282 at rest, and with
  // s_column 1 it is 282 × 1.04 = 293.28.
  const float M = in.column_open ? clamp_ordered(want_column / std::max(H, 1.0f), 220, 306) : 44.0f;
  const float share = want_hero / std::max(want_hero + want_tile + want_chat, 1.0f);
  const float hero_least = std::min(0.4f * H, 140.0f);
  // The hero's height follows its share of the wanted area, held between hero_least and H - 8 -
  // hero_least; the max keeps these bounds ordered when H is small.
  const float hero_h = clamp_ordered(share * (Rw - 8) * (H - 8) / std::max(Rw - share * 8, 1.0f), hero_least,
                                     std::max(H - 8 - hero_least, hero_least));
  const float tile_least = std::min(0.25f * Rw, 180.0f);
  // The tile splits Rw - 8 by its share of tile plus chat, keeps chat at least 300 wide where room
  // allows, then leaves chat at least 120 beside the actual column width M; every bound gives way
  // to tile_least.
  const float tile_w =
      std::min(clamp_ordered((Rw - 8) * want_tile / std::max(want_tile + want_chat, 1.0f), tile_least,
                             std::max(Rw - 8 - 300, tile_least)),
               std::max((W - M - 8) - 8 - 120, tile_least));

  FrameLayout f;
  // 148 is the 8 gap plus the 140 strip, so an out value of 1 brings a bottom edge from B down to
  // y1.
  f.main = {{x0, T}, {x1 - M - 8, B + 148 * in.main_out}};
  f.column = {{x1 - M, T}, {x1, B - in.column_foot}};
  f.hero = {{x0, T}, {x1 - M - 8, T + hero_h}};
  f.tile = {{x0, T + hero_h + 8}, {x0 + tile_w, B + 148 * in.tile_out}};
  f.chat = {{x0 + tile_w + 8, T + hero_h + 8}, {x1 - M - 8, B + 148 * in.chat_out}};
  // The raw scores are stored, even when hover values are absent and the layout above ignored
  // them.
  f.emphasis = {in.s_hero, in.s_tile, in.s_chat, in.s_column};
  f.top_bar = {{x0, y0}, {x1, y0 + 68}};
  f.divider = {{x0, y0 + 68}, {x1, T}};
  f.bottom = {{x0, S}, {x1, y1}};
  f.bar = {{x0, S}, {x1 - 282 - 8, y1}};
  f.bottom_inside = f.bottom.shrink(14);
  return f;
}

FrameLayout frame_layout(Rect frame, const FrameInputs& in) {
  const bool hover = in.hover_values_present;
  layout::LayoutInputs inputs;
  layout::inputs_number(inputs, "open", in.column_open ? 1.0f : 0.0f);
  layout::inputs_number(inputs, "s-hero", hover ? in.s_hero : 0);
  layout::inputs_number(inputs, "s-tile", hover ? in.s_tile : 0);
  layout::inputs_number(inputs, "s-chat", hover ? in.s_chat : 0);
  layout::inputs_number(inputs, "s-column", hover && in.column_open ? in.s_column : 0);
  layout::inputs_number(inputs, "column-foot", in.column_foot);
  layout::inputs_number(inputs, "main-out", in.main_out);
  layout::inputs_number(inputs, "tile-out", in.tile_out);
  layout::inputs_number(inputs, "chat-out", in.chat_out);
  const auto laid = layout::lay_out_sheet("launcher-frame",
                                          {frame.min.x, frame.min.y, frame.max.x, frame.max.y}, inputs);
  if (!laid || !laid->find("main") || !laid->find("column") || !laid->find("bottom"))
    return frame_layout_direct(frame, in);
  FrameLayout f;
  f.main = rect_of(layout::element_rect(*laid, "main"));
  f.column = rect_of(layout::element_rect(*laid, "column"));
  f.hero = rect_of(layout::element_rect(*laid, "hero"));
  f.tile = rect_of(layout::element_rect(*laid, "tile"));
  f.chat = rect_of(layout::element_rect(*laid, "chat"));
  f.emphasis = {in.s_hero, in.s_tile, in.s_chat, in.s_column};
  f.top_bar = rect_of(layout::element_rect(*laid, "top-bar"));
  f.divider = rect_of(layout::element_rect(*laid, "divider"));
  f.bottom = rect_of(layout::element_rect(*laid, "bottom"));
  f.bar = rect_of(layout::element_rect(*laid, "bar"));
  f.bottom_inside = rect_of(layout::element_rect(*laid, "bottom-inside"));
  return f;
}

float column_foot(float corner_height, float corner_clear, float gap, float bottom_h, float bottom_pad) {
  // Non-positive and NaN heights give 0. A height of 60 with clear 8, gap 8, strip 140 and pad 14
  // gives 76 - 126 = -50.
  if (!(corner_height > 0)) return 0;
  return corner_height + corner_clear + gap - (bottom_h - bottom_pad);
}

float smoothstep01(float x) {
  const float c = std::clamp(x, 0.0f, 1.0f);
  return c * c * (3 - 2 * c);
}

BarReach bar_reach(float t, bool play_offered) {
  // p runs 0..1.65 as t runs 0..1, forward without Play and backward with it. With Play, main and
  // chat move between p 1.15 and 1.65 and the tile between 0.42 and 0.92. Openness reaches 0 by p
  // 1.1, so t 0 gives every reach 1 with openness 0, and t 1 gives reaches 0 with openness 1.
  const float p = play_offered ? 1.65f * (1 - t) : 1.65f * t;
  BarReach r;
  if (play_offered) {
    r.main_out = smoothstep01(2 * (p - 1.15f));
    r.tile_out = smoothstep01(2 * (p - 0.42f));
    r.chat_out = smoothstep01(2 * (p - 1.15f));
    r.openness = 1 - smoothstep01(p / 1.1f);
  } else {
    // Without Play, main and chat have left by p 0.5 and the tile between 0.6 and 1.1, while
    // openness rises from p 0.55 to 1.65.
    r.main_out = 1 - smoothstep01(2 * p);
    r.tile_out = 1 - smoothstep01(2 * (p - 0.6f));
    r.chat_out = 1 - smoothstep01(2 * p);
    r.openness = smoothstep01((p - 0.55f) / 1.1f);
  }
  return r;
}

Rect chat_free_spot(Rect main, float gap, float cards, float share) {
  // Fewer than one card counts as one. With main 1000 by 600, gap 8, 3 cards and share 0.5, cards
  // are 328 wide, so the spot starts 336 right and round(592 × 0.5) + 8 = 304 down.
  const float n = std::max(cards, 1.0f);
  const float c = (main.width() - (n - 1) * gap) / n;
  return {{main.min.x + c + gap, main.min.y + std::round((main.height() - gap) * share) + gap}, main.max};
}

float dev_panel_width(float main_width, float share, float least, float most) {
  // With least 400 and most 300 the bounds become 300..300, so the width is 300 whatever the
  // share.
  return clamp_ordered(share * main_width, std::min(least, most), most);
}

// ---------------------------------------------------------------- card hover

void step_hover_levels(std::array<float, 4>& levels, std::optional<int> target, float dt) {
  // dt is held in 0..0.05, so a slow frame moves a level by at most about 0.28, and a full change
  // takes 0.18 s of steady frames; a 0.016 s frame moves 0.089. A target outside 0..3 sends all
  // four levels to 0.
  const float h = std::min(std::max(dt, 0.0f), 0.05f) / 0.18f;
  for (int i = 0; i < 4; ++i) {
    const float goal = target && *target == i ? 1.0f : 0.0f;
    float& w = levels[std::size_t(i)];
    if (w < goal) w = std::min(goal, w + h);
    else if (w > goal) w = std::max(goal, w - h);
    w = std::clamp(w, 0.0f, 1.0f);
  }
}

float eased_level(float w) { return w * w * (3 - 2 * w); }

// ---------------------------------------------------------------- top bar

TabFit fit_tabs(std::span<const float, 7> full, std::span<const float, 7> folded, int current, float available,
                float gap, float swatch_room, float more_width) {
  // Modes are tried widest first. All tabs full comes first, then only the current tab full, both
  // with swatch_room kept free. Next come all tabs folded without it, then as many folded tabs as
  // fit beside the more button. If not even one fits, mode stays None with nothing visible.
  TabFit fit;
  auto gaps = [&](int k) { return gap * float(k - 1); };
  auto sum = [](const std::array<float, 7>& w, int k) {
    float s = 0;
    for (int i = 0; i < k; ++i) s += w[std::size_t(i)];
    return s;
  };
  std::array<float, 7> f{}, c{}, d{};
  for (std::size_t i = 0; i < 7; ++i) {
    f[i] = full[i];
    d[i] = folded[i];
    c[i] = int(i) == current ? full[i] : folded[i];
  }
  if (sum(f, 7) + gaps(7) <= available - swatch_room) {
    fit.mode = TabMode::Full;
    fit.visible = 7;
    fit.widths = f;
  } else if (sum(c, 7) + gaps(7) <= available - swatch_room) {
    fit.mode = TabMode::Compact;
    fit.visible = 7;
    fit.widths = c;
  } else if (sum(d, 7) + gaps(7) <= available) {
    fit.mode = TabMode::Folded;
    fit.visible = 7;
    fit.widths = d;
  } else {
    for (int k = 7; k >= 1; --k) {
      if (sum(d, k) + gaps(k) + gap + more_width <= available) {
        fit.mode = TabMode::Partial;
        fit.visible = k;
        fit.widths = d;
        break;
      }
    }
  }
  // A tab is labelled when its chosen width reaches its full width: every tab in Full, the current
  // one in Compact, and any tab whose folded width already equals its full width.
  for (int i = 0; i < fit.visible; ++i)
    fit.labelled[std::size_t(i)] = fit.widths[std::size_t(i)] >= full[std::size_t(i)];
  // The button shows whenever a tab is hidden and the button fits, including the None case where
  // no tab is shown.
  fit.more_button = available >= more_width && fit.visible < 7;
  return fit;
}

namespace {

void append_utf8(std::string& out, UChar32 c) {
  char buf[4];
  int n = 0;
  UBool err = false;
  U8_APPEND(reinterpret_cast<std::uint8_t*>(buf), n, 4, c, err);
  if (!err) out.append(buf, std::size_t(n));
}

std::vector<UChar32> code_points(std::string_view s) {
  std::vector<UChar32> out;
  std::int32_t i = 0;
  const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
  const auto n = std::int32_t(s.size());
  while (i < n) {
    UChar32 c;
    U8_NEXT(p, i, n, c);
    out.push_back(c < 0 ? 0xFFFD : c);
  }
  return out;
}

}  // namespace

std::string account_initials(std::string_view name) {
  const auto cps = code_points(name);
  std::vector<UChar32> firsts;
  bool in_word = false;
  for (UChar32 c : cps) {
    const bool space = u_isUWhiteSpace(c);
    // A word's first code point is taken at each change from white space to non-white space.
    if (!space && !in_word) firsts.push_back(c);
    in_word = !space;
  }
  std::string out;
  // One word gives its first two code points, so brusk gives BR. Several words give every first
  // letter with no limit, so ab cd ef gives ACE. No words gives an empty string.
  if (firsts.size() == 1) {
    for (std::size_t i = 0; i < cps.size() && i < 2; ++i) append_utf8(out, u_toupper(cps[i]));
    return out;
  }
  for (UChar32 c : firsts) append_utf8(out, u_toupper(c));
  return out;
}

std::string badge_count_text(std::size_t count) { return count > 9 ? "9+" : std::to_string(count); }

// ---------------------------------------------------------------- theme window

ImVec2 clamp_window_top_left(Rect screen, ImVec2 p, float width, float height) {
  return {clamp_ordered(p.x, screen.min.x, std::max(screen.max.x - width, screen.min.x)),
          clamp_ordered(p.y, screen.min.y, std::max(screen.max.y - height, screen.min.y))};
}

ThemeWindowBox theme_window_box(Rect screen, std::optional<float> remembered_body, bool folded,
                                std::optional<ImVec2> stored, std::optional<Rect> anchor, float drop_gap) {
  ThemeWindowBox b;
  const float avail = screen.height() - 16;
  b.max_body = std::max(avail - kThemeFoldedHeight - 4, 60.0f);
  b.body = remembered_body ? *remembered_body : std::min(b.max_body, 420.0f);
  b.height = folded ? kThemeFoldedHeight : std::min(kThemeChromeHeight + b.body, avail);
  b.width = std::min(screen.width(), kThemeMaxWidth);
  ImVec2 p;
  // A stored offset wins, then an anchor, then centring across with 40% of the vertical spare room
  // above the window, at least 8.
  if (stored) p = {screen.min.x + stored->x, screen.min.y + stored->y};
  else if (anchor) {
    p = {(anchor->min.x + anchor->max.x) / 2 - b.width / 2, anchor->max.y + drop_gap};
    // Under its button the window keeps the top bar in sight: a body taller
    // than the room below scrolls instead of pushing the window up over the
    // tabs and the button that closes it.
    const float room = screen.max.y - 8 - p.y;
    // Trimming happens only when at least 20 of body would remain. On a screen 800 high, a window
    // dropped to y 64 has room 728, so a window 481.6 high fits and is left alone.
    if (!folded && room - kThemeChromeHeight >= 20 && b.height > room) {
      b.max_body = std::min(b.max_body, room - kThemeChromeHeight);
      b.body = std::min(b.body, b.max_body);
      b.height = room;
    }
  } else
    p = {(screen.min.x + screen.max.x) / 2 - b.width / 2,
         screen.min.y + std::max((screen.height() - b.height) * 0.4f, 8.0f)};
  b.top_left = clamp_window_top_left(screen, p, b.width, b.height);
  return b;
}

// ---------------------------------------------------------------- plaques

TitlePlaque title_plaque(Rect window, float w1, float w2, float plate_right, float plate_y, float plate_h) {
  TitlePlaque t;
  // A plate 20 high gets pad 14 and gap 11; texts 50 and 30 wide then give a plate 50 + 30 + 28 +
  // 11 = 119 wide.
  t.pad = plate_h / 2 + 4;
  t.gap = 0.55f * plate_h;
  const float width = w1 + w2 + 2 * t.pad + t.gap;
  const float x1 = window.max.x - plate_right;
  t.yc = window.max.y - plate_y;
  const float y0 = t.yc - plate_h / 2;
  t.plate = {{x1 - width, y0}, {x1, y0 + plate_h}};
  return t;
}

ImVec2 heading_plaque_size(float available, float tw, float th, float aspect) {
  const float a = aspect > 0 ? aspect : 1.0f;
  // Width is the largest of 300, the text plus 48 taking 66% of the width, and the width whose
  // height, by the aspect, leaves the text plus 12 at 63%. The result is then capped by available,
  // which may take it under 300. A 200-wide text alone asks for 248 / 0.66 ≈ 375.8.
  const float w = std::min(available, std::max({300.0f, (tw + 48) / 0.66f, (th + 12) / 0.63f * a}));
  return {w, w / a};
}

// ---------------------------------------------------------------- window chrome

std::array<Grip, 8> resize_grips(Rect r) {
  const float x0 = r.min.x, y0 = r.min.y, x1 = r.max.x, y1 = r.max.y;
  using D = ResizeDirection;
  // Edge strips are 5 thick and stop 14 short of each corner, where 14-square corner grips sit, so
  // no two grips overlap.
  return {{
      {{{x0 + 14, y0}, {x1 - 14, y0 + 5}}, D::North, ImGuiMouseCursor_ResizeNS},
      {{{x0 + 14, y1 - 5}, {x1 - 14, y1}}, D::South, ImGuiMouseCursor_ResizeNS},
      {{{x0, y0 + 14}, {x0 + 5, y1 - 14}}, D::West, ImGuiMouseCursor_ResizeEW},
      {{{x1 - 5, y0 + 14}, {x1, y1 - 14}}, D::East, ImGuiMouseCursor_ResizeEW},
      {{{x0, y0}, {x0 + 14, y0 + 14}}, D::NorthWest, ImGuiMouseCursor_ResizeNWSE},
      {{{x1 - 14, y0}, {x1, y0 + 14}}, D::NorthEast, ImGuiMouseCursor_ResizeNESW},
      {{{x0, y1 - 14}, {x0 + 14, y1}}, D::SouthWest, ImGuiMouseCursor_ResizeNESW},
      {{{x1 - 14, y1 - 14}, {x1, y1}}, D::SouthEast, ImGuiMouseCursor_ResizeNWSE},
  }};
}

float frame_scale(float width, float height) { return std::min({kFrameScale, width / 249.0f, height / 252.0f}); }

SparkPath spark_path(Rect w, bool frame_mode) {
  if (!frame_mode) return {w.shrink(6), 0};
  const float s = frame_scale(w.width(), w.height());
  // Frame mode insets by 26, 41, 26 and 35 scaled by frame_scale, with a corner cut of 31 scaled
  // the same.
  return {{{w.min.x + 26 * s, w.min.y + 41 * s}, {w.max.x - 26 * s, w.max.y - 35 * s}}, 31 * s};
}

float advance_spark_phase(float phase, float dt) {
  // dt is held in 0..0.1 and one loop takes 9 s of steady frames; floor keeps the phase in 0..1,
  // even from a negative start.
  const float p = phase + std::min(std::max(dt, 0.0f), 0.1f) / 9.0f;
  return p - std::floor(p);
}

std::vector<ImVec2> closed_octagon(Rect rect, float cut, float inset) {
  const Rect r = rect.shrink(inset);
  // The cut shrinks as the inset grows and never passes half the shorter side; at 0.01 or under,
  // the plain four corners are used.
  const float h = std::min(std::min(r.width(), r.height()) / 2, std::max(0.0f, cut - 0.58578646f * inset));
  const float x0 = r.min.x, y0 = r.min.y, x1 = r.max.x, y1 = r.max.y;
  std::vector<ImVec2> pts;
  if (h <= 0.01f) pts = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  else
    pts = {{x0 + h, y0}, {x1 - h, y0}, {x1, y0 + h}, {x1, y1 - h},
           {x1 - h, y1}, {x0 + h, y1}, {x0, y1 - h}, {x0, y0 + h}};
  pts.push_back(pts.front());
  return pts;
}

namespace {
float seg_len(ImVec2 a, ImVec2 b) { return std::hypot(b.x - a.x, b.y - a.y); }
}  // namespace

float path_length(std::span<const ImVec2> pts) {
  float p = 0;
  for (std::size_t i = 0; i + 1 < pts.size(); ++i) p += seg_len(pts[i], pts[i + 1]);
  return p;
}

ImVec2 point_along(std::span<const ImVec2> pts, float t) {
  if (pts.empty()) return {0, 0};
  const float P = path_length(pts);
  if (P > 0) {
    // Distances wrap into 0..P, so a negative or overlong t loops, while a zero-length path skips
    // the wrap. Around a 10 by 10 square, t 25 lands halfway along the third side.
    t = std::fmod(t, P);
    if (t < 0) t += P;
  }
  for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
    const float len = seg_len(pts[i], pts[i + 1]);
    if (t <= len) {
      const float f = t / std::max(len, 0.001f);
      return {pts[i].x + f * (pts[i + 1].x - pts[i].x), pts[i].y + f * (pts[i + 1].y - pts[i].y)};
    }
    t -= len;
  }
  return pts.front();
}

ScreenRect resized_window(ScreenRect s, int dx, int dy, ResizeDirection d, int min_w, int min_h) {
  using D = ResizeDirection;
  ScreenRect r = s;
  const bool west = d == D::West || d == D::NorthWest || d == D::SouthWest;
  const bool east = d == D::East || d == D::NorthEast || d == D::SouthEast;
  const bool north = d == D::North || d == D::NorthWest || d == D::NorthEast;
  const bool south = d == D::South || d == D::SouthWest || d == D::SouthEast;
  if (east) r.w = std::max(s.w + dx, min_w);
  if (west) {
    r.w = std::max(s.w - dx, min_w);
    // West and north keep the opposite edge: x 100, w 400, dx 350 and min_w 200 give w 200 and x
    // 300, so the right edge stays at 500.
    r.x = s.x + s.w - r.w;
  }
  if (south) r.h = std::max(s.h + dy, min_h);
  if (north) {
    r.h = std::max(s.h - dy, min_h);
    r.y = s.y + s.h - r.h;
  }
  return r;
}

// ---------------------------------------------------------------- posts and slides

std::vector<std::string> post_body_lines(std::string_view body) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < body.size()) {
    const std::size_t end = body.find('\n', start);
    std::string_view line = body.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // A trailing \r is dropped only before a line feed; a last line without one keeps it.
    if (!line.empty() && line.back() == '\r' && end != std::string_view::npos) line.remove_suffix(1);
    // The input a, empty line, b gives three lines with the middle one empty; an empty body gives
    // no lines.
    if (line.starts_with("- ")) lines.push_back("\xE2\x80\xA2 " + std::string(line.substr(2)));
    else lines.emplace_back(line);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

PortraitWeights portrait_weights(double t, std::optional<double> length) {
  auto unit = [](double v) { return float(std::clamp(v, 0.0, 1.0)); };
  PortraitWeights w;
  // Fades in over the first 0.4 s and, given a length, out over its last 0.4 s; without a length
  // it stays at 1 after fading in.
  w.fade = std::min(unit(t / 0.4), length ? unit((*length - t) / 0.4) : 1.0f);
  // The light rises from 2.4 s to 4.4 s and falls from 5.8 s to 7.8 s, so at 5 s it is 1.
  w.light = smoothstep01(float((t - 2.4) / 2)) * (1 - smoothstep01(float((t - 5.8) / 2)));
  return w;
}

}  // namespace brusk::shell
