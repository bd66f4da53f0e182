/*
 * Acts on the update manager's change flags. A new game folder is copied into the app state and
 * reloads the catalogs, emoji and music player; changed game files alone reload only the catalogs.
 */
#include "app/frame/steps.h"

#include "app/emoji_content.h"

namespace brusk::app::frame {

void reload_catalogs(AppState& a, ShellSide& shell) {
  if (!a.manage) return;
  if (a.manage->game_folder_changed && a.manage->game_folder) {
    // Each flag is cleared as it is handled, so the reload runs once per change.
    a.manage->game_folder_changed = false;
    a.game_folder = *a.manage->game_folder;
    shell.load_catalogs(a.game_folder);
    a.start_file_problem_text.reset();
    a.emoji = game_emoji_pictures(a.game_folder);
    // The music player follows the game folder; a party is left first.
    if (a.music && a.music->party && a.social.link_sender)
      a.social.link_sender->send(protocol::together_request(protocol::LeaveTogetherParty{}));
    a.build_music_player();
  } else if (a.manage->game_files_changed) {
    a.manage->game_files_changed = false;
    shell.load_catalogs(a.game_folder);
  }
}

}  // namespace brusk::app::frame
