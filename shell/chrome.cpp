#include "shell/chrome.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "layout/lookup.h"
#include "look/fonts.h"
#include "look/frames.h"
#include "look/video.h"
#include "shell/ui_util.h"

namespace brusk::shell {

using look::Color32;
namespace palette = look::palette;

// ---------------------------------------------------------------- SDL commands

bool SdlWindowControl::maximised() const {
  return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED) != 0;
}

void SdlWindowControl::begin(bool resize, ResizeDirection direction) {
  if (!window_) return;
  // The move follows the display's own pointer and ends when it sees the
  // button up, which may be before the window's frames have seen the
  // release: a late frame that still holds the press and a moved pointer
  // would begin a second move from the same press point, and throw the
  // window the whole way once more.
  const std::uint64_t press = ui_->primary_presses();
  if (press > 0 && moved_press_ == press) return;
  moved_press_ = press;
  Tracking t;
  t.resize = resize;
  t.direction = direction;
  SDL_GetWindowPosition(window_, &t.start.x, &t.start.y);
  SDL_GetWindowSize(window_, &t.start.w, &t.start.h);
  // From where the button went down, not where the pointer is by now: the
  // move starts a frame or more after the press, and the window keeps the
  // place under the pointer that was grabbed. The press event's own place
  // first: the frame that saw the press may already hold a later pointer.
  if (auto pressed = ui_->primary_press_on_screen()) {
    t.mouse_x = int(std::lround(pressed->x));
    t.mouse_y = int(std::lround(pressed->y));
  } else {
    const ImVec2 pressed_at = ImGui::GetIO().MouseClickedPos[0];
    t.mouse_x = t.start.x + int(std::lround(pressed_at.x * ui_->zoom()));
    t.mouse_y = t.start.y + int(std::lround(pressed_at.y * ui_->zoom()));
  }
  tracking_ = t;
}

void SdlWindowControl::begin_move() {
  // A maximised window first returns to its normal size, as system moves do.
  if (maximised()) SDL_RestoreWindow(window_);
  begin(false, ResizeDirection::SouthEast);
}

void SdlWindowControl::begin_resize(ResizeDirection direction) {
  if (maximised()) return;
  begin(true, direction);
}

bool SdlWindowControl::follow_pointer() {
  if (!tracking_ || !window_) return false;
  const auto pointer = ui_->pointer_on_screen();
  if (!pointer) {
    tracking_.reset();
    return false;
  }
  // A button already released still places the window where it was let
  // go (a slow frame may not have seen the last moves), then the move ends.
  const bool held = ui_->primary_button_down();
  const int dx = int(std::lround(pointer->x)) - tracking_->mouse_x;
  const int dy = int(std::lround(pointer->y)) - tracking_->mouse_y;
  if (!tracking_->resize) {
    SDL_SetWindowPosition(window_, tracking_->start.x + dx, tracking_->start.y + dy);
  } else {
    int min_w = 0, min_h = 0;
    SDL_GetWindowMinimumSize(window_, &min_w, &min_h);
    const ScreenRect r =
        resized_window(tracking_->start, dx, dy, tracking_->direction, std::max(min_w, 64), std::max(min_h, 64));
    SDL_SetWindowPosition(window_, r.x, r.y);
    SDL_SetWindowSize(window_, r.w, r.h);
  }
  if (!held) {
    tracking_.reset();
    return false;
  }
  return true;
}

void SdlWindowControl::minimise() {
  if (window_) SDL_MinimizeWindow(window_);
}
void SdlWindowControl::maximise() {
  if (window_) SDL_MaximizeWindow(window_);
}
void SdlWindowControl::restore() {
  if (window_) SDL_RestoreWindow(window_);
}

void SdlWindowControl::close() {
  if (!window_) return;
  // The same close request the system's own close would send.
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_CLOSE;
  e.window.windowID = SDL_GetWindowID(window_);
  SDL_PushEvent(&e);
}

// ---------------------------------------------------------------- frame

void window_frame(look::Area& ui, const look::LookKit& kit, Rect rect, float& phase, WindowControl* window) {
  look::UiContext& ctx = ui.ctx();
  const Rect clip = ui.painter().clip_rect();
  // Over the pages and their child regions.
  look::Painter painter(ctx, ImGui::GetForegroundDrawList(), clip);
  const bool frame_mode = kit.wrought_metal != nullptr;
  const SparkPath path = spark_path(rect, frame_mode);
  if (path.rect.width() >= 40 && path.rect.height() >= 40 && painter.is_visible(path.rect)) {
    if (look::window_showing(ctx)) {
      phase = advance_spark_phase(phase, ctx.dt());
      ctx.request_ambient_repaint();
    }
    const auto pts = closed_octagon(path.rect, path.cut, 2.5f);
    const float P = path_length(pts);
    if (P > 1) {
      const float L = std::min(0.4f * P, 260.0f);
      for (int k = 0; k < 2; ++k) {
        float head = phase + float(k) / 2;
        head = (head - std::floor(head)) * P;
        for (int j = 0; j < 26; ++j) {
          const ImVec2 a = point_along(pts, head - float(j) / 26 * L);
          const ImVec2 b = point_along(pts, head - float(j + 1) / 26 * L);
          const float f = 1 - float(j) / 26;
          for (auto [width, base] : {std::pair{5.0f, 26.0f}, {2.8f, 60.0f}, {1.4f, 210.0f}}) {
            const auto alpha = std::uint8_t(std::trunc(std::clamp(base * f * f * 0.55f, 0.0f, 255.0f)));
            if (alpha == 0) continue;
            painter.line_segment(a, b, width, Color32::from_straight(255, 214, 110, alpha));
          }
        }
        painter.mesh(look::radial_glow_mesh(kit.white, point_along(pts, head), 14, 14,
                                            Color32::from_straight(255, 214, 110, 49)));
      }
    }
  }
  if (frame_mode) {
    look::FrameSlices s = look::frame_slices(0);
    s.scale = kFrameScale;
    painter.mesh(look::nine_slice_mesh(kit.wrought_metal, rect, s, Color32::rgb(255, 255, 255)));
  }
  if (window && window->maximised()) return;
  const auto grips = resize_grips(rect);
  for (std::size_t i = 0; i < grips.size(); ++i) {
    const Rect area = grips[i].area.intersect(clip);
    if (is_empty(area)) continue;
    ImGui::PushID("shell-window-edge");
    const ImGuiID id = ImGui::GetID(reinterpret_cast<const void*>(i + 1));
    ImGui::PopID();
    const look::Response r = sense_rect(ui, area, id, look::Sense::ClickAndDrag);
    if (r.hovered || r.pressed) ImGui::SetMouseCursor(grips[i].cursor);
    if (r.pressed && window && !window->following()) window->begin_resize(grips[i].direction);
  }
}

void window_drag_bar(look::Area& ui, Rect rect, std::string_view id_text, WindowControl* window) {
  const Rect area = rect.intersect(ui.painter().clip_rect());
  if (is_empty(area)) return;
  const ImGuiID id = ImGui::GetID(id_text.data(), id_text.data() + id_text.size());
  const look::Response r = sense_rect(ui, area, id, look::Sense::ClickAndDrag, true);
  if (!window) return;
  if (r.hovered && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) {
    if (window->maximised()) window->restore();
    else window->maximise();
    return;
  }
  if (r.pressed && !window->following() && ImGui::IsMouseDragging(ImGuiMouseButton_Left, 2.0f)) window->begin_move();
}

std::vector<std::pair<ImVec2, ImVec2>> caption_glyph(int kind, ImVec2 c) {
  auto P = [&](float dx, float dy) { return ImVec2{c.x + dx, c.y + dy}; };
  switch (kind) {
    case 0: return {{P(-5, 4), P(5, 4)}};
    case 1: return {{P(-5, -5), P(5, -5)}, {P(5, -5), P(5, 5)}, {P(5, 5), P(-5, 5)}, {P(-5, 5), P(-5, -5)}};
    case 2: return {{P(-5, -5), P(5, 5)}, {P(-5, 5), P(5, -5)}};
    default:
      return {{P(-5, -2), P(2, -2)}, {P(2, -2), P(2, 5)}, {P(2, 5), P(-5, 5)}, {P(-5, 5), P(-5, -2)},
              {P(-2, -5), P(5, -5)}, {P(5, -5), P(5, 2)}};
  }
}

float caption_buttons_width() {
  const float side = layout::sheet_var("launcher-top-bar", "window-button", 28);
  const float gap = layout::sheet_var("launcher-top-bar", "window-gap", 4);
  return 3 * side + 2 * gap;
}

void window_caption_buttons(look::Area& ui, WindowControl* window) {
  const bool maxed = window && window->maximised();
  const float side = layout::sheet_var("launcher-top-bar", "window-button", 28);
  const float gap = layout::sheet_var("launcher-top-bar", "window-gap", 4);
  // Drawn left to right as Minimize, Maximize/Restore, Close: the close
  // button is outermost in the top bar's row.
  const ImVec2 start = ImGui::GetCursorScreenPos();
  const char* labels[3] = {"Minimize", maxed ? "Restore" : "Maximize", "Close"};
  const int kinds[3] = {0, maxed ? 3 : 1, 2};
  for (int i = 0; i < 3; ++i) {
    const Rect r = Rect::from_min_size({start.x + float(i) * (side + gap), start.y}, {side, side});
    const ImGuiID id = ImGui::GetID(labels[i]);
    const look::Response resp = sense_rect(ui, r, id, look::Sense::Click);
    ui.ctx().record_widget({id, look::WidgetRole::Button, labels[i], r, true, false, resp.hovered, resp.clicked, 0});
    const bool hot = resp.hovered || resp.has_focus;
    Color32 fill = resp.pressed ? palette::kPressedBrown : hot ? palette::kWarmBrown : palette::kNearBlack;
    if (kinds[i] == 2 && hot) fill = palette::kAlarmRed;
    look::Painter p = ui.painter();
    p.rect_filled(r, 3, fill);
    p.rect_stroke(r.shrink(0.5f), 3, 1.0f, hot ? palette::kGold : palette::kDimBronze);
    for (auto [a, b] : caption_glyph(kinds[i], r.center()))
      p.line_segment(a, b, 1.5f, hot ? palette::kParchment : palette::kGold);
    hover_text(resp, labels[i]);
    if (resp.clicked && window) {
      if (i == 0) window->minimise();
      else if (i == 1) maxed ? window->restore() : window->maximise();
      else window->close();
    }
  }
  // The row advances past the three buttons.
  ImGui::SetCursorScreenPos(start);
  ImGui::Dummy({3 * side + 2 * gap, side});
}

}  // namespace brusk::shell
