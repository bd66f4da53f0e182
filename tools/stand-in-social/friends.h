#pragma once
// The demo player's friends and chat channels in the social stand-in, kept
// for the player (not the connection) and, with a kept state file, from one
// start of the stand-in to the next. Every friend action (add, accept, decline, remove,
// favourite, unfavourite), block, report and channel request is answered as
// the service answers it: with the new friend list, favourites or channel
// list, a status sentence, or a refusal. Without --demo the lists start
// empty (World and Looking for Group only).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "brusk-protocol/client_message.h"
#include "brusk-protocol/server_message.h"
#include "tools/stand-in-social/kept_state.h"

namespace brusk::stand_in_social {

class DemoFriends {
 public:
  DemoFriends(std::string own_code, bool demo);
  // The friends part of a demo connection's greeting: the list, presences,
  // a detail, the favourites and a waiting whisper.
  std::vector<protocol::ServerMessage> greeting(std::uint64_t now) const;
  // The replies to a friend action, block, report or icon (empty for others).
  std::vector<protocol::ServerMessage> answer(const protocol::ClientMessage& message);
  // One more online friend, or one more request.
  void add_friend(std::string code, std::string name);
  void add_request(protocol::TextPair request);
  // A friend's name, and whether the friend is online.
  std::optional<std::string> name_of(std::string_view code) const;
  bool online(std::string_view code) const;
  // What the player changed, into and out of the kept state.
  void keep(KeptState& state) const;
  void restore(const KeptState& state);

 private:
  protocol::FriendList list() const;
  const protocol::FriendEntry* friend_of(std::string_view code) const;
  bool is_blocked(std::string_view code, std::string_view name) const;
  std::string own_code_;
  std::vector<protocol::FriendEntry> friends_;
  std::vector<protocol::TextPair> requests_;
  std::vector<std::string> favourites_;
  std::vector<std::string> blocked_;
};

class DemoChannels {
 public:
  explicit DemoChannels(bool demo);
  // The replies to a channel request other than a line (lines and history
  // stay with the connection's loop); empty for others.
  std::vector<protocol::ServerMessage> answer(const protocol::ChannelRequest& request);
  bool knows(const protocol::ChannelKey& key) const;
  void keep(KeptState& state) const;
  void restore(const KeptState& state);

 private:
  protocol::ServerMessage list() const;
  std::vector<protocol::ChannelInfo> channels_;
  std::uint64_t next_id_ = 20;
};

}  // namespace brusk::stand_in_social
