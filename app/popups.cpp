/*
 * Draws the launcher's pop-ups (Settings, bug report, install location and icon choice) and
 * carries out what their buttons do. `draw_popup_by_view` first lets `popup_may_show` check the
 * current view against the manager and account state, clearing the view when its gate fails. It
 * then places a transparent window, paints its panel beneath the contents through a split draw
 * list, and hands the view's body to `popup_frame`. `popup_frame` draws the title row and sizes a
 * scrolling body from the height measured on the frame before, kept in a static map by title.
 * Folder picking goes through the system chooser or a typed field that share a `FolderEntry`,
 * which is reset when the pop-up closes. Settings outcomes go to `app.settings_report` rather than
 * to the manager's status.
 */
#include "app/popups.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include <fmt/format.h>

#include "account/unlocks.h"
#include "app/crash_panel.h"
#include "app/icon_choice.h"
#include "app/shortcuts.h"
#include "app/startup.h"
#include "app/ui_bits.h"
#include "assets/embedded.h"
#include "brusk-basics/activity_log.h"
#include "brusk-basics/game_folder.h"
#include "brusk-basics/launcher_copy.h"
#include "brusk-basics/launcher_settings.h"
#include "brusk-basics/launcher_tab.h"
#include "brusk-basics/user_folder.h"
#include "brusk-ui-catalogs/collection.h"
#include "gatehouse/links.h"
#include "layout/lookup.h"
#include "look/fonts.h"
#include "look/frames.h"
#include "look/textures.h"
#include "look/widgets.h"
#include "platform/process.h"
#include "platform/shell.h"
#include "shell/ui_util.h"
#include "update/apply.h"

namespace brusk::app {

namespace fs = std::filesystem;
namespace palette = look::palette;

namespace {

// The layout sheet from which every pop-up size and margin is read, each with the default given at
// its use.
constexpr std::string_view kSheet = "launcher-popups";

// The Settings pop-up's community row: the sign-in screen's links of the
// same pages (this build's addresses), with labels and hover texts of its
// own.
struct CommunityRowLink {
  std::string_view id, label, hover;
};
// A link whose id has no community page, or whose page has no address, is left out of the row.
constexpr CommunityRowLink kCommunityLinks[] = {
    {"discord", "Discord", "Join our Discord"},
    {"youtube", "YouTube", "Watch Kalum Brusk Thandrels on YouTube"},
    {"x", "X", "Follow Kalum Brusk Thandrels on X"},
};

using shell::hover_text;

// What a Settings button came to, told in the pop-up alone: a failure there
// holds nothing else back (the manager's error status would grey PLAY).
void report(std::optional<update::StatusLine>& line, std::string text, bool error) {
  // Replaces any earlier line. The error flag picks the error colour, otherwise the status colour.
  line = update::StatusLine{std::move(text), error ? update::kErrorRgb : update::kStatusRgb};
}

constexpr std::string_view kNoChooserText =
    "No folder chooser (zenity or kdialog) is installed on this computer, so type the folder's path here.";
constexpr std::string_view kFolderPathHint = "Folder path";
constexpr std::string_view kUseThisFolder = "Use this folder";
constexpr std::string_view kNoFolderThere = "There is no folder at that path.";

// The system's folder chooser; without one the pop-up's own field opens.
std::optional<fs::path> ask_for_folder(FolderEntry& entry, std::string_view title) {
  platform::FolderChoice choice = platform::choose_folder_dialog(title);
  // Opening the typed field clears an old problem only at that moment. Once the field is already
  // open, a refusal stays shown next to it.
  if (choice.no_chooser && !entry.open) {
    entry.open = true;
    entry.problem.reset();
  }
  return std::move(choice.folder);
}

// The field a folder is typed into, while it is open: why no chooser
// opened, the path and its button. The path once it was taken as a whole
// path; what it holds is for the caller to judge, as for a chosen folder.
std::optional<fs::path> typed_folder(look::Area& ui, const look::LookKit& kit, FolderEntry& entry) {
  if (!entry.open) {
    // A folder the system's chooser gave that was refused.
    if (entry.problem) shell::wrapped_label(ui, *entry.problem, look::FontId::proportional(12), palette::kAlarmRed);
    return std::nullopt;
  }
  // Scoping the ids by the entry's address keeps the game-folder field and the install-folder
  // field apart.
  ImGui::PushID(&entry);
  shell::wrapped_label(ui, kNoChooserText, look::FontId::proportional(12), palette::kMuted);
  // Leaves 140 px beside the field for its button, but the field is never narrower than 120 px.
  const float button_room = 140;
  const auto edit =
      look::framed_text_edit(kit, ui, entry.text, kFolderPathHint, std::max(ui.available_width() - button_room, 120.0f));
  ImGui::SameLine();
  const bool take = look::text_button(ui, kit, kUseThisFolder).clicked ||
                    (edit.response.lost_focus && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false));
  if (entry.problem) shell::wrapped_label(ui, *entry.problem, look::FontId::proportional(12), palette::kAlarmRed);
  ImGui::PopID();
  if (!take) return std::nullopt;
  auto path = typed_folder_path(entry.text, basics::process_env("HOME"));
  if (!path) {
    // The typed text is kept, so it can be corrected.
    entry.problem = path.error();
    return std::nullopt;
  }
  entry.problem.reset();
  return std::move(*path);
}

// Closes the field and drops its text and problem together.
void close_entry(FolderEntry& entry) { entry = FolderEntry{}; }

// A folder chosen or typed for "Use another game folder"; true when it holds
// the game and became the game folder. A refused folder is told beside the
// choice: the game folder in use did not change, so Play is not held back.
bool take_game_folder(update::ManageState& manage, FolderEntry& entry, const fs::path& chosen) {
  // On success the folder is taken, a non-error status is set and a Check job is started right
  // away. On failure only the entry's problem changes.
  if (auto found = basics::find_game_folder_under(chosen)) {
    manage.set_game_folder(*found);
    manage.status = "Found the game. Press Play.";
    manage.status_is_error = false;
    manage.start_update_job(update::UpdateJob::Check);
    return true;
  }
  entry.problem =
      "That folder does not hold Kalum Brusk Thandrels. Pick the folder with the bin folder and version.txt in it.";
  return false;
}

// Body heights of the last frame, by title: the scroll area shrinks to its
// content, which is known only once it was laid out.
std::map<std::string, float, std::less<>>& body_heights() {
  // Keyed by title; the transparent comparator lets `find` take the title's string_view without
  // building a string.
  static std::map<std::string, float, std::less<>> heights;
  return heights;
}

}  // namespace

// Draws the title row (optional 26 px picture, gold title, close button) and then the body in a
// child region. The body's height is one frame behind its content. `closed` is only ever set to
// true here, never cleared.
void popup_frame(look::Area& ui, float width, float max_height, const look::Texture& icon, std::string_view title,
                 const look::LookKit& kit, bool& closed, float title_gap, float title_room,
                 const std::function<void(look::Area&)>& body) {
  ImGui::PushID(title.data(), title.data() + title.size());
  const float row_top = ImGui::GetCursorPosY();
  const auto heading = look::layout_text(ui.ctx(), title, look::FontId::proportional(20), palette::kGold);
  if (icon) {
    const look::Rect at = look::Rect::from_min_size(ImGui::GetCursorScreenPos(), {26, 26});
    ImGui::Dummy({26, 26});
    ui.painter().image(icon, at, {{0, 0}, {1, 1}}, look::Color32::rgb(255, 255, 255));
    ImGui::SameLine();
    // The title stands centred on the picture.
    ImGui::SetCursorPosY(row_top + std::max(0.0f, (26 - heading->size.y) / 2));
  }
  const ImVec2 heading_at = ImGui::GetCursorScreenPos();
  ImGui::Dummy(heading->size);
  ui.painter().galley(heading_at, *heading);
  ImGui::SameLine();
  // Close sits at the row's right end.
  const float close_w = 26;
  // With a width of 460, Close goes 434 px from the content's left edge, unless the title already
  // reaches past that point.
  ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), ImGui::GetWindowContentRegionMin().x + width - close_w));
  ImGui::SetCursorPosY(row_top);
  const look::Response close = look::text_button(ui, kit, "x##close");
  hover_text(close, "Close");
  if (close.clicked) closed = true;
  vertical_gap(title_gap);

  auto& heights = body_heights();
  auto it = heights.find(title);
  // A title not yet measured is given 64 px for its first frame.
  const float known = it != heights.end() ? it->second : 64.0f;
  // For example, with `max_height` 300 and `title_room` 40 the room is 260. A body measured at 400
  // is then shown 260 high with a scrollbar, and its text wraps short of the scrollbar's width.
  const float room = std::max(max_height - title_room, 64.0f);
  const float shown = std::clamp(known, 1.0f, room);
  const float body_top = ImGui::GetCursorScreenPos().y;
  ImGui::BeginChild("body", ImVec2(width, shown), false, known > room ? 0 : ImGuiWindowFlags_NoScrollbar);
  ImGui::PushTextWrapPos(width - (known > room ? ImGui::GetStyle().ScrollbarSize : 0.0f));
  body(ui);
  ImGui::PopTextWrapPos();
  // The body's full height: the cursor's last position in the child plus the bottom padding.
  const float content = ImGui::GetCursorPosY() + ImGui::GetStyle().WindowPadding.y;
  ImGui::EndChild();
  // The pop-up takes its size from what this frame laid out, the body its
  // height from the frame before: a body that measured taller than it was
  // given makes the pop-up that tall at once, so the next frame gives both
  // their sizes together. A pop-up laid out unseen as it first appears is
  // then first shown at the size and place it keeps, not a frame at the
  // place of a smaller body.
  const float wanted = std::clamp(content, 1.0f, room);
  if (wanted > shown) {
    ImGuiWindow* outer = ImGui::GetCurrentWindow();
    // Raising the outer window's content extent lets it grow to the measured body in this same
    // frame.
    outer->DC.CursorMaxPos.y = std::max(outer->DC.CursorMaxPos.y, body_top + wanted);
  }
  // Stored unclamped, so the next frame's `known > room` test still sees a body taller than the
  // room.
  heights.insert_or_assign(std::string(title), std::max(content, 1.0f));
  ImGui::PopID();
}

// Restores whatever enabled state the area had before. A click reported while disabled is dropped,
// so callers can test `clicked` alone.
look::Response gated_text_button(look::Area& ui, bool enabled, const look::LookKit& kit, std::string_view text) {
  const bool before = ui.enabled();
  if (!enabled) ui.set_enabled(false);
  look::Response r = look::text_button(ui, kit, text);
  ui.set_enabled(before);
  if (!enabled) r.clicked = false;
  return r;
}

// Settings and the bug report can always show. The install-location pop-up shows only while no
// game folder is known and no job other than a check runs. The icon chooser needs an account that
// is signed in. A failed gate sets the view to none, so the pop-up does not come back when the
// gate opens again. Unknown views return false and leave the view as it is.
bool popup_may_show(std::uint8_t& view, const PopupGate& g) {
  switch (view) {
    case kViewSettings:
    case kViewReportBug: return true;
    case kViewInstallLocation:
      if (g.manager_knows_game_folder || g.manager_runs_non_check_job) {
        view = kViewNone;
        return false;
      }
      return true;
    case kViewIcon:
      if (!g.account_present || !g.signed_in) {
        view = kViewNone;
        return false;
      }
      return true;
    default: return false;
  }
}

std::optional<look::Rect> draw_popup_by_view(AppState& app, AppWindow& window) {
  PopupGate gate;
  if (app.manage) {
    gate.manager_knows_game_folder = app.manage->game_folder.has_value();
    gate.manager_runs_non_check_job = app.manage->job_running() && app.manage->job != update::UpdateJob::Check;
  }
  gate.account_present = app.sign_in.account != nullptr;
  gate.signed_in = app.signed_in();
  if (!popup_may_show(app.view, gate)) return std::nullopt;
  const auto title = popup_title(app.view);
  if (!title) return std::nullopt;
  // Any view other than the first three, which here means the icon chooser, reads "icon-w". Each
  // key falls back to 460.
  const char* width_key = app.view == kViewSettings ? "settings-w"
                          : app.view == kViewReportBug ? "report-w"
                          : app.view == kViewInstallLocation ? "install-w"
                                                              : "icon-w";
  const float width = layout::sheet_var(kSheet, width_key, 460);
  const look::LookKit kit = look::clone_ui_art(app.look);
  look::Texture icon;
  // Matched by exact title. Without a match the texture stays empty, and `popup_frame` draws no
  // picture.
  for (const auto& [t, texture] : app.title_icons) {
    if (t == *title) {
      icon = texture;
      break;
    }
  }
  bool closed = false;
  const look::Rect c = window.content_rect();
  PopupMargins m;
  m.top_h = layout::sheet_var(kSheet, "top-h", 68);
  m.bottom_h = layout::sheet_var(kSheet, "bottom-h", 140);
  m.column_w = layout::sheet_var(kSheet, "column-w", 282);
  m.gap = layout::sheet_var(kSheet, "gap", 8);
  m.keep = layout::sheet_var(kSheet, "keep", 40);
  const PopupPlace place = popup_place(c, m);
  const float title_gap = layout::sheet_var(kSheet, "title-gap", 6);
  const float title_room = layout::sheet_var(kSheet, "title-room", 40);
  // One ImGui window per title keeps each pop-up's window state apart.
  const std::string id = fmt::format("brusk-over{}", *title);

  // The 0.5 pivot centres the pop-up on the anchor that `popup_place` computed.
  ImGui::SetNextWindowPos(place.anchor, ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(14, 14));
  // The window's own background and border are made invisible, because the panel is painted by
  // hand below.
  ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(0, 0, 0, 0));
  ImGui::PushStyleColor(ImGuiCol_Border, IM_COL32(0, 0, 0, 0));
  ImGui::Begin(id.c_str(), nullptr, kPopupWindowFlags);
  ImDrawList* list = ImGui::GetWindowDrawList();
  // The panel goes under the contents: split the list and paint it last
  // into the lower channel.
  list->ChannelsSplit(2);
  // Contents go to channel 1 and the panel to channel 0. On merge, channel 0 draws first and so
  // ends up beneath.
  list->ChannelsSetCurrent(1);
  look::Area ui(window.ctx());
  const bool under_way = app.start_events.has_value();
  popup_frame(ui, width, place.max_height, icon, *title, kit, closed, title_gap, title_room, [&](look::Area& body) {
    switch (app.view) {
      case kViewSettings: launcher_settings_window(under_way, app, body); break;
      case kViewReportBug: crash_report_window(app, body); break;
      case kViewInstallLocation: install_location_window(app, body); break;
      case kViewIcon: icon_chooser_window(app, body); break;
      default: break;
    }
  });
  list->ChannelsSetCurrent(0);
  // Read after the body has been laid out, so the panel covers the size this frame gave the
  // window.
  const ImVec2 pos = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
  const look::Rect shown{pos, {pos.x + size.x, pos.y + size.y}};
  look::Painter painter(window.ctx(), list, shown);
  for (const auto& shape : look::inset_panel_shape(kit, look::Rect{pos, {pos.x + size.x, pos.y + size.y}},
                                                   look::FloatRgba{0.04f, 0.03f, 0.02f, 1.0f},
                                                   look::FloatRgba{0.5f, 0.39f, 0.19f, 1.0f}, 8)) {
    painter.add(shape);
  }
  list->ChannelsMerge();
  ImGui::End();
  ImGui::PopStyleColor(2);
  ImGui::PopStyleVar();
  // The pop-up is closed after its window has ended. The rectangle is still returned for this
  // frame.
  if (closed) {
    app.view = kViewNone;
    // What was typed or refused belonged to that visit of the pop-up.
    close_entry(app.game_folder_entry);
    close_entry(app.install_folder_entry);
    app.settings_report.reset();
  }
  return shown;
}

void launcher_settings_window(bool start_under_way, AppState& app, look::Area& ui) {
  const float section_gap = layout::sheet_var("launcher-settings", "section-gap", 4);
  const float heading_up = layout::sheet_var("launcher-settings", "heading-up", 2);
  const float spacing = layout::sheet_var("launcher-settings", "spacing", 6);
  // Narrows the vertical spacing for the whole window. The pop at the end must stay on every path
  // that returns normally.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, spacing));
  const look::LookKit& kit = app.look;
  update::ManageState* manage = app.manage.get();

  label(ui, "Game folder", look::FontId::proportional(14 + heading_up), palette::kGold);
  // `known` implies `manage`, which later uses of `manage` rely on.
  const bool known = manage && manage->game_folder;
  label(ui, known ? manage->game_folder->string() : std::string("Not installed yet"), look::FontId::proportional(12),
        palette::kMuted);

  // The game folder's buttons wait while a game runs or a job other than
  // the update check is under way.
  const bool section_enabled =
      manage != nullptr && !start_under_way && !(manage->job_running() && manage->job != update::UpdateJob::Check);
  const bool was_enabled = ui.enabled();
  // Combined with the enabled state the area already had, so an outer disable still holds.
  ui.set_enabled(was_enabled && section_enabled);
  // Both the chooser and the typed field go through `take_game_folder`. The field closes only when
  // the folder is accepted.
  if (look::text_button(ui, kit, "Use another game folder").clicked && manage) {
    if (auto chosen = ask_for_folder(app.game_folder_entry, "Pick the Kalum Brusk Thandrels game folder")) {
      if (take_game_folder(*manage, app.game_folder_entry, *chosen)) close_entry(app.game_folder_entry);
    }
  }
  if (known) {
    ImGui::SameLine();
    if (look::text_button(ui, kit, "Open the folder").clicked) platform::shell_open(manage->game_folder->string());
  }
  if (auto typed = typed_folder(ui, kit, app.game_folder_entry); typed && manage) {
    if (take_game_folder(*manage, app.game_folder_entry, *typed)) close_entry(app.game_folder_entry);
  }
  vertical_gap(section_gap);
  // Offered only with a known folder. `SameLine` then puts "Check for updates" beside it.
  if (known) {
    const auto r = look::text_button(ui, kit, "Check the game files");
    hover_text(r,
               "Compares every game file with the signed list and fetches any that are damaged or missing. Your saves "
               "and settings are left alone.");
    if (r.clicked) manage->start_update_job(update::UpdateJob::CheckFiles);
    ImGui::SameLine();
  }
  if (look::text_button(ui, kit, "Check for updates").clicked && manage) manage->check_for_updates();
  // Restores the area's state, so the buttons below are not held back by a running game or job.
  ui.set_enabled(was_enabled);

  vertical_gap(section_gap);
  if (look::text_button(ui, kit, kPutShortcutsLabel).clicked && manage) {
    auto program = platform::process_image_path();
    if (!program) {
      // Each outcome replaces the pop-up's report line. A success says how many shortcuts were
      // made.
      report(app.settings_report, fmt::format("The shortcuts could not be made ({}).", program.error()), true);
    } else if (auto made = write_start_shortcuts(*program)) {
      basics::log_activity("Shortcuts made");
      report(app.settings_report, fmt::format("{} shortcuts made.", *made), false);
    } else {
      report(app.settings_report, fmt::format("The shortcuts could not be made ({}).", made.error()), true);
    }
  }

  const auto program = platform::process_image_path();
  // The move button appears only when this program is not the copy installed in the launcher
  // folder, or when its own path cannot be read.
  const bool installed = program && basics::is_installed_launcher(*program, basics::launcher_folder());
  if (!installed) {
    const auto r = look::text_button(ui, kit, "Keep the launcher in your user folder");
    hover_text(r,
               "Copies the launcher to your own folder, where it keeps itself up to date, and points the shortcuts "
               "there.");
    if (r.clicked && manage) {
      // Moving ends this process, which would take a running game's
      // watcher with it: it waits until no start is under way.
      auto moved = [&]() -> std::expected<void, std::string> {
        if (start_under_way) return std::unexpected(std::string("close the game first"));
        auto self = platform::process_image_path();
        if (!self) return std::unexpected(self.error());
        if (basics::user_folder_launcher_is_newer())
          return std::unexpected(std::string("a newer launcher is already in your user folder; start that one"));
        auto copy = basics::install_self_copy(*self);
        if (!copy) return std::unexpected(copy.error());
        (void)write_start_shortcuts(*copy);
        basics::save_launcher_tab();
        platform::allow_any_foreground();
        std::vector<std::string> args;
        if (auto* argv = launch_arguments()) args = *argv;
        auto started = platform::start_detached(*copy, args, copy->parent_path());
        if (!started)
          return std::unexpected(fmt::format("could not start the launcher from its folder ({})", started.error()));
        return {};
      }();
      if (moved) {
        basics::log_activity("Launcher moved to its user folder");
        std::fflush(nullptr);
        // Buffered output is flushed first, because `_Exit` ends the process without running
        // destructors or atexit handlers.
        std::_Exit(0);
      }
      report(app.settings_report, fmt::format("The launcher could not be moved ({}).", moved.error()), true);
    }
  }

  vertical_gap(section_gap);
  if (look::text_button(ui, kit, "Open the activity log").clicked) {
    const fs::path log = basics::launcher_folder() / "launcher-activity.txt";
    // A log being made logs its own opening before being shown. A path that is not a plain file is
    // refused and reported in red.
    switch (activity_log_open(log)) {
      case LogOpen::CreateThenOpen:
        basics::log_activity("Activity log opened");
        platform::shell_open(log.string());
        break;
      case LogOpen::Open: platform::shell_open(log.string()); break;
      case LogOpen::Refuse:
        report(app.settings_report, "The activity log could not be opened (it is not a plain file).", true);
        break;
    }
  }

  // The gap comes before the first link that is shown, and the later ones join its row. With no
  // links there is no gap.
  bool first = true;
  for (const auto& link : kCommunityLinks) {
    const gatehouse::CommunityLink* page = gatehouse::find_community_link(link.id);
    if (!page || !page->address) continue;  // no page to open in this build
    if (first) vertical_gap(section_gap);
    else ImGui::SameLine();
    first = false;
    const auto r = look::text_button(ui, kit, link.label);
    hover_text(r, link.hover);
    // The page is opened only when its address passes the https check.
    if (r.clicked && is_https_link(*page->address)) platform::shell_open(*page->address);
  }

  vertical_gap(section_gap);
  std::string game_version;
  if (known) game_version = update::read_installed_version(*manage->game_folder);
  // An unreadable or empty installed version shows as "not installed".
  if (game_version.empty()) game_version = "not installed";
  label(ui, fmt::format("Game {} \xC2\xB7 Launcher {}", game_version, "0.2.0"), look::FontId::proportional(12),
        palette::kMuted);
  if (manage) {
    const auto status = manage->manage_status_notice();
    // A check that put a stale status right says its result there: once is enough.
    const bool check_said = manage->check_report && status && manage->check_report->text == status->text;
    const auto check_report = check_said ? std::optional<update::StatusLine>{} : manage->check_report;
    // Shown in this order: the manager's status, the check report, then the pop-up's own report.
    // Absent lines are skipped.
    for (const auto& line : {status, check_report, app.settings_report}) {
      if (line)
        shell::wrapped_label(ui, line->text, look::FontId::proportional(12),
                             look::Color32::rgb(line->rgb[0], line->rgb[1], line->rgb[2]));
    }
  }
  ImGui::PopStyleVar();
}

void crash_report_window(AppState& app, look::Area& ui) {
  label(ui,
        "Something went wrong? A crash report packs the recent game logs, private details removed, so it can be "
        "looked at.",
        look::FontId::proportional(14), palette::kParchment);
  vertical_gap(6);
  crash_report_panel(app, ui);
}

void install_location_window(AppState& app, look::Area& ui) {
  update::ManageState* manage = app.manage.get();
  // Without a manager the body is left empty; only the title row shows.
  if (manage == nullptr) return;
  label(ui, "Kalum Brusk Thandrels will be installed in:", look::FontId::proportional(14), palette::kParchment);
  label(ui, manage->install_folder.string(), look::FontId::proportional(14), palette::kParchment);
  vertical_gap(4);
  const auto change = look::text_button(ui, app.look, "Change folder");
  hover_text(change, "Pick another folder. If the game is already in it, the launcher uses it as it is.");
  std::optional<fs::path> chosen;
  if (change.clicked) chosen = ask_for_folder(app.install_folder_entry, "Choose your install location");
  // A typed path must be an existing directory. A chooser's folder is taken as it comes.
  if (auto typed = typed_folder(ui, app.look, app.install_folder_entry)) {
    // A chooser shows only folders that are there; a typed path must be one.
    std::error_code ec;
    if (fs::is_directory(*typed, ec)) {
      chosen = std::move(typed);
    } else {
      app.install_folder_entry.problem = std::string(kNoFolderThere);
    }
  }
  // Any choice closes the field. A choice that already holds the game is used as it is, and the
  // pop-up closes. Otherwise the install folder is derived from the choice.
  if (chosen) {
    close_entry(app.install_folder_entry);
    if (auto found = basics::find_game_folder_under(*chosen)) {
      manage->use_existing_install(*found);
      app.view = kViewNone;
      return;
    }
    manage->install_folder = install_folder_for_choice(*chosen);
  }
  vertical_gap(8);
  bool close = false;
  // Install needs an offer and no job running; otherwise the button cannot click.
  const bool enabled = manage->offer.has_value() && !manage->job_running();
  const auto install = gated_text_button(ui, enabled, app.look, "Install");
  if (!app.signed_in()) hover_text(install, kInstallSignedOut);
  if (install.clicked) {
    // The setting is written only when it changed. A failed write is only logged, and the install
    // goes ahead.
    if (!manage->settings.installFolder || *manage->settings.installFolder != manage->install_folder) {
      manage->settings.installFolder = manage->install_folder;
      if (auto saved = basics::write_launcher_settings(manage->settings); !saved) {
        basics::log_activity(fmt::format("Could not save the launcher settings: {}", saved.error()));
      }
    }
    // Checked again at the press, so a folder that gained the game since being chosen is used
    // rather than installed over.
    if (auto found = basics::find_game_folder_under(manage->install_folder)) {
      manage->use_existing_install(*found);
    } else {
      basics::log_activity("Install started");
      manage->start_update_job(update::UpdateJob::Install);
    }
    close = true;
  }
  ImGui::SameLine();
  if (look::text_button(ui, app.look, "Cancel").clicked) close = true;
  if (close) app.view = kViewNone;
}

void icon_chooser_window(AppState& app, look::Area& ui) {
  const account::AccountHandle account = app.sign_in.account;
  // The unlocked keys: the account's unlocks file, then what the session holds.
  std::set<std::string> unlocked;
  std::optional<pass::AccountIcon> current;
  if (account) {
    if (auto name = account::session_display_name(*account->session())) unlocked = ui_catalogs::read_account_unlocks(*name);
    for (auto& key : account::unlocked_items(*account->session())) unlocked.insert(std::move(key));
    auto& shared = *account->session();
    // The session's current icon is read under its lock.
    std::lock_guard guard(shared.lock);
    current = shared.session.icon;
  }
  const look::LookKit kit = look::clone_ui_art(app.look);
  const auto chosen = icon_choice_row(app.account_icons, ui, kit, current, unlocked);
  // With no choice this frame, the pop-up stays open.
  if (!chosen) return;
  if (account) {
    // The icon is set locally before the thread starts. The pop-up then closes whether or not an
    // account was present.
    account::set_local_icon(*account->session(), *chosen);
    // A thread that cannot start is dropped: the icon stays chosen here.
    (void)account::start_icon_choice_thread(account, std::move(unlocked), *chosen);
  }
  app.view = kViewNone;
}

std::vector<std::pair<std::string, look::Texture>> load_title_icons(look::UiContext& ctx) {
  static constexpr std::pair<std::string_view, std::string_view> kPictures[] = {
      {"Settings", "popups/title-settings.png"},
      {"Report a bug", "popups/title-report-a-bug.png"},
      {"Details", "popups/title-details.png"},
  };
  std::vector<std::pair<std::string, look::Texture>> icons;
  // A picture missing from the embedded assets, or one that fails to load as a texture, is
  // skipped, and that title shows without one.
  for (const auto& [title, file] : kPictures) {
    const auto png = assets::find(file);
    if (!png) continue;
    if (look::Texture t = look::texture_from_png(ctx, "title-icon-" + std::string(title), *png))
      icons.emplace_back(std::string(title), std::move(t));
  }
  return icons;
}

}  // namespace brusk::app
