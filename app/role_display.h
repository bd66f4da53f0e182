#pragma once
// Keeps one fresh role-display claim while the player is signed in: takes
// the worker's answer, checks it against the nonce that was sent, and asks
// again at most every 30 seconds.
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>

#include "account/account.h"
#include "account/account_api.h"
#include "brusk-basics/channel.h"
#include "brusk-basics/secret.h"
#include "brusk-pass/role_display.h"
#include "look/ui.h"

namespace brusk::app {

using RoleDisplayAnswer = std::expected<pass::RoleDisplayClaim, std::string>;
using RoleDisplayChannel = basics::Channel<RoleDisplayAnswer>;

// What the role-display worker is started with.
struct RoleDisplayRequest {
  RoleDisplayChannel::Sender answer;
  account::ServiceEndpoint service;
  std::string nonce;  // 32 lower-case hexadecimal digits
  basics::SecretBuffer sign_in_key;
  look::RepaintHandle repaint;
};

// Starts the worker that asks the account service for a claim.
class RoleDisplayWorker {
 public:
  virtual ~RoleDisplayWorker() = default;
  virtual void start(RoleDisplayRequest request) = 0;
};

struct RoleDisplayState {
  using Clock = std::chrono::steady_clock;
  std::optional<pass::RoleDisplayClaim> claim;
  bool session_on = false;
  std::uint64_t session_change = 0;
  std::optional<RoleDisplayChannel::Receiver> channel;
  std::string sent_nonce;  // the nonce of the latest request
  std::optional<Clock::time_point> next_request;
};

struct RoleDisplayClock {
  RoleDisplayState::Clock::time_point now;
  std::uint64_t unix_now = 0;  // seconds since 1970 (0 before)
};

// A claim counts only while well formed, current, and carrying the nonce
// that was sent for it.
bool claim_valid(const pass::RoleDisplayClaim& claim, std::string_view sent_nonce, std::uint64_t unix_now);

// One frame's step. `make_nonce` gives a fresh nonce (the system's random
// source); `account` is the process-wide account, null when none was made.
// True when the toolkit should draw again within a second.
bool refresh_role_display(RoleDisplayState& state, account::Account* account, std::string_view service_address,
                          RoleDisplayWorker& worker, const RoleDisplayClock& clock, look::RepaintHandle repaint,
                          const std::function<std::string()>& make_nonce);

// 16 random bytes from the system as 32 lower-case hexadecimal digits; a
// system that gives no random bytes is a fatal error.
std::string random_nonce();

// The held claim's role, none without one.
std::optional<pass::DisplayRole> current_role_display(const RoleDisplayState& state);

}  // namespace brusk::app
