#pragma once
// What start-up calls in the other subsystems: the crash panic hook, the
// developer update steps, the tools mode, the Steam repoint, the account
// side (clients, session, key files, pass keeper, background threads), the
// features board, the start without a window, the preview screen names and
// the window's application object. Start-up takes them through this
// interface so that its tests can record what it calls, in which order,
// without starting any of them.
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "account/account_setup.h"
#include "brusk-basics/launch_options.h"
#include "brusk-pass/pass_host.h"

namespace brusk::app {

using basics::LaunchOptions;

// The pass keeper's interface; start-up only hands it on.
using PassHost = pass::PassHost;

// The window's size and place as worked out from the primary monitor.
struct StartGeometry {
  bool computed = false;
  float width = 0, height = 0;          // inner size in points
  float min_width = 0, min_height = 0;  // minimum inner size in points
  float x = 0, y = 0;                   // top-left corner in points
  float scale = 1.0f;                   // 0.5 to 1.0
};

class AppWindow;

// The application object the window drives.
class LauncherApp {
 public:
  virtual ~LauncherApp() = default;
  // The raw-input hook: runs before the toolkit reads the frame's input.
  virtual void input_hook(AppWindow& /*window*/) {}
  // The frame update: everything the window shows happens here.
  virtual void update(AppWindow& window) = 0;
  // After the frame has been drawn and shown (a picture asked for in it is
  // ready now).
  virtual void frame_drawn(AppWindow& /*window*/) {}
  // What covers the launcher (the View byte), for the widget records.
  virtual std::uint8_t view() const { return 0; }
  // The emoji asked for that the game's content has no picture of, for the
  // widget records.
  virtual std::vector<std::string> missing_emoji() const { return {}; }
};

// What the account set-up leaves for the rest of start-up.
struct AccountSide {
  std::shared_ptr<PassHost> pass_host;  // the pass keeper
  bool saved_sign_in = false;           // the session holds a saved sign-in key
};

class Neighbours {
 public:
  virtual ~Neighbours() = default;

  // Crash reports: installs the panic hook, which leaves a pending launcher
  // record for an uncaught error and, on the main thread, tells the player.
  // Start-up calls it first of all.
  virtual void install_panic_hook() = 0;

  // Developer update steps. `stage` gets the four values as given: it finds
  // the checkout first, then checks the SHA-256 and the revision; it gives
  // the staged program's path. `apply` gets the values after "--".
  virtual std::expected<std::filesystem::path, std::string> stage_dev_update(
      const std::filesystem::path& checkout, const std::filesystem::path& build, const std::string& sha256,
      const std::string& revision) = 0;
  virtual std::expected<void, std::string> apply_dev_update(const std::string& a, const std::string& b,
                                                            const std::vector<std::string>& rest) = 0;

  // Tools mode: an exit code when a tool ran, nothing to start the launcher.
  virtual std::optional<int> run_tools_mode(const std::vector<std::string>& args) = 0;

  // Points old Steam shortcuts at the launcher when a repoint is pending.
  virtual void repoint_steam_shortcuts_at_start(const std::filesystem::path& launcher_program) = 0;

  // The account service's clients from the service and notice addresses.
  // An error text ends start-up with "The launcher could not start: {}.",
  // before the pass folder is looked for.
  virtual std::expected<account::AccountClients, std::string> new_account_clients(const LaunchOptions& options) = 0;

  // Session, key files, saved name and icon, launcher context, the
  // "game-icon" thread and the pass keeper, over the keeper's and the
  // account's clients (the board's is left in `clients`).
  virtual AccountSide set_up_account(const LaunchOptions& options, const std::filesystem::path& pass_folder,
                                     const std::optional<std::filesystem::path>& user_root,
                                     account::AccountClients& clients) = 0;

  // Replaces the features board with one read from "features.json".
  virtual void apply_features_board(std::string_view text) = 0;

  // The "live-board" thread, started once "features.json" has been read, so
  // that what it fetches is not replaced by the older file.
  virtual void start_live_board(const std::filesystem::path& pass_folder,
                                std::unique_ptr<account::AccountClient> client) = 0;

  // A Steam start with a saved sign-in: starts the game without a window.
  virtual int start_without_window(const LaunchOptions& options, std::shared_ptr<PassHost> pass_host) = 0;

  // True when `preview` names a known preview screen.
  virtual bool is_known_screen(std::string_view preview) = 0;

  // Builds the application object when the window opens.
  virtual std::unique_ptr<LauncherApp> new_app(AppWindow& window, const LaunchOptions& options,
                                               const StartGeometry& geometry, std::shared_ptr<PassHost> pass_host) = 0;
};

// What the program uses.
Neighbours& launcher_neighbours();

}  // namespace brusk::app
