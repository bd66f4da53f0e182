/*
 * Gathers the facts the auto-play rule needs from the app state and the update manager, then hands
 * them with the three play flags to `auto_play_rule`. Without a manager every manager fact keeps
 * its default.
 */
#include <chrono>

#include "app/frame/steps.h"

namespace brusk::app::frame {

void auto_play(AppState& a) {
  bool pulse = false;
  if (a.manage) {
    pulse = a.manage->just_installed;
    // The install pulse is read and cleared at once, so the rule sees it in one frame only.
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
  f.now = std::chrono::steady_clock::now();
  f.close_confirm = a.close_confirm;
  f.closing = a.closing;
  auto_play_rule(pulse, a.start, f, AutoPlayFlags{a.auto_play, a.play_pressed, a.play_after_update});
}

}  // namespace brusk::app::frame
