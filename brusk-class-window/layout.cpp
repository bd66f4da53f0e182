/*
 * Serves the class window's layout from six embedded files: they are registered once with the
 * process-wide layout sources, and a separate built-in screen is loaded from them alone to serve
 * as a fallback. The numbers record is read from the sheets' variables, taking the live screen's
 * values first, then the built-in screen's, then 0. It is recomputed once per source generation. A
 * request becomes layout inputs and is solved through the memo of recent solves; failures yield a
 * shared empty result. Talent tab rectangles come from solving the "tabs" subtree alone, with a
 * fixed three-way division as the fallback.
 */
#include "brusk-class-window/layout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <optional>

#include <fmt/format.h>

#include "assets/embedded.h"
#include "brusk-class-window/card_layout.h"
#include "brusk-layout/memo.h"
#include "brusk-layout/window_numbers.h"
#include "layout/tables.h"

namespace brusk::class_window {
namespace {

// Handed to embedded_layout_sources, so this order is the order the files are registered and
// searched in.
constexpr std::string_view kFileNames[] = {"class-window.screen", "class-window.sheet", "titled-box.part",
                                           "titled-box.sheet",    "stone.theme",        "charcoal.theme"};

// The record's keys and fields, in its order; the flag has no float field.
using N = ClassWindowNumbers;
// Each entry pairs a sheet key with the member it fills; numbers_from_maps walks this array, so a
// new number needs both a member in ClassWindowNumbers and an entry here.
constexpr layout::NumberField<N> kFields[] = {
    {"icon-top", &N::icon_top},
    {"icon", &N::icon},
    {"name-drop", &N::name_drop},
    {"name-size", &N::name_size},
    {"name-line", &N::name_line},
    {"panel-gap", &N::panel_gap},
    {"banner-w", &N::banner_w},
    {"banner-aspect", &N::banner_aspect},
    {"column-gap", &N::column_gap},
    {"gap-share", &N::gap_share},
    {"gap-min", &N::gap_min},
    {"gap-max", &N::gap_max},
    {"head", &N::head},
    {"box-side", &N::box_side},
    {"box-top", &N::box_top},
    {"box-bottom", &N::box_bottom},
    {"row-icon", &N::row_icon},
    {"min-w", &N::min_w},
    {"min-h", &N::min_h},
    {"card-share", &N::card_share},
    {"lights-always", nullptr},
    {"card-flat-bottom", &N::card_flat_bottom},
    {"toggle-h", &N::toggle_h},
    {"toggle-drop", &N::toggle_drop},
    {"toggle-gap", &N::toggle_gap},
    {"middle-share", &N::middle_share},
    {"title-in", &N::title_in},
    {"rule-in", &N::rule_in},
    {"rule-gap", &N::rule_gap},
    {"preview-aspect-w", &N::preview_aspect_w},
    {"preview-aspect-h", &N::preview_aspect_h},
    {"preview-min-share", &N::preview_min_share},
    {"preview-min-h", &N::preview_min_h},
    {"preview-squeeze-share", &N::preview_squeeze_share},
    {"screen-left", &N::screen_left},
    {"screen-top", &N::screen_top},
    {"screen-right", &N::screen_right},
    {"screen-bottom", &N::screen_bottom},
    {"starter-max", &N::starter_max},
    {"starter-share", &N::starter_share},
    {"tab-gap", &N::tab_gap},
    {"tabs-drop", &N::tabs_drop},
    {"tab-dim", &N::tab_dim},
    {"tab-hover", &N::tab_hover},
    {"tab-plate", &N::tab_plate},
    {"tab-plate-chosen", &N::tab_plate_chosen},
    {"tab-plate-inset", &N::tab_plate_inset},
    {"tab-line", &N::tab_line},
    {"tab-icon-dim", &N::tab_icon_dim},
    {"tab-border-mid", &N::tab_border_mid},
    {"tab-border-squeeze", &N::tab_border_squeeze},
    {"tab-font", &N::tab_font},
    {"tab-font-min", &N::tab_font_min},
    {"tab-icon-per-font", &N::tab_icon_per_font},
    {"tab-icon-gap", &N::tab_icon_gap},
    {"tab-pad", &N::tab_pad},
    {"talent-icon-max", &N::talent_icon_max},
    {"talent-spread", &N::talent_spread},
    {"tree-split", &N::tree_split},
    {"talent-box-min", &N::talent_box_min},
    {"tree-title-share", &N::tree_title_share},
    {"tree-title-min", &N::tree_title_min},
    {"tree-title-max", &N::tree_title_max},
    {"tree-rule-share", &N::tree_rule_share},
    {"tree-rule-aspect", &N::tree_rule_aspect},
    {"tree-rule-min", &N::tree_rule_min},
    {"tree-rule-max", &N::tree_rule_max},
    {"tree-head-pad", &N::tree_head_pad},
    {"talent-icon-fill", &N::talent_icon_fill},
    {"talent-icon-min", &N::talent_icon_min},
    {"talent-line-div", &N::talent_line_div},
    {"talent-line-min", &N::talent_line_min},
    {"talent-line-max", &N::talent_line_max},
};

// Built from kFields, so the key list follows the same order and count as the reading loop.
constexpr auto kKeys = layout::number_keys(kFields);

}  // namespace

std::span<const layout::LayoutSource> class_window_files() {
  // Built on the first call only; the returned span points into this static vector, which lives
  // until exit.
  static const std::vector<layout::LayoutSource> files = layout::embedded_layout_sources(kFileNames);
  return files;
}

void register_class_window_files() {
  static std::once_flag once;
  // call_once keeps concurrent first callers from registering the six sources twice.
  std::call_once(once, [] { layout::register_layout_sources(class_window_files()); });
}

// Returns a copy of the text; a name outside the six gets the error string rather than a lookup
// elsewhere.
std::expected<std::string, std::string> class_window_file(std::string_view name) {
  for (const auto& file : class_window_files())
    if (file.name == name) return file.text;
  return std::unexpected(fmt::format("{} is not in this build", name));
}

std::shared_ptr<const layout::Screen> built_in_class_window() {
  // The lambda runs once, so a failed load or a thrown exception leaves null cached, and later
  // calls do not retry.
  static const std::shared_ptr<const layout::Screen> screen = []() -> std::shared_ptr<const layout::Screen> {
    try {
      // The loader resolves names only through class_window_file, so edits registered elsewhere
      // never reach this screen.
      auto loaded = layout::load_screen("class-window", [](std::string_view name) { return class_window_file(name); });
      if (!loaded) return nullptr;
      return std::make_shared<const layout::Screen>(std::move(*loaded));
    } catch (const std::exception&) {
      return nullptr;
    }
  }();
  return screen;
}

std::span<const std::string_view> class_window_number_keys() { return kKeys; }

// A key found in neither map leaves value at 0, so a missing number reads as 0 rather than
// failing.
ClassWindowNumbers numbers_from_maps(const NumberMap& first, const NumberMap& second) {
  ClassWindowNumbers out;
  float lights = 0;
  for (const auto& f : kFields) {
    float value = 0;
    if (auto it = first.find(f.key); it != first.end()) value = it->second;
    else if (auto jt = second.find(f.key); jt != second.end()) value = jt->second;
    // A null member pointer marks the lights-always entry, which has no float field and is kept
    // aside for the flag.
    if (f.field) out.*f.field = value;
    else lights = value;
  }
  // The sheet gives name-line as a multiple of name-size; for example, 1.25 with a name-size of 16
  // becomes 20.
  out.name_line *= out.name_size;
  out.lights_always = lights != 0;  // NaN compares unequal, so it counts as on
  return out;
}

ClassWindowNumbers class_window_numbers() {
  // Registration must come before cached_screen so the lookup can find "class-window".
  register_class_window_files();
  static layout::PerGeneration<ClassWindowNumbers> numbers;
  return numbers.get([] {
    NumberMap fallback;
    if (const auto built_in = built_in_class_window()) fallback = layout::merged_sheet_vars(built_in->sheets);
    const auto live = layout::cached_screen("class-window");
    // The live screen's sheets win key by key; any key they lack falls back to the built-in
    // sheets.
    if (live) return numbers_from_maps(layout::merged_sheet_vars((*live)->sheets), fallback);
    return numbers_from_maps(fallback, {});
  });
}

std::shared_ptr<const layout::Screen> class_window_screen() {
  // As in class_window_numbers, registration must come first, or cached_screen could miss the
  // screen.
  register_class_window_files();
  if (auto live = layout::cached_screen("class-window")) return *live;
  // The one built-in object, so the layout memo knows it again.
  return built_in_class_window();
}

layout::LayoutInputs request_inputs(const ClassWindowRequest& r) {
  layout::LayoutInputs in;
  // A row request hands card-tall, the column gap and five column copies; an opened class hands
  // aspect, toggle as 1 or 0, both wants and one tab per tree.
  if (r.row) {
    layout::inputs_flag(in, "class");
    layout::inputs_number(in, "card-tall", r.shape);
    layout::inputs_number(in, "column-gap", r.column_gap);
    layout::inputs_count(in, "column", 5);
  } else {
    layout::inputs_flag(in, "row");
    layout::inputs_number(in, "aspect", r.shape);
    layout::inputs_number(in, "toggle", r.toggle ? 1.0f : 0.0f);
    layout::inputs_number(in, "kit-want", r.kit_want);
    layout::inputs_number(in, "starter-want", r.starter_want);
    layout::inputs_count(in, "tab", r.trees);
    // The "toggle" flag is added only when the toggle is off.
    if (!r.toggle) layout::inputs_flag(in, "toggle");
  }
  return in;
}

LaidOutPtr class_window_layout(const ClassWindowRequest& request) {
  // One shared empty result, so callers never get null, even when there is no screen or the solve
  // throws.
  static const LaidOutPtr empty = std::make_shared<const layout::LaidOut>();
  try {
    if (auto laid = layout::remembered_solve(
            class_window_screen(), layout::Room{request.room.x, request.room.y, request.room.width, request.room.height},
            request_inputs(request)))
      return laid;
  } catch (const std::exception&) {
  }
  return empty;
}

Rect talent_tab_rect_in(const layout::Screen* screen, Rect band, std::uint32_t k, float tab_gap) {
  if (screen) {
    // Works on a copy: only "tabs" and its direct children are kept, and "tabs" is detached to
    // become the root, so only the tab rules solve within the band.
    layout::ScreenFile tree = screen->resolved;
    std::erase_if(tree.element, [](const layout::Element& e) { return e.id != "tabs" && e.parent != "tabs"; });
    for (auto& e : tree.element)
      if (e.id == "tabs") e.parent.reset();
    layout::LayoutInputs in;
    layout::inputs_count(in, "tab", 3);
    std::optional<layout::LaidOut> solved;
    try {
      if (auto s = layout::solve_flex(tree, screen->sheets, layout::Room{band.x, band.y, band.width, band.height}, in))
        solved = std::move(*s);
    } catch (const std::exception&) {
    }
    // Copy k of "tab" is used only when the solve produced a "tab" element; otherwise the fixed
    // division below applies.
    if (solved && solved->find("tab")) return element_rect(*solved, "tab", k);
  }
  // Three equal tabs with two gaps: a band 320 wide with a gap of 10 gives g = 100, so tab 1
  // starts at x + 110. The width floor of 1 keeps tabs non-empty when the band is narrower than
  // two gaps.
  const float g = std::max((band.width - 2 * tab_gap) / 3, 1.0f);
  return {band.x + (tab_gap + g) * float(k), band.y, g, band.height};
}

Rect talent_tab_rect(Rect band, std::uint32_t k) {
  const auto screen = class_window_screen();
  // Uses the current screen and the current tab gap, so both follow live edits.
  return talent_tab_rect_in(screen.get(), band, k, class_window_numbers().tab_gap);
}

Rect element_rect(const layout::LaidOut& laid_out, std::string_view id) {
  const auto* e = laid_out.find(id);
  return e ? Rect{e->x, e->y, e->width, e->height} : Rect{};
}

Rect element_rect(const layout::LaidOut& laid_out, std::string_view id, std::uint32_t copy) {
  const auto* e = laid_out.find(id, copy);
  return e ? Rect{e->x, e->y, e->width, e->height} : Rect{};
}

float solved_value(const layout::LaidOut& laid_out, std::string_view name) {
  const auto it = laid_out.numbers.find(name);
  return it == laid_out.numbers.end() ? 0.0f : it->second;
}

// Ids are "<copy>-title" and so on; for copy "kit" this reads "kit-title", "kit-rule" and
// "kit-body", each its first copy or a zero rectangle.
TitledBoxRects titled_box_rects(const layout::LaidOut& laid_out, std::string_view copy) {
  auto first = [&](std::string_view part) { return element_rect(laid_out, fmt::format("{}-{}", copy, part)); };
  return {first("title"), first("rule"), first("body")};
}

std::optional<ClassWindowLayout> read_class_window_layout() {
  // The card layout text comes from the embedded assets; without it there is no layout rather than
  // an error.
  const auto text = assets::find_text(kCardLayoutFile);
  if (!text) return std::nullopt;
  return read_card_layout(*text);
}

const ClassWindowLayout* shared_class_window_layout() {
  // Read and parsed once per process; the pointer refers to this static, and null stays cached if
  // reading failed.
  static const std::optional<ClassWindowLayout> layout = read_class_window_layout();
  return layout ? &*layout : nullptr;
}

}  // namespace brusk::class_window
