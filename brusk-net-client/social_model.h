#pragma once
// The app's social model as the social protocol keeps it: the player's own
// code and name, friends with their presence and details, whisper lines and
// their unread counts, chat channels, and the service's last words.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "brusk-protocol/server_message.h"
#include "brusk-protocol/social_action.h"

namespace brusk::net_client {

using protocol::ChannelInfo;
using protocol::FriendEntry;
using protocol::FriendList;
using protocol::ServerMessage;
using protocol::StoredLine;
using protocol::TextPair;

struct FriendNote {
  std::uint8_t byte = 0;
  std::string text;
  bool operator==(const FriendNote&) const = default;
};

struct SocialModel {
  std::string friend_code;  // of the last Welcome
  std::string own_name;
  std::optional<FriendList> friend_list;              // absent until the first FriendList
  std::map<std::string, std::uint8_t> friend_states;  // 0 offline, 1 launcher, 2 game, 3 away
  std::map<std::string, FriendNote> friend_details;
  std::uint64_t detail_changes = 0;
  std::map<std::string, std::vector<StoredLine>> whispers;  // by the other player's code
  std::map<std::string, std::uint64_t> unread_whispers;
  std::vector<ChannelInfo> channels;  // of the last ChannelList
  std::optional<std::uint32_t> refusal;
  std::string status_text;
  std::vector<TextPair> name_pairs;
  std::vector<std::string> favourites;  // sorted, no repeats
};

// Whether the conversation with a code is in front of the player (the open
// view or an unfolded chat box): its lines then do not count as unread.
using ConversationOpen = std::function<bool(std::string_view code)>;

// Applies the kinds the social model keeps (0-3, 5, 6, 11-13, 17); the others
// are left to their own appliers.
void apply_social_message(SocialModel& model, const ServerMessage& message, const ConversationOpen& open);

}  // namespace brusk::net_client
