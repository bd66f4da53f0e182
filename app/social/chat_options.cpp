/*
 * Steps chat preferences and draws the options panel that changes them. chat_options_panel shows
 * three section tabs, then each row of kChatOptionRows in the chosen section. Each row is a title
 * on the left and, through chat_option_control, a control on the right chosen by the row's kind:
 * colour swatches, a stepper, an on/off toggle or an opacity cycler. The stepping helpers keep
 * each value within its range. The panel returns whether any preference changed and, in the Window
 * section, leaves a Copy or Clear request in action for the caller.
 */
#include "app/social/chat_lines.h"
#include "app/social/chat_options.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "brusk-chat-ui/appearance.h"
#include "look/fonts.h"
#include "look/widgets.h"
#include "shell/ui_util.h"

namespace brusk::app::social {

using look::Color32;
using look::FontId;
using look::Rect;
namespace palette = look::palette;

// NaN becomes 13 before stepping, and the size is held to 10 through 20, so 20 stepped up stays
// 20.
float stepped_font_size(float size, int step) {
  const float base = std::isnan(size) ? 13.0f : size;
  return std::clamp(base + static_cast<float>(step), 10.0f, 20.0f);
}

std::uint32_t stepped_fade_seconds(std::uint32_t seconds, int step) {
  // Signed arithmetic: a step down from 1 stays at 1 instead of wrapping.
  const std::int64_t by = seconds < 60 ? 10 : 30;
  const std::int64_t next = static_cast<std::int64_t>(seconds) + static_cast<std::int64_t>(step) * by;
  // Held to between 1 second and an hour.
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(next, 1, 3600));
}

std::string fade_seconds_text(std::uint32_t s) {
  // Under a minute it reads as seconds; 90 reads "1m 30s".
  if (s < 60) return fmt::format("{}s", s);
  return fmt::format("{}m {:02}s", s / 60, s % 60);
}

// Cycles 0.4, 0.6, 0.8, 1.0 and back to 0.4. The 0.99 test absorbs float error from the additions,
// and any value at or above it restarts the cycle.
float cycled_opacity(float opacity) { return opacity >= 0.99f ? 0.4f : std::min(opacity + 0.2f, 1.0f); }

// 0.6 reads "60%".
std::string opacity_text(float opacity) { return fmt::format("{:.0f}%", opacity * 100); }

namespace {

look::Response option_button(look::Area& ui, const look::LookKit& kit, std::string_view label, bool selected,
                             std::string_view hover) {
  const auto r = look::kit_button(ui, kit, label, {}, 16, FontId::proportional(13), 32, 12, 7, selected, false, true);
  shell::hover_text(r, hover);
  return r;
}

bool option_toggle(look::Area& ui, const look::LookKit& kit, std::string_view hover, bool value, std::string_view id) {
  // The part after ## keeps the id fixed while the label flips between On and Off.
  return option_button(ui, kit, fmt::format("{}##{}", value ? "On" : "Off", id), value, hover).clicked;
}

// Right to left: "+", the value, "-".
int option_stepper(look::Area& ui, const look::LookKit& kit, std::string_view hover, std::string_view value,
                   std::string_view id, shell::RightToLeftRow& row) {
  // Items go right to left, so "+" ends up rightmost and "-" leftmost. The step is 1, -1, or 0
  // when nothing was clicked.
  int step = 0;
  row.item(fmt::format("{}-plus", id), [&] {
    const auto r = look::text_button(ui, kit, fmt::format("+##{}", id));
    shell::hover_text(r, hover);
    if (r.clicked) step = 1;
  });
  row.item(fmt::format("{}-value", id), [&] {
    const auto r = shell::label(ui, value, FontId::proportional(14), palette::kGold);
    ui.ctx().record_widget({r.id, look::WidgetRole::Label, std::string(value), r.rect, true, false, r.hovered, false, 0});
  });
  row.item(fmt::format("{}-minus", id), [&] {
    const auto r = look::text_button(ui, kit, fmt::format("-##{}", id));
    shell::hover_text(r, hover);
    if (r.clicked) step = -1;
  });
  return step;
}

Color32 swatch_colour(std::string_view code) {
  // An empty code shows as parchment.
  if (code.empty()) return palette::kParchment;
  const auto c = chat_ui::parse_chat_colour(code);
  auto byte = [](float f) { return static_cast<std::uint8_t>(std::clamp(std::lround(f * 255.0f), 0L, 255L)); };
  return Color32::rgb(byte(c.r), byte(c.g), byte(c.b));
}

}  // namespace

bool chat_option_control(look::Area& ui, const look::LookKit& kit, const ChatOptionRow& row, ChatPrefs& p,
                         bool& changed) {
  look::UiContext& ctx = ui.ctx();
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // At least 1 point of width, so the row's right edge stays past its start.
  const float right = at.x + std::max(ui.available_width(), 1.0f);
  // Controls are centred 16 points down, half of the 32-point row that the panel reserves.
  const float cy = at.y + 16;
  bool did = false;
  shell::RightToLeftRow r(ctx, fmt::format("chat-option-{}", row.kind), right, cy, 4);
  switch (row.kind) {
    case 0:
    case 1: {
      std::string& setting = row.kind == 0 ? p.look.name_color : p.look.message_color;
      // Swatches are added in reverse because the row grows leftward, so they read in table order
      // from left to right.
      for (std::size_t i = std::size(kSwatches); i-- > 0;) {
        const Swatch& sw = kSwatches[i];
        r.item(sw.label, [&] {
          const std::string label = fmt::format("{} {}", row.kind == 0 ? "Name" : "Message", sw.label);
          const ImGuiID id = ImGui::GetID(label.c_str());
          const look::Response s = ui.allocate({18, 18}, look::Sense::Click, id);
          // A swatch reports itself selected when the setting holds its code; the gold outline
          // marks the same case.
          ctx.record_widget({id, look::WidgetRole::Button, label, s.rect, true, setting == sw.code, s.hovered, s.clicked, 0});
          if (s.visible) {
            look::Painter painter = ui.painter();
            painter.rect_filled(s.rect.shrink(2), 2, swatch_colour(sw.code));
            painter.rect_stroke(s.rect, 2, 1.5f, setting == sw.code ? palette::kGold : Color32::rgb(128, 99, 48));
          }
          shell::hover_text(s, sw.label);
          if (s.clicked) {
            setting = std::string(sw.code);
            did = true;
          }
        });
      }
      break;
    }
    case 4: {
      const int step = option_stepper(ui, kit, row.hover, fmt::format("{:.0f}", p.reading.font_size), "text-size", r);
      if (step != 0) {
        p.reading.font_size = stepped_font_size(p.reading.font_size, step);
        did = true;
      }
      break;
    }
    case 7: {
      const int step = option_stepper(ui, kit, row.hover, fade_seconds_text(p.reading.fade_seconds), "fade-time", r);
      if (step != 0) {
        p.reading.fade_seconds = stepped_fade_seconds(p.reading.fade_seconds, step);
        did = true;
      }
      break;
    }
    case 5:
    case 6:
    case 9: {
      // Kind 5 is timestamps, 6 is fading and 9 is hiding swears.
      bool& value = row.kind == 5 ? p.reading.timestamps : row.kind == 6 ? p.reading.fade : p.reading.hide_swears;
      r.item("toggle", [&] {
        if (option_toggle(ui, kit, row.hover, value, fmt::format("option-{}", row.kind))) {
          value = !value;
          did = true;
        }
      });
      break;
    }
    case 8:
      r.item("strength", [&] {
        if (option_button(ui, kit, opacity_text(p.window.opacity) + "##strength", false, row.hover).clicked) {
          p.window.opacity = cycled_opacity(p.window.opacity);
          did = true;
        }
      });
      break;
    default: break;  // font and style have no control here
  }
  // The cursor goes back to the row's start; the panel's Dummy then moves past the row.
  ImGui::SetCursorScreenPos(at);
  // changed is only ever set, never cleared, so it gathers changes across all rows.
  if (did) changed = true;
  return did;
}

bool chat_options_panel(look::Area& ui, const look::LookKit& kit, ChatPrefs& prefs, look::EmojiPictures& emoji,
                        std::uint8_t& section, std::uint8_t& action) {
  look::UiContext& ctx = ui.ctx();
  bool changed = false;
  constexpr float kWidth = 340;
  const std::uint8_t sections[] = {0, 1, 2};  // those of the shown rows, in order
  // A section that is not among the shown ones falls back to the first.
  if (std::find(std::begin(sections), std::end(sections), section) == std::end(sections)) section = sections[0];
  struct Tab {
    std::uint8_t value;
    std::string_view label, icon;
  };
  const Tab tabs[] = {{0, "My text", "270f"}, {1, "Reading", "1f4d6"}, {2, "Window", "1fa9f"}};
  for (std::size_t i = 0; i < std::size(tabs); ++i) {
    if (i > 0) ImGui::SameLine(0, 4);
    const auto r = look::kit_button(ui, kit, tabs[i].label, emoji_icon(emoji, ctx, tabs[i].icon), 16,
                                    FontId::proportional(12), 26, 8, 7, section == tabs[i].value, false, true);
    if (r.clicked) section = tabs[i].value;
  }
  ImGui::Dummy({kWidth, 4});
  for (const auto& row : kChatOptionRows) {
    // Kinds 2 and 3 have no control here, so they are left out of the list.
    if (row.kind == 2 || row.kind == 3 || row.section != section) continue;
    const ImVec2 at = ImGui::GetCursorScreenPos();
    auto title = look::layout_text(ctx, row.title, FontId::proportional(14), palette::kParchment);
    // The title is centred on the same line as the control, 16 points down.
    const look::Rect title_rect = Rect::from_min_size({at.x, at.y + 16 - title->size.y / 2}, title->size);
    const look::Response t = shell::sense_rect(ui, title_rect, ImGui::GetID(row.title.data(), row.title.data() + row.title.size()),
                                               look::Sense::Hover);
    ui.painter().galley(title_rect.min, *title);
    ctx.record_widget({t.id, look::WidgetRole::Label, std::string(row.title), title_rect, true, false, t.hovered, false, 0});
    shell::hover_text(t, row.hover);
    // The control takes the row's right end.
    chat_option_control(ui, kit, row, prefs, changed);
    // Each row takes 340 by 32 points.
    ImGui::Dummy({kWidth, 32});
  }
  if (section == 2) {
    ImGui::Dummy({0, 4});
    const auto copy = look::kit_button(ui, kit, "Copy", emoji_icon(emoji, ctx, "1f4cb"), 16,
                                       FontId::proportional(12), 26, 8, 7, false, false, true);
    shell::hover_text(copy, "Copy text from this chat view.");
    // The panel only records the request; the caller acts on action.
    if (copy.clicked) action = kViewActionCopy;
    ImGui::SameLine(0, 6);
    const auto clear = look::kit_button(ui, kit, "Clear recent messages", emoji_icon(emoji, ctx, "1f9f9"), 16,
                                        FontId::proportional(12), 26, 8, 7, false, false, true);
    shell::hover_text(clear, "Clear this local view. Messages are not deleted from the service.");
    if (clear.clicked) action = kViewActionClear;
  }
  return changed;
}

}  // namespace brusk::app::social
