// Serving the game's requests: one pass of renewing the play pass in time and
// answering the game's lobby and trade requests.
#include <fmt/format.h>

#include "account/keeper.h"
#include "brusk-pass/folder.h"

namespace brusk::account {

namespace {
using pass::LauncherStatus;
using pass::ServiceError;
}  // namespace

// Each call either issues a session for a new start number or renews the current one and then
// answers any new lobby and trade requests. The returned note reports a new session, a renewal
// that has started failing or recovered, or an end.
std::optional<pass::KeeperNote> AccountKeeper::serve_game_requests() {
  // The pause flag is read before taking the lock, so a paused keeper returns without waiting on
  // it.
  if (paused_.load()) return std::nullopt;
  std::lock_guard guard(lock_);
  KeeperState& st = state_;
  if (st.stopped) return std::nullopt;

  if (!st.session) {
    auto number = pass::read_start_number(folder_);
    if (!number || !*number) return std::nullopt;
    // A start that was already tried is not issued again, even if it was refused; the game has to
    // write a new start number.
    if (st.current_start && *st.current_start == (*number)->start) return std::nullopt;
    if (issue_locked(st, **number).kind == pass::PlayPassOutcome::Kind::Issued)
      return pass::KeeperNote{pass::RenewedAgain{}};
    return std::nullopt;
  }

  std::optional<pass::KeeperNote> note = renew_locked(st);
  // An end drops the session and stops the keeper, so lobby and trade requests are no longer
  // served.
  if (st.stopped) return note;
  serve_lobby_locked(st);
  serve_trade_locked(st);
  return note;
}

std::optional<pass::KeeperNote> AccountKeeper::renew_locked(KeeperState& st) {
  const auto now = clocks_.monotonic();
  KeeperSession& s = *st.session;
  // While failing, renewal waits for retry_at; otherwise it is due once renew_every has passed
  // since the last renewal. For example, renewed at 100 s with 180 s every, it is due at 280 s.
  const bool due = st.renewal_failing ? now >= st.retry_at : now >= s.renewed_at + s.renew_every;
  if (!due) return std::nullopt;

  // Schedules the next try retry_delay_ from now and reports RenewalFailing only on the first
  // failure in a row.
  auto retry = [&]() -> std::optional<pass::KeeperNote> {
    st.retry_at = now + retry_delay_;
    const bool was_failing = st.renewal_failing;
    st.renewal_failing = true;
    if (was_failing) return std::nullopt;
    return pass::KeeperNote{pass::RenewalFailing{}};
  };
  // Drops the session, ending it at the service only when asked, and stops further serving.
  auto end = [&](std::string_view text, bool end_at_service) -> std::optional<pass::KeeperNote> {
    drop_session(st, end_at_service);
    st.stopped = true;
    return pass::KeeperNote{pass::Ended{std::string(text)}};
  };

  auto answer = st.service->session_renew(SessionPassBody{s.session.view(), s.renew.view(), s.start, s.version});
  if (answer) {
    // A pass that cannot be written is treated like a failed renewal and tried again later.
    if (!write_answer_pass(pass::files::kPlayPass, answer->view())) return retry();
    (void)pass::remove_pass_file(folder_, pass::files::kLauncherStatus);
    // Forgetting the last online reason lets note_online_status write the file again if the
    // service fails later.
    st.last_online_reason.reset();
    s.renewed_at = now;
    write_access_pass(st);
    const bool was_failing = st.renewal_failing;
    st.renewal_failing = false;
    if (was_failing) return pass::KeeperNote{pass::RenewedAgain{}};
    return std::nullopt;
  }

  const auto code = static_cast<ServiceError>(answer.error());
  switch (code) {
    case ServiceError::NoConnection:
      note_online_status(st, LauncherStatus::Offline);
      return retry();
    case ServiceError::NoUsableAnswer:
    case ServiceError::Busy:
    case ServiceError::StoreUnavailable:
    case ServiceError::Internal:
    case ServiceError::WorldFull:
    case ServiceError::WorldDown:
      note_online_status(st, LauncherStatus::ServiceDown);
      return retry();
    default:
      break;
  }
  // A session ended at the service after renewals were already failing is reported as the service
  // being down, not as a refusal.
  if (code == ServiceError::SessionEnded && st.renewal_failing) {
    note_online_status(st, LauncherStatus::ServiceDown);
    return end(pass::launcher_status_text(LauncherStatus::ServiceDown), false);
  }
  LauncherStatus reason = LauncherStatus::Other;
  if (code == ServiceError::SignedInElsewhere) reason = LauncherStatus::SignedInElsewhere;
  if (code == ServiceError::UpdateNeeded) reason = LauncherStatus::UpdateNeeded;
  if (code == ServiceError::Banned) reason = LauncherStatus::Banned;
  (void)write_launcher_status(reason);
  // A session the service has ended needs no end request; any other refused
  // session is ended there before it is forgotten.
  return end(pass::launcher_status_text(reason), code != ServiceError::SessionEnded);
}

void AccountKeeper::serve_lobby_locked(KeeperState& st) {
  auto request = pass::read_lobby_request(folder_);
  // Request ids must grow: an id at or below the last one is ignored. The id is recorded even when
  // there is no session, so that request is never answered.
  if (!request || request->id <= st.last_lobby_request) return;
  st.last_lobby_request = request->id;
  if (!st.session) return;
  const KeeperSession& s = *st.session;
  auto answer = st.service->lobby_pass(LobbyPassBody{s.session.view(), s.renew.view(), s.start,
                                                     request->lobby, pass::lobby_role_word(request->role)});
  if (answer) {
    (void)write_answer_pass(pass::files::kLobbyPass, answer->view());
    return;
  }
  const auto code = static_cast<ServiceError>(answer.error());
  // A failed lobby request only adds an event; nothing is written for the game.
  if (code == ServiceError::NoConnection)
    add_event(st, "lobby pass: this PC is offline");
  else if (code == ServiceError::NoUsableAnswer)
    add_event(st, "lobby pass: no answer from the account service");
  else
    add_event(st, fmt::format("lobby pass refused by the account service: {}", pass::service_error_word(code)));
}

void AccountKeeper::serve_trade_locked(KeeperState& st) {
  auto request = pass::read_trade_request(folder_);
  // As with lobby requests, each id is served at most once, and a failed trade request is dropped
  // silently.
  if (!request || request->id <= st.last_trade_request) return;
  st.last_trade_request = request->id;
  if (!st.session) return;
  const KeeperSession& s = *st.session;
  auto answer = st.service->trade_session_pass(
      TradeSessionBody{s.session.view(), s.renew.view(), s.start, request->install});
  if (answer) (void)write_answer_pass(pass::files::kTradePass, answer->view());
}

}  // namespace brusk::account
