#pragma once
// Fewer draw calls for the same picture. Under a software renderer every
// draw command costs a state change and a draw call of several microseconds
// whatever it draws, and a frame's textures alternate along its lists (an
// inset picture, a frame strip, then text from the glyph atlas, button after
// button). Blending makes the order of two draws matter only where their
// pixels meet, so a command may move earlier past the commands it does not
// touch and join an earlier one with the same texture.
#include <imgui.h>

namespace brusk::look {

// Pixels [x0, x1) x [y0, y1) of the framebuffer, rows counted from the top.
struct PixelBox {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool operator==(const PixelBox&) const = default;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  bool contains(const PixelBox& o) const { return o.x0 >= x0 && o.y0 >= y0 && o.x1 <= x1 && o.y1 <= y1; }
  bool meets(const PixelBox& o) const {
    return !empty() && !o.empty() && o.x0 < x1 && x0 < o.x1 && o.y0 < y1 && y0 < o.y1;
  }
};

// Where the lists are drawn: what turns a clip rectangle into pixels.
struct DrawTarget {
  ImVec2 display_pos{0, 0};
  ImVec2 scale{1, 1};
  int framebuffer_width = 0;
  int framebuffer_height = 0;
};

DrawTarget draw_target_of(const ImDrawData& data);

// The pixels a command with this clip rectangle can reach: the scissor box
// exactly as the OpenGL renderer computes it (truncating, not rounding);
// empty where the renderer skips the command.
PixelBox scissor_box(const ImVec4& clip, const DrawTarget& target);

struct BatchCounts {
  int commands_before = 0;
  int commands_after = 0;
};

// Reorders and joins the commands of one list (rewriting its index buffer)
// so that every pixel is drawn by the same triangles in the same order with
// fewer commands. Callbacks stay where they are and nothing moves past one;
// commands that draw nothing are dropped. A command its clip cuts nothing
// off gets the clip of the whole framebuffer (widened by two pixels).
BatchCounts batch_draw_list(ImDrawList& list, const DrawTarget& target);
// Every list of a frame; the totals over them.
BatchCounts batch_draws(ImDrawData& data);

// The lists of a frame as one list, in their order: the renderer then hands
// the driver one vertex and one index buffer instead of a pair per window,
// and commands of different windows can join. While the vertices fit the
// index type, every command's indices are moved onto one vertex base; past
// that a list keeps its indices and its place becomes its vertex offset.
// `into` is emptied first (its memory is kept for the next frame).
void merge_draw_lists(const ImDrawData& data, ImDrawList& into);

}  // namespace brusk::look
