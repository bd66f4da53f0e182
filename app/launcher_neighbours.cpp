// The neighbours the program runs with: the panic hook, the developer
// update steps with their "Updating launcher" window, the tools mode, the
// Steam repoint, the account side, the features board, the start without a
// window, the preview screen names and the application object.
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <fmt/format.h>

#include "account/account_setup.h"
#include "account/board.h"
#include "account/keeper.h"
#include "account/live_board.h"
#include "account/service_settings.h"
#include "app/dev_update_window.h"
#include "app/game_start.h"
#include "app/icon_choice.h"
#include "app/launcher_app.h"
#include "app/neighbours.h"
#include "app/steam_repoint.h"
#include "app/tools_mode.h"
#include "crash/panic.h"
#include "layout/preview.h"
#include "update/dev_update.h"

namespace brusk::app {
namespace fs = std::filesystem;

namespace {

// Without any display the apply step cannot draw its window, so it reports
// on standard output instead: one line per status change, and the error
// that paused it. The step ends when the worker does.
bool text_dev_update_window(update::DevUpdateApp& app) {
  // Runs until update() reports the worker finished, or stops early at the first error. Both ways
  // return true.
  app.start();
  std::string shown;
  while (app.update()) {
    // An error is printed once and ends the loop, with no further status lines.
    if (app.error) {
      std::printf("paused: %s\n", app.error->c_str());
      std::fflush(stdout);
      return true;
    }
    const std::string line = fmt::format("{} - {}%", app.status, dev_update_percent(app.fraction));
    // Prints only when the status text or percent changes, so polling every 20 ms does not repeat
    // the same line.
    if (line != shown) {
      std::printf("%s\n", line.c_str());
      std::fflush(stdout);
    }
    shown = line;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// Either variable counts only when it is set and not empty.
bool has_display() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

// Handed to apply_dev_update as the way to show progress: the drawn window when a display exists,
// the stdout report otherwise.
bool dev_update_window(update::DevUpdateApp& app) {
  return has_display() ? run_dev_update_window(app) : text_dev_update_window(app);
}

// Every override forwards to the matching free function. The ones that do more are dev-update
// staging, account setup and the live board.
class LauncherNeighbours final : public Neighbours {
 public:
  void install_panic_hook() override { crash::install_launcher_panic_hook(); }
  std::expected<fs::path, std::string> stage_dev_update(const fs::path& checkout, const fs::path& build,
                                                        const std::string& sha256, const std::string& revision) override {
    auto record = update::stage_dev_update(checkout, build, sha256, revision);
    // A staging error passes through unchanged; success turns the staged record into the path of
    // the executable to run.
    if (!record) return std::unexpected(record.error());
    return update::dev_update_exe_path(checkout, *record);
  }
  std::expected<void, std::string> apply_dev_update(const std::string& a, const std::string& b,
                                                    const std::vector<std::string>& rest) override {
    return update::apply_dev_update(a, b, rest, dev_update_window);
  }
  std::optional<int> run_tools_mode(const std::vector<std::string>& args) override {
    return app::run_tools_mode(args);
  }
  void repoint_steam_shortcuts_at_start(const fs::path& program) override {
    app::repoint_steam_shortcuts_at_start(program);
  }

  std::expected<account::AccountClients, std::string> new_account_clients(const LaunchOptions& options) override {
    return account::new_account_clients(options.service, options.notice);
  }

  // Puts together the account setup input, including the collection's unlocks files, then builds
  // an AccountKeeper from what the setup returns.
  AccountSide set_up_account(const LaunchOptions& options, const fs::path& pass_folder,
                             const std::optional<fs::path>& user_root, account::AccountClients& clients) override {
    account::AccountSetupInput input;
    input.service = options.service;
    input.notice = options.notice;
    input.pass_folder = pass_folder;
    input.user_root = user_root;
    input.unlocks = collection_unlocks_files();
    // Only the keeper and account clients are moved out of `clients`; the caller is left with
    // those two members moved-from.
    account::AccountClients taken;
    taken.keeper = std::move(clients.keeper);
    taken.account = std::move(clients.account);
    auto setup = account::set_up_account_with(input, std::move(taken));

    account::KeeperSetup keeper;
    keeper.pass_folder = pass_folder;
    // The keeper renews no sooner than every 30 seconds and waits 10 seconds before retrying.
    keeper.lowest_renewal = std::chrono::seconds(30);
    keeper.retry_delay = std::chrono::seconds(10);
    keeper.service = std::move(setup.keeper_client);
    keeper.steam = account::no_steam_proof();
    keeper.returning_keys = std::move(setup.returning_keys);
    keeper.account = setup.account;
    auto host = std::make_shared<account::AccountKeeper>(std::move(keeper));
    // The keeper knows the service host only for a service reached over TLS.
    const std::string service = options.service ? *options.service : std::string(account::built_in_service_address());
    // An address that does not parse leaves the keeper with no service host set.
    if (auto endpoint = account::parse_service_address(service)) {
      std::string lowered = endpoint->host;
      // The host name is lowercased before it is handed over, so "Host.Name" becomes "host.name".
      for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      host->set_account_service_host(lowered);
    }
    return AccountSide{host, setup.saved_sign_in};
  }

  void apply_features_board(std::string_view text) override { account::load_features_board(text); }
  void start_live_board(const fs::path& pass_folder, std::unique_ptr<account::AccountClient> client) override {
    // A null client starts nothing, and the result of start_live_board is discarded.
    if (client) (void)account::start_live_board(pass_folder, std::move(client));
  }

  int start_without_window(const LaunchOptions& options, std::shared_ptr<PassHost> pass_host) override {
    return app::start_without_window(options, std::move(pass_host));
  }
  bool is_known_screen(std::string_view preview) override { return layout::is_known_screen(preview); }
  std::unique_ptr<LauncherApp> new_app(AppWindow& window, const LaunchOptions& options, const StartGeometry& geometry,
                                       std::shared_ptr<PassHost> pass_host) override {
    return app::new_app(window, options, geometry, std::move(pass_host));
  }
};

}  // namespace

Neighbours& launcher_neighbours() {
  // Built on the first call; every later call returns the same object.
  static LauncherNeighbours neighbours;
  return neighbours;
}

}  // namespace brusk::app
