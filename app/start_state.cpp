/*
 * Applies what the start thread reports to the window's view of the game start.
 * drain_start_channel first takes every event already waiting, then applies them in order through
 * Apply, which swaps the StartState variant and calls the effects. Failed, Stopped and Ended count
 * as final. After a final event or a closed channel, the channel, status folder and cancel flag
 * are dropped, and the window is either closed or brought back.
 */
#include "app/start_state.h"

#include <algorithm>
#include <vector>

#include "brusk-start/status.h"

namespace brusk::app {

std::string status_line_text(std::string_view kind, std::string_view title, std::string_view text) {
  return start::printable_ascii(start::join_with_pipes(kind, title, text));
}

namespace {

struct Apply {
  StartFields& f;
  StartEffects& effects;
  bool handoff;
  bool& final_seen;

  void operator()(start_event::Progress& e) const {
    // The percent is capped, so 130 shows as 100.
    f.start = start_state::Starting{std::move(e.stage), std::move(e.detail), std::min<std::uint8_t>(e.percent, 100)};
  }
  void operator()(start_event::Started&) const {
    f.start = start_state::Running{};
    effects.game_started();
    effects.minimise();
  }
  void operator()(start_event::WindowShown&) const {
    if (auto* r = std::get_if<start_state::Running>(&f.start)) r->window_seen = true;
  }
  void operator()(start_event::Failed& e) const {
    final_seen = true;
    // View 3 is chosen only when a crash report is then on offer.
    if (effects.read_pending_report(e.crash_report)) f.view = 3;
    std::string_view title = kTitleDidNotStart;
    // A start refused before it began wins; otherwise a start that was already running stopped,
    // and any other failed start did not start.
    if (e.start_block) {
      title = kTitleCannotStart;
    } else if (is_running(f.start)) {
      title = kTitleStopped;
    }
    f.start = start_state::Failed{std::move(e.message), std::move(e.crash_report), title};
  }
  void ended() const {
    final_seen = true;
    f.start = start_state::Idle{};
    f.notice.reset();
    // During a handoff, the end of the start also closes the window.
    if (handoff) f.closing = true;
  }
  void operator()(start_event::Stopped&) const { ended(); }
  void operator()(start_event::Ended&) const { ended(); }
  void operator()(start_event::StatusLine& e) const {
    auto* r = std::get_if<start_state::Running>(&f.start);
    // Status lines that arrive outside Running are dropped.
    if (r == nullptr) return;
    switch (e.form) {
      case start_event::StatusLine::Form::Clear: r->status_line.reset(); break;
      case start_event::StatusLine::Form::Reconnecting: r->status_line = "Reconnecting..."; break;
      case start_event::StatusLine::Form::Text: r->status_line = std::move(e.text); break;
    }
  }
};

}  // namespace

void drain_start_channel(StartFields f, StartEffects& effects, bool handoff) {
  if (!f.events) return;
  std::vector<StartEvent> batch;
  bool disconnected = false;
  for (;;) {
    std::optional<StartEvent> e;
    const auto status = f.events->try_receive(e);
    if (status == StartChannel::Status::Item) {
      batch.push_back(std::move(*e));
      continue;
    }
    // Events queued before the channel closed are still in the batch and are applied first.
    disconnected = status == StartChannel::Status::Disconnected;
    break;
  }
  bool final_seen = false;
  Apply apply{f, effects, handoff, final_seen};
  for (auto& e : batch) std::visit(apply, e);

  // Neither final nor closed: the start goes on and every field stays as it is.
  if (!final_seen && !disconnected) return;
  if (!final_seen) {
    // The start thread ended without a word: tell the loading window and
    // the player.
    if (f.status_folder) {
      effects.write_status_line(*f.status_folder, status_line_text("fail", kTitleDidNotStart, kUnexpectedStop));
    }
    // Judged by the state after the batch: Started followed by a closed channel gives "The game
    // stopped".
    const std::string_view title = is_running(f.start) ? kTitleStopped : kTitleDidNotStart;
    f.start = start_state::Failed{std::string(kUnexpectedStop), std::nullopt, title};
  }
  f.events.reset();
  f.status_folder.reset();
  f.cancel.reset();
  if (f.closing) {
    effects.close_window();
  } else {
    effects.restore_and_focus();
  }
}

}  // namespace brusk::app
