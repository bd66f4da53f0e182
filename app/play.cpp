/*
 * Decides whether Play may be offered, presses Play by itself after an update, and turns a press
 * into a game start on a thread of its own. The rule and the request write through structs of
 * references into the app's state. A press made by auto_play_rule is taken and cleared by the next
 * play_request call.
 */
#include "app/play.h"

#include <fmt/format.h>

namespace brusk::app {

// Without a known game folder, only a shown progress view or a manager error blocks Play, and no
// job check is made.
bool can_play(const PlayFacts& f) {
  if (f.close_confirm || f.notice_shown || !f.start_idle || f.preview_bar) return false;
  if (!f.manager_knows_game_folder) return !f.progress_view_shown && !f.manager_error_status;
  if (f.progress_view_shown) return false;
  if (f.job_running && !f.job_is_check) return false;
  if (!f.play_bar_allows_start) return false;
  if (!f.form_has_backend || f.form_blocks_play) return false;
  return f.has_session_key || f.pretend_signed_in;
}

// auto_play stays set across frames once a pulse sets it. It is dropped when a start is under way,
// or it turns into a press once every wait below has passed.
void auto_play_rule(bool pulse, const StartState& start, const AutoPlayFacts& f, AutoPlayFlags flags) {
  flags.play_after_update = pulse;
  if (pulse) flags.auto_play = true;
  if (!flags.auto_play || !f.signed_in) return;
  if (is_starting(start) || is_running(start) || f.start_channel_open) {
    flags.auto_play = false;
    return;
  }
  if (!is_idle(start) || flags.play_pressed) return;
  if (f.manager_job_running && !f.manager_job_is_check) return;
  if (!f.manager_knows_game_folder) return;
  if (!f.manager_job_running && f.files_missing_with_offer) return;
  if (f.check_started_at) {
    // A clock that went backwards counts as no time passed.
    const auto passed = f.now > *f.check_started_at ? f.now - *f.check_started_at : std::chrono::steady_clock::duration{};
    // For example, a check started at 10 s waits at 12 s (2 s passed) and presses at 13 s.
    if (std::chrono::duration_cast<std::chrono::seconds>(passed).count() < 3) return;
  }
  if (f.close_confirm || f.closing) return;
  flags.play_pressed = true;
  flags.auto_play = false;
}

PlayOutcome play_request(PlayFields f, const PlayInputs& in, GameStarter& starter) {
  const bool pressed = f.play_pressed;
  // The press is cleared before any outcome, so each press is handled once even when the start
  // fails.
  f.play_pressed = false;
  if (!pressed) return PlayOutcome::NoPress;
  if (!in.signed_in) {
    f.notice = std::string(kSignInToPlay);
    if (in.back_to_sign_in) in.back_to_sign_in();
    f.view = 4;
    return PlayOutcome::SignInShown;
  }
  if (in.screenshot_run) return PlayOutcome::ScreenshotRun;
  auto plan = starter.load_start_plan(in.game_folder);
  if (!plan) {
    f.start = start_state::Failed{
        fmt::format("The game's start file could not be used ({}). Update or reinstall Kalum Brusk Thandrels, then "
                    "try again.",
                    plan.error()),
        std::nullopt, kTitleDidNotStart};
    return PlayOutcome::PlanFailed;
  }
  // The window keeps the receiver in `events`; the sender goes to the start thread, which drops it
  // when the start returns.
  auto [sender, receiver] = StartChannel::make();
  // A refused link leaves `status_folder` empty, and the start still goes ahead.
  f.status_folder = starter.join_refusing_links(in.game_folder, plan->work_folder);
  f.cancel = std::make_shared<std::atomic<bool>>(false);
  StartJob job{std::move(sender),
               in.game_folder,
               std::move(*plan),
               LauncherAccount{in.display_name.value_or(std::string()), std::nullopt, std::nullopt},
               in.display_name,
               f.cancel,
               in.pass_host,
               false,
               in.repaint};
  starter.spawn(std::move(job));
  f.events = std::move(receiver);
  f.notice.reset();
  f.start = start_state::Starting{"Starting the game", "Getting the game ready", 0};
  return PlayOutcome::Started;
}

}  // namespace brusk::app
