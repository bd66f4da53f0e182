/*
 * Supplies the Brusk net window's layout. Three embedded files are registered once with the layout
 * loader, and a copy of the screen built from them is kept as a built-in fallback. Window numbers
 * are read key by key from the cached screen's merged sheet variables, with the built-in values
 * standing in for missing keys. Rects come from solving the "brusk-net" sheet, falling back to the
 * built-in screen. Sizes and positions are clamped against the sheet's bounds and the screen area.
 */
#include "brusk-net-ui/layout.h"

#include <algorithm>
#include <cmath>

#include "brusk-layout/window_numbers.h"
#include "layout/lookup.h"
#include "layout/tables.h"

namespace brusk::net_ui {
namespace {

constexpr std::string_view kFileNames[] = {"brusk-net.screen", "brusk-net.sheet", "stone.theme"};

using N = NetNumbers;
// read_net_numbers and net_number_keys both walk this table. A new NetNumbers field needs an entry
// here and a new count in the static_assert.
constexpr layout::NumberField<N> kFields[] = {
    {"default-w", &N::default_w},     {"default-h", &N::default_h},
    {"min-w", &N::min_w},             {"min-h", &N::min_h},
    {"max-w", &N::max_w},             {"max-h", &N::max_h},
    {"inset", &N::inset},             {"title-h", &N::title_h},
    {"gap", &N::gap},                 {"rail-w", &N::rail_w},
    {"plate", &N::plate},             {"plate-gap", &N::plate_gap},
    {"rail-divider", &N::rail_divider}, {"bell-h", &N::bell_h},
    {"pip", &N::pip},                 {"dot", &N::dot},
    {"column-w", &N::column_w},       {"head-h", &N::head_h},
    {"row-h", &N::row_h},             {"heading-h", &N::heading_h},
    {"me-h", &N::me_h},               {"talk-head-h", &N::talk_head_h},
    {"composer-h", &N::composer_h},   {"line-gap", &N::line_gap},
    {"members-w", &N::members_w},     {"member-h", &N::member_h},
    {"member-heading-h", &N::member_heading_h}, {"portrait", &N::portrait},
    {"members-fold-w", &N::members_fold_w}, {"name-size", &N::name_size},
    {"text-size", &N::text_size},     {"small-size", &N::small_size},
    {"heading-size", &N::heading_size},
};
static_assert(std::size(kFields) == 33);

constexpr auto kKeys = layout::number_keys(kFields);

// If the built-in files fail to load, `screen` stays null and `numbers` stays empty.
struct BuiltIn {
  std::shared_ptr<const layout::Screen> screen;
  std::optional<NumberMap> numbers;
};

const BuiltIn& built_in() {
  // The function-local static builds once, on first use, from the embedded file texts.
  static const BuiltIn b = [] {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& f : brusk_net_files()) files.emplace_back(f.name, f.text);
    BuiltIn out;
    auto loaded = layout::load_screen("brusk-net", layout::fixed_reader(std::move(files)));
    if (loaded) {
      out.numbers = layout::merged_sheet_vars(loaded->sheets);
      out.screen = std::make_shared<const layout::Screen>(std::move(*loaded));
    }
    return out;
  }();
  return b;
}

// The larger of two bounds, a bound that is not a number not counting.
float upper_of(float most, float least) {
  // A NaN bound counts as absent. Both present gives the larger, so with max 200 and min 300 the
  // upper bound is 300.
  if (std::isnan(most)) return least;
  if (std::isnan(least)) return most;
  return std::max(most, least);
}

// NaN `v` is returned as is, and a NaN bound leaves that side open. v 1000 with min 400 and max
// 900 gives 900.
float clamp_axis(float v, float least, float most) {
  if (std::isnan(v)) return v;
  const float upper = upper_of(most, least);
  if (!std::isnan(least)) v = std::max(v, least);
  if (!std::isnan(upper)) v = std::min(v, upper);
  return v;
}

}  // namespace

std::span<const layout::LayoutSource> brusk_net_files() {
  static const std::vector<layout::LayoutSource> files = layout::embedded_layout_sources(kFileNames);
  return files;
}

void register_brusk_net_files() {
  static std::once_flag once;
  std::call_once(once, [] { layout::register_layout_sources(brusk_net_files()); });
}

std::shared_ptr<const layout::Screen> built_in_brusk_net() { return built_in().screen; }

std::span<const std::string_view> net_number_keys() { return kKeys; }

// Per key, the sheet's value wins, then the fallback's; otherwise the NetNumbers default stays.
NetNumbers read_net_numbers(const NumberMap& sheet, const NumberMap* fallback) {
  NetNumbers out;
  for (const auto& f : kFields) {
    if (const auto it = sheet.find(f.key); it != sheet.end()) {
      out.*f.field = it->second;
    } else if (fallback) {
      if (const auto fb = fallback->find(f.key); fb != fallback->end()) out.*f.field = fb->second;
    }
  }
  return out;
}

NetNumbers brusk_net_screen() {
  register_brusk_net_files();
  static layout::PerGeneration<NetNumbers> numbers;
  return numbers.get([] {
    const BuiltIn& b = built_in();
    const NumberMap* fallback = b.numbers ? &*b.numbers : nullptr;
    // Without a cached screen, the built-in variables are used alone, or an empty map if those
    // failed to load too.
    if (auto screen = layout::cached_screen("brusk-net"))
      return read_net_numbers(layout::merged_sheet_vars((*screen)->sheets), fallback);
    return read_net_numbers(fallback ? *fallback : NumberMap{}, nullptr);
  });
}

std::pair<float, float> clamp_window_size(const NetNumbers& n, float width, float height) {
  return {clamp_axis(width, n.min_w, n.max_w), clamp_axis(height, n.min_h, n.max_h)};
}

std::pair<float, float> brusk_net_window_size(float width, float height) {
  return clamp_window_size(brusk_net_screen(), width, height);
}

WindowRects rects_from(const layout::LaidOut& laid_out, NetRect window) {
  const auto rect = [&](std::string_view id) {
    const auto* e = laid_out.find(id);
    return e ? NetRect{e->x, e->y, e->width, e->height} : NetRect{};
  };
  WindowRects r;
  r.window = window;
  r.title_bar = rect("title-bar");
  r.rail = rect("rail");
  r.rail_list = rect("rail-list");
  r.bell = rect("bell");
  r.column = rect("column");
  r.column_head = rect("column-head");
  r.column_list = rect("column-list");
  r.me = rect("me");
  r.talk = rect("talk");
  r.talk_head = rect("talk-head");
  r.lines = rect("lines");
  r.composer = rect("composer");
  r.members = rect("members");
  return r;
}

WindowRects window_rects(NetRect window, bool members_hidden, bool composer_hidden) {
  register_brusk_net_files();
  layout::LayoutInputs inputs;
  if (members_hidden) layout::inputs_flag(inputs, "members");
  if (composer_hidden) layout::inputs_flag(inputs, "composer");
  // The launcher's memo of recent solves: a window that neither moves nor
  // changes its flags is not solved again, and a reloaded screen (a new
  // generation) never takes an old answer.
  if (auto laid = layout::lay_out_sheet("brusk-net", {window.x, window.y, window.right(), window.bottom()}, inputs))
    return rects_from(*laid, window);
  // The registered files did not load or solve: the built-in screen.
  const auto screen = built_in_brusk_net();
  // With no built-in screen either, every part rect is a default NetRect, and only `window` is
  // filled in.
  if (!screen) return rects_from(layout::LaidOut{}, window);
  auto solved = layout::solve_screen(*screen, layout::Room{window.x, window.y, window.width, window.height}, inputs);
  return rects_from(solved ? *solved : layout::LaidOut{}, window);
}

NetRect first_window_rect(const NetNumbers& n, NetRect screen) {
  // The default size is clipped to the screen and centred: 800 wide on a 1920 screen starts at x
  // 560.
  const float w = std::max(std::min(n.default_w, screen.width), 0.0f);
  const float h = std::max(std::min(n.default_h, screen.height), 0.0f);
  return {screen.x + std::max(0.0f, (screen.width - w) / 2), screen.y + std::max(0.0f, (screen.height - h) / 2), w, h};
}

NetRect settle_window_rect(NetRect rect, NetRect screen, float keep) {
  // Clamping runs in order: the sheet's min and max, then the screen size, then the position.
  auto [w, h] = brusk_net_window_size(rect.width, rect.height);
  w = std::min(w, screen.width);
  h = std::min(h, screen.height);
  rect.width = w;
  rect.height = h;
  // Some of the title strip stays on the screen area, so the window can
  // always be dragged back.
  const float k = std::min(keep, w);
  // x runs from screen.x + k - w to screen.right() - k; with w 600 and k 40 on a 0..1920 screen,
  // that is -560 to 1880. The top edge never rises above the screen, and std::max keeps the range
  // valid on a screen shorter than k.
  rect.x = std::clamp(rect.x, screen.x + k - w, screen.right() - k);
  rect.y = std::clamp(rect.y, screen.y, std::max(screen.y, screen.bottom() - k));
  return rect;
}

}  // namespace brusk::net_ui
