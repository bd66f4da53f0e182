/*
 * Finishes a pending change-over named by a marker file. It reads the game folder from the marker,
 * then walks every Steam account's shortcut list. Each list that still holds a KBT entry whose
 * launch options name that folder's launcher.ps1 is rewritten to start the launcher program. The
 * marker is removed when the pass gets through every account or when no installed Steam is found;
 * any stop keeps it for the next start. The start-up wrapper writes at most one activity-log line
 * about the outcome.
 */
#include "app/steam_repoint.h"

#include <cerrno>

#include <fmt/format.h>

#include "app/steam_folder.h"
#include "app/steam_shortcuts.h"
#include "brusk-basics/activity_log.h"
#include "brusk-basics/files.h"
#include "brusk-basics/text.h"
#include "brusk-basics/user_folder.h"
#include "platform/system_error.h"

namespace brusk::app {

namespace fs = std::filesystem;

namespace {

// The rewritten lists so far, or the text that stops the run.
std::expected<int, std::string> repoint_accounts(const fs::path& steam, const fs::path& program,
                                                 const fs::path& game) {
  // The target and script text are built once and used for every account.
  const SteamEntryTarget target = steam_entry_paths(program, game);
  const std::string script = launcher_script_text(game);
  int count = 0;
  for (const fs::path& account : steam_accounts(steam / "userdata")) {
    const fs::path list = shortcut_list_of(account);
    auto bytes = read_shortcut_list(list);
    if (!bytes) {
      // Only an account without a list has nothing to repoint; a list that
      // cannot be read is tried again on the next start.
      if (bytes.error() == ENOENT) continue;
      return std::unexpected(platform::system_error_text(bytes.error()));
    }
    // Each list is parsed first, so a running Steam stops the run only when some list actually
    // needs rewriting.
    auto parsed = parse_steam_shortcuts(*bytes);
    if (!parsed) return std::unexpected(parsed.error());
    bool has_old = false;
    for (const ShortcutEntry& entry : parsed->entries) has_old = has_old || is_old_launch_entry(entry, script);
    if (!has_old) continue;
    // Checked immediately before each rewrite; an earlier list already rewritten in this pass
    // stays rewritten.
    if (steam_is_running()) return std::unexpected(std::string("Steam is running"));
    auto changed = add_or_repoint_steam_entry(*bytes, target, script);
    if (!changed) return std::unexpected(changed.error());
    // Unchanged bytes, for example when the launcher entry is already present, need no write and
    // are not counted.
    if (*changed == *bytes) continue;
    if (auto replaced = replace_shortcuts_file(list.parent_path(), list, *bytes, *changed); !replaced) {
      return std::unexpected(replaced.error());
    }
    ++count;
  }
  return count;
}

}  // namespace

RepointOutcome repoint_steam_shortcuts(const fs::path& launcher_program) {
  RepointOutcome outcome;
  const fs::path marker = basics::launcher_folder() / kSteamRepointMarker;
  // A marker that fails to read (capped at 1 << 20 bytes) or is not valid UTF-8 counts as no
  // pending change-over, and ran stays false.
  auto text = basics::read_file_capped(marker, 1 << 20, false);
  if (!text || !basics::is_valid_utf8(*text)) return outcome;
  outcome.ran = true;
  // Unicode spaces around the folder text, such as a trailing newline, are trimmed.
  const fs::path game(std::string(basics::trim_unicode_space(*text)));

  const auto steam = steam_install_folder();
  // Without an installed Steam there is nothing to repoint, and the marker is still removed.
  if (steam && steam_is_installed(*steam)) {
    auto counted = repoint_accounts(*steam, launcher_program, game);
    if (!counted) {
      outcome.stopped = counted.error();
      return outcome;
    }
    outcome.count = *counted;
  }
  std::error_code ec;
  // A failed removal is ignored; a marker left behind makes the next start run the pass again.
  fs::remove(marker, ec);
  return outcome;
}

void repoint_steam_shortcuts_at_start(const fs::path& launcher_program) {
  const RepointOutcome outcome = repoint_steam_shortcuts(launcher_program);
  // A stop is logged with its reason; a finished run that rewrote nothing logs nothing.
  if (outcome.stopped) {
    basics::log_activity(fmt::format("Change-over: Steam shortcuts wait for the next start ({})", *outcome.stopped));
  } else if (outcome.count > 0) {
    basics::log_activity(fmt::format("Change-over: {} Steam shortcuts now start the launcher", outcome.count));
  }
}

}  // namespace brusk::app
