// The play corner and the application: the facts it gathers from the
// state, the lines its bar says, and what each press does to the state.
#include <fmt/format.h>

#include "app/launcher_app.h"
#include "app/play_corner.h"
#include "gatehouse/form.h"
#include "look/widgets.h"

namespace brusk::app {

namespace palette = look::palette;
using look::Color32;
using look::Rect;

namespace {

// True only when the sign-in form has a backend, a sign-in key is held and that backend says the
// form's key was not saved. The && order keeps the backend from being called when it is absent.
// `app.sign_in.form` itself is dereferenced first, so it must be set.
bool key_not_saved(AppState& app) {
  const auto& form = *app.sign_in.form;
  return form.backend && app.held_sign_in_key && form.backend->form_key_not_saved();
}

}  // namespace

// The preview bar takes precedence over the manager's own progress view. With neither present, no
// bar is shown.
std::optional<update::UpdateBarView> shown_bar(const AppState& app) {
  if (app.preview_bar) return app.preview_bar;
  if (app.manage) return app.manage->update_progress_view();
  return std::nullopt;
}

CornerFacts corner_facts(AppState& app) {
  // Fields not set below keep their defaults. For example, `start` stays as it was when the start
  // state is none of starting, running or failed.
  CornerFacts f;
  if (is_starting(app.start)) f.start = StartPhase::Starting;
  else if (is_running(app.start)) f.start = StartPhase::Running;
  else if (is_failed(app.start)) f.start = StartPhase::Failed;
  // Whether a start is under way comes from the presence of start events, not from the phase
  // above, so the two can differ.
  f.start_under_way = app.start_events.has_value();
  f.close_confirm = app.close_confirm;
  f.notice = app.notice.has_value();
  f.preview_bar = app.preview_bar.has_value();
  f.signed_in = app.signed_in();
  f.key_not_saved = key_not_saved(app);
  PlayFacts play = app.play_facts();
  f.can_play = can_play(play);
  // Play is asked twice. The second time it is asked as if the current start were idle, so
  // `can_play_again` says whether Play would be allowed once the present start has ended.
  play.start_idle = true;
  f.can_play_again = can_play(play);
  // Manager facts are filled only when a manager exists; without one they all keep their defaults.
  if (const update::ManageState* m = app.manage.get()) {
    f.has_manager = true;
    f.knows_game_folder = m->game_folder.has_value();
    f.job_running = m->job_running();
    // Never true while no job runs, even if the last job was a check.
    f.job_is_check = f.job_running && m->job == update::UpdateJob::Check;
    f.paused_job = m->paused_job.has_value();
    f.progress_view = m->update_progress_view().has_value();
    f.has_offer = m->offer.has_value();
    f.no_feed = m->feed_address.empty();
    const update::ProgressNotice notice = m->manage_progress_notice();
    f.launcher_too_old = notice.too_old.has_value();
    f.update_prompt = notice.update_prompt;
    // Only the first member of the pair returned by `files_need_repair` is used here.
    f.repair_due = m->files_need_repair().first;
    f.checking = m->check_started_recently();
    // An error status needs both a status and the error flag. `status` below is set for any
    // status, error or not.
    f.error_status = m->status.has_value() && m->status_is_error;
    f.status = m->status.has_value();
  }
  return f;
}

// ---------------------------------------------------------------- texts

std::string no_offer_text(const update::ManageState& manage) {
  // Chosen in order: a missing feed address gives `kNoFeed`; otherwise the manager's install
  // refusal, if any; otherwise `kNoDownloadService`.
  if (manage.feed_address.empty()) return std::string(update::kNoFeed);
  if (auto refused = manage.install_refusal()) return *refused;
  return std::string(kNoDownloadService);
}

std::vector<SaysLine> says_lines(const AppState& app, BarMode mode) {
  std::vector<SaysLine> out;
  // Adds the manager's status notice at size 12 in the colour of its rgb triple. It adds nothing
  // when there is no manager or no notice.
  auto status_line = [&] {
    if (!app.manage) return;
    if (auto s = app.manage->manage_status_notice()) out.push_back({s->text, 12, Color32::rgb(s->rgb[0], s->rgb[1], s->rgb[2]), {}});
  };
  switch (mode) {
    case BarMode::Quiet: break;
    case BarMode::CloseQuestion: out.push_back({std::string(kCloseQuestion), 16, palette::kGold, {}}); break;
    case BarMode::Starting:
      // When the start state does not hold the matching alternative, this mode yields no lines.
      // The same holds for Running and Failed.
      if (const auto* s = std::get_if<start_state::Starting>(&app.start)) {
        out.push_back({s->stage, 16, palette::kGold, {}});
        if (!s->detail.empty()) out.push_back({s->detail, 12, palette::kMuted, {}});
      }
      break;
    case BarMode::Running:
      out.push_back({std::string(kGameRunning), 16, palette::kGold, {}});
      if (const auto* r = std::get_if<start_state::Running>(&app.start); r && r->status_line) {
        out.push_back({*r->status_line, 12, palette::kParchment, {}});
      }
      break;
    case BarMode::Failed:
      if (const auto* f = std::get_if<start_state::Failed>(&app.start)) {
        // Only this line fills the fourth member, with `kTryAgain`.
        out.push_back({std::string(f->title), 16, palette::kAlarmRed, std::string(kTryAgain)});
        out.push_back({f->message, 12, palette::kParchment, {}});
      }
      break;
    case BarMode::Notice:
      if (app.notice) out.push_back({*app.notice, 12, palette::kParchment, {}});
      break;
    case BarMode::Progress:
      if (auto view = shown_bar(app)) {
        out.push_back({view->label, 16, palette::kGold, {}});
        std::string detail = progress_detail(*view);
        // For example, an empty detail becomes "Paused.", and a detail "3 of 10" becomes "Paused:
        // 3 of 10".
        if (view->paused) detail = detail.empty() ? "Paused." : fmt::format("Paused: {}", detail);
        if (!detail.empty()) out.push_back({detail, 12, palette::kMuted, {}});
      }
      break;
    case BarMode::TooOld:
    case BarMode::UpdatePrompt:
      // Both modes give the status line first, then the too-old text in red, then the update-ready
      // heading with its non-empty notice text. Each part appears only when its notice is present.
      status_line();
      if (app.manage) {
        const update::ProgressNotice n = app.manage->manage_progress_notice();
        if (n.too_old) out.push_back({n.too_old->text, 12, palette::kAlarmRed, {}});
        if (n.update_prompt) {
          out.push_back({update_ready_text(n.offered_version), 16, palette::kGold, {}});
          if (n.notice_text && !n.notice_text->empty()) out.push_back({*n.notice_text, 12, palette::kParchment, {}});
        }
      }
      break;
    case BarMode::ErrorStatus:
    case BarMode::Status: status_line(); break;
    case BarMode::SignIn: out.push_back({std::string(kSignInToPlay), 14, palette::kParchment, {}}); break;
    case BarMode::NoService:
      // Without a manager, the generic no-service text stands in for the feed and refusal reasons.
      out.push_back({app.manage ? no_offer_text(*app.manage) : std::string(kNoDownloadService), 12, palette::kAlarmRed,
                     {}});
      break;
    case BarMode::Checking: out.push_back({std::string(kCheckingFiles), 14, palette::kMuted, {}}); break;
    case BarMode::KeyNotSaved: out.push_back({std::string(kKeyNotSavedNotice), 12, palette::kMuted, {}}); break;
  }
  return out;
}

// ---------------------------------------------------------------- actions

void apply_corner_action(AppState& app, CornerAction action) {
  // May be null. Every manager action below then does nothing.
  update::ManageState* m = app.manage.get();
  switch (action) {
    case CornerAction::KeepPlaying: app.close_confirm = false; break;
    case CornerAction::CloseGame:
      // `closing` is set and the question cleared before the cancel is raised, whichever branch
      // follows.
      app.closing = true;
      app.close_confirm = false;
      // The start thread ends the game and reports; the window closes once
      // the start has ended. With no start running there is nothing to wait for.
      if (app.cancel) {
        app.cancel->store(true);
      } else if (app.window) {
        app.window->close(0);
      }
      break;
    case CornerAction::StopGame:
    case CornerAction::CancelStart:
      // Stopping and cancelling share the same flag. With no cancel flag, the press does nothing.
      if (app.cancel) app.cancel->store(true);
      break;
    case CornerAction::MiniGames: app.open_mini_games = true; break;
    // Only sets the flag; no start begins in this function.
    case CornerAction::Play: app.play_pressed = true; break;
    case CornerAction::Install:
      if (m) m->start_install();
      break;
    case CornerAction::UpdateNow:
      if (m) m->start_update_job(update::UpdateJob::Install);
      break;
    case CornerAction::Later:
      if (m) m->put_update_off();
      break;
    case CornerAction::Repair:
      if (m) m->start_update_job(update::UpdateJob::CheckFiles);
      break;
    case CornerAction::Pause:
      if (m) m->pause_update_job();
      break;
    case CornerAction::Resume:
      if (m) m->resume_update_job();
      break;
    case CornerAction::DismissNotice: app.notice.reset(); break;
    case CornerAction::SignIn: app.show_sign_in(); break;
    case CornerAction::CreateAccount: app.reopen_sign_in(); break;
  }
}

}  // namespace brusk::app
