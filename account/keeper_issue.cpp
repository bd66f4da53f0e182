// Issuing the play pass: a start number written by the game becomes a pass
// session and play-pass.txt.
#include <algorithm>

#include "account/keeper.h"
#include "brusk-pass/folder.h"
#include "brusk-pass/text.h"

namespace brusk::account {

namespace {

using pass::LauncherStatus;
using pass::PlayPassOutcome;
using pass::ServiceError;

// Shown whenever a proof was refused or the new pass could not be written, without saying which.
constexpr std::string_view kNoPlayPass = "The game could not get a play pass.";
constexpr std::string_view kSteamSilent =
    "Steam is not answering. Make sure Steam is running, or try again soon.";

// The three ways to prove the player to the service, tried in this order by issue_locked.
enum class Proof : std::uint8_t { Account, Steam, SteamReturning };

// The word sent as the store field of the session start; the empty return follows the switch and
// is reached only for a value outside the three enumerators.
std::string_view store_word(Proof p) {
  switch (p) {
    case Proof::Account: return "account";
    case Proof::Steam: return "steam";
    case Proof::SteamReturning: return "steam-returning";
  }
  return "";
}

// A rotated key is accepted only as exactly 64 lower-case hexadecimal digits.
bool is_key_hex64(std::string_view text) { return pass::is_lower_hex(text, 64); }

}  // namespace

// Replaces any current session with one for this start number. Each proof is tried at most once.
// Only an account proof refused as not supported moves on to the next proof; every other answer
// ends the call as issued, refused or trouble.
PlayPassOutcome AccountKeeper::issue_locked(KeeperState& st, const pass::StartNumber& number) {
  // A session still open at the service is ended before it is forgotten.
  drop_session(st, true);
  // Per-session state is reset before any request, so a refusal below still leaves this start
  // recorded as current and the lobby and trade counters starting again from zero.
  st.current_start = number.start;
  st.renewal_failing = false;
  st.stopped = false;
  st.last_lobby_request = 0;
  st.last_trade_request = 0;
  st.last_online_reason.reset();

  const std::string version = pass::version_text(number.version);
  // A refusal writes the reason into the launcher status file before returning the player-facing
  // text.
  auto refused = [&](LauncherStatus reason, std::string_view text) {
    (void)write_launcher_status(reason);
    return PlayPassOutcome{PlayPassOutcome::Kind::Refused, std::string(text)};
  };
  // Trouble means the service could not be reached or was busy; the returned text comes from
  // write_online_notice, which also may fetch a service notice.
  auto trouble = [&](LauncherStatus reason) {
    return PlayPassOutcome{PlayPassOutcome::Kind::Trouble, write_online_notice(st, reason)};
  };

  bool account_tried = false;
  bool steam_tried = false;
  bool returning_tried = false;
  for (;;) {
    // Choose a proof; none is sent twice in one issue.
    std::optional<Proof> proof;
    SecretBuffer proof_text;
    // account_tried is set only after a not-supported refusal, so this branch is skipped on the
    // loop's second turn.
    if (!account_tried && st.account) {
      if (auto key = session_key(*st.account->session())) {
        proof = Proof::Account;
        proof_text = std::move(*key);
      }
    }
    if (!proof && !steam_tried && st.steam) {
      // steam_tried is set only when Steam gave a proof; with no proof the returning key is tried
      // next in the same turn.
      if (auto steam = st.steam->steam_proof()) {
        proof = Proof::Steam;
        proof_text = std::move(*steam);
        steam_tried = true;
      }
    }
    if (!proof && !returning_tried) {
      std::optional<SecretBuffer> key;
      // The key file is read first and the in-memory copy is used only when the file gives
      // nothing. Text that is not a 64-digit key counts as no key, and returning_key_present
      // records whether a usable one was found.
      if (st.returning_keys) key = st.returning_keys->load();
      if (!key && st.held_returning_key) key = *st.held_returning_key;
      if (key && !is_key_hex64(key->view())) key.reset();
      st.returning_key_present = key.has_value();
      if (key) {
        proof = Proof::SteamReturning;
        proof_text = std::move(*key);
        returning_tried = true;
      }
    }
    // After a not-supported account refusal with nothing else to try, the player is told play is
    // invite only; without an account or Steam proof the message depends on whether an account
    // exists.
    if (!proof) {
      if (account_tried)
        return refused(LauncherStatus::Other, "Invite only for now: use the invite code you were given.");
      if (st.account) return refused(LauncherStatus::Other, "Sign in first, or start the game from Steam.");
      return refused(LauncherStatus::Other, kSteamSilent);
    }

    auto answer = st.service->session_start(
        SessionStartBody{store_word(*proof), proof_text.view(), number.start, version, {}});
    // The proof is wiped as soon as the request has been sent, whatever the answer.
    proof_text.clear();

    if (!answer) {
      const auto code = static_cast<ServiceError>(answer.error());
      if (*proof == Proof::Account) {
        // Marks the shared account session under its own lock, then loops so Steam or the
        // returning key can be tried instead.
        if (code == ServiceError::NotSupported) {
          {
            SharedSession& shared = *st.account->session();
            std::lock_guard session_guard(shared.lock);
            shared.session.refused_not_supported = true;
          }
          account_tried = true;
          continue;
        }
        if (code == ServiceError::BadProof) {
          sign_out_local(*st.account->session());
          return refused(LauncherStatus::Other, "Your sign-in has ended. Sign in again.");
        }
        // A banned account is signed out here and then falls through to the switch, which refuses
        // with the status for that code.
        if (code == ServiceError::Banned) sign_out_local(*st.account->session());
      } else if (*proof == Proof::SteamReturning) {
        if (code == ServiceError::BadProof || code == ServiceError::StoreUnavailable)
          return refused(LauncherStatus::Other, kSteamSilent);
        if (code == ServiceError::NotSupported) return refused(LauncherStatus::Other, kNoPlayPass);
      } else if (code == ServiceError::BadProof || code == ServiceError::NotSupported) {
        return refused(LauncherStatus::Other, kNoPlayPass);
      }
      // Transient errors become trouble with Offline or ServiceDown; any other code is refused
      // with its own launcher status and text.
      switch (code) {
        case ServiceError::NoConnection: return trouble(LauncherStatus::Offline);
        case ServiceError::NoUsableAnswer:
        case ServiceError::Busy:
        case ServiceError::StoreUnavailable:
        case ServiceError::Internal:
        case ServiceError::WorldFull:
        case ServiceError::WorldDown: return trouble(LauncherStatus::ServiceDown);
        default: {
          const LauncherStatus reason = pass::launcher_status_for(code);
          return refused(reason, pass::launcher_status_text(reason));
        }
      }
    }

    StartAnswer& a = *answer;
    // A rotated key: the sign-in key after an account proof, else the
    // returning-player key.
    if (is_key_hex64(a.returning.view())) {
      // A new sign-in key is stored only while the account session still holds one, keeping its
      // mail-verified and keep-signed-in flags.
      if (*proof == Proof::Account) {
        SharedSession& shared = *st.account->session();
        std::lock_guard session_guard(shared.lock);
        AccountSession& s = shared.session;
        if (s.sign_in_key) store_sign_in_key(s, a.returning.view(), s.mail_verified, s.keep_signed_in);
      } else {
        // Kept in memory too, so this run can still use it when the file
        // cannot be written.
        st.held_returning_key = a.returning;
        if (st.returning_keys) (void)st.returning_keys->save(a.returning.view());
      }
    }

    // The play pass is written before the session is stored, so a write failure leaves no session
    // behind in the keeper.
    if (!write_answer_pass(pass::files::kPlayPass, a.pass.view())) {
      // The service opened a session the game will never use: end it there.
      if (st.service) st.service->session_end(SessionEndBody{a.session.view(), a.renew.view()});
      return refused(LauncherStatus::Other, kNoPlayPass);
    }
    (void)pass::remove_pass_file(folder_, pass::files::kLauncherStatus);

    // The service's interval is capped at 180 seconds, raised to lowest_renewal_ if below it, then
    // capped again. For example, 600 becomes 180, and 20 with a floor of 60 becomes 60.
    std::chrono::seconds every(static_cast<std::int64_t>(std::min<std::uint64_t>(a.renew_every, 180)));
    if (every < lowest_renewal_) every = lowest_renewal_;
    if (every > std::chrono::seconds(180)) every = std::chrono::seconds(180);

    const auto keys = token_keys_();
    // The account is taken from the play pass only when it reads with the current token keys;
    // otherwise the session has none, and request_online_grant refuses.
    auto play = pass::read_play_pass(a.pass.view(), keys);

    KeeperSession session;
    session.session = std::move(a.session);
    session.renew = std::move(a.renew);
    session.start = number.start;
    session.version = version;
    if (play) session.account = play->account;
    session.renewed_at = clocks_.monotonic();
    session.renew_every = every;
    st.session = std::move(session);

    // Runs only after st.session is set, because write_access_pass uses the stored session.
    write_access_pass(st);
    return PlayPassOutcome{PlayPassOutcome::Kind::Issued, {}};
  }
}

}  // namespace brusk::account
