#pragma once
// The social part of the app state: the ends of the channels to the two
// social workers, the social record and talk state the poll keeps up to
// date, the chat rooms, the chat window's channels, tabs and pop-ups, the
// chat settings and the Listen Together inbox. Only the interface thread
// touches it. A sign-out replaces it whole with `new_social_state`, which
// drops the channel ends so the old workers end by themselves.
//
// What other parts of the app read here:
//   - `net.model` (SocialModel): friends, requests, presence, whispers and
//     unread counts, favourites, the service's error code;
//   - `net.talk` (TalkState): the Brusk Net window's places, lines, counts,
//     channel list, notice line and profile cache;
//   - `link_sender`: where client messages go (none before the link starts;
//     a message for an absent sender is dropped);
//   - `together_inbox`: Listen Together news for the music player, in
//     arrival order, emptied by the frame update.
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/block_report.h"
#include "app/social/outbox.h"
#include "app/social/rooms.h"
#include "app/social/settings.h"
#include "brusk-net-client/link_thread.h"
#include "brusk-net-client/talk_state.h"
#include "brusk-protocol/server_message.h"
#include "look/ui.h"
#include "look/video.h"

namespace brusk::app::social {

using net_client::ChatLine;
using protocol::ChannelInfo;
using protocol::ChannelKey;
using protocol::ClientMessage;
using TogetherEvent = protocol::TogetherNews;
using MonoClock = std::chrono::steady_clock;

// One chat room as the poll keeps it: lines sorted by id, no repeats, the
// newest 200; and the room's notice.
struct RoomView {
  std::vector<RoomLine> lines;
  RoomNotice notice;
  // The ids of rows too large to read, skipped, in order; none older than
  // the lines kept.
  std::vector<std::uint64_t> left_out;
};
inline constexpr std::size_t kRoomViewLines = 200;

// One open whisper conversation; at most three, oldest first.
struct ChatTab {
  std::string code;
  std::string draft;
  bool folded = false;
  bool operator==(const ChatTab&) const = default;
};
inline constexpr std::size_t kMostChatTabs = 3;

// The emoji picker's search and category tab; none counts as "All".
struct EmojiPickerState {
  std::string query;
  std::optional<std::string> category;
};

inline constexpr std::string_view kSignInToSeeFriends = "Sign in to see your friends.";
inline constexpr std::uint8_t kNoRoomView = 2;
// The speech balloon, the channel editor's first picture.
inline constexpr std::string_view kSpeechBalloon = "\xF0\x9F\x92\xAC";

struct SocialState {
  SocialState() = default;
  SocialState(SocialState&&) = default;
  SocialState& operator=(SocialState&&) = default;

  // ---- the workers' channel ends; none until they start
  std::optional<net_client::RequestChannel::Sender> link_sender;
  std::optional<net_client::LinkEventChannel::Receiver> link_receiver;
  std::optional<RoomCommands::Sender> rooms_sender;
  std::optional<RoomEvents::Receiver> rooms_receiver;

  // ---- the moving scene behind the Brusk Net column
  look::LivingPanel living_panel{look::LivingClip::SocialLivingPanel};

  // ---- the link
  bool link_connected = false;
  std::string link_reason = std::string(kSignInToSeeFriends);
  std::optional<std::string> last_icon_sent;
  std::uint8_t social_status = 0;  // 0 checking, 1 offline, 2 signed out, 3 not connected, 4 online

  // ---- the social record, talk state and group pages
  net_client::SocialState net;
  std::vector<TogetherEvent> together_inbox;
  // A party link the player clicked in a chat line, for the frame update.
  std::optional<std::string> together_link_clicked;
  // Whispers and channel lines sent and not echoed yet, or not delivered.
  Outbox outbox;

  // ---- chat rooms (World 0, Lfg 1)
  std::map<RoomKind, RoomView> room_views;
  std::map<RoomKind, std::string> room_pending;  // handed to the rooms thread, not answered yet
  std::map<RoomKind, std::string> room_drafts;
  std::map<RoomKind, std::string> room_errors;
  std::uint64_t room_line_marks[2] = {0, 0};     // the highest id handed to the talk state

  // ---- chat channels as the chat window keeps them
  std::vector<ChannelInfo> channel_list;
  std::optional<ChannelKey> chosen_channel;
  std::vector<std::pair<ChannelKey, std::vector<ChatLine>>> channel_lines;  // at most 20 lines each
  std::vector<std::pair<ChannelKey, std::vector<std::uint64_t>>> channel_seen_ids;  // at most 20 each
  std::vector<std::pair<ChannelKey, std::string>> channel_drafts;
  std::string channel_status_text;
  bool channels_window_open = false;
  // The chat window's rectangle while it asks for the channels window this
  // frame (the window is drawn later, over the page).
  std::optional<look::Rect> channels_window_chat;
  // Where the chat window's message row stands this frame, or will stand
  // once its view has one (the rooms come a moment after signing in): a
  // music player window placed over the page keeps clear of it.
  std::optional<look::Rect> message_row_place;
  std::optional<MonoClock::time_point> channel_request_time;
  // The channel editor.
  std::optional<ChannelKey> channel_editor_target;
  std::string channel_editor_name;
  std::string channel_editor_picture = std::string(kSpeechBalloon);
  std::vector<std::string> channel_editor_invitees;

  // ---- the chat window
  std::vector<ChatTab> chat_tabs;
  std::uint8_t room_view = 0;  // 0 World, 1 Lfg, 2 none
  bool chat_menu_open = false;
  bool emoji_picker_open = false;
  EmojiPickerState picker;
  std::uint8_t option_section = 1;  // 0 My text, 1 Reading, 2 Window
  ChatPrefs prefs;

  // ---- the Brusk Net window's flag and the block and report card
  bool brusk_net_open = false;
  std::optional<PlayerReportForm> report_form;
};

// The friends panel's own fields: they live for the window's life, across
// sign-outs.
struct FriendsPanelState {
  std::string friend_search;
  std::string friend_code_entry;
  bool add_box_open = false;
  std::optional<double> code_copied_at;  // the input clock of the last Copy
  enum class Picture : std::uint8_t { NotTried, Failed, Loaded };
  Picture picture = Picture::NotTried;
  look::Texture friends_picture;
};

// A fresh social part: every field at its start value and the chat settings
// read from the file.
SocialState new_social_state();
SocialState new_social_state(ChatPrefs prefs);

// The per-key lists of the chat window's channel state.
template <class V>
V* find_by_key(std::vector<std::pair<ChannelKey, V>>& list, const ChannelKey& key) {
  for (auto& [k, v] : list)
    if (k == key) return &v;
  return nullptr;
}
template <class V>
const V* find_by_key(const std::vector<std::pair<ChannelKey, V>>& list, const ChannelKey& key) {
  for (const auto& [k, v] : list)
    if (k == key) return &v;
  return nullptr;
}
template <class V>
V& entry_by_key(std::vector<std::pair<ChannelKey, V>>& list, const ChannelKey& key) {
  if (V* v = find_by_key(list, key)) return *v;
  list.emplace_back(key, V{});
  return list.back().second;
}
template <class V>
void erase_by_key(std::vector<std::pair<ChannelKey, V>>& list, const ChannelKey& key) {
  std::erase_if(list, [&](const auto& e) { return e.first == key; });
}

// The channel key's text form: "World", "Lfg" or "Private(7)".
std::string channel_key_text(const ChannelKey& key);

// Puts a client message on the link; false (and dropped) without one.
bool send_to_link(const SocialState& social, ClientMessage message);
// The same for a message that may carry a line the player wrote: a whisper,
// private channel or group channel line put on the link waits in the outbox
// for its echo. A channel or group channel line whose same words to the same
// place are still on their way is not sent again (false): its box keeps the
// words until the echo, and a second Enter there is not a second line.
bool send_line_to_link(SocialState& social, ClientMessage message, MonoClock::time_point now);

}  // namespace brusk::app::social
