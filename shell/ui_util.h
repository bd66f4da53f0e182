#pragma once
// Small drawing helpers the shell's parts share: sensing a fixed rectangle,
// child regions and scroll areas over a rectangle, foreground areas, labels
// that wrap, hover texts, and a row laid out from its right end.
#include <imgui.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "look/frames.h"
#include "look/ui.h"

namespace brusk::shell {

using look::Rect;

// The dark panels the shell draws behind its lists and cards, and their rim.
inline constexpr look::FloatRgba kPanelFill{0.04f, 0.03f, 0.02f, 1};
inline constexpr look::FloatRgba kPanelFrame{0.5f, 0.39f, 0.19f, 1};

// Reserves exactly `rect` for one widget of the given id and senses the
// pointer on it; the area's cursor is left where it was. A `background`
// area lets widgets registered later on top of it take the pointer.
look::Response sense_rect(look::Area& ui, Rect rect, ImGuiID id, look::Sense sense, bool background = false);

// A hover text for the control: under it (or over it, or beside it, as
// room allows), wrapped and kept inside the window, never on the control.
void hover_text(const look::Response& r, std::string_view text);
// The same, also recorded as a label over the control while it shows, for
// hover texts that report an outcome (programs driving the launcher read it).
void hover_text(look::UiContext& ctx, const look::Response& r, std::string_view text);
// The hover text for a control's rectangle, shown now; with `record`, also
// recorded as a label where the hover text stands.
void hover_text_beside(Rect control, std::string_view text, look::UiContext* record = nullptr);
// A hover text at the pointer, where the toolkit places its tooltips
// (inside the window), recorded as a label where it stands.
void pointer_hover_text(look::UiContext& ctx, std::string_view text);
// Where a hover text of that text size goes (the window's size in points).
Rect hover_text_place(Rect control, ImVec2 text_size, ImVec2 padding, ImVec2 window);

// A child region exactly over `rect`, clipped to it (and to its parent),
// without background or padding, laid out top-down. `scroll` makes it a
// vertical scroll area; `to_top` scrolls it back to its top this frame.
class ChildRegion {
 public:
  // With `input_rect`, the region takes the pointer only inside it (what
  // lies outside is hidden), so widgets beneath keep theirs.
  ChildRegion(std::string_view id, Rect rect, bool scroll = false, bool to_top = false,
              std::optional<Rect> input_rect = std::nullopt);
  ~ChildRegion();
  ChildRegion(const ChildRegion&) = delete;
  ChildRegion& operator=(const ChildRegion&) = delete;
  bool visible() const { return visible_; }

 private:
  bool visible_ = false;
};

// A window above the launcher at a fixed place, as big as its content.
class ForegroundArea {
 public:
  // `pivot` is the point of the area placed at `at`: {0, 0} its top left,
  // {1, 1} its bottom right. `padding` lies between its edge and what it
  // holds; an area not `in_front` keeps its place among the windows (as
  // while a pop-up covers the launcher).
  ForegroundArea(std::string_view id, ImVec2 at, ImVec2 pivot = {0, 0}, ImVec2 padding = {14, 14},
                 bool in_front = true);
  ~ForegroundArea();
  ForegroundArea(const ForegroundArea&) = delete;
  ForegroundArea& operator=(const ForegroundArea&) = delete;
  // The area's rectangle as laid out last frame (its size follows content).
  Rect rect() const { return rect_; }

 private:
  Rect rect_;
};

// Labels and wrapped texts are cut as look::ShownText cuts them.
// A one-line label; the response senses hover only.
look::Response label(look::Area& ui, std::string_view text, look::FontId font, look::Color32 colour);
// The same no wider than `width`: a wider text is cut there with an
// ellipsis (a title from outside in its box).
look::Response label_within(look::Area& ui, std::string_view text, look::FontId font, look::Color32 colour,
                            float width);
// A label wrapped at `width` (the area's available width when 0 or less).
look::Response wrapped_label(look::Area& ui, std::string_view text, look::FontId font, look::Color32 colour,
                             float width = 0);
// Words broken into lines no wider than `width` (a word wider than the line
// stands alone on it).
std::vector<std::string> wrap_text(const look::UiContext& ctx, std::string_view text, look::FontId font, float width);

// Takes `size` at the cursor without sensing the pointer, so widgets placed
// inside it keep theirs; gives the rectangle taken.
Rect reserve(ImVec2 size);

// Adds vertical room to the current layout.
void add_space(float points);

// Lays items out from `right` leftwards, each vertically centred on
// `centre_y`, `spacing` apart. Each item is drawn where its width measured
// last frame puts it; its real size is kept for the next frame.
class RightToLeftRow {
 public:
  RightToLeftRow(look::UiContext& ctx, std::string_view id, float right, float centre_y, float spacing);
  void item(std::string_view id, const std::function<void()>& draw);
  float left() const { return x_; }
  // Where the next item's right edge goes.
  float next_right() const { return any_ ? x_ - spacing_ : x_; }
  bool any() const { return any_; }

 private:
  look::UiContext* ctx_;
  ImGuiID id_;
  float x_;
  float centre_y_;
  float spacing_;
  bool any_ = false;
};

// Lays items out from left to right, `spacing` apart, each centred on the
// row's height: the tallest item of the last frame (at least `min_height`).
// A height that changed asks for one more frame. The cursor ends below.
class CentredRow {
 public:
  CentredRow(look::UiContext& ctx, std::string_view id, float spacing, float min_height = 0);
  ~CentredRow();
  CentredRow(const CentredRow&) = delete;
  CentredRow& operator=(const CentredRow&) = delete;
  void item(const std::function<void()>& draw);
  // Room left on the row's line, measured from where the next item goes.
  float next_x() const { return x_; }
  // The next item goes at `x` (screen points) instead: items lined up in a
  // column across rows, or a wider space than the row's spacing.
  void at(float x) { x_ = x; }

 private:
  look::UiContext* ctx_;
  ImGuiID id_;
  ImVec2 top_;
  float x_;
  float spacing_;
  float min_height_;
  float height_;
  float tallest_ = 0;
  int count_ = 0;
};

// Records a second, more telling name for a widget whose shown text repeats
// elsewhere in the window ("Load" on every profile row), so that it can be
// found by that name.
void also_named(look::UiContext& ctx, const look::Response& r, look::WidgetRole role, std::string label);

}  // namespace brusk::shell
