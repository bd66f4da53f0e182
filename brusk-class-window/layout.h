#pragma once
// The class window's layout: its six embedded layout files, their numbers
// read into one record with fallbacks, the row or the opened class laid out
// through the layout memo of recent solves, the talent tabs' rectangles and the
// three parts of a titled box. Nothing here reports an error: numbers fall
// back to the built-in files and then to 0, rectangles to empty results or a
// fixed division.
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "brusk-layout/load.h"
#include "brusk-layout/solve.h"

namespace brusk::class_window {

// The six files, in registration order, with their embedded texts.
std::span<const layout::LayoutSource> class_window_files();
// Registers them with the process-wide layout sources once per process.
void register_class_window_files();
// The text of one of the six, or "<name> is not in this build".
std::expected<std::string, std::string> class_window_file(std::string_view name);
// The class-window screen loaded once from the six files themselves (never
// from the registry); null when it does not load.
std::shared_ptr<const layout::Screen> built_in_class_window();

struct ClassWindowNumbers {
  float icon_top = 0, icon = 0, name_drop = 0, name_size = 0;
  float name_line = 0;  // the sheet's name-line times its name-size
  float panel_gap = 0, banner_w = 0, banner_aspect = 0, column_gap = 0;
  float gap_share = 0, gap_min = 0, gap_max = 0, head = 0;
  float box_side = 0, box_top = 0, box_bottom = 0, row_icon = 0;
  float min_w = 0, min_h = 0, card_share = 0;
  bool lights_always = false;  // the sheet's number is not 0 (NaN counts as not 0)
  float card_flat_bottom = 0, toggle_h = 0, toggle_drop = 0, toggle_gap = 0, middle_share = 0;
  float title_in = 0, rule_in = 0, rule_gap = 0;
  float preview_aspect_w = 0, preview_aspect_h = 0, preview_min_share = 0, preview_min_h = 0,
        preview_squeeze_share = 0;
  float screen_left = 0, screen_top = 0, screen_right = 0, screen_bottom = 0;
  float starter_max = 0, starter_share = 0;
  float tab_gap = 0, tabs_drop = 0, tab_dim = 0, tab_hover = 0, tab_plate = 0, tab_plate_chosen = 0,
        tab_plate_inset = 0, tab_line = 0, tab_icon_dim = 0, tab_border_mid = 0, tab_border_squeeze = 0;
  float tab_font = 0, tab_font_min = 0, tab_icon_per_font = 0, tab_icon_gap = 0, tab_pad = 0;
  float talent_icon_max = 0, talent_spread = 0, tree_split = 0, talent_box_min = 0;
  float tree_title_share = 0, tree_title_min = 0, tree_title_max = 0;
  float tree_rule_share = 0, tree_rule_aspect = 0, tree_rule_min = 0, tree_rule_max = 0, tree_head_pad = 0;
  float talent_icon_fill = 0, talent_icon_min = 0, talent_line_div = 0, talent_line_min = 0, talent_line_max = 0;
};

// The record's keys in its order (73, the flag among them).
std::span<const std::string_view> class_window_number_keys();

using NumberMap = std::map<std::string, float, std::less<>>;
// Each key from the first map, else the second, else 0; then name-line and
// the flag made as the record says.
ClassWindowNumbers numbers_from_maps(const NumberMap& first, const NumberMap& second);

// The current numbers, worked out once per layout source generation.
ClassWindowNumbers class_window_numbers();

// The class-window screen to lay out: the registered one, else a fresh copy
// of the built-in one, else null.
std::shared_ptr<const layout::Screen> class_window_screen();

struct Room {
  float x = 0, y = 0, width = 0, height = 0;
};

// What a caller asks a layout for. The memo keys on the screen, the room and
// the inputs the request hands the solve (every field the solve reads).
struct ClassWindowRequest {
  Room room;
  float shape = 0;         // row: card-tall; opened class: aspect
  float column_gap = 0;    // row
  float kit_want = 0;      // opened class
  float starter_want = 0;  // opened class
  std::uint32_t trees = 0; // opened class: tab count
  bool row = false;
  bool toggle = false;
};
using LaidOutPtr = std::shared_ptr<const layout::LaidOut>;

// The layout inputs a request hands the solve.
layout::LayoutInputs request_inputs(const ClassWindowRequest& request);

// The request laid out, from the layout memo when the same screen solved it
// before; empty (never null) when there is no screen or the solve fails.
LaidOutPtr class_window_layout(const ClassWindowRequest& request);

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};

// Tab k of three in the band: from the screen's tab rules when they solve,
// else a fixed division of the band `tab_gap` apart.
Rect talent_tab_rect(Rect band, std::uint32_t k);
Rect talent_tab_rect_in(const layout::Screen* screen, Rect band, std::uint32_t k, float tab_gap);

struct TitledBoxRects {
  Rect title, rule, body;
};
TitledBoxRects titled_box_rects(const layout::LaidOut& laid_out, std::string_view copy);

// The first rectangle of an id (any copy), or of an id and copy; zero
// without one.
Rect element_rect(const layout::LaidOut& laid_out, std::string_view id);
Rect element_rect(const layout::LaidOut& laid_out, std::string_view id, std::uint32_t copy);
// A solved formula's value, 0 without one.
float solved_value(const layout::LaidOut& laid_out, std::string_view name);

}  // namespace brusk::class_window
