#include "app/widget_records.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string_view>
#include <type_traits>

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "account/wiping_text.h"
#include "app/polled_file.h"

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

bool same_picture(const look::PictureRecord& a, const look::PictureRecord& b) {
  return a.name == b.name && same_rect(a.rect, b.rect);
}

}  // namespace

bool same_records(const WidgetRecordsFrame& a, const WidgetRecordsFrame& b) {
  return a.window_x == b.window_x && a.window_y == b.window_y && a.window_width == b.window_width &&
         a.window_height == b.window_height && a.zoom == b.zoom && a.focused == b.focused &&
         a.minimized == b.minimized && a.maximized == b.maximized && a.page == b.page && a.view == b.view &&
         a.keyboard_focus == b.keyboard_focus && a.text_focus == b.text_focus &&
         std::equal(a.widgets.begin(), a.widgets.end(), b.widgets.begin(), b.widgets.end(), same_widget) &&
         std::equal(a.texts.begin(), a.texts.end(), b.texts.begin(), b.texts.end(), same_text) &&
         std::equal(a.pictures.begin(), a.pictures.end(), b.pictures.begin(), b.pictures.end(), same_picture) &&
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
    if (ctx.records_texts()) {
      for (look::TextRecord t : child->ctx().texts()) {
        t.rect = {{t.rect.min.x + shift.x, t.rect.min.y + shift.y}, {t.rect.max.x + shift.x, t.rect.max.y + shift.y}};
        f.texts.push_back(std::move(t));
      }
      for (look::PictureRecord p : child->ctx().pictures()) {
        p.rect = {{p.rect.min.x + shift.x, p.rect.min.y + shift.y}, {p.rect.max.x + shift.x, p.rect.max.y + shift.y}};
        f.pictures.push_back(std::move(p));
      }
    }
  }
  f.widgets.insert(f.widgets.end(), ctx.widgets().begin(), ctx.widgets().end());
  if (ctx.records_texts()) {
    f.texts.insert(f.texts.end(), ctx.texts().begin(), ctx.texts().end());
    f.pictures.insert(f.pictures.end(), ctx.pictures().begin(), ctx.pictures().end());
  }
  return f;
}

namespace {

// The text is built straight into one string: through a JSON document it
// cost a fifth of the interface thread on a page whose records change every
// frame (the mini-games' moving circles). Numbers and strings come out as
// the document's dump wrote them.

void put_number(std::string& out, double v) {
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  const std::size_t at = out.size();
  fmt::format_to(std::back_inserter(out), "{}", v);
  // A floating number keeps its point, as 25.0 rather than 25.
  if (out.find_first_of(".e", at) == std::string::npos) out += ".0";
}

void put_number(std::string& out, float v) { put_number(out, double(v)); }

template <typename Int>
  requires std::is_integral_v<Int>
void put_number(std::string& out, Int v) {
  fmt::format_to(std::back_inserter(out), "{}", v);
}

void put_bool(std::string& out, bool v) { out += v ? "true" : "false"; }

// The length of the valid UTF-8 sequence at s[i], 0 when it is not one.
std::size_t utf8_length(std::string_view s, std::size_t i) {
  const auto b = [&](std::size_t k) { return std::uint8_t(s[k]); };
  const std::uint8_t c = b(i);
  const auto follows = [&](std::size_t k) { return k < s.size() && (b(k) & 0xC0) == 0x80; };
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) return follows(i + 1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    if (!follows(i + 1) || !follows(i + 2)) return 0;
    if (c == 0xE0 && b(i + 1) < 0xA0) return 0;  // overlong
    if (c == 0xED && b(i + 1) > 0x9F) return 0;  // a surrogate
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (!follows(i + 1) || !follows(i + 2) || !follows(i + 3)) return 0;
    if (c == 0xF0 && b(i + 1) < 0x90) return 0;  // overlong
    if (c == 0xF4 && b(i + 1) > 0x8F) return 0;  // past U+10FFFF
    return 4;
  }
  return 0;
}

void put_string(std::string& out, std::string_view s) {
  for (std::size_t i = 0; i < s.size();)
    if (utf8_length(s, i) == 0) {
      // Labels may hold any bytes a page was given: those that are not
      // UTF-8 are replaced, never failed on.
      out += nlohmann::ordered_json(std::string(s)).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
      return;
    } else {
      i += utf8_length(s, i);
    }
  account::append_json_string(out, s);
}

// "key": and the value, with the comma before every key but the first.
class Object {
 public:
  explicit Object(std::string& out) : out_(out) { out_ += '{'; }
  ~Object() { out_ += '}'; }
  std::string& key(std::string_view k) {
    if (!first_) out_ += ',';
    first_ = false;
    out_ += '"';
    out_ += k;
    out_ += "\":";
    return out_;
  }

 private:
  std::string& out_;
  bool first_ = true;
};

// A record's place: "x", "y", "w" and "h".
void put_box(Object& o, const look::Rect& r) {
  put_number(o.key("x"), r.min.x);
  put_number(o.key("y"), r.min.y);
  put_number(o.key("w"), r.width());
  put_number(o.key("h"), r.height());
}

void put_widget(std::string& out, const look::WidgetRecord& r) {
  Object w(out);
  put_number(w.key("id"), r.id);
  put_string(w.key("role"), role_name(r.role));
  put_string(w.key("label"), r.label);
  put_box(w, r.rect);
  put_bool(w.key("enabled"), r.enabled);
  put_bool(w.key("selected"), r.selected);
  put_bool(w.key("hovered"), r.hovered);
  put_number(w.key("value"), r.value);
  // Where a clip cuts the control: the part that can be seen.
  const bool filled = r.seen.min.x != 0 || r.seen.min.y != 0 || r.seen.max.x != 0 || r.seen.max.y != 0;
  if (filled && !same_rect(r.seen, r.rect)) {
    std::string& s = w.key("seen");
    s += '[';
    put_number(s, r.seen.min.x);
    s += ',';
    put_number(s, r.seen.min.y);
    s += ',';
    put_number(s, r.seen.width());
    s += ',';
    put_number(s, r.seen.height());
    s += ']';
  }
}

void put_text(std::string& out, const look::TextRecord& r) {
  Object t(out);
  put_string(t.key("text"), r.text);
  put_number(t.key("size"), r.size);
  put_box(t, r.rect);
}

void put_picture(std::string& out, const look::PictureRecord& r) {
  Object t(out);
  put_string(t.key("name"), r.name);
  put_box(t, r.rect);
}

// Each widget's and text's JSON text, in the frame's order.
struct RecordParts {
  std::vector<std::string> widgets, texts;
};

// The whole text, from the parts when given (they must match the frame's
// widgets and texts one for one).
std::string records_json(const WidgetRecordsFrame& f, const RecordParts* parts) {
  std::string out;
  std::size_t room = 256;
  if (parts) {
    for (const auto& w : parts->widgets) room += w.size() + 1;
    for (const auto& t : parts->texts) room += t.size() + 1;
  } else {
    room += f.widgets.size() * 200 + f.texts.size() * 110;
  }
  room += f.pictures.size() * 90;
  out.reserve(room);
  {
    Object o(out);
    {
      Object w(o.key("window"));
      put_number(w.key("x"), f.window_x);
      put_number(w.key("y"), f.window_y);
      put_number(w.key("w"), f.window_width);
      put_number(w.key("h"), f.window_height);
      put_number(w.key("zoom"), f.zoom);
      put_bool(w.key("focused"), f.focused);
      put_bool(w.key("minimized"), f.minimized);
      put_bool(w.key("maximized"), f.maximized);
    }
    put_number(o.key("page"), f.page);
    put_number(o.key("view"), f.view);
    put_number(o.key("keyboard_focus"), f.keyboard_focus);
    put_number(o.key("text_focus"), f.text_focus);
    o.key("widgets") += '[';
    for (std::size_t i = 0; i < f.widgets.size(); ++i) {
      if (i) out += ',';
      if (parts) out += parts->widgets[i];
      else put_widget(out, f.widgets[i]);
    }
    out += ']';
    if (!f.texts.empty()) {
      o.key("texts") += '[';
      for (std::size_t i = 0; i < f.texts.size(); ++i) {
        if (i) out += ',';
        if (parts) out += parts->texts[i];
        else put_text(out, f.texts[i]);
      }
      out += ']';
    }
    if (!f.pictures.empty()) {
      o.key("pictures") += '[';
      for (std::size_t i = 0; i < f.pictures.size(); ++i) {
        if (i) out += ',';
        put_picture(out, f.pictures[i]);
      }
      out += ']';
    }
    if (!f.emoji_missing.empty()) {
      o.key("emoji_missing") += '[';
      for (std::size_t i = 0; i < f.emoji_missing.size(); ++i) {
        if (i) out += ',';
        put_string(out, f.emoji_missing[i]);
      }
      out += ']';
    }
  }
  return out;
}

}  // namespace

std::string widget_records_json(const WidgetRecordsFrame& f) { return records_json(f, nullptr); }

std::optional<WidgetRecordsWriter> WidgetRecordsWriter::from_environment() {
  const char* path = std::getenv("BRUSK_WIDGET_RECORDS");
  if (!path || !*path) return std::nullopt;
  return WidgetRecordsWriter(path, std::chrono::milliseconds(100));
}

bool WidgetRecordsWriter::texts_asked_for() {
  const char* on = std::getenv("BRUSK_TEXT_RECORDS");
  return on && std::string_view(on) == "1";
}

std::chrono::milliseconds records_timer(std::chrono::steady_clock::duration held) {
  // A delay longer than an ambient frame's period is a timer.
  constexpr auto kTimer = std::chrono::milliseconds(1000 / look::RepaintSignal::kAmbientFramesPerSecond + 1);
  return std::max(std::chrono::ceil<std::chrono::milliseconds>(held), kTimer);
}

void WidgetRecordsWriter::write_last(const WidgetRecordsFrame& frame) {
  written_at_.reset();
  write(frame);
}

std::optional<WidgetRecordsWriter::Clock::duration> WidgetRecordsWriter::write(const WidgetRecordsFrame& frame,
                                                                             Clock::time_point now) {
  if (last_frame_ && same_records(*last_frame_, frame)) return std::nullopt;
  if (written_at_ && now < *written_at_ + least_gap_) return *written_at_ + least_gap_ - now;
  // A page that animates one control (the mini-games' circles) changes
  // one or two records a frame: the others' texts are kept from the last
  // frame, where they stand at the same place in the list.
  const WidgetRecordsFrame* before = last_frame_ ? &*last_frame_ : nullptr;
  std::vector<std::string> widgets(frame.widgets.size()), texts(frame.texts.size());
  for (std::size_t i = 0; i < frame.widgets.size(); ++i) {
    if (before && i < before->widgets.size() && i < widget_parts_.size() &&
        same_widget(before->widgets[i], frame.widgets[i]))
      widgets[i] = std::move(widget_parts_[i]);
    else
      put_widget(widgets[i], frame.widgets[i]);
  }
  for (std::size_t i = 0; i < frame.texts.size(); ++i) {
    if (before && i < before->texts.size() && i < text_parts_.size() && same_text(before->texts[i], frame.texts[i]))
      texts[i] = std::move(text_parts_[i]);
    else
      put_text(texts[i], frame.texts[i]);
  }
  RecordParts parts{std::move(widgets), std::move(texts)};
  std::string text = records_json(frame, &parts);
  const auto keep = [&] {
    last_frame_ = frame;
    widget_parts_ = std::move(parts.widgets);
    text_parts_ = std::move(parts.texts);
  };
  if (text == last_) {
    keep();
    return std::nullopt;
  }
  // The frame number goes in front so a reader can tell a newer file, but
  // does not by itself cause a write.
  const std::string whole = "{\"frame\":" + std::to_string(frame.frame) + "," + text.substr(1) + "\n";
  if (!replace_polled_file(target_, whole)) {
    // The kept parts were moved out: the next frame builds all of them.
    last_frame_.reset();
    widget_parts_.clear();
    text_parts_.clear();
    return std::nullopt;
  }
  written_at_ = now;
  last_ = std::move(text);
  keep();
  return std::nullopt;
}

}  // namespace brusk::app
