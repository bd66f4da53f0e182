#pragma once
// The application object of the main window: the shell's side, the app's
// own state (which the shell calls back through) and the gamepad state,
// built once when the window opens and driven once a frame.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "account/account.h"
#include "app/app_window.h"
#include "app/block_report.h"
#include "app/gamepad.h"
#include "app/host_texts.h"
#include "app/music_windows.h"
#include "app/neighbours.h"
#include "app/play.h"
#include "app/play_corner.h"
#include "app/role_display.h"
#include "app/server_status.h"
#include "app/social/brusk_net.h"
#include "app/social/social_state.h"
#include "app/ui_sounds.h"
#include "app/start_state.h"
#include "app/trading_post/state.h"
#include "brusk-basics/heap_trim.h"
#include "brusk-music/player.h"
#include "brusk-pass/icon.h"
#include "crash/sending.h"
#include "gatehouse/form.h"
#include "look/emoji.h"
#include "look/kit.h"
#include "minigames/tab.h"
#include "shell/host.h"
#include "update/manage.h"

namespace brusk::app {

class AppState;

// The shell's side of the window (its state and `whole_window`).
class ShellSide {
 public:
  virtual ~ShellSide() = default;
  virtual void whole_window(shell::ShellHost& host, look::Area& ui) = 0;
  virtual shell::Page page() const = 0;
  virtual void set_page(shell::Page page) = 0;
  // Catalogs, release label, patch notes and news read again for a folder.
  virtual void load_catalogs(const std::optional<std::filesystem::path>& game_folder) = 0;
  // Preview screens: the sign-in scene held still (knock 0 or 0.5), on its
  // sign-up side with an optional number; the theme window open.
  virtual void sign_in_preview(float /*knock*/, bool /*sign_up*/, std::optional<float> /*number*/) {}
  virtual void open_theme_window() {}
};
// The shell itself: its state and `whole_window`.
std::unique_ptr<ShellSide> launcher_shell(look::UiContext& ctx, look::LookKit kit);

// The sign-in form as far as the app drives it. The window builds the form
// over its account; until then it is a form with no backend.
struct SignInSide {
  account::AccountHandle account;  // none without an account client
  std::unique_ptr<gatehouse::SignInForm> form = gatehouse::new_sign_in_form(std::nullopt);
  float scale = 1.0f;
  bool has_backend() const { return account != nullptr; }
};


// A folder typed into a pop-up when no system folder chooser is installed:
// the field opens when the chooser could not be shown.
struct FolderEntry {
  bool open = false;
  std::string text;
  std::optional<std::string> problem;  // why the typed text was not taken
};

class AppState final : public shell::ShellHost {
 public:
  // Made and ended in launcher_app.cpp, not inline: with its many members
  // that took seconds of every file that makes one (the tests above all).
  AppState();
  ~AppState() override;
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  // The social part: rebuilt whole on every sign-out.
  social::SocialState social;
  // The friends panel's own fields, kept for the window's life.
  social::FriendsPanelState friends_panel;
  social::BruskNetWindow brusk_net;
  // Emoji pictures from the game's content, cached by code.
  look::EmojiPictures emoji;
  // The music player (built when the window opens, again for a new game
  // folder), the one sound device it shares with the interface clips, and
  // its views' pictures.
  std::unique_ptr<music::MusicPlayer> music;
  std::shared_ptr<music::AudioHub> audio = std::make_shared<music::AudioHub>();
  MusicArt music_art;
  MusicWindows music_windows;
  RoleDisplayState role_display;
  SoundWatch ui_sounds;
  look::LookKit look;
  std::optional<update::UpdateBarView> preview_bar;
  std::optional<crash::CrashSendState> crash;
  std::optional<StartChannel::Receiver> start_events;
  SignInSide sign_in;
  // Settings' "Use another game folder" and the install location's "Change
  // folder" without a system folder chooser.
  FolderEntry game_folder_entry;
  FolderEntry install_folder_entry;
  // What Settings' own buttons (shortcuts, moving the launcher, the
  // activity log) came to, shown in Settings while it stays open.
  std::optional<update::StatusLine> settings_report;
  std::unique_ptr<update::ManageState> manage;
  std::filesystem::path game_folder;
  ReleaseLabelFile release_label_file;
  std::vector<std::pair<pass::AccountIcon, look::Texture>> account_icons;
  std::vector<std::pair<std::string, look::Texture>> title_icons;
  std::optional<std::filesystem::path> status_folder;
  std::optional<std::string> notice;
  std::optional<std::filesystem::path> screenshot;
  std::optional<account::KeyAndFlags> held_sign_in_key;  // wiped when released
  std::string service_address;
  StartState start;
  std::shared_ptr<pass::PassHost> pass_host;
  std::shared_ptr<std::atomic<bool>> cancel;
  std::optional<std::optional<std::string>> start_file_problem_text;
  std::optional<std::pair<float, float>> screenshot_size;
  float play_corner_measured = 0;
  PlayCornerMemory play_corner_memory;
  ServerStatusPoller server_status;
  trading_post::TradingPostState trading_post = trading_post::new_trading_post_state();
  bool closing = false;
  bool close_confirm = false;
  bool screenshot_done = false;
  bool play_pressed = false;
  bool auto_play = false;
  bool after_update = false;
  bool social_started = false;  // the social workers were started for this sign-in
  bool notes_checked = false;
  bool post_preview = false;
  bool open_mini_games = false;
  bool pretend_signed_in = false;
  bool play_after_update = false;
  std::uint8_t view = kViewNone;
  // The Mini-games page, and the room the docked chat boxes took when last
  // drawn (the games keep clear of it; none while no boxes are drawn).
  minigames::MiniGamesTab mini_games;
  std::optional<look::Rect> chat_boxes;
  std::optional<std::filesystem::path> dev_checkout_folder;
  bool dev_checkout = false;
  // The heaps trimmed a moment after the page or what is over it changes:
  // what the page or window left behind goes back to the system.
  basics::HeapTrimAfterChange heap_trim;
  // What the window showed in the last frame (page, windows over it).
  std::optional<std::uint64_t> shown_before;

  // Not part of the table: what the frame hands the host for its calls.
  AppWindow* window = nullptr;
  look::RepaintHandle repaint;
  GameStarter* starter = nullptr;
  // Mirrors "the start is idle" for the manager's launcher-update wait.
  std::shared_ptr<std::atomic<bool>> start_idle_flag = std::make_shared<std::atomic<bool>>(true);

  bool signed_in() const { return held_sign_in_key.has_value() || pretend_signed_in; }
  PlayFacts play_facts() const;

  // ShellHost.
  bool shell_visible() override;
  void sign_in_form_panel(look::Area& ui, float scale) override;
  std::string sign_in_form_texts() override;
  bool sign_in_form_ready() override;
  std::optional<shell::ServerStatus> server_status_poller() override;
  bool sign_in_can_close() override;
  void close_sign_in() override;
  std::string account_status_text() override;
  look::Texture account_badge() override;
  void open_icon_chooser() override;
  void top_bar_clock(look::Area& ui) override;
  std::vector<shell::TopBarNotice> top_bar_notices() override;
  void play_screen_method(look::Area& ui) override;
  std::optional<std::string> start_file_problem() override;
  std::optional<std::string> dev_cast_preview(look::Area& ui, const shell::CastPreviewRequest& request) override;
  float play_corner_height() override;
  std::optional<std::string> release_label() override;
  std::optional<std::string> local_sign_in_label() override;
  void note_no_test_sign_in() override;
  bool can_play() override;
  void brusk_net_shade(look::Area& ui, look::Rect art, shell::Page page) override;
  void start_social_workers() override;
  void ensure_social_workers(look::Area& ui, shell::Page page) override;
  void chat_composer(look::Area& ui, look::Rect spot) override;
  void chat_panel(look::Area& ui, look::Rect chat) override;
  void mini_games_page(look::Area& ui) override;
  void trading_post_page(look::Area& ui) override;
  void sign_out() override;
  void toggle_settings() override;
  void request_music_player() override;
  void music_button(look::Area& ui) override;
  void music_popout_window(look::Area& ui, look::Rect page, std::optional<look::Rect> quiet) override;
  void open_bug_report() override;
  bool has_account_session() override;
  bool is_linking_heroes() override;
  void link_account_popup(look::Area& ui) override;
  void show_sign_in() override;
  void reopen_sign_in() override;
  shell::WindowControl* window_control() override;

  // The sign-out steps shared by `sign_out` and a session that lost its key.
  void forget_session();
  // The social status byte from the service address, the server-status
  // poller, the sign-in and the link.
  void refresh_social_status();
  // A music player for the game folder in use.
  void build_music_player();
};

// How far bringing the window to the front during its first frames has got.
struct ForegroundTries {
  std::uint32_t attempts = 0;
  bool done = false;
};

class LauncherAppImpl final : public LauncherApp {
 public:
  LauncherAppImpl(std::unique_ptr<ShellSide> shell, std::unique_ptr<GameStarter> starter,
                  std::unique_ptr<PadSource> pads);
  ~LauncherAppImpl() override;
  void input_hook(AppWindow& window) override;
  void update(AppWindow& window) override;
  void frame_drawn(AppWindow& window) override;
  std::uint8_t view() const override { return app.view; }
  std::vector<std::string> missing_emoji() const override { return app.emoji.missing; }
  // The interface clips on the sound device the music uses.
  void use_clip_player(std::shared_ptr<music::AudioHub> hub) { sounds_ = clip_player(std::move(hub)); }

  std::unique_ptr<ShellSide> shell;
  AppState app;
  GamepadState pad;

 private:
  std::unique_ptr<GameStarter> starter_;
  std::unique_ptr<PadSource> pads_;
  std::unique_ptr<RoleDisplayWorker> role_worker_;
  std::unique_ptr<UiSoundPlayer> sounds_ = silent_ui_sounds();
  PadDelivery delivery_;
  ForegroundTries foreground_;
};

// Builds the application object when the window opens.
std::unique_ptr<LauncherAppImpl> new_app(AppWindow& window, const LaunchOptions& options, const StartGeometry& geometry,
                                         std::shared_ptr<PassHost> pass_host);

// The preview screen names' start states.
std::optional<StartState> preview_start_state(const std::optional<std::string>& preview);

}  // namespace brusk::app
