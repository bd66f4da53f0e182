#pragma once
// The account keeper: the launcher's side of the pass folder. It opens a pass
// session for each game start with a play pass, renews it while the game
// runs, answers the game's lobby and trade requests, writes the status,
// access pass and notice files, and obtains world sign-in grants. One keeper
// per run, shared as a PassHost with the game start and developer Play.
//
// Lock order: the keeper lock first, the account session's lock second, never
// the other way round. Most operations hold the keeper lock across their
// account service requests, so calls run one after another.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "account/account.h"
#include "account/account_api.h"
#include "account/key_store.h"
#include "brusk-basics/secret.h"
#include "brusk-pass/online.h"
#include "brusk-pass/pass.h"
#include "brusk-pass/pass_host.h"

namespace brusk::account {

using MonoClock = std::chrono::steady_clock;

// Yields a Steam proof text when one can be had.
class SteamProofSource {
 public:
  virtual ~SteamProofSource() = default;
  virtual std::optional<SecretBuffer> steam_proof() = 0;
};
// The launcher's source: never a proof.
std::unique_ptr<SteamProofSource> no_steam_proof();

// The keeper's clocks, replaceable in tests.
struct KeeperClocks {
  std::function<MonoClock::time_point()> monotonic;
  // Whole seconds since 1970; none for a clock set before 1970.
  std::function<std::optional<std::uint64_t>()> system_seconds;
};
KeeperClocks real_keeper_clocks();

struct KeeperSession {
  SecretBuffer session;
  SecretBuffer renew;
  std::string start;    // 32 lower-case hex digits
  std::string version;  // "0.9.1"
  std::optional<std::string> account;  // only when the play pass passed its checks
  MonoClock::time_point renewed_at;
  std::chrono::seconds renew_every{30};
};

struct KeeperState {
  std::deque<std::string> events;  // at most 32
  std::optional<std::string> world_service_id;
  std::optional<std::string> account_service_host;
  std::optional<KeeperSession> session;
  std::optional<std::string> current_start;
  MonoClock::time_point retry_at;
  std::optional<MonoClock::time_point> last_notice_fetch;
  std::unique_ptr<AccountApi> service;
  std::unique_ptr<SteamProofSource> steam;
  std::unique_ptr<KeySource> returning_keys;
  std::optional<SecretBuffer> held_returning_key;  // kept for this run when it cannot be saved
  bool returning_key_present = false;
  AccountHandle account;
  std::uint64_t last_lobby_request = 0;
  std::uint64_t last_trade_request = 0;
  bool renewal_failing = false;
  bool stopped = false;
  std::optional<pass::LauncherStatus> last_online_reason;  // offline or service-down
};

struct KeeperSetup {
  std::filesystem::path pass_folder;
  std::vector<pass::TokenKey> notice_keys;  // the launcher gives none
  std::chrono::seconds lowest_renewal{30};
  std::chrono::seconds retry_delay{10};
  std::unique_ptr<AccountApi> service;
  std::unique_ptr<SteamProofSource> steam;
  std::unique_ptr<KeySource> returning_keys;
  AccountHandle account;  // may be empty
  KeeperClocks clocks;    // real clocks when left empty
  // The keys that check play passes and world sign-in grants.
  std::function<std::vector<pass::TokenKey>()> token_keys;  // pass::token_key_list when empty
};

class AccountKeeper final : public pass::PassHost {
 public:
  explicit AccountKeeper(KeeperSetup setup);

  // Start-up sets it for a service reached over TLS (ASCII letters lowered);
  // it stays none for the plain service on this PC.
  void set_account_service_host(std::optional<std::string> host);

  const std::filesystem::path& pass_host_folder() const override { return folder_; }
  void set_world_service(std::optional<std::string> service_id) override;
  std::expected<SecretBuffer, std::string> request_world_grant() override;
  std::expected<pass::OnlineGrant, std::string> request_online_grant() override;
  pass::PlayPassOutcome issue_play_pass(const pass::StartNumber& start) override;
  std::optional<pass::KeeperNote> serve_game_requests() override;
  void end_pass_session() override;
  void set_serving_paused(bool paused) override { paused_.store(paused); }
  std::vector<std::string> take_keeper_events() override;

  // The files of the pass folder, each under the keeper lock held by the
  // caller (see keeper_files.cpp).
  std::expected<void, IoError> write_launcher_status(pass::LauncherStatus reason);
  void note_online_status(KeeperState& state, pass::LauncherStatus reason);
  void write_access_pass(KeeperState& state);
  std::string write_online_notice(KeeperState& state, pass::LauncherStatus reason);

 private:
  pass::PlayPassOutcome issue_locked(KeeperState& state, const pass::StartNumber& start);
  std::optional<pass::KeeperNote> renew_locked(KeeperState& state);
  void serve_lobby_locked(KeeperState& state);
  void serve_trade_locked(KeeperState& state);
  void end_session_at_service(KeeperState& state, const KeeperSession& session);
  void drop_session(KeeperState& state, bool end_at_service);
  void add_event(KeeperState& state, std::string text);
  bool write_answer_pass(std::string_view name, std::string_view text);

  const std::filesystem::path folder_;
  const std::vector<pass::TokenKey> notice_keys_;
  const std::chrono::seconds lowest_renewal_;
  const std::chrono::seconds retry_delay_;
  const KeeperClocks clocks_;
  const std::function<std::vector<pass::TokenKey>()> token_keys_;
  std::atomic<bool> paused_{false};
  std::mutex lock_;
  KeeperState state_;
};

// A pass text the keeper hands on: 1 to 4096 bytes and no zero byte.
bool is_handable_pass(std::string_view text);
// An access pass: 13 to 16384 bytes beginning "kbt-access-v1", no white
// space and no zero character.
bool is_access_pass_text(std::string_view text);
// 1 to 64 characters of A-Z, a-z, 0-9, "_" and "-".
bool is_world_service_id(std::string_view text);

}  // namespace brusk::account
