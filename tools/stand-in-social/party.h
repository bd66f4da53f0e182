#pragma once
// The stand-in's Listen Together service for one connection: it keeps the
// party the launcher's user is in, answers requests 0 to 10 with party
// states, openings, Left and refusals, and plays a second listener, Wren,
// who joins a party two seconds after it starts, skips to the next song
// four seconds later and seeks to one minute three seconds after that.
// The invites of two friends' own parties, Wren's and Hollis's, can be
// looked up and joined (the demo world's World room links Hollis's).
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "brusk-protocol/client_message.h"
#include "brusk-protocol/server_message.h"

namespace brusk::stand_in_social {

// The invite code of Wren's party, for Look and Join.
inline constexpr const char* kWrenInvite = "feedfacefeedfacefeedfacefeedface";
inline constexpr const char* kWrenParty = "wren-party";
inline constexpr const char* kHollisInvite = "c0ffee00c0ffee00c0ffee00c0ffee00";
inline constexpr const char* kHollisParty = "hollis-party";

class PartyService {
 public:
  using Clock = std::chrono::steady_clock;
  explicit PartyService(std::string own_name) : own_name_(std::move(own_name)) {}

  // What the service answers a Listen Together request.
  std::vector<protocol::ServerMessage> on_request(const protocol::TogetherRequest& request, Clock::time_point now);
  // What the scripted listener does by now.
  std::vector<protocol::ServerMessage> tick(Clock::time_point now);

 private:
  protocol::ServerMessage state(Clock::time_point now) const;
  std::uint64_t ms(Clock::time_point now) const;
  void set_song(const std::string& id, std::uint64_t position, bool playing, const std::string& title,
                std::uint32_t by, Clock::time_point now);

  std::string own_name_;
  Clock::time_point origin_ = Clock::now();
  bool in_party_ = false;
  std::uint32_t you_ = 1, host_ = 1;
  bool everyone_ = false;
  std::vector<protocol::PartyListener> listeners_;
  std::optional<protocol::PartyNowPlaying> playing_;
  std::vector<std::string> queue_;
  std::vector<protocol::PartySuggestion> suggestions_;
  std::string invite_;
  int invites_made_ = 0;
  // The scripted listener's steps, due at these times.
  std::optional<Clock::time_point> wren_joins_, wren_skips_, wren_seeks_;
  // When the player last sent the party's song (a host reports its song and
  // place every ten seconds).
  std::optional<Clock::time_point> player_song_at_;
};

}  // namespace brusk::stand_in_social
