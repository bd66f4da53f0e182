#include "app/startup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include <fmt/format.h>

#include "app/change_over.h"
#include "app/main_window.h"
#include "brusk-basics/files.h"
#include "brusk-basics/game_folder.h"
#include "brusk-basics/process_flags.h"
#include "brusk-basics/user_folder.h"
#include "brusk-pass/folder.h"
#include "platform/message_box.h"
#include "platform/process.h"

namespace brusk::app {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kFeaturesCap = 65536;

int fail_to_start(std::string_view why) {
  platform::show_fatal_error(fmt::format("The launcher could not start: {}.", why));
  return 2;
}

std::string ascii_lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// The developer update steps; the exit code.
int run_dev_update(const std::vector<std::string>& args, Neighbours& neighbours) {
  auto invalid = [] {
    platform::show_fatal_error("Invalid local launcher update command.");
    return 1;
  };
  if (args[0] == "--stage-dev-update") {
    if (args.size() != 5) return invalid();
    // The stage step finds the checkout before it looks at the values, so a
    // wrong folder is told first.
    auto staged = neighbours.stage_dev_update(args[1], args[2], args[3], args[4]);
    if (!staged) {
      platform::show_fatal_error(staged.error());
      return 1;
    }
    // The line names the revision it queued, in lower case.
    std::printf("Local launcher update queued for the next open: %s\n", ascii_lower(args[4]).c_str());
    std::fflush(stdout);
    return 0;
  }
  if (args.size() < 4 || args[3] != "--") return invalid();
  auto applied = neighbours.apply_dev_update(args[1], args[2], std::vector<std::string>(args.begin() + 4, args.end()));
  if (!applied) {
    platform::show_fatal_error(applied.error());
    return 1;
  }
  return 0;
}

// The per-run user root of a capture run and the folders made for it;
// removed when the window closes normally.
struct CaptureRoot {
  fs::path root;
  std::vector<fs::path> made;

  void remove() const {
    std::error_code ec;
    fs::remove_all(root, ec);
    for (const auto& folder : made) fs::remove(folder, ec);  // only when empty
  }
};

// Keeps a BRUSK_USER_ROOT that is absolute and lies outside the player's real
// user root; otherwise makes a fresh one under <root>/target/capture.
std::optional<CaptureRoot> set_up_capture_root(const fs::path& root_folder) {
  const auto present = basics::process_env("BRUSK_USER_ROOT");
  if (present && !present->empty() && basics::is_absolute_env_path(*present)) {
    const basics::EnvLookup without_root = [](std::string_view name) -> std::optional<std::string> {
      if (name == "BRUSK_USER_ROOT") return std::nullopt;
      return basics::process_env(name);
    };
    const auto default_root = basics::user_root_folder(without_root);
    if (!default_root) return std::nullopt;
    const std::string d = default_root->string();
    if (*present != d && !present->starts_with(d + "/")) return std::nullopt;
  }
  std::error_code ec;
  fs::path base = fs::absolute(root_folder, ec);
  if (ec) base = root_folder;
  const fs::path capture = base / "target" / "capture";
  CaptureRoot cr;
  if (!fs::exists(capture, ec)) cr.made.push_back(capture);
  if (!fs::exists(base / "target", ec)) cr.made.push_back(base / "target");
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  cr.root = capture / fmt::format("brusk-launcher-capture-{}-{}", ::getpid(), ns < 0 ? 0 : ns);
  fs::create_directories(cr.root, ec);
  if (::setenv("BRUSK_USER_ROOT", cr.root.c_str(), 1) != 0) {
    throw std::system_error(errno, std::generic_category(), "could not set BRUSK_USER_ROOT");
  }
  return cr;
}

}  // namespace

void read_features_board(const fs::path& pass_folder, Neighbours& neighbours) {
  const fs::path file = pass_folder / "features.json";
  // Only a plain file: a pipe or device in its place would block the start.
  struct stat st{};
  if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > static_cast<off_t>(kFeaturesCap)) return;
  auto text = basics::read_file_capped(file, kFeaturesCap, true);
  if (text) neighbours.apply_features_board(*text);
}

namespace {
std::optional<std::vector<std::string>> g_launch_arguments;
}  // namespace

const std::vector<std::string>* launch_arguments() {
  return g_launch_arguments ? &*g_launch_arguments : nullptr;
}

int run_launcher(const std::vector<std::string>& args, Neighbours& neighbours) {
  g_launch_arguments = args;
  // Panic hook.
  neighbours.install_panic_hook();

  // Developer update steps (exact spelling only).
  if (!args.empty() && (args[0] == "--stage-dev-update" || args[0] == "--apply-dev-update")) {
    return run_dev_update(args, neighbours);
  }

  // Tools mode.
  if (auto code = neighbours.run_tools_mode(args)) return *code;

  // Launch options.
  auto parsed = basics::parse_launch_options(args);
  if (!parsed) return fail_to_start(parsed.error());
  LaunchOptions options = *parsed;
  // Crash-report root: from here on a panic leaves a record for the next
  // start, also during the change-over.
  basics::set_crash_root_folder(options.root_folder);

  // Capture run.
  const bool capture = options.is_capture_run();
  basics::set_capture_run(capture);
  std::optional<CaptureRoot> capture_root;
  if (capture) {
    basics::set_network_blocked();
    capture_root = set_up_capture_root(options.root_folder);
  }

  // Change-over.
  if (!capture && !options.store_steam) {
    if (auto program = platform::process_image_path()) {
      if (basics::is_installed_launcher(*program, basics::launcher_folder())) {
        neighbours.repoint_steam_shortcuts_at_start(*program);
      } else if (basics::is_game_folder(program->parent_path())) {
        if (run_change_over(program->parent_path(), options, args, neighbours)) return 0;
      }
    }
  }

  // A picture of a named screen needs no account side.
  std::shared_ptr<PassHost> pass_host;
  bool saved_sign_in = false;
  const bool named_screen = options.screenshot && options.preview && neighbours.is_known_screen(*options.preview);
  if (!named_screen) {
    // Account clients: a refused address is told before anything else of
    // the account side.
    auto clients = neighbours.new_account_clients(options);
    if (!clients) return fail_to_start(clients.error());
    // Pass folder.
    const auto user_root = basics::user_root_folder();
    fs::path pass_folder;
    if (options.pass_folder) {
      pass_folder = *options.pass_folder;
    } else if (user_root) {
      pass_folder = *user_root / "pass";
    } else {
      return fail_to_start("this Windows user has no local app-data folder");
    }
    basics::set_process_pass_folder(pass_folder);
    // Session, context, "game-icon" thread, keeper.
    const AccountSide account = neighbours.set_up_account(options, pass_folder, user_root, *clients);
    // Our own folder of passes: the user's alone (a folder given by option
    // is left as it is). Made only once the options have all been taken, so
    // a start refused for a bad option leaves nothing behind.
    if (!options.pass_folder) {
      if (auto kept = pass::keep_pass_folder_private(pass_folder); !kept)
        std::fprintf(stderr, "The pass folder could not be made private: %s\n", kept.error().message().c_str());
    }
    pass_host = account.pass_host;
    saved_sign_in = account.saved_sign_in;
    // Features board, then the thread that keeps it fresh: the file read
    // here never replaces what the thread fetched.
    read_features_board(pass_folder, neighbours);
    neighbours.start_live_board(pass_folder, std::move(clients->board));
  }

  // Steam start.
  if (options.store_steam) {
    if (saved_sign_in) return neighbours.start_without_window(options, pass_host);
    options.store_steam = false;
  }

  // Window.
  basics::set_handoff(options.handoff);
  auto opened = open_main_window(options, pass_host, neighbours);
  if (!opened) {
    platform::show_fatal_error(opened.error());
    return 1;
  }
  if (capture_root) capture_root->remove();
  if (options.screenshot) {
    // The picture is written and nothing else is left to save: the program
    // ends here, without taking down the window and the driver it left
    // open, or the rest of the process, one piece at a time.
    std::fflush(nullptr);
    std::_Exit(*opened);
  }
  return *opened;
}

}  // namespace brusk::app
