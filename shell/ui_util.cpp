/*
 * Small layout helpers on top of Dear ImGui, shared by the shell's parts. sense_rect senses a
 * fixed screen rectangle and then restores the window's layout cursor. The hover-text functions
 * place a tooltip next to a control through hover_text_place. ChildRegion and ForegroundArea call
 * Begin in their constructors and End in their destructors, so their scope brackets the widgets
 * drawn inside. RightToLeftRow and CentredRow place each item by the size it measured last frame,
 * kept in ImGui's state storage, and request a repaint whenever a size changes so the layout
 * settles a frame later.
 */
#include "shell/ui_util.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

namespace brusk::shell {

// Saves the window's cursor, maximum extent and line sizes, senses the rectangle, then restores
// them. A widget at a fixed place thus neither grows the content size nor shifts the next item.
look::Response sense_rect(look::Area& ui, Rect rect, ImGuiID id, look::Sense sense, bool background) {
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  const ImVec2 cursor = w->DC.CursorPos;
  const ImVec2 max_pos = w->DC.CursorMaxPos;
  const ImVec2 line = {w->DC.CurrLineSize.x, w->DC.CurrLineSize.y};
  const float prev_line = w->DC.PrevLineSize.y;
  w->DC.CursorPos = rect.min;
  look::Response r;
  // The background path registers the item directly. AllowItemOverlap plus SetItemAllowOverlap let
  // later overlapping items take the hover. A click counts on press and release over the item, and
  // dragged is true once the item is held and moved by any amount.
  if (background) {
    // Widgets registered later on top of this area take the pointer first.
    const ImRect bb(rect.min, {std::max(rect.max.x, rect.min.x), std::max(rect.max.y, rect.min.y)});
    ImGui::ItemSize(bb.GetSize());
    r.rect = rect;
    r.id = id;
    r.visible = ImGui::ItemAdd(bb, id);
    if (r.visible) {
      bool hovered = false, held = false;
      // Held down, it stays the active control (see look::Area::allocate).
      if (GImGui->ActiveId == id) ImGui::KeepAliveID(id);
      r.clicked = ImGui::ButtonBehavior(bb, id, &hovered, &held,
                                        int(ImGuiButtonFlags_MouseButtonLeft) | int(ImGuiButtonFlags_AllowItemOverlap) |
                                            int(ImGuiButtonFlags_PressedOnClickRelease));
      ImGui::SetItemAllowOverlap();
      r.hovered = hovered;
      r.pressed = held;
      r.dragged = held && ImGui::IsMouseDragging(ImGuiMouseButton_Left, 0.0f);
    }
  } else {
    // The normal path goes through ui.allocate, with negative sizes clamped to 0, so the requested
    // sense applies.
    r = ui.allocate({std::max(rect.width(), 0.0f), std::max(rect.height(), 0.0f)}, sense, id);
  }
  // A fixed place: the layout's cursor and extent stay as they were.
  w->DC.CursorPos = cursor;
  w->DC.CursorMaxPos = max_pos;
  w->DC.CurrLineSize = line;
  w->DC.PrevLineSize.y = prev_line;
  return r;
}

void hover_text(const look::Response& r, std::string_view text) {
  if (r.hovered && !text.empty()) hover_text_beside(r.rect, text);
}

// Tries below the control, then above it, then to its right or left, keeping a 6-point margin from
// the window edges. Example: window 800 by 600, control from (100, 560) to (140, 590), text 100 by
// 20, padding 8 gives size 116 by 36. Below would end at 632, past 594, so y = 560 - 6 - 36 = 518,
// and x stays 100 inside [6, 678].
Rect hover_text_place(Rect control, ImVec2 text_size, ImVec2 padding, ImVec2 window) {
  constexpr float kMargin = 6, kGap = 6;
  const ImVec2 size{text_size.x + 2 * padding.x, text_size.y + 2 * padding.y};
  // Under the control when it fits, else over it, else beside it: never on it.
  float y = control.max.y + kGap;
  if (y + size.y > window.y - kMargin) y = control.min.y - kGap - size.y;
  float x = control.min.x;
  if (y < kMargin) {
    // The std::max keeps the clamp's upper bound at or above its lower bound when the text is
    // larger than the window.
    y = std::clamp(control.min.y, kMargin, std::max(kMargin, window.y - kMargin - size.y));
    x = control.max.x + kGap;
    if (x + size.x > window.x - kMargin) x = control.min.x - kGap - size.x;
  }
  x = std::clamp(x, kMargin, std::max(kMargin, window.x - kMargin - size.x));
  return Rect::from_min_size({x, y}, size);
}

void hover_text_beside(Rect control, std::string_view whole, look::UiContext* record) {
  // The toolkit reserves room for every byte of a wrapped text at once.
  const look::ShownText shown(whole);
  const std::string drawn = look::toolkit_text(shown.view());
  const std::string_view text = drawn;
  const ImGuiStyle& style = ImGui::GetStyle();
  const ImVec2 window = ImGui::GetIO().DisplaySize;
  // Long texts wrap rather than run off the window.
  const float wrap = std::max(80.0f, std::min(420.0f, window.x - 12 - 2 * style.WindowPadding.x));
  const ImVec2 text_size = ImGui::CalcTextSize(text.data(), text.data() + text.size(), false, wrap);
  const Rect place = hover_text_place(control, text_size, style.WindowPadding, window);
  // The position must be set before BeginTooltip. The wrap position pushed inside matches the
  // width the text was measured with, so it breaks where hover_text_place assumed.
  ImGui::SetNextWindowPos(place.min);
  ImGui::BeginTooltip();
  ImGui::PushTextWrapPos(ImGui::GetCursorPos().x + wrap);
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopTextWrapPos();
  ImGui::EndTooltip();
  if (record) record->record_widget({0, look::WidgetRole::Label, std::string(text), place, true, false, true, false, 0});
}

void pointer_hover_text(look::UiContext& ctx, std::string_view whole) {
  const look::ShownText shown(whole);
  const std::string_view text = shown.view();
  ImGui::BeginTooltip();
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  // The tooltip's position and size are read before EndTooltip, while it is still the current
  // window.
  const ImVec2 pos = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
  ImGui::EndTooltip();
  ctx.record_widget(
      {0, look::WidgetRole::Label, std::string(text), Rect::from_min_size(pos, size), true, false, true, false, 0});
}

void hover_text(look::UiContext& ctx, const look::Response& r, std::string_view text) {
  hover_text(r, text);
  // This label is recorded over the control itself, not where the hover text is drawn.
  if (r.hovered && !text.empty())
    ctx.record_widget({0, look::WidgetRole::Label, std::string(text), r.rect, true, false, true, false, 0});
}

// Style pushes are popped right after BeginChild, which has read them. Sizes are kept at least 1
// because ImGui takes 0 to mean the remaining space. NoInputs is set when input_rect is given and
// the pointer is outside it.
ChildRegion::ChildRegion(std::string_view id, Rect rect, bool scroll, bool to_top, std::optional<Rect> input_rect) {
  ImGui::SetCursorScreenPos(rect.min);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
  ImGui::PushStyleVar(ImGuiStyleVar_ChildBorderSize, 0);
  ImGuiWindowFlags flags = ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoSavedSettings;
  if (!scroll) flags |= ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse;
  if (input_rect && !input_rect->contains(ImGui::GetIO().MousePos))
    flags |= ImGuiWindowFlags_NoInputs;
  const std::string name(id);
  visible_ = ImGui::BeginChild(name.c_str(), {std::max(rect.width(), 1.0f), std::max(rect.height(), 1.0f)}, false,
                               flags);
  ImGui::PopStyleVar(2);
  if (to_top) ImGui::SetScrollY(0);
}

// EndChild is called whatever BeginChild returned, as ImGui requires.
ChildRegion::~ChildRegion() { ImGui::EndChild(); }

// The window is placed with ImGuiCond_Always at `at` by `pivot` and auto-resized to its content.
// When in_front, it is brought to the display front every frame. rect_ is taken from the window's
// position and size right after Begin.
ForegroundArea::ForegroundArea(std::string_view id, ImVec2 at, ImVec2 pivot, ImVec2 padding, bool in_front) {
  ImGui::SetNextWindowPos(at, ImGuiCond_Always, pivot);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, padding);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
  const std::string name(id);
  ImGui::Begin(name.c_str(), nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_AlwaysAutoResize |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoFocusOnAppearing);
  ImGui::PopStyleVar(2);
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  if (in_front) ImGui::BringWindowToDisplayFront(w);
  rect_ = Rect{w->Pos, {w->Pos.x + w->Size.x, w->Pos.y + w->Size.y}};
}

// End is called whatever Begin returned, as ImGui requires.
ForegroundArea::~ForegroundArea() { ImGui::End(); }

namespace {
// An empty text would name the window itself.
ImGuiID text_id(std::string_view text) {
  if (text.empty()) return ImGui::GetID("##empty-label");
  // A non-empty text hashes to an id in the current id scope, so two labels with the same text in
  // one scope share it unless the caller pushes an id.
  return ImGui::GetID(text.data(), text.data() + text.size());
}
}  // namespace

// Lays the text out, takes its size from the area with hover sensing, and paints only when the
// item is visible.
look::Response label(look::Area& ui, std::string_view text, look::FontId font, look::Color32 colour) {
  auto g = look::layout_text(ui.ctx(), text, font, colour);
  const ImGuiID id = text_id(text);
  look::Response r = ui.allocate(g->size, look::Sense::Hover, id);
  if (r.visible) ui.painter().galley(r.rect.min, *g);
  return r;
}

look::Response label_within(look::Area& ui, std::string_view text, look::FontId font, look::Color32 colour,
                            float width) {
  auto g = look::layout_text_within(ui.ctx(), text, font, colour, width);
  look::Response r = ui.allocate(g->size, look::Sense::Hover, text_id(text));
  if (r.visible) ui.painter().galley(r.rect.min, *g);
  return r;
}

// Greedy wrapping at single spaces, measuring each word and one space with layout_text. The loop
// runs to i == text.size() so the last word is handled; an empty text gives one empty line. A
// line's first word is placed even when wider than width. Example: width 100, space 4, words 40,
// 50 and 30: 40 + 4 + 50 = 94 fits, but 94 + 4 + 30 = 128 does not, giving two lines.
std::vector<std::string> wrap_text(const look::UiContext& ctx, std::string_view whole, look::FontId font,
                                   float width) {
  const look::ShownText shown(whole);
  const std::string_view text = shown.view();
  std::vector<std::string> lines;
  const float space = look::layout_text(ctx, " ", font, {})->size.x;
  std::string line;
  float line_w = 0;
  std::size_t i = 0;
  while (i <= text.size()) {
    std::size_t j = text.find(' ', i);
    if (j == std::string_view::npos) j = text.size();
    const std::string_view word = text.substr(i, j - i);
    const float ww = look::layout_text(ctx, word, font, {})->size.x;
    if (line.empty() && line_w == 0) {
      line = word;
      line_w = ww;
    } else if (line_w + space + ww <= width) {
      line += ' ';
      line += word;
      line_w += space + ww;
    } else {
      lines.push_back(std::move(line));
      line = std::string(word);
      line_w = ww;
    }
    i = j + 1;
  }
  lines.push_back(std::move(line));
  return lines;
}

look::Response wrapped_label(look::Area& ui, std::string_view text, look::FontId font, look::Color32 colour,
                             float width) {
  // The lines are joined with newlines and laid out as one text; the id comes from the unwrapped
  // text.
  if (width <= 0) width = std::max(ui.available_width(), 1.0f);
  std::string joined;
  for (const auto& l : wrap_text(ui.ctx(), text, font, width)) {
    if (!joined.empty()) joined += '\n';
    joined += l;
  }
  auto g = look::layout_text(ui.ctx(), joined, font, colour);
  const ImGuiID id = text_id(text);
  look::Response r = ui.allocate(g->size, look::Sense::Hover, id);
  if (r.visible) ui.painter().galley(r.rect.min, *g);
  return r;
}

Rect reserve(ImVec2 size) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::Dummy(size);
  return Rect::from_min_size(at, size);
}

// Dummy is followed by the style's item spacing anyway, so that spacing is subtracted. A request
// for 10 points with spacing 4 makes a 6-point Dummy; a request below the spacing still gets the
// full spacing.
void add_space(float points) { ImGui::Dummy({0, std::max(points - ImGui::GetStyle().ItemSpacing.y, 0.0f)}); }

// The row id is hashed in the current id scope, and item ids are hashed under it.
RightToLeftRow::RightToLeftRow(look::UiContext& ctx, std::string_view id, float right, float centre_y,
                               float spacing)
    : ctx_(&ctx), id_(ImGui::GetID(id.data(), id.data() + id.size())), x_(right), centre_y_(centre_y), spacing_(spacing) {}

// The item's last width and height are kept under its key and key + 1. The first item that draws
// gets no spacing before it. Example: x_ 900, spacing 10 after an earlier item, stored width 120:
// the cursor goes to 890 - 120 = 770, and x_ becomes 770 once the item draws 120 wide. An item
// that draws nothing stores 0 and leaves x_ and any_ unchanged.
void RightToLeftRow::item(std::string_view id, const std::function<void()>& draw) {
  ImGuiStorage* store = ImGui::GetStateStorage();
  const ImGuiID key = ImHashStr(id.data(), id.size(), id_);
  const float w = store->GetFloat(key, 0), h = store->GetFloat(key + 1, 0);
  const float right = any_ ? x_ - spacing_ : x_;
  ImGui::SetCursorScreenPos({right - w, centre_y_ - h / 2});
  ImGui::BeginGroup();
  draw();
  ImGui::EndGroup();
  const ImVec2 size = ImGui::GetItemRectSize();
  const bool drew = size.x > 0;
  store->SetFloat(key, drew ? size.x : 0);
  store->SetFloat(key + 1, drew ? size.y : 0);
  // A first or changed size settles in the next frame.
  if (std::abs(w - (drew ? size.x : 0)) > 0.01f || std::abs(h - (drew ? size.y : 0)) > 0.01f) ctx_->request_repaint();
  if (drew) {
    x_ = right - size.x;
    any_ = true;
  }
}

// The row height is last frame's tallest item from storage, at least min_height. Item heights live
// at id_ + 1 + index, so items must come in the same order each frame.
CentredRow::CentredRow(look::UiContext& ctx, std::string_view id, float spacing, float min_height)
    : ctx_(&ctx),
      id_(ImGui::GetID(id.data(), id.data() + id.size())),
      top_(ImGui::GetCursorScreenPos()),
      x_(top_.x),
      spacing_(spacing),
      min_height_(min_height) {
  height_ = std::max(ImGui::GetStateStorage()->GetFloat(id_, 0), min_height_);
}

void CentredRow::item(const std::function<void()>& draw) {
  ImGuiStorage* store = ImGui::GetStateStorage();
  const ImGuiID key = id_ + 1 + ImGuiID(count_++);
  const float h = store->GetFloat(key, 0);
  // Each item is centred by its own last height. With row height 40, an item 20 tall goes 10 below
  // the top; one with no stored height goes 20 down.
  ImGui::SetCursorScreenPos({x_, top_.y + std::max((height_ - h) / 2, 0.0f)});
  ImGui::BeginGroup();
  draw();
  ImGui::EndGroup();
  const ImVec2 size = ImGui::GetItemRectSize();
  if (std::abs(size.y - h) > 0.01f) {
    store->SetFloat(key, size.y);
    ctx_->request_repaint();
  }
  tallest_ = std::max(tallest_, size.y);
  // The next item starts spacing after this one's right edge.
  x_ = ImGui::GetItemRectMax().x + spacing_;
}

// Stores the new tallest height if it changed. It then returns the cursor to the row's top and
// takes a Dummy of the larger of the old and new heights, so the cursor ends below the row.
CentredRow::~CentredRow() {
  const float tallest = std::max(tallest_, min_height_);
  if (std::abs(tallest - height_) > 0.01f) {
    ImGui::GetStateStorage()->SetFloat(id_, tallest);
    ctx_->request_repaint();
  }
  ImGui::SetCursorScreenPos(top_);
  ImGui::Dummy({0, std::max(tallest, height_)});
}

// Records a second widget entry with the same id, rectangle and state but the given role and
// label.
void also_named(look::UiContext& ctx, const look::Response& r, look::WidgetRole role, std::string label) {
  ctx.record_widget({r.id, role, std::move(label), r.rect, r.enabled, false, r.hovered, r.clicked, 0});
}

}  // namespace brusk::shell
