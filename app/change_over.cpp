/*
 * Hands a start from the game folder over to a launcher copy in the launcher folder.
 * run_change_over saves the game folder in the launcher settings, installs a copy of the running
 * program, writes shortcuts and a Steam repoint file, then starts the copy detached with the same
 * arguments. If the program path cannot be found, the settings cannot be saved, the copy cannot be
 * installed or it cannot be started, the reason is logged and false is returned.
 */
#include "app/change_over.h"

#include <fmt/format.h>

#include "app/shortcuts.h"
#include "brusk-basics/activity_log.h"
#include "brusk-basics/files.h"
#include "brusk-basics/game_folder.h"
#include "brusk-basics/io_error.h"
#include "brusk-basics/launcher_copy.h"
#include "brusk-basics/launcher_settings.h"
#include "brusk-basics/user_folder.h"
#include "platform/process.h"

namespace brusk::app {
namespace fs = std::filesystem;

namespace {
void log_not_run(std::string_view why) { basics::log_activity(fmt::format("Change-over did not run: {}", why)); }
}  // namespace

bool run_change_over(const fs::path& program_folder, const LaunchOptions& options,
                     const std::vector<std::string>& args, Neighbours& neighbours) {
  // The root folder is used only when is_game_folder accepts it; otherwise the program's own
  // folder counts as the game folder.
  const fs::path game = basics::is_game_folder(options.root_folder) ? options.root_folder : program_folder;
  auto program = platform::process_image_path();
  if (!program) {
    log_not_run(program.error());
    return false;
  }
  auto settings = basics::read_launcher_settings();
  settings.gameFolder = game;
  if (auto r = basics::write_launcher_settings(settings); !r) {
    log_not_run(r.error());
    return false;
  }
  auto copy = basics::install_self_copy(*program);
  if (!copy) {
    log_not_run(copy.error());
    return false;
  }
  write_changeover_shortcuts(*copy, game);
  // Whether this file is written is not checked, so a failed write does not stop the change-over.
  const fs::path pending = basics::launcher_folder() / "steam-repoint-pending.txt";
  (void)basics::write_file_atomically(pending, basics::sibling_tmp_path(pending), game.string());
  neighbours.repoint_steam_shortcuts_at_start(*copy);
  basics::log_activity("Change-over: the game folder's start moved to the launcher in the user folder");
  platform::allow_any_foreground();
  const fs::path working = copy->has_parent_path() ? copy->parent_path() : *copy;
  if (auto started = platform::start_detached(*copy, args, working); !started) {
    log_not_run(fmt::format("could not start the launcher from its folder ({})", started.error()));
    return false;
  }
  return true;
}

}  // namespace brusk::app
