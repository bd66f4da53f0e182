#pragma once
// The interface through which the game start and developer Play ask the
// launcher's account side for play passes and world sign-in grants, and have
// the game's requests in the pass folder served. The account keeper is its one
// implementation; the game start needs only this header.
#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "brusk-basics/secret.h"
#include "brusk-pass/folder.h"
#include "brusk-pass/world_login.h"

namespace brusk::pass {

// How the pass session is doing, as serving reports it.
struct RenewedAgain {
  bool operator==(const RenewedAgain&) const = default;
};
struct RenewalFailing {
  bool operator==(const RenewalFailing&) const = default;
};
struct Ended {
  std::string text;  // a sentence for the player
  bool operator==(const Ended&) const = default;
};
using KeeperNote = std::variant<RenewedAgain, RenewalFailing, Ended>;

// The start log's line for a note.
std::string_view keeper_note_log_line(const KeeperNote& note);

struct PlayPassOutcome {
  enum class Kind : std::uint8_t {
    Issued,
    Trouble,  // no usable answer, or the service is busy or down: try again later
    Refused,  // every other failure
  };
  Kind kind = Kind::Issued;
  std::string text;  // a sentence for the player; empty when issued
  bool operator==(const PlayPassOutcome&) const = default;
};

struct OnlineGrant {
  basics::SecretBuffer grant;  // the token text handed to the game; wiped when dropped
  std::string lobby_code;  // 4 to 12 characters A-Z, 0-9
  WorldLoginGrant checked;
  std::chrono::steady_clock::time_point obtained;
};

// The world sign-in's answers while the game's start has no session yet:
// the pass thread opens one once it has seen the game's start number.
inline constexpr std::string_view kWorldSignInNoSession = "World sign-in has no validated session.";
inline constexpr std::string_view kWorldSignInSessionChanged = "World sign-in session changed.";

class PassHost {
 public:
  virtual ~PassHost() = default;
  virtual const std::filesystem::path& pass_host_folder() const = 0;
  virtual void set_world_service(std::optional<std::string> service_id) = 0;
  // The grant token text, or a sentence for the player.
  virtual std::expected<basics::SecretBuffer, std::string> request_world_grant() = 0;
  virtual std::expected<OnlineGrant, std::string> request_online_grant() = 0;
  virtual PlayPassOutcome issue_play_pass(const StartNumber& start) = 0;
  virtual std::optional<KeeperNote> serve_game_requests() = 0;
  virtual void end_pass_session() = 0;
  virtual void set_serving_paused(bool paused) = 0;
  virtual std::vector<std::string> take_keeper_events() = 0;
};

}  // namespace brusk::pass
