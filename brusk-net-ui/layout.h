#pragma once
// The Brusk Net window's layout: its three embedded layout files, the 33
// numbers of its sheet (worked out once per layout source generation, with
// the built-in files as fallback), the clamp of the window's size and the
// solved layout of a window rectangle.
#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "brusk-layout/load.h"
#include "brusk-layout/solve.h"

namespace brusk::net_ui {

// "brusk-net.screen", "brusk-net.sheet", "stone.theme" with their embedded
// texts and an empty origin, in that order.
std::span<const layout::LayoutSource> brusk_net_files();
// Registers the three files once per process (a name already registered
// keeps its text).
void register_brusk_net_files();
// The brusk-net screen loaded once from the three embedded texts alone;
// null when that fails.
std::shared_ptr<const layout::Screen> built_in_brusk_net();

// The sheet's numbers, in the sheet's order.
struct NetNumbers {
  float default_w = 0, default_h = 0, min_w = 0, min_h = 0, max_w = 0, max_h = 0;
  float inset = 0, title_h = 0, gap = 0, rail_w = 0, plate = 0, plate_gap = 0, rail_divider = 0;
  float bell_h = 0, pip = 0, dot = 0, column_w = 0, head_h = 0, row_h = 0, heading_h = 0, me_h = 0;
  float talk_head_h = 0, composer_h = 0, line_gap = 0, members_w = 0, member_h = 0, member_heading_h = 0;
  float portrait = 0, members_fold_w = 0, name_size = 0, text_size = 0, small_size = 0, heading_size = 0;
};

std::span<const std::string_view> net_number_keys();

using NumberMap = std::map<std::string, float, std::less<>>;
// Each key from the sheet map, else from the fallback (when given), else 0.
NetNumbers read_net_numbers(const NumberMap& sheet, const NumberMap* fallback);

// The current numbers: one generation compare under a lock on the common path.
NetNumbers brusk_net_screen();

// A size raised to the least and lowered to the greatest; a least size above
// the greatest pins it at the least. NaN comes back as it came.
std::pair<float, float> brusk_net_window_size(float width, float height);
std::pair<float, float> clamp_window_size(const NetNumbers& n, float width, float height);

struct NetRect {
  float x = 0, y = 0, width = 0, height = 0;
  float right() const { return x + width; }
  float bottom() const { return y + height; }
  bool operator==(const NetRect&) const = default;
};

// The window's solved element rectangles: zero for an element that is
// missing or left out.
struct WindowRects {
  NetRect window, title_bar, rail, rail_list, bell, column, column_head, column_list, me, talk, talk_head,
      lines, composer, members;
};

// Lays the window out in the rectangle through the launcher's memo of recent
// solves: the registered screen, else the built-in one; empty when neither
// solves.
WindowRects window_rects(NetRect window, bool members_hidden, bool composer_hidden);
WindowRects rects_from(const layout::LaidOut& laid_out, NetRect window);

// Where the window first opens in a screen area: the default size no larger
// than the area, centred (never a negative offset).
NetRect first_window_rect(const NetNumbers& n, NetRect screen);
// The kept rectangle for this frame: clamped, no larger than the screen
// area, and moved so at least `keep` points of its title strip stay inside.
NetRect settle_window_rect(NetRect rect, NetRect screen, float keep = 40);

}  // namespace brusk::net_ui
