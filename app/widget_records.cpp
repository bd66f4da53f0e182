#include "app/widget_records.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include <nlohmann/json.hpp>


namespace brusk::app {

namespace {

const char* role_name(look::WidgetRole role) {
  switch (role) {
    case look::WidgetRole::Button: return "button";
    case look::WidgetRole::Label: return "label";
    case look::WidgetRole::TextEdit: return "text";
    case look::WidgetRole::Slider: return "slider";
  }
  return "button";
}

bool same_rect(const look::Rect& a, const look::Rect& b) {
  return a.min.x == b.min.x && a.min.y == b.min.y && a.max.x == b.max.x && a.max.y == b.max.y;
}

bool same_widget(const look::WidgetRecord& a, const look::WidgetRecord& b) {
  return a.id == b.id && a.role == b.role && a.label == b.label && same_rect(a.rect, b.rect) &&
         a.enabled == b.enabled && a.selected == b.selected && a.hovered == b.hovered && a.clicked == b.clicked &&
         a.value == b.value && same_rect(a.seen, b.seen);
}

bool same_text(const look::TextRecord& a, const look::TextRecord& b) {
  return a.text == b.text && a.size == b.size && same_rect(a.rect, b.rect);
}

}  // namespace

bool same_records(const WidgetRecordsFrame& a, const WidgetRecordsFrame& b) {
  return a.window_x == b.window_x && a.window_y == b.window_y && a.window_width == b.window_width &&
         a.window_height == b.window_height && a.zoom == b.zoom && a.focused == b.focused &&
         a.minimized == b.minimized && a.maximized == b.maximized && a.page == b.page && a.view == b.view &&
         a.keyboard_focus == b.keyboard_focus && a.text_focus == b.text_focus &&
         std::equal(a.widgets.begin(), a.widgets.end(), b.widgets.begin(), b.widgets.end(), same_widget) &&
         std::equal(a.texts.begin(), a.texts.end(), b.texts.begin(), b.texts.end(), same_text) &&
         a.emoji_missing == b.emoji_missing;
}

WidgetRecordsFrame window_records_frame(look::UiWindow& window) {
  WidgetRecordsFrame f;
  look::UiContext& ctx = window.ctx();
  f.frame = ctx.frame_number();
  SDL_Window* w = window.sdl_window();
  SDL_GetWindowPosition(w, &f.window_x, &f.window_y);
  SDL_GetWindowSize(w, &f.window_width, &f.window_height);
  f.zoom = window.zoom();
  const Uint32 flags = SDL_GetWindowFlags(w);
  f.focused = flags & SDL_WINDOW_INPUT_FOCUS;
  f.minimized = flags & SDL_WINDOW_MINIMIZED;
  f.maximized = flags & SDL_WINDOW_MAXIMIZED;
  // The keyboard is where the system sends it: this window or one of its
  // further windows.
  look::UiContext* keyboard = &ctx;
  for (look::UiWindow* child : window.children())
    if (SDL_GetWindowFlags(child->sdl_window()) & SDL_WINDOW_INPUT_FOCUS) keyboard = &child->ctx();
  ImGuiContext* const keep = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(keyboard->imgui());
  f.keyboard_focus = keyboard->focus_before();
  f.text_focus = ImGui::GetIO().WantTextInput ? ImGui::GetActiveID() : 0;
  ImGui::SetCurrentContext(keep ? keep : ctx.imgui());
  // The further windows' controls come first (they stand above this
  // window), placed where they are on the screen as seen from this window.
  for (look::UiWindow* child : window.children()) {
    if (SDL_GetWindowFlags(child->sdl_window()) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) continue;
    int x = 0, y = 0;
    SDL_GetWindowPosition(child->sdl_window(), &x, &y);
    const float zoom = f.zoom > 0 ? f.zoom : 1.0f;
    const ImVec2 shift{float(x - f.window_x) / zoom, float(y - f.window_y) / zoom};
    for (look::WidgetRecord r : child->ctx().widgets()) {
      r.rect = {{r.rect.min.x + shift.x, r.rect.min.y + shift.y}, {r.rect.max.x + shift.x, r.rect.max.y + shift.y}};
      r.seen = {{r.seen.min.x + shift.x, r.seen.min.y + shift.y}, {r.seen.max.x + shift.x, r.seen.max.y + shift.y}};
      f.widgets.push_back(std::move(r));
    }
    // A further window records its texts from its next frame on, as this
    // one does.
    if (ctx.records_texts()) child->ctx().set_record_texts(true);
    if (ctx.records_texts())
      for (look::TextRecord t : child->ctx().texts()) {
        t.rect = {{t.rect.min.x + shift.x, t.rect.min.y + shift.y}, {t.rect.max.x + shift.x, t.rect.max.y + shift.y}};
        f.texts.push_back(std::move(t));
      }
  }
  f.widgets.insert(f.widgets.end(), ctx.widgets().begin(), ctx.widgets().end());
  if (ctx.records_texts()) f.texts.insert(f.texts.end(), ctx.texts().begin(), ctx.texts().end());
  return f;
}

std::string widget_records_json(const WidgetRecordsFrame& f) {
  nlohmann::ordered_json w = nlohmann::ordered_json::array();
  for (const auto& r : f.widgets) {
    w.push_back({{"id", r.id},
                 {"role", role_name(r.role)},
                 {"label", r.label},
                 {"x", r.rect.min.x},
                 {"y", r.rect.min.y},
                 {"w", r.rect.width()},
                 {"h", r.rect.height()},
                 {"enabled", r.enabled},
                 {"selected", r.selected},
                 {"hovered", r.hovered},
                 {"value", r.value}});
    // Where a clip cuts the control: the part that can be seen.
    const bool filled = r.seen.min.x != 0 || r.seen.min.y != 0 || r.seen.max.x != 0 || r.seen.max.y != 0;
    if (filled && (r.seen.min.x != r.rect.min.x || r.seen.min.y != r.rect.min.y || r.seen.max.x != r.rect.max.x ||
        r.seen.max.y != r.rect.max.y))
      w.back()["seen"] = {r.seen.min.x, r.seen.min.y, r.seen.width(), r.seen.height()};
  }
  nlohmann::ordered_json j{{"window", {{"x", f.window_x},
                                       {"y", f.window_y},
                                       {"w", f.window_width},
                                       {"h", f.window_height},
                                       {"zoom", f.zoom},
                                       {"focused", f.focused},
                                       {"minimized", f.minimized},
                                       {"maximized", f.maximized}}},
                           {"page", f.page},
                           {"view", f.view},
                           {"keyboard_focus", f.keyboard_focus},
                           {"text_focus", f.text_focus},
                           {"widgets", std::move(w)}};
  if (!f.texts.empty()) {
    nlohmann::ordered_json t = nlohmann::ordered_json::array();
    for (const auto& r : f.texts)
      t.push_back({{"text", r.text}, {"size", r.size}, {"x", r.rect.min.x}, {"y", r.rect.min.y}, {"w", r.rect.width()},
                   {"h", r.rect.height()}});
    j["texts"] = std::move(t);
  }
  if (!f.emoji_missing.empty()) j["emoji_missing"] = f.emoji_missing;
  // Labels may hold any bytes a page was given; never fail on them.
  return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::optional<WidgetRecordsWriter> WidgetRecordsWriter::from_environment() {
  const char* path = std::getenv("BRUSK_WIDGET_RECORDS");
  if (!path || !*path) return std::nullopt;
  return WidgetRecordsWriter(path);
}

bool WidgetRecordsWriter::texts_asked_for() {
  const char* on = std::getenv("BRUSK_TEXT_RECORDS");
  return on && std::string_view(on) == "1";
}

void WidgetRecordsWriter::write(const WidgetRecordsFrame& frame) {
  if (last_frame_ && same_records(*last_frame_, frame)) return;
  std::string text = widget_records_json(frame);
  if (text == last_) {
    last_frame_ = frame;
    return;
  }
  // The frame number goes in front so a reader can tell a newer file, but
  // does not by itself cause a write.
  const std::string whole = "{\"frame\":" + std::to_string(frame.frame) + "," + text.substr(1) + "\n";
  // Whole through a rename so a reader never sees half a file; no flush to
  // disk, since the file only lives for the driving program's run.
  const std::filesystem::path temporary = target_.string() + ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << whole;
    if (!out) return;
  }
  std::error_code ec;
  std::filesystem::rename(temporary, target_, ec);
  if (ec) return;
  last_ = std::move(text);
  last_frame_ = frame;
}

}  // namespace brusk::app
