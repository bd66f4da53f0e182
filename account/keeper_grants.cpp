// World and online sign-in grants for the game start.
#include "account/keeper.h"
#include "brusk-pass/folder.h"

namespace brusk::account {

namespace {

using pass::ServiceError;

// Lowers only ASCII A to Z and leaves every other byte alone, so "World.Host-1" becomes
// "world.host-1". It is used to compare the grant's TLS name with the stored host without regard
// to case.
std::string lower_ascii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// One text for every online refusal that should not say which check failed: no account on the
// session, a grant that fails verification, a missing or non-normal lobby code, or a mismatched
// account or host.
constexpr std::string_view kOnlineRefused = "Online sign-in was refused. Try again in a moment.";

// Maps a service error to the message shown for a failed online grant. Transient service-side
// errors share one "not answering" text, and any code not listed gets the generic play-pass
// message.
std::string_view online_failure_text(ServiceError code) {
  switch (code) {
    case ServiceError::NoConnection: return "You need to be online to play.";
    case ServiceError::NoUsableAnswer:
    case ServiceError::Busy:
    case ServiceError::StoreUnavailable:
    case ServiceError::Internal: return "The game service is not answering. Try again soon.";
    case ServiceError::WorldFull: return "The online world is full right now. Try again in a minute.";
    case ServiceError::WorldDown: return "The online world is not answering. Try again soon.";
    case ServiceError::SignedInElsewhere: return "Your account started the game on another PC.";
    case ServiceError::UpdateNeeded: return "Please update the game to keep playing.";
    case ServiceError::Banned: return "This account cannot play.";
    case ServiceError::NotSupported: return "Online play is not open to this account yet.";
    default: return "The game could not get a play pass.";
  }
}

}  // namespace

// Holds the keeper lock for the whole call, including the service request. The raw grant bytes are
// returned only after they verify against the current token keys and name the same start and world
// service that were asked for.
std::expected<SecretBuffer, std::string> AccountKeeper::request_world_grant() {
  std::lock_guard guard(lock_);
  KeeperState& st = state_;
  if (!st.world_service_id || !is_world_service_id(*st.world_service_id))
    return std::unexpected("Choose an approved world sign-in service before pressing Play.");
  if (!st.session) return std::unexpected(std::string(pass::kWorldSignInNoSession));
  const KeeperSession& s = *st.session;
  // The session must belong to the start the keeper last issued for; a differing start means the
  // session changed since the game was started.
  if (!st.current_start || *st.current_start != s.start)
    return std::unexpected(std::string(pass::kWorldSignInSessionChanged));

  auto answer = [&] {
    // Copies for the request only; wiped as they go.
    const SecretBuffer session = s.session;
    const SecretBuffer renew = s.renew;
    return st.service->world_login_grant(session.view(), renew.view(),
                                         WorldGrantBody{s.start, *st.world_service_id});
  }();
  if (!answer) return std::unexpected("World sign-in was refused or unavailable.");
  // Verification needs wall-clock seconds, so a missing clock refuses the grant rather than
  // checking against a made-up time.
  const auto now = clocks_.system_seconds();
  if (!now) return std::unexpected("World sign-in clock unavailable.");
  const auto keys = token_keys_();
  auto grant = pass::verify_world_login(answer->grant.view(), keys, *now);
  if (!grant) return std::unexpected("World sign-in was refused.");
  // A grant that verifies but names another start or service is refused, so a valid grant for a
  // different target is never handed on.
  if (grant->start != s.start || grant->service.service_id != *st.world_service_id)
    return std::unexpected("World sign-in target changed.");
  return std::move(answer->grant);
}

// Unlike the world grant, the lock is released once the service has answered. Verification and the
// lobby-code checks then run unlocked, against copies taken while the lock was held.
std::expected<pass::OnlineGrant, std::string> AccountKeeper::request_online_grant() {
  std::unique_lock guard(lock_);
  KeeperState& st = state_;
  if (!st.session) return std::unexpected("Online sign-in has no validated session.");
  if (!st.session->account) return std::unexpected(std::string(kOnlineRefused));
  if (!st.account_service_host) return std::unexpected("Online play needs the online account service.");
  const auto keys = token_keys_();
  // What the checks below compare with is copied now: once the lock is
  // released, serving may replace or drop the session.
  const std::string account = *st.session->account;
  const std::string host = *st.account_service_host;
  auto answer = [&] {
    const SecretBuffer session = st.session->session;
    const SecretBuffer renew = st.session->renew;
    // Sends empty start and service fields, where the world grant sends the current start and
    // chosen service.
    return st.service->world_login_grant(session.view(), renew.view(), WorldGrantBody{"", ""});
  }();
  guard.unlock();

  if (!answer) return std::unexpected(std::string(online_failure_text(static_cast<ServiceError>(answer.error()))));
  const auto now = clocks_.system_seconds();
  if (!now) return std::unexpected("Online sign-in clock unavailable.");
  auto grant = pass::verify_world_login(answer->grant.view(), keys, *now);
  if (!grant) return std::unexpected(std::string(kOnlineRefused));
  if (!answer->lobby_code) return std::unexpected(std::string(kOnlineRefused));
  const auto lobby = pass::normalize_lobby_code(*answer->lobby_code);
  // The lobby code must already be in normal form: if normalizing fails or changes it, the grant
  // is refused.
  if (!lobby || *lobby != *answer->lobby_code) return std::unexpected(std::string(kOnlineRefused));
  // Only the grant's TLS name is lowered; the stored host is compared as it is, so it has to be
  // stored in lower case to match.
  if (grant->account != account || lower_ascii(grant->service.tls_name) != host)
    return std::unexpected(std::string(kOnlineRefused));
  // The monotonic time records when this grant was obtained, alongside the verified grant and
  // normalized lobby code.
  return pass::OnlineGrant{std::move(answer->grant), *lobby, std::move(*grant), clocks_.monotonic()};
}

}  // namespace brusk::account
