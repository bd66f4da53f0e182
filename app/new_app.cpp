// Building the application object when the window opens: the update
// manager, the shell, the account and its sign-in form, the music player
// and the social part, set up for a preview screen where one is named.
#include "app/launcher_app.h"

#include <algorithm>

#include "account/account_api.h"
#include "account/account_setup.h"
#include "account/key_store.h"
#include "account/service_settings.h"
#include "app/emoji_content.h"
#include "app/end_of_frame.h"
#include "app/game_start.h"
#include "app/host_texts.h"
#include "app/icon_choice.h"
#include "app/popups.h"
#include "app/social/sample_friends.h"
#include "brusk-basics/game_folder.h"
#include "brusk-basics/launcher_settings.h"
#include "brusk-basics/launcher_tab.h"
#include "brusk-basics/process_flags.h"
#include "brusk-basics/user_folder.h"
#include "crash/failed_start.h"
#include "layout/preview.h"
#include "look/fonts.h"
#include "package/keys.h"
#include "platform/process.h"

namespace brusk::app {

namespace fs = std::filesystem;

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
  app.title_icons = load_title_icons(ctx);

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
  // The panic hook writes its record under the launch options' root folder
  // (the launcher's own folder for an installed copy, which is started
  // without -root); the record is looked for there, not in the game folder.
  app.crash = crash::new_crash_send_state(options.root_folder, options.crash_intake);
  bool session = false;
  if (app.sign_in.account) session = account::session_key_and_flags(*app.sign_in.account->session()).has_value();

  if (preview && *preview == "updating") {
    app.preview_bar = update::UpdateBarView{true, 48'234'496, 104'857'600, "Updating", 0.46f, 0.8f, false};
  }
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
  app.emoji = game_emoji_pictures(app.game_folder);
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
  if (options.screenshot) hold_clips_for_picture(app.view);
  return made;
}

}  // namespace brusk::app
