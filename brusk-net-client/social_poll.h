#pragma once
// What the social poll applies to the talk state, the Brusk Net window's
// copy of the social world: chat channel news (the second pass; the chat
// window keeps its own copy), profile replies and room or channel lines.
// Interface thread only.
#include <cstdint>
#include <string>
#include <string_view>

#include "brusk-net-client/talk_state.h"

namespace brusk::net_client {

// Server message kind 10 for the talk state: the channel list, a history,
// one line, a channel gone. A refused request is the chat window's to show
// (its Chat channels window); nothing of it is kept here. Afterwards a channel page that is no longer listed (or only as an
// invitation) gives way to the Friends page.
void apply_channel_news(SocialState& state, const protocol::ChannelNews& news);

// Server message kind 14: the page record, the 32-profile cache, the
// moments list and the error code.
void apply_profile_news(TalkState& talk, const protocol::ProfileNews& news);

// One new line of a chat room or chat channel into its place: repeats (by
// id) are dropped; the player's own line removes an equal composer text;
// another player's line counts as unread (and as a mention of `own_name`)
// unless the place is open. At most 200 lines and 200 seen ids are kept.
void take_room_line(SocialState& state, ChannelKey key, std::uint64_t id, ChatLine line);

// Whether the open place shows this chat room or channel.
bool is_open_place_of(const PlaceKey& open, ChannelKey key);

}  // namespace brusk::net_client
