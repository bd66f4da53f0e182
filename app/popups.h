#pragma once
// The pop-up that the View names, in its shared frame, and the pop-ups'
// bodies.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <imgui.h>

#include "app/launcher_app.h"
#include "look/kit.h"
#include "look/ui.h"

namespace brusk::app {

// The window every pop-up is drawn in: sized by its contents, placed by the
// caller.
constexpr ImGuiWindowFlags kPopupWindowFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                                               ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove;

// The shared inside of every pop-up: the title row with its optional
// picture and Close, a gap, then the body in a vertical scroll area at most
// H - R high. `closed` becomes true when Close is clicked.
void popup_frame(look::Area& ui, float width, float max_height, const look::Texture& icon, std::string_view title,
                 const look::LookKit& kit, bool& closed, float title_gap, float title_room,
                 const std::function<void(look::Area&)>& body);

// A `text_button` in a scope of its own that is disabled unless `enabled`.
look::Response gated_text_button(look::Area& ui, bool enabled, const look::LookKit& kit, std::string_view label);

// Whether the View's pop-up may show this frame; a pop-up whose condition
// fails sets the View back to 0.
struct PopupGate {
  bool manager_knows_game_folder = false;
  bool manager_runs_non_check_job = false;
  bool account_present = false;
  bool signed_in = false;
};
bool popup_may_show(std::uint8_t& view, const PopupGate& gate);

// The pop-ups' title pictures, by title ("Settings", "Report a bug",
// "Details"); a picture that does not decode is left out.
std::vector<std::pair<std::string, look::Texture>> load_title_icons(look::UiContext& ctx);

// Draws the pop-up named by `app.view`, if any.
// Gives where the pop-up stood in the window, when one was drawn.
std::optional<look::Rect> draw_popup_by_view(AppState& app, AppWindow& window);

// The bodies.
void launcher_settings_window(bool start_under_way, AppState& app, look::Area& ui);
void crash_report_window(AppState& app, look::Area& ui);
void install_location_window(AppState& app, look::Area& ui);
void icon_chooser_window(AppState& app, look::Area& ui);

}  // namespace brusk::app
