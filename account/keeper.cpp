/*
 * Builds the account keeper and its plain helpers: a Steam source that never yields a proof, the
 * real clocks, and checks for pass, access pass and world service id texts. The constructor uses
 * the real clocks unless both test clocks are given, and fills in the default token-key source.
 * Each public method takes lock_ and works on state_ through private helpers that take the state
 * by reference and expect the lock to be held. Events form a bounded queue that take_keeper_events
 * drains.
 */
#include "account/keeper.h"

#include <algorithm>

#include "brusk-basics/text.h"
#include "brusk-pass/folder.h"

namespace brusk::account {

namespace {
class NoSteamProof final : public SteamProofSource {
 public:
  std::optional<SecretBuffer> steam_proof() override { return std::nullopt; }
};

constexpr std::size_t kMostEvents = 32;
}  // namespace

std::unique_ptr<SteamProofSource> no_steam_proof() { return std::make_unique<NoSteamProof>(); }

// A clock set before 1970 gives a negative count and so no value; otherwise the seconds are
// truncated to whole seconds.
KeeperClocks real_keeper_clocks() {
  return KeeperClocks{
      [] { return MonoClock::now(); },
      []() -> std::optional<std::uint64_t> {
        const auto since = std::chrono::system_clock::now().time_since_epoch();
        if (since.count() < 0) return std::nullopt;
        return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(since).count());
      }};
}

bool is_handable_pass(std::string_view text) {
  return !text.empty() && text.size() <= pass::kPassFileCap &&
         text.find('\0') == std::string_view::npos;
}

bool is_access_pass_text(std::string_view text) {
  // The byte-length bounds come first, so the 13-byte prefix on its own passes. Then the text must
  // be valid UTF-8 before it is scanned.
  if (text.size() < 13 || text.size() > 16384 || !text.starts_with("kbt-access-v1")) return false;
  if (!basics::is_valid_utf8(text)) return false;
  std::size_t pos = 0;
  // Scans whole scalar values, so any white space character counts, not just ASCII white space.
  while (pos < text.size()) {
    const char32_t c = basics::next_scalar(text, pos);
    if (c == 0 || basics::is_white_space(c)) return false;
  }
  return true;
}

bool is_world_service_id(std::string_view text) {
  return !text.empty() && text.size() <= 64 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                  c == '-';
         });
}

// The clocks are replaced as a pair: if only one test clock is given, both become real.
AccountKeeper::AccountKeeper(KeeperSetup setup)
    : folder_(std::move(setup.pass_folder)),
      notice_keys_(std::move(setup.notice_keys)),
      lowest_renewal_(setup.lowest_renewal),
      retry_delay_(setup.retry_delay),
      clocks_(setup.clocks.monotonic && setup.clocks.system_seconds ? std::move(setup.clocks)
                                                                      : real_keeper_clocks()),
      token_keys_(setup.token_keys ? std::move(setup.token_keys)
                                   : std::function<std::vector<pass::TokenKey>()>(pass::token_key_list)) {
  // retry_at starts at construction time.
  state_.retry_at = clocks_.monotonic();
  state_.service = std::move(setup.service);
  state_.steam = setup.steam ? std::move(setup.steam) : no_steam_proof();
  state_.returning_keys = std::move(setup.returning_keys);
  state_.account = std::move(setup.account);
}

void AccountKeeper::set_account_service_host(std::optional<std::string> host) {
  // Only ASCII letters are lowered, before the lock is taken.
  if (host)
    for (char& c : *host)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  std::lock_guard guard(lock_);
  state_.account_service_host = std::move(host);
}

void AccountKeeper::set_world_service(std::optional<std::string> service_id) {
  std::lock_guard guard(lock_);
  state_.world_service_id = std::move(service_id);
}

pass::PlayPassOutcome AccountKeeper::issue_play_pass(const pass::StartNumber& start) {
  std::lock_guard guard(lock_);
  // The same start number with a live session counts as issued again, with no service request.
  if (state_.current_start && *state_.current_start == start.start && state_.session)
    return {pass::PlayPassOutcome::Kind::Issued, {}};
  return issue_locked(state_, start);
}

void AccountKeeper::end_pass_session() {
  std::lock_guard guard(lock_);
  // Drops the session and also ends it at the service.
  drop_session(state_, true);
}

// Moves the queued events out and clears the queue, so each event is returned once.
std::vector<std::string> AccountKeeper::take_keeper_events() {
  std::lock_guard guard(lock_);
  std::vector<std::string> out(std::make_move_iterator(state_.events.begin()),
                               std::make_move_iterator(state_.events.end()));
  state_.events.clear();
  return out;
}

void AccountKeeper::end_session_at_service(KeeperState& state, const KeeperSession& session) {
  if (!state.service) return;
  state.service->session_end(SessionEndBody{session.session.view(), session.renew.view()});
}

void AccountKeeper::drop_session(KeeperState& state, bool end_at_service) {
  // A moved-from optional still holds a value, so the reset is needed to leave state.session empty
  // before the service call.
  std::optional<KeeperSession> old = std::move(state.session);
  state.session.reset();
  if (old && end_at_service) end_session_at_service(state, *old);
  // The session's tokens are wiped as `old` goes.
}

void AccountKeeper::add_event(KeeperState& state, std::string text) {
  while (state.events.size() >= kMostEvents) state.events.pop_front();
  state.events.push_back(std::move(text));
}

bool AccountKeeper::write_answer_pass(std::string_view name, std::string_view text) {
  // Text that fails is_handable_pass is never written, and false is returned just as for a failed
  // write.
  if (!is_handable_pass(text)) return false;
  // A pass is a bearer secret: the user's alone.
  return pass::write_pass_folder_file(folder_, name, text, pass::kSecretMode).has_value();
}

}  // namespace brusk::account
