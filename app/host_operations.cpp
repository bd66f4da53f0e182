// The application state's side of the shell's host interface: what the
// shell asks back for while it draws (the sign-in form, the top bar, the
// play corner, the social column, the pages the app owns, the music
// windows) and the operations it calls (sign in and out, pop-ups).
#include "app/launcher_app.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <map>

#include "account/account_setup.h"
#include "app/host_texts.h"
#include "app/play_corner.h"
#include "app/social/chat_boxes.h"
#include "app/social/chat_window.h"
#include "app/social/friends_panel.h"
#include "app/social/status.h"
#include "app/social/workers.h"
#include "app/trading_post/page.h"
#include "app/ui_bits.h"
#include "app/view_3d.h"
#include "brusk-basics/process_flags.h"
#include "brusk-basics/text.h"
#include "brusk-basics/user_folder.h"
#include "gatehouse/form_draw.h"
#include "layout/lookup.h"
#include "look/fonts.h"
#include "look/frames.h"
#include "look/video.h"
#include "look/widgets.h"
#include "minigames/column_board.h"
#include "shell/ui_util.h"
#include "start/run.h"

namespace brusk::app {

namespace palette = look::palette;
using Clock = std::chrono::steady_clock;

PlayFacts AppState::play_facts() const {
  PlayFacts f;
  f.close_confirm = close_confirm;
  f.notice_shown = notice.has_value();
  f.start_idle = is_idle(start);
  f.preview_bar = preview_bar.has_value();
  if (manage) {
    f.manager_knows_game_folder = manage->game_folder.has_value();
    f.progress_view_shown = manage->update_progress_view().has_value();
    f.manager_error_status = manage->status.has_value() && manage->status_is_error;
    f.job_running = manage->job_running();
    f.job_is_check = manage->job == update::UpdateJob::Check;
    f.play_bar_allows_start = manage->play_bar_allows_start();
  }
  f.form_has_backend = sign_in.has_backend();
  // The session's flags are its invite-only mark and its key-not-saved
  // mark; neither makes a held sign-in unusable for this run (a key that
  // could not be saved still plays, it is only asked for again next time),
  // so no form flag holds Play back.
  f.form_blocks_play = false;
  f.has_session_key = held_sign_in_key.has_value();
  f.pretend_signed_in = pretend_signed_in;
  return f;
}

bool AppState::shell_visible() { return view != kViewSignIn; }

void AppState::sign_in_form_panel(look::Area& ui, float scale) {
  const look::FontId font = look::FontId::alegreya(14 * std::max(scale, 0.1f));
  if (!sign_in.has_backend()) {
    label(ui, "Sign-in isn't answering right now. Try again in a little while.", font, palette::kParchment);
    return;
  }
  sign_in.scale = std::max(scale, 0.1f);
  if (gatehouse::host_sign_in_form(ui, *sign_in.form, sign_in.scale)) {
    // The form is done with the account signed in: hold its key so Play
    // opens without waiting for the next frame's session check.
    if (!held_sign_in_key && sign_in.account) {
      held_sign_in_key = account::session_key_and_flags(*sign_in.account->session());
    }
    close_sign_in();
  }
}

std::string AppState::sign_in_form_texts() { return std::string(gatehouse::form_title(*sign_in.form)); }

bool AppState::sign_in_form_ready() { return gatehouse::form_wants_tall_card(*sign_in.form); }

std::optional<shell::ServerStatus> AppState::server_status_poller() {
  auto line = poll_server_status(server_status, service_address, Clock::now());
  // While the game runs, its own connection says more than the service's: a
  // lost or reconnecting game shows that instead. The start thread watches
  // the game's online-state.txt and hands its line over as a start event.
  if (const auto* running = std::get_if<start_state::Running>(&start); running && running->status_line) {
    return shell::ServerStatus{*running->status_line, 1};
  }
  return line;
}

bool AppState::sign_in_can_close() { return true; }

void AppState::close_sign_in() { view = kViewNone; }

std::string AppState::account_status_text() {
  if (!held_sign_in_key && !pretend_signed_in) return "Player";
  if (!sign_in.account) return "Signed in";
  return account::session_display_name(*sign_in.account->session()).value_or("Signed in");
}

look::Texture AppState::account_badge() {
  if ((!held_sign_in_key && !pretend_signed_in) || !sign_in.account) return {};
  std::optional<pass::AccountIcon> icon;
  {
    auto& shared = *sign_in.account->session();
    std::lock_guard guard(shared.lock);
    icon = shared.session.icon;
  }
  if (!icon) return {};
  for (const auto& [i, texture] : account_icons)
    if (i == *icon) return texture;
  return {};
}

void AppState::open_icon_chooser() { view = kViewIcon; }

void AppState::top_bar_clock(look::Area& ui) {
  look::UiContext& ctx = ui.ctx();
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  const ClockFace c = clock_face(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
  const look::FontId font = look::FontId::museum(13);
  look::Texture face;
  bool drawn_face = false;
  if (ui.available_width() >= 110) {
    face = look::emoji_picture(emoji, ctx, fmt::format("{:x}", std::uint32_t(c.face)));
    if (!face) {
      // The game's content has no picture of it: the emoji face's outline,
      // in the label's gold.
      const float ppp = std::max(ctx.pixels_per_point(), 0.5f);
      std::string character;
      basics::append_utf8(character, c.face);
      face = look::emoji_text_picture(emoji, ctx, character, int(std::lround(16 * ppp)));
      drawn_face = face != nullptr;
    }
  }
  look::Response r;
  if (drawn_face) {
    const auto text = look::layout_text(ctx, c.label, font, palette::kGold);
    look::DrawnLabel drawn;
    drawn.size = {text->size.x + 21, text->size.y};
    drawn.paint = [&](look::Painter& p, ImVec2 at, look::Color32 colour) {
      const float ppp = std::max(ctx.pixels_per_point(), 0.5f);
      ImVec2 shown{float(face->width) / ppp, float(face->height) / ppp};
      if (shown.x > 16) shown = {16, shown.y * 16 / shown.x};
      p.image(face, look::Rect::from_center_size({at.x + 8, at.y + text->size.y / 2}, shown), {{0, 0}, {1, 1}},
              colour);
      const ImVec2 pos{at.x + 21, at.y};
      p.galley({pos.x, pos.y + 1}, *text, look::Color32::premultiplied(0, 0, 0, 200));
      p.galley(pos, *text, colour);
    };
    r = look::flat_button(ui, c.label, drawn, {}, font);
  } else {
    r = look::flat_button(ui, c.label, face, font);
  }
  shell::hover_text(r, "Local time on this PC.");
  ctx.request_repaint_after(std::chrono::seconds(20));
}

std::vector<shell::TopBarNotice> AppState::top_bar_notices() {
  std::vector<shell::TopBarNotice> out;
  const auto& model = social.net.model;
  std::vector<std::string> requests;
  std::map<std::string, std::string> names;
  if (model.friend_list) {
    for (const auto& r : model.friend_list->requests) requests.push_back(r.second);
    for (const auto& f : model.friend_list->friends) names[f.code] = f.name;
  }
  for (auto& line : notice_lines(requests, model.unread, names)) {
    out.push_back({std::move(line.text), line.friend_request ? shell::TopBarNotice::FriendRequest
                                                             : shell::TopBarNotice::Notice});
  }
  return out;
}

void AppState::play_screen_method(look::Area& ui) { draw_play_corner(*this, ui); }

std::optional<std::string> AppState::start_file_problem() {
  if (!start_file_problem_text) {
    // Worked out once: the game folder's start plan, and the game program
    // it names.
    auto engine = start::locate_game_engine(game_folder);
    start_file_problem_text.emplace(engine ? std::nullopt : std::optional<std::string>(std::move(engine.error())));
  }
  return *start_file_problem_text;
}

std::optional<std::string> AppState::dev_cast_preview(look::Area&, const shell::CastPreviewRequest&) {
  if (auto problem = start_file_problem()) return problem;
  return std::string(kViewNeedsDeveloperCopy);
}

float AppState::play_corner_height() { return play_corner_measured; }

std::optional<std::string> AppState::release_label() {
  return release_label_file.label(game_folder / "release.txt");
}

std::optional<std::string> AppState::local_sign_in_label() { return std::nullopt; }

void AppState::note_no_test_sign_in() { notice = "This launcher has no test sign-in."; }

bool AppState::can_play() { return app::can_play(play_facts()); }

void AppState::brusk_net_shade(look::Area& ui, look::Rect area, shell::Page) {
  // The social scene behind the friends list: its clip while it plays, its
  // still until the first frame comes (and for good once the clip ends).
  const look::Texture picture = look::living_panel_step(social.living_panel, ui, area);
  if (!picture || area.width() <= 0 || area.height() <= 0) return;
  look::Painter p = ui.painter();
  p.image(picture, area, cover_from_foot(area.size(), picture->size()), look::Color32::rgb(255, 255, 255));
  // Dark at the top, where the list's headings stand.
  const float shade = layout::sheet_var("launcher-brusk-net", "shade", 0.55f);
  const look::Rect top{area.min, {area.max.x, area.min.y + area.height() * shade}};
  p.mesh(look::gradient_rect_mesh(look.white, top, look::Color32::from_straight(9, 7, 5, 230),
                                  look::Color32::transparent()));
}

void AppState::start_social_workers() {
  social::WorkerStart start;
  start.signed_in = held_sign_in_key.has_value();
  start.service_address = service_address;
  start.no_network = basics::no_network();
  start.account = sign_in.account ? sign_in.account : account::process_account();
  start.repaint = [handle = repaint] {
    if (handle) handle->request();
  };
  social::start_social_workers(social, social_started, std::move(start));
}

void AppState::refresh_social_status() {
  social.social_status = social::social_status_for(service_address, server_status.service_status(),
                                                   held_sign_in_key.has_value(), social.link_connected);
}

void AppState::ensure_social_workers(look::Area& ui, shell::Page page) {
  if (!repaint) repaint = ui.ctx().repaint_handle();
  start_social_workers();
  refresh_social_status();
  look::LookKit kit = look::clone_ui_art(look);
  // The chosen picture goes to the service once per connection and change.
  std::optional<std::string> icon;
  if (held_sign_in_key && sign_in.account) {
    auto& shared = *sign_in.account->session();
    std::lock_guard guard(shared.lock);
    if (shared.session.sign_in_key && shared.session.icon) icon = pass::account_icon_text(*shared.session.icon);
  }
  social::sync_account_icon(social, icon);
  // On Mini-games the column holds the games' leaderboard, whose foot
  // toggles to the friends list and back.
  if (page == shell::Page::MiniGames && mini_games.games) {
    const ImVec2 at = ImGui::GetCursorScreenPos(), room = ImGui::GetContentRegionAvail();
    const minigames::ColumnBoard board =
        minigames::column_board(ui, mini_games, {at.x, at.y, at.x + room.x, at.y + room.y});
    if (board.friends_room) {
      const minigames::Box& r = *board.friends_room;
      shell::ChildRegion child("mini-games-column-friends", {{r.min_x, r.min_y}, {r.max_x, r.max_y}});
      look::Area inside(ui.ctx());
      social::friends_panel(*this, inside, kit);
    }
    return;
  }
  social::friends_panel(*this, ui, kit);
}

void AppState::chat_composer(look::Area& ui, look::Rect spot) { social::chat_composer(*this, ui, spot); }

void AppState::chat_panel(look::Area& ui, look::Rect chat) {
  refresh_social_status();
  look::LookKit kit = look::clone_ui_art(look);
  social::chat_window(*this, ui, chat, kit);
}

void AppState::trading_post_page(look::Area& ui) {
  const look::LookKit art = look::clone_ui_art(look);
  const bool live = trading_post.market && trading_post.market->market->is_live();
  // This build has no developer Play state: staff comes only from a dev
  // role-display claim or a preview.
  const auto decision = trading_post::decide_page(current_role_display(role_display), false, post_preview, live);
  trading_post::trading_post_page(trading_post, ui, art, decision);
}

void AppState::forget_session() {
  held_sign_in_key.reset();  // the key's bytes are wiped as it goes
  // The whole social part goes: its channel ends close, so the old workers
  // end by themselves (nothing here waits for them), and the chat settings
  // are read again.
  social = social::new_social_state();
  social_started = false;
  notes_checked = false;
  social::social_pass_file().retire();
}

void AppState::sign_out() {
  // The form signs the session out; a password typed meanwhile must not
  // outlive the session it was typed for.
  if (sign_in.form->backend) {
    gatehouse::host_sign_out(*sign_in.form);
    gatehouse::wipe_password_fields(*sign_in.form);
  } else if (sign_in.account) {
    account::sign_out_local(*sign_in.account->session());
  }
  forget_session();
}

void AppState::toggle_settings() { view = toggled_settings(view); }

void AppState::request_music_player() {
  if (!music) return;
  if (!music->party) music->player_open = true;
  music->player_focus = true;
}

void AppState::music_button(look::Area& ui) {
  if (music) draw_music_button(ui, look, *music, music_art);
}

void AppState::music_popout_window(look::Area& ui, look::Rect page, std::optional<look::Rect> quiet) {
  // The music windows stand beside the launcher's and stay while a pop-up
  // covers it (drawn inside it, they go behind the pop-up).
  // The chat's message row, drawn or still to come, counts as controls
  // where the player window looks for a place over the page.
  std::vector<look::Rect> to_come;
  if (auto row = std::exchange(social.message_row_place, std::nullopt)) to_come.push_back(*row);
  if (music)
    draw_music_windows(ui, look, *music, music_art, page, music_windows, window, view == kViewNone, quiet, to_come);
  // A pop-up (Settings, Report a bug, ...) covers the launcher: the chat's
  // Chat channels window steps aside until it closes.
  if (view != kViewNone) return;
  // The chat's Chat channels window goes over the music cards.
  social::chat_channels_window(*this, ui, page);
}

void AppState::build_music_player() {
  music::StartOptions o;
  if (!game_folder.empty()) o.game_folder = game_folder;
  o.launcher_folder = basics::launcher_folder();
  o.capture_run = basics::capture_run();
  o.hub = audio;
  music = music::start_music_player(std::move(o));
}

void AppState::open_bug_report() { view = kViewReportBug; }

bool AppState::has_account_session() { return held_sign_in_key.has_value() || pretend_signed_in; }

bool AppState::is_linking_heroes() { return false; }

void AppState::link_account_popup(look::Area& ui) {
  if (const auto* f = std::get_if<start_state::Failed>(&start)) {
    label(ui, f->title, look::FontId::proportional(20), palette::kAlarmRed);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", std::string(kTryAgain).c_str());
    vertical_gap(6);
    label(ui, f->message, look::FontId::proportional(14), palette::kParchment);
  }
}

void AppState::show_sign_in() {
  gatehouse::host_show_sign_in(*sign_in.form);
  view = kViewSignIn;
}

void AppState::reopen_sign_in() {
  gatehouse::host_reopen_sign_in(*sign_in.form);
  view = kViewSignIn;
}

shell::WindowControl* AppState::window_control() { return window ? window->window_control() : nullptr; }

}  // namespace brusk::app
