#pragma once
// The demo player's guild world in the social stand-in: one guild (the
// player's Main guild) and one allegiance with channels, ranks, members,
// party posts, events and Hero moments, and the player's profile. It keeps
// its state for the player (kept_state.h) and answers each request with the
// group's new list, as the service does.
#include <cstdint>
#include <string>
#include <vector>

#include "brusk-protocol/client_message.h"
#include "brusk-protocol/server_message.h"
#include "tools/stand-in-social/kept_state.h"

namespace brusk::stand_in_social {

class DemoGuild {
 public:
  DemoGuild(std::string own_code, std::string own_name, std::uint64_t now);
  // What a connection is told after the friends: groups, details, members,
  // posts, events, moments and the records page.
  std::vector<protocol::ServerMessage> greeting() const;
  // The replies to a group or profile request (empty for others).
  std::vector<protocol::ServerMessage> answer(const protocol::ClientMessage& message, std::uint64_t now);
  // What the player changed, into and out of the kept state.
  KeptGuild kept() const;
  void restore(const KeptGuild& kept);

  static constexpr std::uint64_t kGuildId = 41;
  static constexpr std::uint64_t kAllegianceId = 52;

 private:
  protocol::GroupDetail detail(std::uint64_t id) const;
  protocol::GroupMembers members(std::uint64_t id) const;
  protocol::ProfileCard card_of(std::string_view code) const;
  protocol::OwnProfileReply own_profile() const;
  std::string own_code_, own_name_;
  bool rules_accepted_ = false;
  std::vector<protocol::PartyPost> posts_;
  std::vector<protocol::GroupEvent> events_;
  std::vector<protocol::GroupEntry> moments_;
  std::uint64_t next_id_ = 1000;
  // The own profile's editable look and who sees each part.
  std::string portrait_ = "class:mage", banner_ = "ashfield", title_, motto_ = "Hold the gate.";
  std::vector<protocol::ProfileBlock> blocks_;
  std::array<protocol::Choice<3>, 9> audiences_{};
  bool appear_offline_ = false;
};

}  // namespace brusk::stand_in_social
