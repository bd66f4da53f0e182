#pragma once
// Applies what the social link delivers to the interface's social records,
// once per event in arrival order, on the interface thread.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "brusk-net-client/link_event.h"
#include "brusk-net-client/talk_state.h"

namespace brusk::net_client {

// What the poll keeps beside the social state for the pages that show it.
struct SocialInbox {
  std::string disconnect_reason;
  std::optional<std::string> channel_error;  // shown as given, or the fixed sentence
  std::map<std::string, protocol::ProfileCard> profiles;  // by friend code
  std::optional<protocol::OwnProfileReply> own_profile;
  std::optional<protocol::ProfileMoments> moments;
  std::optional<std::uint32_t> profile_refusal;
  std::vector<protocol::TogetherNews> together;  // queued for the music player
};

// Applies one link event and gives the requests it calls for (the channel
// list after every Connected).
std::vector<ClientMessage> apply_link_event(SocialState& state, SocialInbox& inbox, const LinkEvent& event,
                                            const ConversationOpen& open = {});

// A room line of a chat channel, kept under the room's key with the same
// 200-line and 200-id limits as group channels.
void add_room_line(SocialState& state, const protocol::ChannelLine& line, bool count_unread);

// A channel error text is shown when it reads as a sentence.
bool reads_as_sentence(std::string_view text);

}  // namespace brusk::net_client
