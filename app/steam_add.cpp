/*
 * Runs Add to Steam from start to finish. It refuses while Steam runs, then finds the Steam folder
 * and its accounts, and asks which account to use when there are several. It then reads that
 * account's shortcut list, adds or repoints the launcher entry in memory, and writes the list back
 * only when its bytes changed. Every refusal or failure ends in one warning box and exit code 1;
 * success shows one information box. Steam's running state is checked twice, at the start and
 * again after the new bytes are built, so a Steam started meanwhile leaves the list untouched.
 */
#include "app/steam_add.h"

#include <cerrno>

#include "app/steam_folder.h"
#include "app/steam_shortcuts.h"
#include "platform/system_error.h"

namespace brusk::app {

namespace fs = std::filesystem;

int add_to_steam(const fs::path& game_folder, const ToolIo& io, const AddToSteamSeams& seams) {
  // Shows the text as a warning and gives 1, so each failure path is a single return.
  const auto warn = [&](std::string_view text) {
    io.show(MessageLevel::Warning, kAddToSteamCaption, text);
    return 1;
  };
  if (steam_is_running()) {
    return warn(
        "Please exit Steam completely (Steam > Exit), then click Add KBT to Steam again. Your game does not need to "
        "be closed.");
  }
  const auto steam = steam_install_folder();
  if (!steam || !steam_is_installed(*steam)) {
    return warn("Steam was not found. Install Steam and sign in once, then try again.");
  }
  const std::vector<fs::path> accounts = steam_accounts(*steam / "userdata");
  if (accounts.empty()) {
    return warn(
        "No Steam account was found on this PC. Open Steam and sign in once, then exit Steam and try again.");
  }

  fs::path account = accounts.front();
  if (accounts.size() > 1) {
    std::vector<std::string> labels;
    for (const fs::path& a : accounts) labels.push_back(path_text(a.filename()));
    auto choice = std::make_shared<ChosenAccount>();
    // The chooser runs to completion inside this call; its return value only says whether the
    // window opened, and the answer is read from the shared slot afterwards.
    if (auto shown = seams.choose(labels, choice); !shown) {
      return warn("The Steam account chooser could not open (" + shown.error() + ").");
    }
    // Broken means a failure inside the window, an empty optional means it closed without a choice
    // (exit 0, nothing changed), and a position is checked against the account count before use.
    const auto chosen = choice->read();
    if (!chosen) return warn("The Steam account chooser failed.");
    if (!*chosen) return 0;  // closed without a choice
    if (**chosen >= accounts.size()) return warn("The Steam account chooser failed.");
    account = accounts[**chosen];
  }

  // A failure here stops the run before any shortcut list is read or touched.
  const auto program = ensure_launcher_copy();
  if (!program) return warn(program.error());

  const fs::path list = shortcut_list_of(account);
  std::string old_bytes;
  // A missing list is not an error: old_bytes stays empty, which makes the edit build a whole new
  // list and the replacement create it only while the name is still free.
  if (auto read = read_shortcut_list(list); read) {
    old_bytes = std::move(*read);
  } else if (read.error() != ENOENT) {
    return warn(platform::system_error_text(read.error()));
  }
  if (seams.after_read) seams.after_read();

  const auto changed = add_or_repoint_steam_entry(old_bytes, steam_entry_paths(*program, game_folder),
                                                  launcher_script_text(game_folder));
  if (!changed) return warn(changed.error());
  if (steam_is_running()) return warn("Steam has started. Exit Steam and try again; no shortcuts were changed.");
  // Equal bytes mean the launcher entry was already there; the file is left untouched and the
  // success box still shows.
  if (*changed != old_bytes) {
    if (auto replaced = replace_shortcuts_file(list.parent_path(), list, old_bytes, *changed); !replaced) {
      return warn(replaced.error());
    }
  }
  io.show(MessageLevel::Information, kAddedToSteamCaption, kAddedToSteamText);
  return 0;
}

}  // namespace brusk::app
