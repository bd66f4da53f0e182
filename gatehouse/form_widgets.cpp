/*
 * Provides the pieces the sign-in pages are built from: text fields, captions, wrapped text,
 * ticks, links, buttons and the message band. They draw through the look layer with ImGui
 * underneath. Text fields are ImGui inputs whose ids are hashed under one fixed seed, so a field's
 * id depends on its key alone. The keys password, repeat, invite and code mark secret fields:
 * these keep no undo history, stay out of painted-text records, and have the toolkit's shared edit
 * state wiped when they lose focus. scrub_edit_state, called after each drawn page, clears
 * leftovers when another field takes that state over, and clickable widgets briefly narrow the
 * area's enabled flag and then restore it.
 */
#include "gatehouse/form_widgets.h"

#include <imgui_internal.h>
#include <openssl/crypto.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "look/fonts.h"
#include "look/frames.h"
#include "look/text_field.h"
#include "look/widgets.h"
#include "account/sign_up.h"

namespace brusk::gatehouse {

using look::Area;
using look::Color32;
using look::FontId;
using look::Rect;
using look::Response;

namespace {

// Hashed from kFormId with seed 0; form_text_field pushes it as an override id, so field ids do
// not depend on the window's id stack.
ImGuiID form_seed() { return ImHashStr(kFormId.data(), kFormId.size(), 0); }

// The "##" prefix makes ImGui show no label and use the rest only for the id.
std::string field_label(std::string_view key) { return "##" + std::string(key); }

// Zeroes every buffer of the toolkit's one text edit state (text, its UTF-8
// copy, the text at activation, the undo records) and lets go of the focus.
void wipe_text_state(ImGuiContext& g) {
  ImGuiInputTextState& st = g.InputTextState;
  // Clears the full capacity rather than the current length, so text beyond the end left from
  // longer earlier contents goes too.
  if (st.TextW.Data) OPENSSL_cleanse(st.TextW.Data, std::size_t(st.TextW.Capacity) * sizeof(ImWchar));
  if (st.TextA.Data) OPENSSL_cleanse(st.TextA.Data, std::size_t(st.TextA.Capacity));
  if (st.InitialTextA.Data) OPENSSL_cleanse(st.InitialTextA.Data, std::size_t(st.InitialTextA.Capacity));
  // Stb holds the undo records and cursor state, so it is zeroed whole.
  OPENSSL_cleanse(&st.Stb, sizeof(st.Stb));
  st.CurLenW = st.CurLenA = 0;
  st.TextAIsValid = false;
  // The active id is dropped only when it belongs to this state, so focus held by another widget
  // is kept.
  if (g.ActiveId == st.ID) ImGui::ClearActiveID();
  // An id of 0 means the state no longer matches any field.
  st.ID = 0;
}

// Keeps the text within its character limit: a paste beyond it is cut.
int limit_callback(ImGuiInputTextCallbackData* data) {
  // UserData points at the limit that form_text_field holds on its stack for the duration of the
  // call.
  const auto limit = *static_cast<const std::size_t*>(data->UserData);
  // A limit of 0 leaves the text as it is.
  if (limit == 0) return 0;
  std::size_t chars = 0;
  for (int i = 0; i < data->BufTextLen; ++i) {
    // Counts lead bytes, meaning any byte not of the form 10xxxxxx. With limit 2 and "aéb" (a, C3,
    // A9, b), a and C3 count, A9 is skipped, and at b the count is already 2, so "aé" is kept.
    if ((static_cast<unsigned char>(data->Buf[i]) & 0xC0) != 0x80) {
      if (chars == limit) {
        data->DeleteChars(i, data->BufTextLen - i);
        break;
      }
      ++chars;
    }
  }
  return 0;
}

ImVec4 to_vec4(Color32 c) { return ImVec4(c.r / 255.f, c.g / 255.f, c.b / 255.f, c.a / 255.f); }

// Greedy word wrap into lines no wider than `width`.
std::vector<std::string> wrap_lines(look::UiContext& ctx, std::string_view text, FontId font, float width) {
  std::vector<std::string> lines;
  std::string line;
  auto width_of = [&](const std::string& t) { return look::layout_text(ctx, t, font, look::palette::kParchment)->size.x; };
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    std::string word(text.substr(at, end - at));
    std::string candidate = line.empty() ? word : line + " " + word;
    // The first word of a line is always taken, however wide.
    if (!line.empty() && width_of(candidate) > width) {
      lines.push_back(line);
      line = word;
    } else {
      line = candidate;
    }
    at = end + 1;
  }
  // Empty text still gives one empty line, so callers get one row's height.
  if (!line.empty() || lines.empty()) lines.push_back(line);
  return lines;
}

// Paints each line below the last and returns a rectangle as wide as the widest line and as tall
// as all of them.
Rect paint_wrapped(Area& area, ImVec2 pos, std::string_view text, FontId font, Color32 colour, float width) {
  look::UiContext& ctx = area.ctx();
  look::Painter painter = area.painter();
  float y = pos.y, w = 0;
  for (const auto& line : wrap_lines(ctx, text, font, width)) {
    auto galley = look::layout_text(ctx, line, font, colour);
    painter.galley({pos.x, y}, *galley);
    y += galley->size.y;
    w = std::max(w, galley->size.x);
  }
  return {pos, {pos.x + w, y}};
}

// Snaps to 1/32 steps: 10.01 becomes 320.32, which rounds to 320 and gives 10.0.
float round_32(float v) { return std::round(v * 32.0f) / 32.0f; }

}  // namespace

ImGuiID field_id(std::string_view key) {
  const std::string label = field_label(key);
  // Matches the id that the input gets inside form_text_field, where the label is hashed under the
  // pushed form seed.
  return ImHashStr(label.data(), label.size(), form_seed());
}

// At s = 1.3, 10.4 rounds to 10.
float field_margin(float s) { return std::clamp(std::round(8.0f * s), -128.0f, 127.0f); }

void forget_field_edit_state(std::string_view key) {
  ImGuiContext* g = ImGui::GetCurrentContext();
  if (!g) return;
  // Wipes only when the shared state currently belongs to this field.
  if (g->InputTextState.ID == field_id(key)) wipe_text_state(*g);
}

void scrub_edit_state(SignInForm& form) {
  ImGuiContext* g = ImGui::GetCurrentContext();
  if (!g) return;
  ImGuiInputTextState& st = g->InputTextState;
  bool was_secret = false;
  // The same four secret keys that form_text_field checks.
  for (std::string_view key : {"password", "repeat", "invite", "code"})
    if (form.last_edit_id == field_id(key)) was_secret = true;
  // Acts only when a secret field owned the state last frame and another id owns it now.
  if (was_secret && st.ID != form.last_edit_id) {
    // The new owner reused the buffers: clear what lies past its own text.
    auto clear_from = [](auto& v, int from) {
      if (v.Data && from < v.Capacity)
        OPENSSL_cleanse(v.Data + std::max(from, 0), std::size_t(v.Capacity - std::max(from, 0)) * sizeof(*v.Data));
    };
    // TextW keeps its text and terminator. TextA keeps its text only when valid and is otherwise
    // cleared from 0.
    clear_from(st.TextW, st.CurLenW + 1);
    clear_from(st.TextA, st.TextAIsValid ? st.CurLenA + 1 : 0);
    // InitialTextA is cleared from its current size onward.
    clear_from(st.InitialTextA, st.InitialTextA.Size);
    // Empty undo history: records zeroed, then the counters of a fresh one.
    OPENSSL_cleanse(&st.Stb.undostate, sizeof(st.Stb.undostate));
    // Sets the redo counters to the values of an empty undo state, so the zeroed records read as
    // no history.
    st.Stb.undostate.redo_point = STB_TEXTEDIT_UNDOSTATECOUNT;
    st.Stb.undostate.redo_char_point = STB_TEXTEDIT_UNDOCHARCOUNT;
  }
  // Remembers this frame's owner for the next call.
  form.last_edit_id = st.ID;
}

void show_hover_text(const Response& r, std::string_view text) {
  // Nothing is shown for empty text or an unhovered widget.
  if (!r.hovered || text.empty()) return;
  ImGui::BeginTooltip();
  // Wraps at 24 font sizes.
  ImGui::PushTextWrapPos(ImGui::GetFontSize() * 24.0f);
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopTextWrapPos();
  ImGui::EndTooltip();
}

// Draws a text field over a dark panel whose gold edge brightens on focus or hover.
Response form_text_field(Area& area, const look::LookKit& kit, const FieldSettings& field, float s) {
  look::UiContext& ctx = area.ctx();
  ImDrawList* list = ImGui::GetWindowDrawList();
  // The panel depends on this frame's focus but lies beneath the text.
  ImDrawListSplitter splitter;
  // The input is drawn into channel 1 and the panel into channel 0 afterwards. Merging puts the
  // panel beneath, even though its colour needs the input's focus state.
  splitter.Split(list, 2);
  splitter.SetCurrentChannel(list, 1);
  const float m = field_margin(s);
  auto [font, font_scale] = ctx.fonts().pick(FontId::alegreya(15 * s));
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const float saved_scale = window->FontWindowScale;
  if (font) {
    ImGui::PushFont(font);
    // The window's font scale is multiplied by the scale that pick returns, then restored after
    // the field.
    ImGui::SetWindowFontScale(saved_scale * font_scale);
  }
  const bool enabled = field.enabled && area.enabled();
  ImGui::PushStyleColor(ImGuiCol_Text, to_vec4(enabled ? look::palette::kParchment : look::palette::kMuted));
  ImGui::PushStyleColor(ImGuiCol_FrameBg, ImVec4(0, 0, 0, 0));
  ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, ImVec4(0, 0, 0, 0));
  ImGui::PushStyleColor(ImGuiCol_FrameBgActive, ImVec4(0, 0, 0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(m, m));
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0);
  ImGui::PushOverrideID(form_seed());
  // The width is at least 4.
  ImGui::SetNextItemWidth(std::max(field.width - 0.0f, 4.0f));
  // CallbackEdit makes limit_callback run after each edit.
  ImGuiInputTextFlags flags = ImGuiInputTextFlags_CallbackEdit;
  if (field.masked) flags |= ImGuiInputTextFlags_Password;
  const bool secret = field.key == "password" || field.key == "repeat" || field.key == "invite" || field.key == "code";
  // Secrets keep no undo history in the toolkit.
  if (secret) flags |= ImGuiInputTextFlags_NoUndoRedo;
  if (!enabled) ImGui::BeginDisabled();
  const std::string label = field_label(field.key);
  std::string placeholder(field.placeholder);
  std::size_t limit = field.char_limit;
  // A secret shown (Show) is drawn but never put in the painted-text records.
  const bool changed =
      look::unicode_input(ctx, label.c_str(), placeholder.c_str(), field.buffer, field.capacity, flags, limit_callback,
                          &limit, look::FieldLook{enabled ? look::palette::kParchment : look::palette::kMuted, true, !secret});
  if (!enabled) ImGui::EndDisabled();
  Response r;
  r.id = ImGui::GetItemID();
  // Only enabled fields join the tab order.
  if (enabled) area.ctx().note_tab_stop(r.id);
  r.rect = {ImGui::GetItemRectMin(), ImGui::GetItemRectMax()};
  r.enabled = enabled;
  // AllowWhenDisabled lets hover text show on disabled fields too.
  r.hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled);
  r.has_focus = ImGui::IsItemActive();
  r.changed = changed;
  ImGui::PopID();
  ImGui::PopStyleVar(2);
  ImGui::PopStyleColor(4);
  if (font) {
    ImGui::SetWindowFontScale(saved_scale);
    ImGui::PopFont();
  }
  // A secret field that has let go of the focus leaves nothing behind in the
  // toolkit's shared edit state.
  if (!r.has_focus && secret) forget_field_edit_state(field.key);
  // The record holds the key and the buffer's byte length, not the text.
  ctx.record_widget({r.id, look::WidgetRole::TextEdit, std::string(field.key), r.rect, enabled, false, r.hovered,
                     false, double(std::string_view(field.buffer).size())});
  splitter.SetCurrentChannel(list, 0);
  look::Painter painter = area.painter();
  for (const auto& shape :
       look::dark_panel_shape(kit, r.rect, r.has_focus || r.hovered ? look::kBrightGold : look::kDimGold))
    painter.add(shape);
  splitter.Merge(list);
  return r;
}

void field_caption(Area& area, std::string_view text, float s) {
  auto galley = look::layout_text(area.ctx(), text, FontId::alegreya(13.5f * s), look::palette::kMuted);
  // The id comes from the caption's text.
  Response r = area.allocate(galley->size, look::Sense::Hover, area.make_id(text));
  if (r.visible) area.painter().galley(r.rect.min, *galley);
}

Rect form_body_text(Area& area, std::string_view text, float width, float s) {
  const FontId font = FontId::alegreya(14 * s);
  const ImVec2 at = area.cursor();
  float h = 0;
  // Measures the height of all wrapped lines first, so the full block is allocated before any
  // painting.
  for (const auto& line : wrap_lines(area.ctx(), text, font, width))
    h += look::layout_text(area.ctx(), line, font, look::palette::kParchment)->size.y;
  Response r = area.allocate({width, h}, look::Sense::Hover, area.make_id(text));
  // Paints only when visible; the rectangle is returned either way.
  if (r.visible) paint_wrapped(area, at, text, font, look::palette::kParchment, width);
  return r.rect;
}

Response password_row(Area& area, const look::LookKit& kit, SignInForm& form, bool enabled, float width,
                      std::string_view show_hide_hover, float s) {
  // 64s narrower, which leaves room for Show/Hide on the same line.
  FieldSettings f = field_of(form.password, "password", 128, width - 64 * s, enabled);
  f.masked = !form.show_password;
  Response field = form_text_field(area, kit, f, s);
  ImGui::SameLine();
  // Show/Hide is always usable, even while a request runs.
  const bool was = area.enabled();
  area.set_enabled(true);
  Response button = look::kit_button(area, kit, form.show_password ? "Hide##show-hide" : "Show##show-hide", nullptr,
                                     16, FontId::museum(12 * s), 26 * s, 8 * s, 7, false, false, false);
  // Restores the earlier state for the widgets after the row.
  area.set_enabled(was);
  show_hover_text(button, show_hide_hover);
  if (button.clicked) press_show_hide(form);
  return field;
}

Response mail_code_field(Area& area, const look::LookKit& kit, SignInForm& form, bool enabled, float width, float s) {
  field_caption(area, "Code from the mail", s);
  // The 2048 limit lets a whole pasted link fit.
  Response r = form_text_field(area, kit, field_of(form.mail_code, "code", 2048, width, enabled), s);
  show_hover_text(r, "Paste the code from the mail (or the whole link).");
  return r;
}

// Flips value in place and returns true only for a click while enabled.
bool form_tick(Area& area, std::string_view label, bool& value, bool enabled, float s, std::string_view hover) {
  look::UiContext& ctx = area.ctx();
  const bool on = enabled && area.enabled();
  auto galley = look::layout_text(ctx, label, FontId::alegreya(14 * s), on ? look::palette::kParchment : look::palette::kMuted);
  // A 14s box with an 8s mark inside it and a 7s gap before the label.
  const float box = 14 * s, mark = 8 * s, gap = 7 * s;
  // The row is at least 22s tall.
  const float height = std::max(22 * s, galley->size.y);
  const bool was = area.enabled();
  // The area is narrowed to the tick's own enabled state while it allocates, then set back.
  area.set_enabled(on);
  Response r = area.allocate({box + gap + galley->size.x, height}, look::Sense::Click, area.make_id(label));
  area.set_enabled(was);
  ctx.record_widget({r.id, look::WidgetRole::Button, std::string(label), r.rect, on, value, r.hovered, r.clicked,
                     value ? 1.0 : 0.0});
  if (on && r.clicked) value = !value;
  if (r.visible) {
    look::Painter p = area.painter();
    const float cy = r.rect.center().y;
    // The box is centred vertically on the row.
    const Rect b = Rect::from_min_size({r.rect.min.x, cy - box / 2}, {box, box});
    p.rect_filled(b, 2 * s, look::palette::kNearBlack);
    p.rect_stroke(b, 2 * s, 1, on && r.hovered ? look::palette::kGold : look::palette::kBronze);
    if (value) p.rect_filled(Rect::from_center_size(b.center(), {mark, mark}), 1 * s, on ? look::palette::kGold : look::palette::kMuted);
    p.galley({b.max.x + gap, cy - galley->size.y / 2}, *galley);
  }
  show_hover_text(r, hover);
  return r.clicked && on;
}

Response form_link(Area& area, std::string_view text, bool enabled, float s) {
  look::UiContext& ctx = area.ctx();
  const bool on = enabled && area.enabled();
  auto galley = look::layout_text(ctx, text, FontId::alegreya(13.5f * s), on ? look::palette::kGold : look::palette::kMuted);
  const bool was = area.enabled();
  area.set_enabled(on);
  // The "link:" prefix keeps a link's id apart from a caption with the same text.
  Response r = area.allocate(galley->size, look::Sense::Click, area.make_id(std::string("link:") + std::string(text)));
  area.set_enabled(was);
  ctx.record_widget({r.id, look::WidgetRole::Button, std::string(text), r.rect, on, false, r.hovered, r.clicked && on, 0});
  if (r.visible) area.painter().galley(r.rect.min, *galley);
  if (on && r.hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  // A click reported while disabled is dropped.
  if (!on) r.clicked = false;
  return r;
}

Response pair_button(Area& area, const look::LookKit& kit, std::string_view label, bool enabled, float s) {
  const bool was = area.enabled();
  area.set_enabled(was && enabled);
  // (Appended: " " + a string makes g++ 12 at -O3 warn falsely, GCC bug 105329.)
  const std::string padded = std::string(" ").append(label).append(" ");
  Response r = look::kit_button(area, kit, padded, nullptr, 16, FontId::museum(19 * s), 38 * s, 19 * s, 8, false, false,
                                false);
  area.set_enabled(was);
  // A click while disabled is dropped; primary_button does the same with larger sizes.
  if (!(was && enabled)) r.clicked = false;
  return r;
}

Response primary_button(Area& area, const look::LookKit& kit, std::string_view label, bool enabled, float s) {
  const bool was = area.enabled();
  area.set_enabled(was && enabled);
  Response r = look::kit_button(area, kit, "  " + std::string(label) + "  ", nullptr, 16, FontId::museum(24 * s),
                                48 * s, 24 * s, 8, false, false, false);
  area.set_enabled(was);
  if (!(was && enabled)) r.clicked = false;
  return r;
}

// Centres the pair using the width measured last frame and kept in pair_width. With avail 400 and
// pair_width 300, the offset is 50.
std::pair<bool, bool> sign_in_pair(Area& area, const look::LookKit& kit, SignInForm& form, bool ready, bool busy,
                                   float s) {
  const float avail = area.available_width();
  const float start_x = ImGui::GetCursorPosX();
  ImGui::SetCursorPosX(start_x + round_32(std::max(0.0f, (avail - form.pair_width) / 2)));
  Response a = pair_button(area, kit, "Sign in", ready, s);
  show_hover_text(a, "Sign in with your Brusk.net account.");
  ImGui::SameLine();
  Response b = pair_button(area, kit, "Create account", !busy, s);
  show_hover_text(b, account::sign_up_intro_text());
  const float measured = b.rect.max.x - a.rect.min.x;
  // When the measured width differs by more than half a point, it is stored and another frame is
  // requested so the row settles centred.
  if (std::abs(measured - form.pair_width) > 0.5f) {
    form.pair_width = measured;
    area.ctx().request_repaint();
  }
  return {a.clicked, b.clicked};
}

bool back_to_sign_in_link(Area& area, bool busy, float s) {
  const float w = look::layout_text(area.ctx(), "Back to sign in", FontId::alegreya(13.5f * s), look::palette::kGold)->size.x;
  // Centred the same way as the pair, with the offset snapped to 1/32.
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + round_32(std::max(0.0f, (area.available_width() - w) / 2)));
  Response r = form_link(area, "Back to sign in", !busy, s);
  show_hover_text(r, "Already have an account? Sign in with it.");
  return r.clicked;
}

float message_band_height(look::UiContext& ctx, float s) {
  // A sample string is measured to get the height of one row in the 12s font.
  const float h = look::layout_text(ctx, "Ag", FontId::alegreya(12 * s), look::palette::kGold)->size.y;
  return 2 * h + 4 * s;
}

float message_line(Area& area, const std::optional<FormMessage>& message, bool busy, float s) {
  look::UiContext& ctx = area.ctx();
  const float band = message_band_height(ctx, s);
  const float width = std::max(area.available_width(), 1.0f);
  const ImVec2 at = area.cursor();
  float content = 0;
  // While busy the spinner replaces any message, and nothing is recorded for a reader.
  if (busy) {
    // The spinner: eight dots turning, one interactive height across.
    const float size = 22 * s;
    const ImVec2 c{at.x + width / 2, at.y + size / 2};
    look::Painter p = area.painter();
    const double t = ctx.time();
    for (int i = 0; i < 8; ++i) {
      // Dots are π/4 rad apart, so eight make a full turn; the ring turns 4 rad per second.
      const float a = float(i) * 0.785398f + float(t) * 4.0f;
      // Opacity rises from 0.25 on the first dot to 1 on the last.
      const float fade = 0.25f + 0.75f * float(i) / 7.0f;
      p.circle_filled({c.x + std::cos(a) * size * 0.38f, c.y + std::sin(a) * size * 0.38f}, size * 0.08f,
                      Color32::from_straight(255, 209, 89, std::uint8_t(255 * fade)));
    }
    // Repaints about every 33 ms so the spinner keeps moving.
    ctx.request_repaint_after(std::chrono::milliseconds(33));
    content = size;
  } else if (message && !message->text.empty()) {
    const Color32 colour = message->kind == MessageKind::Error ? look::palette::kAlarmRed : look::palette::kGold;
    content = paint_wrapped(area, at, message->text, FontId::alegreya(12 * s), colour, width).height();
  }
  // The band's height is the minimum, so the form does not jump as messages come and go.
  const float taken = std::max(band, content);
  const Response r = area.allocate({width, taken}, look::Sense::Hover, area.make_id("##message-line"));
  // The message is what a reader of the form must hear after a request.
  if (!busy && message && !message->text.empty())
    ctx.record_widget(look::WidgetRecord{r.id, look::WidgetRole::Label, std::string(message->text), r.rect, true, false, r.hovered,
                                         false, 0});
  return taken;
}

}  // namespace brusk::gatehouse
