#pragma once
// The player's side of chat channels in the chat window: the strip of view
// buttons (private channels, the World and LFG rooms, open conversations and
// "+ Channels"), the "Chat channels" window with a row per channel and the
// editor that makes or edits a channel, and the Recent chats rows. Every
// change is a request to the service; the lists change only when the
// service sends a new one.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/social/social_state.h"
#include "app/social/status_line.h"
#include "look/emoji.h"
#include "look/kit.h"
#include "look/ui.h"

namespace brusk::app::social {

// What the chat window shows this frame.
struct ChatView {
  enum Kind : std::uint8_t { Channel, Room, Conversation, RecentChats };
  Kind kind = RecentChats;
  ChannelKey channel;
  RoomKind room = kWorldRoom;
  std::string code;  // the conversation's friend code
  bool operator==(const ChatView&) const = default;
};
// A chosen channel wins; else the room while the rooms worker runs (unless
// its channel is listed with its button off); else the newest conversation;
// else Recent chats.
ChatView choose_chat_view(const SocialState& social);

// The channel pictures, in order.
inline constexpr std::string_view kChannelPictures[] = {
    "\xF0\x9F\x92\xAC", "\xE2\xAD\x90",     "\xF0\x9F\x94\xA5", "\xF0\x9F\x8C\x99",
    "\xE2\x9A\x94",     "\xF0\x9F\x8C\xBF", "\xF0\x9F\x8E\xAF", "\xE2\x9D\xA4\xEF\xB8\x8F"};

// Whether the editor may send: a trimmed name of 1 to 32 characters without
// control characters or < > ^ |, and one of the channel pictures.
bool channel_editor_valid(std::string_view name, std::string_view picture);
// The requests "Create and invite" or "Save and invite" sends.
std::vector<protocol::ChannelRequest> channel_editor_requests(const SocialState& social);
// Ticking a friend in the editor (at most 63 invitees); unticking removes
// every copy.
void tick_invitee(std::vector<std::string>& invitees, const std::string& code, bool ticked);

struct ConversationEntry {
  std::string code;
  std::string text;  // the friend's name (or code), and the unread count in parentheses
};
std::vector<ConversationEntry> conversation_entries(const SocialState& social);

struct StripChoice {
  std::optional<ChannelKey> channel;
  std::optional<RoomKind> room;
  std::optional<std::string> conversation;
};
StripChoice channel_views_strip(look::Area& ui, const look::LookKit& kit, SocialState& social,
                                look::EmojiPictures& emoji, const ChatView& view,
                                const std::vector<ConversationEntry>& conversations, float right);

std::vector<protocol::ChannelRequest> chat_channels_body(look::Area& ui, SocialState& social,
                                                         const std::vector<protocol::FriendEntry>& friends,
                                                         const look::LookKit& kit, look::EmojiPictures& emoji);

// The Recent chats rows; the chosen conversation's friend code.
std::optional<std::string> recent_chat_rows(look::Area& ui, const std::vector<RecentChatEntry>& entries,
                                            const std::map<std::string, std::uint64_t>& unread,
                                            look::EmojiPictures& emoji);

}  // namespace brusk::app::social
