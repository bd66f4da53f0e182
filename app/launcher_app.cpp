#include "app/launcher_app.h"

#include <imgui.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <thread>

#include <fmt/format.h>

#include "account/account_api.h"
#include "account/account_setup.h"
#include "account/key_store.h"
#include "account/service_settings.h"
#include "app/end_of_frame.h"
#include "app/game_start.h"
#include "app/icon_choice.h"
#include "app/popups.h"
#include "app/social/chat_boxes.h"
#include "app/social/chat_window.h"
#include "app/social/friends_panel.h"
#include "app/social/poll.h"
#include "app/social/role_display_request.h"
#include "app/social/sample_friends.h"
#include "app/social/status.h"
#include "app/social/workers.h"
#include "app/trading_post/page.h"
#include "app/ui_bits.h"
#include "brusk-basics/activity_log.h"
#include "brusk-basics/files.h"
#include "brusk-basics/game_folder.h"
#include "brusk-basics/launcher_settings.h"
#include "brusk-basics/launcher_tab.h"
#include "brusk-basics/process_flags.h"
#include "brusk-basics/user_folder.h"
#include "brusk-pass/folder.h"
#include "brusk-start/status.h"
#include "crash/failed_start.h"
#include "gatehouse/form_draw.h"
#include "layout/preview.h"
#include "look/fonts.h"
#include "look/frames.h"
#include "look/video.h"
#include "look/widgets.h"
#include "package/keys.h"
#include "platform/process.h"
#include "shell/ui_util.h"

namespace brusk::app {

namespace fs = std::filesystem;
namespace palette = look::palette;
using Clock = std::chrono::steady_clock;

// ---------------------------------------------------------------- previews

std::optional<StartState> preview_start_state(const std::optional<std::string>& preview) {
  if (!preview) return std::nullopt;
  if (*preview == "failed") {
    return start_state::Failed{
        "Kalum Brusk Thandrels is already running. Close the other game window first, then start this again.",
        std::nullopt, kTitleCannotStart};
  }
  if (*preview == "starting") return start_state::Starting{"Starting the game server", "Getting your kalum ready", 30};
  return std::nullopt;
}

// ---------------------------------------------------------------- host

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
  if (!sign_in.form) return;
  if (gatehouse::host_sign_in_form(ui, *sign_in.form, sign_in.scale)) {
    // The form is done with the account signed in: hold its key so Play
    // opens without waiting for the next frame's session check.
    if (!held_sign_in_key && sign_in.account) {
      held_sign_in_key = account::session_key_and_flags(*sign_in.account->session());
    }
    close_sign_in();
  }
}

std::string AppState::sign_in_form_texts() {
  if (sign_in.form) return std::string(gatehouse::form_title(*sign_in.form));
  if (sign_in.waiting_for_mail_check && held_sign_in_key) return "Check your e-mail";
  return sign_in.create_tab ? "Make an account" : "Sign in";
}

bool AppState::sign_in_form_ready() {
  if (sign_in.form) return gatehouse::form_wants_tall_card(*sign_in.form);
  return sign_in.create_tab;
}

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
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  const ClockFace c = clock_face(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
  const auto r = look::flat_button(ui, c.label, {}, look::FontId::museum(13));
  shell::hover_text(r, "Local time on this PC.");
  ui.ctx().request_repaint_after(std::chrono::seconds(20));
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
    // Finding the game's engine belongs to the game start, which is not
    // here yet: nothing to report.
    start_file_problem_text.emplace(std::nullopt);
  }
  return *start_file_problem_text;
}

std::optional<std::string> AppState::dev_cast_preview(look::Area&, const shell::CastPreviewRequest&) {
  return std::string("The 3D preview is not available yet.");
}

float AppState::play_corner_height() { return play_corner_measured; }

std::optional<std::string> AppState::release_label() {
  return release_label_file.label(game_folder / "release.txt");
}

std::optional<std::string> AppState::local_sign_in_label() { return std::nullopt; }

void AppState::note_no_test_sign_in() { notice = "This launcher has no test sign-in."; }

bool AppState::can_play() { return app::can_play(play_facts()); }

void AppState::brusk_net_shade(look::Area&, look::Rect, shell::Page) {}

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

void AppState::ensure_social_workers(look::Area& ui, shell::Page) {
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
  if (sign_in.form && sign_in.form->backend) {
    gatehouse::host_sign_out(*sign_in.form);
    gatehouse::wipe_password_fields(*sign_in.form);
  } else if (sign_in.account) {
    account::sign_out_local(*sign_in.account->session());
  }
  sign_in.message.reset();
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

void AppState::music_popout_window(look::Area& ui, look::Rect page) {
  // A pop-up (Settings, Report a bug, the sign-in screen, ...) covers the
  // launcher: the music windows (and the chat's Chat channels window) step
  // aside until it closes; music plays on.
  if (view != kViewNone) return;
  if (music) draw_music_windows(ui, look, *music, music_art, page);
  // The chat's Chat channels window goes over the music windows.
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
  if (sign_in.form) {
    gatehouse::host_show_sign_in(*sign_in.form);
  } else if (!sign_in.request_running && sign_in.create_tab) {
    sign_in.create_tab = false;
    sign_in.repeat_password = basics::SecretBuffer();
    sign_in.message.reset();
  }
  view = kViewSignIn;
}

void AppState::reopen_sign_in() {
  if (sign_in.form) {
    gatehouse::host_reopen_sign_in(*sign_in.form);
  } else if (!sign_in.request_running && !sign_in.create_tab) {
    sign_in.create_tab = true;
    sign_in.repeat_password = basics::SecretBuffer();
    sign_in.message.reset();
  }
  view = kViewSignIn;
}

shell::WindowControl* AppState::window_control() { return window ? window->window_control() : nullptr; }

// ---------------------------------------------------------------- creation

namespace {

// In the launcher folder an interrupted self-update may have left only the
// old program; in the program's own folder the old and new copies go.
void tidy_self_update_leftovers() {
  const fs::path folder = basics::launcher_folder();
  std::error_code ec;
  const fs::path exe = folder / "brusk-launcher.exe", old = folder / "brusk-launcher.old.exe";
  if (!fs::exists(fs::symlink_status(exe, ec)) && fs::is_regular_file(fs::symlink_status(old, ec))) {
    fs::rename(old, exe, ec);
  }
  if (auto program = platform::process_image_path()) {
    fs::remove(program->parent_path() / "brusk-launcher.old.exe", ec);
    fs::remove(program->parent_path() / "brusk-launcher.new.exe", ec);
  }
}

}  // namespace

LauncherAppImpl::LauncherAppImpl(std::unique_ptr<ShellSide> s, std::unique_ptr<GameStarter> starter,
                                 std::unique_ptr<PadSource> pads)
    : shell(std::move(s)),
      starter_(std::move(starter)),
      pads_(std::move(pads)),
      role_worker_(social::role_display_worker()) {
  app.starter = starter_.get();
}

std::unique_ptr<LauncherAppImpl> new_app(AppWindow& window, const LaunchOptions& options, const StartGeometry&,
                                         std::shared_ptr<PassHost> pass_host) {
  const std::optional<std::string>& preview = options.preview;
  const bool known_screen = layout::is_known_screen(preview);

  // The trusted keys are checked before anything else is built: a broken
  // list stops the program here.
  std::vector<package::TrustedKey> keys = package::load_trusted_keys();

  basics::LauncherSettings settings = basics::read_launcher_settings();
  std::optional<fs::path> manager_folder = basics::game_folder_or(options.root_folder, settings.gameFolder);
  const fs::path install_folder = update::ManageState::default_install_folder(settings, basics::launcher_folder());
  std::string feed = options.update_source ? *options.update_source : update::built_in_feed_address();
  if (!update::feed_is_set(feed)) feed.clear();

  auto start_idle = std::make_shared<std::atomic<bool>>(true);
  update::ManageHooks hooks = update::process_manage_hooks();
  hooks.game_start_idle = [start_idle] { return start_idle->load(); };
  auto manage = std::make_unique<update::ManageState>(feed, std::move(keys), install_folder, manager_folder, settings,
                                                      std::move(hooks));
  manage->local_feed = feed.size() >= 17 && feed.starts_with("http://127.0.0.1:");
  manage->start_update_job(update::UpdateJob::Check);

  const bool home_preview = preview && (*preview == "home" || *preview == "home:signed-in");
  if (home_preview) manage->game_folder.reset();
  if (pass_host) pass_host->set_world_service(options.world_login_service_id);

  if (!options.after_update && !basics::capture_run()) tidy_self_update_leftovers();

  look::UiContext& ctx = window.ctx();
  look::install_fonts(ctx, ctx.pixels_per_point() > 0 ? ctx.pixels_per_point() : 1.0f);
  look::LookKit kit = look::load_look_kit(ctx);

  auto made = std::make_unique<LauncherAppImpl>(launcher_shell(ctx, look::clone_ui_art(kit)),
                                                launcher_game_starter(options.service ? *options.service
                                                                                      : std::string(account::built_in_service_address())),
                                                sdl_pad_source());
  AppState& app = made->app;
  app.window = &window;
  app.start_idle_flag = start_idle;
  app.start = preview_start_state(preview).value_or(start_state::Idle{});
  app.service_address = options.service ? *options.service : std::string(account::built_in_service_address());
  app.game_folder = manage->game_folder ? *manage->game_folder : options.root_folder;
  app.manage = std::move(manage);
  app.pretend_signed_in = preview && *preview == "home:signed-in";

  if (!preview && !options.screenshot) {
    if (auto tab = basics::take_launcher_tab()) made->shell->set_page(static_cast<shell::Page>(*tab));
  }
  if (auto post = layout::parse_post_screen(preview)) {
    made->shell->set_page(shell::Page::TradingPost);
    app.post_preview = true;
    app.trading_post = trading_post::preview_trading_post_state(post->tab, post->window);
  }
  made->shell->load_catalogs(app.game_folder);
  app.look = look::clone_ui_art(kit);
  app.account_icons = load_account_icons(ctx);

  // A preview shows its screen over a preview account that holds no key and
  // reaches no service, so the form draws as a player sees it; the start
  // state previews show the signed-in launcher they belong to.
  const bool start_preview = preview && (*preview == "failed" || *preview == "starting");
  if (known_screen || start_preview) {
    app.sign_in.account = std::make_shared<account::Account>(
        std::string(basics::kLauncherVersion), account::new_account_session(account::memory_key_store()),
        account::new_silent_client());
  } else {
    app.sign_in.account = account::process_account();
  }
  if (start_preview) app.pretend_signed_in = true;
  // A sign-in brings the game's unlocks to the account.
  app.sign_in.form = gatehouse::new_sign_in_form(
      app.sign_in.account ? std::optional<account::AccountHandle>(app.sign_in.account) : std::nullopt,
      collection_unlocks_files());
  if (known_screen) {
    app.sign_in.form->email.set("zarnet@example.com");
    app.sign_in.form->password.set("emberlights42");
  }
  app.crash = crash::new_crash_send_state(app.game_folder, options.crash_intake);
  bool session = false;
  if (app.sign_in.account) session = account::session_key_and_flags(*app.sign_in.account->session()).has_value();

  if (preview && *preview == "updating") {
    app.preview_bar = update::UpdateBarView{true, 48'234'496, 104'857'600, "Updating", 0.46f, 0.8f, false};
  }
  app.test_window = preview && *preview == "test-window";
  app.build_music_player();
  // The player is a window of its own beside the launcher's: a picture of
  // the launcher's window shows it only when asked for by name.
  if (options.screenshot) app.music->player_open = preview && *preview == "window:music";
  made->use_clip_player(app.audio);
  app.screenshot = options.screenshot;
  if (options.screenshot && options.size) app.screenshot_size = options.size;
  app.pass_host = std::move(pass_host);
  app.after_update = options.after_update;
  app.repaint = ctx.repaint_handle();

  // The social part, with the chat settings read; the friends and mail
  // pictures show sample friends, since a capture run has no network.
  app.social = social::new_social_state();
  app.emoji.content_location = app.game_folder.string();
  if (preview && (*preview == "window:friends" || *preview == "window:mail")) {
    social::seed_sample_friends(app.social);
    if (*preview == "window:mail") {
      (void)net_client::open_place_by_id(app.social.net, 0, net_client::RailItem::Home);
      (void)net_client::open_place(app.social.net, net_client::PlaceKey::of(net_client::PlaceKey::Mail));
      app.social.brusk_net_open = true;
    }
  }
  if (preview && *preview == "window:guild-records") social::seed_guild_records_preview(app.social);

  FirstViewFacts first;
  first.known_preview = known_screen || start_preview;
  if (known_screen) {
    const auto sign_up = layout::parse_sign_up_screen(preview);
    first.sign_in_preview = *preview == "sign-in" || *preview == "sign-in-knock" ||
                            sign_up.kind != layout::SignUpKind::NotSignUp;
    first.settings_preview = *preview == "window:settings";
    if (first.sign_in_preview) {
      const bool up = sign_up.kind != layout::SignUpKind::NotSignUp;
      app.sign_in.create_tab = up;
      app.sign_in.form->create_mode = up;
      std::optional<float> number;
      if (sign_up.kind == layout::SignUpKind::WithNumber) number = std::clamp(sign_up.number, 0.0f, 1.0f);
      made->shell->sign_in_preview(*preview == "sign-in-knock" ? 0.5f : 0.0f, up, number);
    }
    if (*preview == "window:theme") made->shell->open_theme_window();
  }
  first.crash_report_waiting = app.crash && crash::has_report_on_offer(*app.crash);
  first.has_account = app.sign_in.has_backend();
  first.has_session = session;
  app.view = first_view(first);
  return made;
}

// ---------------------------------------------------------------- frame

namespace {

class WindowStartEffects final : public StartEffects {
 public:
  WindowStartEffects(AppState& app, AppWindow& window) : app_(app), window_(window) {}
  void game_started() override {
    // The party is left and the music stops; the music setting stays, so it
    // does not come back by itself.
    if (!app_.music) return;
    music::MusicPlayer& m = *app_.music;
    if (m.party) {
      m.outbox.push_back(protocol::LeaveTogetherParty{});
      music::leave_together(m);
    }
    music::stop_music(m);
  }
  void minimise() override { window_.minimise(); }
  void restore_and_focus() override {
    window_.unminimise();
    window_.focus();
  }
  void close_window() override { window_.close(0); }
  bool read_pending_report(const std::optional<std::string>& path) override {
    if (!app_.crash) return false;
    std::optional<fs::path> p;
    if (path) p = fs::path(*path);
    crash::read_pending_report(*app_.crash, p);
    return crash::has_report_on_offer(*app_.crash);
  }
  void write_status_line(const fs::path& folder, std::string_view line) override {
    (void)start::write_status_file(folder / start::kStatusFileName, line);
  }

 private:
  AppState& app_;
  AppWindow& window_;
};

}  // namespace

void LauncherAppImpl::input_hook(AppWindow& window) {
  // The focus as the last frame left it.
  const bool nothing_focused = !ImGui::IsAnyItemFocused() && !ImGui::IsAnyItemActive();
  const PadStep step = gamepad_step(pad, *pads_, Clock::now(), nothing_focused);
  delivery_.deliver(step.events);
  window.ctx().request_repaint_after(step.repaint_within);
}

void LauncherAppImpl::frame_drawn(AppWindow& window) {
  if (!app.screenshot) return;
  ScreenshotRun run{*app.screenshot, app.screenshot_size, app.screenshot_done};
  screenshot_save(run, window);
}

void LauncherAppImpl::update(AppWindow& window) {
  AppState& a = app;
  a.window = &window;
  look::UiContext& ctx = window.ctx();
  a.repaint = ctx.repaint_handle();

  // 1. Bring the window to the front during the first frames.
  if (!a.screenshot && !foreground_done_) {
    if (foreground_attempts_++ < 120) {
      if (ctx.minimized()) window.unminimise();
      if (ctx.focused()) {
        foreground_done_ = true;
      } else {
        window.focus();
      }
    } else {
      foreground_done_ = true;
    }
  }

  // 2. The sign-in form's finished requests, then the session: a key seen
  // closes the sign-in screen; a key lost signs out.
  if (a.sign_in.form) gatehouse::poll_sign_in_results(*a.sign_in.form);
  std::optional<account::KeyAndFlags> now_key;
  if (a.sign_in.account) now_key = account::session_key_and_flags(*a.sign_in.account->session());
  if (!a.held_sign_in_key && now_key) {
    a.held_sign_in_key = std::move(now_key);
    // A form still on its check-mail or new-password page keeps the screen.
    const bool page_stays = a.sign_in.form ? a.sign_in.form->page != gatehouse::FormPage::Main
                                           : a.sign_in.waiting_for_mail_check;
    if (a.view == kViewSignIn && !page_stays) a.view = kViewNone;
  } else if (a.held_sign_in_key && !now_key) {
    a.forget_session();
  }
  now_key.reset();

  // 3. Start events.
  WindowStartEffects effects(a, window);
  bool closing = a.closing;
  drain_start_channel(StartFields{a.start, a.start_events, a.status_folder, a.cancel, a.notice, closing, a.view},
                      effects, basics::handoff());
  a.closing = closing;
  a.start_idle_flag->store(is_idle(a.start) && !a.start_events);

  // 4. The update manager's channel.
  if (a.manage) {
    if (auto code = a.manage->poll_update_messages()) {
      window.close(*code);
      return;
    }
    if (a.manage->repaint_within) ctx.request_repaint_after(*a.manage->repaint_within);
    // 5. A new game folder, or catalogs to read again.
    if (a.manage->game_folder_changed && a.manage->game_folder) {
      a.manage->game_folder_changed = false;
      a.game_folder = *a.manage->game_folder;
      shell->load_catalogs(a.game_folder);
      a.start_file_problem_text.reset();
      a.emoji = look::EmojiPictures{};
      a.emoji.content_location = a.game_folder.string();
      // The music player follows the game folder; a party is left first.
      if (a.music && a.music->party && a.social.link_sender)
        a.social.link_sender->send(protocol::together_request(protocol::LeaveTogetherParty{}));
      a.build_music_player();
    } else if (a.manage->game_files_changed) {
      a.manage->game_files_changed = false;
      shell->load_catalogs(a.game_folder);
    }
  }

  // 6. The social workers' news, then the music: Listen Together news and a
  // party link followed in a chat line go to the player, whose requests go
  // out on the link; then its tick, or the party's while one is held.
  social::poll_social(a.social);
  if (a.music) {
    auto* link = a.social.link_sender ? &*a.social.link_sender : nullptr;
    music::listen_together_step(*a.music, a.social.link_connected, std::exchange(a.social.together_inbox, {}),
                                std::exchange(a.social.together_link_clicked, std::nullopt),
                                [link](protocol::ClientMessage m) {
                                  if (link) link->send(std::move(m));
                                });
    auto repaint = a.music->party ? music::together_tick(*a.music) : music::music_tick(*a.music);
    if (repaint) ctx.request_repaint_after(*repaint);
  } else {
    a.social.together_inbox.clear();
    a.social.together_link_clicked.reset();
  }

  // 7. The role-display claim.
  {
    const account::AccountHandle account = account::process_account();
    const auto unix_now = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::system_clock::now().time_since_epoch());
    RoleDisplayClock clock{Clock::now(), static_cast<std::uint64_t>(std::max<std::int64_t>(unix_now.count(), 0))};
    if (refresh_role_display(a.role_display, account.get(), a.service_address, *role_worker_, clock,
                             ctx.repaint_handle(), random_nonce)) {
      ctx.request_repaint_after(std::chrono::seconds(1));
    }
  }

  // 8. Auto-play.
  {
    bool pulse = false;
    if (a.manage) {
      pulse = a.manage->just_installed;
      a.manage->just_installed = false;
    }
    AutoPlayFacts f;
    f.signed_in = a.signed_in();
    f.start_channel_open = a.start_events.has_value();
    if (a.manage) {
      f.manager_job_running = a.manage->job_running();
      f.manager_job_is_check = a.manage->job == update::UpdateJob::Check;
      f.manager_knows_game_folder = a.manage->game_folder.has_value();
      f.files_missing_with_offer = a.manage->files_state == update::FilesState::SomeMissing && a.manage->offer;
      f.check_started_at = a.manage->check_started_at;
    }
    f.now = Clock::now();
    f.close_confirm = a.close_confirm;
    f.closing = a.closing;
    auto_play_rule(pulse, a.start, f, AutoPlayFlags{a.auto_play, a.play_pressed, a.play_after_update});
  }

  // 9. The close request.
  const bool game_under_way = a.start_events.has_value();
  const CloseDecision close =
      close_decision(CloseFacts{window.close_requested(), game_under_way, a.manage && a.manage->job_running(),
                                a.close_confirm});
  if (close.stop_job) {
    // Closing during an install stops the job and waits for it to reach a
    // safe point, so no game file is left half replaced.
    a.manage->pause_update_job();
    const auto give_up = Clock::now() + std::chrono::seconds(30);
    while (a.manage->job_running() && a.manage->job != update::UpdateJob::Check && Clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      (void)a.manage->poll_update_messages();
    }
  }
  if (game_under_way) ctx.request_repaint_after(std::chrono::milliseconds(250));
  ctx.set_memory_bool(look::kBusyFlagKey, game_under_way);
  if (close.refuse) {
    window.cancel_close();
    a.close_confirm = true;
    window.unminimise();
  }

  // 10. The shell draws the whole window, into the toolkit's host window
  // that the frame opened behind everything else.
  {
    ImGui::SetCursorScreenPos({0, 0});
    look::Area ui(ctx);
    shell->whole_window(a, ui);
  }

  // 11. The Brusk Net window and the block and report card above it.
  if (a.social.brusk_net_open) {
    social::brusk_net_frame(a, ctx, window.content_rect());
    block_report_window(a.social.report_form, a.look, ctx, window.content_rect(),
                        a.social.link_sender ? &*a.social.link_sender : nullptr);
  }

  // 12. The Mini-games request and the page everyone else reads.
  if (a.open_mini_games) {
    a.open_mini_games = false;
    shell->set_page(shell::Page::MiniGames);
  }
  basics::set_shown_page(static_cast<std::uint8_t>(shell->page()));

  // 13. The pop-up the View names.
  draw_popup_by_view(a, window);

  // 14. The Play request.
  {
    PlayInputs in;
    in.signed_in = a.signed_in();
    in.screenshot_run = a.screenshot.has_value();
    in.game_folder = a.game_folder;
    if (auto account = account::process_account()) in.display_name = account::session_display_name(*account->session());
    in.pass_host = a.pass_host;
    in.repaint = ctx.repaint_handle();
    in.back_to_sign_in = [&a] {
      if (!a.sign_in.request_running && a.sign_in.create_tab) {
        a.sign_in.create_tab = false;
        a.sign_in.repeat_password = basics::SecretBuffer();
        a.sign_in.message.reset();
      }
    };
    play_request(PlayFields{a.play_pressed, a.start, a.start_events, a.cancel, a.status_folder, a.notice, a.view}, in,
                 *a.starter);
  }

  // 15. The screenshot and the self-update mark.
  if (a.screenshot) {
    ScreenshotRun run{*a.screenshot, a.screenshot_size, a.screenshot_done};
    screenshot_step(run, a.view, window);
    a.screenshot_done = run.done;
  }
  std::optional<fs::path> program;
  if (a.after_update) {
    if (auto p = platform::process_image_path()) program = *p;
  }
  self_update_mark(a.after_update, basics::capture_run(), program, basics::launcher_folder());

  // The interface sounds, last of all; silent in a screenshot run.
  {
    SoundFrame f;
    f.now.starting = is_starting(a.start);
    f.now.failed = is_failed(a.start);
    f.now.signed_in = a.held_sign_in_key.has_value();
    f.now.sign_in_shown = a.view == kViewSignIn;
    f.now.play_after_update = a.play_after_update;
    a.play_after_update = false;
    for (const auto& [code, n] : a.social.net.model.unread) f.now.unread += n;
    if (a.mini_games.games) f.now.score = a.mini_games.games->circle.score;
    for (const auto& w : ctx.widgets()) {
      f.clicked |= w.clicked;
      if (w.hovered) f.hovered.push_back({w.id, w.role == look::WidgetRole::Button, w.enabled});
    }
    f.time = ctx.time();
    if (a.music && a.music->party) f.now.listeners = a.music->party->listeners.size();
    // Silent in a screenshot run and while the music is muted; else at the
    // music's volume.
    float volume = a.music ? a.music->shown_volume() : 0.6f;
    if (a.screenshot || (a.music && a.music->muted)) volume = 0.0f;
    for (int clip : interface_sound_clips(a.ui_sounds, f)) {
      if (volume > 0) sounds_->play(clip, volume);
    }
  }
}

}  // namespace brusk::app
