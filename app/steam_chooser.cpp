/*
 * Runs the Steam account chooser window. choose_steam_account opens a fixed-size window, builds
 * the chooser state, and calls steam_chooser_frame once per frame until the user confirms or
 * closes the window. Each frame draws a prompt, a drop-down over the account labels and one
 * button, and records every item in the context's widget list. The answer travels only through the
 * shared ChosenAccount slot, guarded by its mutex. A confirmed frame stores the selected position,
 * an exception inside the window marks the slot broken, and closing the window stores nothing.
 */
#include "app/steam_chooser.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <fmt/format.h>

#include "app/widget_records.h"
#include "look/fonts.h"
#include "look/frames.h"
#include "look/widgets.h"
#include "look/window_functions.h"
#include "look/window.h"

namespace brusk::app {

namespace {

constexpr float kMargin = 8;

// Records an ImGui item just drawn, so tests and the window's widget list
// find it by its label.
void record_last_item(look::UiContext& ctx, look::WidgetRole role, std::string label, bool selected) {
  // Takes the rectangle, ID and hover and click state from ImGui's last item, so it must run right
  // after the item it describes and before the next one is drawn.
  const look::Rect rect{ImGui::GetItemRectMin(), ImGui::GetItemRectMax()};
  ctx.record_widget({GImGui->LastItemData.ID, role, std::move(label), rect, true, selected, ImGui::IsItemHovered(),
                     ImGui::IsItemClicked(), 0});
}

// Looks through this frame's SDL events for a key-down of Return or keypad Enter; one such press
// anywhere in the window confirms.
bool enter_in(const std::vector<SDL_Event>& events) {
  for (const SDL_Event& e : events) {
    // Key repeats count as presses.
    if (e.type == SDL_KEYDOWN && (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER)) return true;
  }
  return false;
}

}  // namespace

void ChosenAccount::store(std::size_t position) {
  std::lock_guard guard(lock_);
  // Once the slot is broken, later stores are ignored so read keeps reporting Broken; a second
  // store on a healthy slot overwrites the first.
  if (!broken_) position_ = position;
}

void ChosenAccount::mark_broken() {
  std::lock_guard guard(lock_);
  broken_ = true;
}

std::expected<std::optional<std::size_t>, ChosenAccount::Broken> ChosenAccount::read() const {
  std::lock_guard guard(lock_);
  // Broken takes precedence over any stored position.
  if (broken_) return std::unexpected(Broken{});
  return position_;
}

SteamAccountChooser create_steam_tool_app(look::UiContext& ctx, float pixels_per_point,
                                          std::vector<std::string> labels, std::shared_ptr<ChosenAccount> choice) {
  look::install_fonts(ctx, pixels_per_point);
  return SteamAccountChooser{std::move(labels), std::move(choice), 0};
}

bool steam_chooser_frame(look::Area& area, const look::LookKit& kit, SteamAccountChooser& chooser,
                         bool enter_pressed) {
  look::UiContext& ctx = area.ctx();
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  // The background is painted first, even when the frame then draws nothing else.
  area.painter().rect_filled(look::Rect{{0, 0}, display}, 0, look::palette::kDarkBrown);
  // With no accounts the frame never confirms; a selection past the list is pulled back to 0, so
  // accounts[selected] below stays valid.
  if (chooser.accounts.empty()) return false;
  if (chooser.selected >= chooser.accounts.size()) chooser.selected = 0;

  ImGui::SetCursorPos({kMargin, kMargin});
  ImGui::Indent(kMargin);
  ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(237 / 255.f, 224 / 255.f, 194 / 255.f, 1));
  ImGui::TextUnformatted(kSteamChooserPrompt.data(), kSteamChooserPrompt.data() + kSteamChooserPrompt.size());
  ImGui::PopStyleColor();
  record_last_item(ctx, look::WidgetRole::Label, std::string(kSteamChooserPrompt), false);
  // The dummy's height subtracts the style's item spacing so the visible gap is exactly 6 points
  // (12 further down).
  ImGui::Dummy({0, 6 - ImGui::GetStyle().ItemSpacing.y});

  // The drop-down stretches from the cursor to kMargin short of the window's right edge.
  ImGui::SetNextItemWidth(display.x - kMargin - ImGui::GetCursorScreenPos().x);
  const bool open = look::begin_combo("##steam-account", chooser.accounts[chooser.selected]);
  record_last_item(ctx, look::WidgetRole::Button, std::string(kSteamAccountListLabel), open);
  if (open) {
    for (std::size_t i = 0; i < chooser.accounts.size(); ++i) {
      // Pushing the position as ID keeps items distinct when two labels are equal.
      ImGui::PushID(static_cast<int>(i));
      const bool is_selected = i == chooser.selected;
      if (look::selectable(chooser.accounts[i], is_selected)) chooser.selected = i;
      record_last_item(ctx, look::WidgetRole::Button, std::string(look::ShownText(chooser.accounts[i]).view()),
                       is_selected);
      // Opening the list puts keyboard focus on the current choice.
      if (is_selected) ImGui::SetItemDefaultFocus();
      ImGui::PopID();
    }
    ImGui::EndCombo();
  }
  ImGui::Dummy({0, 12 - ImGui::GetStyle().ItemSpacing.y});

  ImGui::BeginGroup();
  const bool clicked = look::text_button(area, kit, kSteamChooserButton).clicked;
  ImGui::EndGroup();
  ImGui::Unindent(kMargin);

  // Enter confirms even while the drop-down is open; the stored position includes any click made
  // in this same frame.
  if (!clicked && !enter_pressed) return false;
  chooser.choice->store(chooser.selected);
  return true;
}

std::expected<void, std::string> choose_steam_account(const std::vector<std::string>& labels,
                                                      std::shared_ptr<ChosenAccount> choice) {
#ifdef SDL_HINT_APP_NAME
  // Sets the application name only where the SDL headers define this hint.
  SDL_SetHint(SDL_HINT_APP_NAME, std::string(kSteamChooserTitle).c_str());
#endif
  look::WindowOptions options;
  options.title = std::string(kSteamChooserTitle);
  options.width = static_cast<int>(kSteamChooserWidth);
  options.height = static_cast<int>(kSteamChooserHeight);
  options.resizable = false;
  const auto icon = look::program_icon();
  // options keeps a pointer into icon, which lives until this function returns.
  if (icon) options.icon = &*icon;
  auto opened = look::UiWindow::open(options);
  if (!opened) return std::unexpected(opened.error());
  look::UiWindow& window = **opened;
  // Not resizable, and neither minimised nor maximised: only moved or closed.
  look::offer_only_move_and_close(window.sdl_window());
  try {
    SteamAccountChooser chooser =
        create_steam_tool_app(window.ctx(), window.pixels_per_point(), labels, choice);
    const look::LookKit kit = look::load_look_kit(window.ctx());
    auto records = WidgetRecordsWriter::from_environment();
    bool confirmed = false;
    // The loop ends on confirmation or a close request; when no frame is ready, nothing is drawn
    // and the loop waits again.
    while (!confirmed && !window.close_requested()) {
      if (!window.wait_for_frame()) continue;
      window.frame([&](look::UiContext& ctx) {
        look::Area area(ctx);
        confirmed = steam_chooser_frame(area, kit, chooser, enter_in(window.frame_events()));
      });
      // When widget records are enabled through the environment, each frame's records are written,
      // and a repaint is requested after the delay derived from what write returns.
      if (records)
        if (const auto held = records->write(window_records_frame(window)))
          window.ctx().request_repaint_after(records_timer(*held));
    }
  } catch (...) {
    // A failure inside the window leaves no usable answer.
    choice->mark_broken();
  }
  // Returns success even after a failure inside the window; the broken slot carries that outcome
  // to the caller.
  return {};
}

}  // namespace brusk::app
