#pragma once
// The app's own record of the player's standing on Brusk Net: own friend
// code and name, the friend list with its requests, where each friend is
// and how each shows, whispered conversations with their unread counts, the
// favourites, and the service's last status sentence and error code. Only
// the interface thread touches it; `apply_social_message` folds each server
// message into it.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "brusk-net-client/place_key.h"
#include "brusk-protocol/server_message.h"
#include "brusk-protocol/social_action.h"

namespace brusk::net_client {

using protocol::ChannelInfo;
using protocol::FriendEntry;
using protocol::FriendList;
using protocol::ServerMessage;
using protocol::StoredLine;
using protocol::TextPair;
// One line as a feed shows it: sender code, shown name (`sender_display`),
// text, time (`line_value`, seconds since 1970; 0 unknown) and whether it is
// the player's own.
using ChatLine = protocol::StoredLine;

// The service's word on how a friend shows: a game class and an account
// icon text ("class:..." or "icon:...").
struct FriendLook {
  std::uint8_t class_id = 0;
  std::string icon;
  bool operator==(const FriendLook&) const = default;
};

inline constexpr std::uint8_t kNoSocialError = 255;
inline constexpr std::size_t kConversationLines = 200;

// One whisper line the player was shown, as a later greeting is matched
// against it: its time, whether it was the player's own, and its text's
// hash (a conversation remembers marks, not copies of long texts).
struct WhisperMark {
  std::uint64_t time = 0;
  bool mine = false;
  std::size_t text_hash = 0;
  auto operator<=>(const WhisperMark&) const = default;
};

// What one conversation has shown, kept apart from its lines (which trim
// and which Clear empties), so that the whisper history every new link is
// greeted with adds only what was never shown.
struct ShownWhispers {
  std::vector<WhisperMark> marks;  // sorted, at most about kConversationLines
  // Every line older than this was shown; its mark was let go.
  std::uint64_t shown_before = 0;
  // The link `earlier` belongs to, and what was shown before its greeting
  // that its greeting has not repeated yet (each mark matches one line).
  std::uint64_t link = 0;
  std::vector<WhisperMark> earlier;
  std::uint64_t earlier_shown_before = 0;
  std::optional<std::uint64_t> earlier_newest;  // none: nothing was shown before the link
};

struct SocialModel {
  std::string own_code;
  std::string own_name;
  std::vector<TextPair> text_pairs;
  std::optional<FriendList> friend_list;  // absent until the first list
  std::optional<std::string> status_text;
  // Presence updates since the last friend list: 0 offline, 1 launcher,
  // 2 game, 3 away. A friend missing here is judged by the list entry.
  std::map<std::string, std::uint8_t> presence;
  std::map<std::string, FriendLook> looks;
  std::map<std::string, std::vector<ChatLine>> conversations;  // oldest first, at most 200
  std::map<std::string, std::uint64_t> unread;                 // a stored count is at least 1
  std::map<std::string, ShownWhispers> shown;                  // by friend code, as `conversations`
  std::uint64_t links = 0;                                     // greetings (Welcome) so far
  std::set<std::string> favourites;
  std::uint8_t error_code = kNoSocialError;  // 0 to 8, or none
};

// The sentence of a social error code; empty for none.
std::string_view social_error_text(std::uint8_t code);

// Applies the kinds the record keeps (0-3, 5, 6, 11-13, 17); every other
// kind leaves it untouched. `open_place` is the talk state's open place and
// `open_tab_codes` the friend codes of the unfolded chat tabs: whispers from
// a friend shown there raise no unread count.
//
// Whispers: Brusk Net greets every link (its Welcome) with the recent
// whisper history, as plain whisper lines. A line of a link no newer than
// what its conversation had shown before that link is the history: it is
// matched one for one against the lines shown (the same time, side and
// text; two equal lines match two), and a line older than everything the
// conversation still remembers was shown before it trimmed. Only what
// matches nothing is added and counted. Every other line arrived live and is
// always added and counted, however like an earlier one it is. An unread
// count never exceeds the friend's lines the conversation holds.
// Returns false only for a whisper dropped as history already shown, so an
// echo is told from an earlier line with the same words.
bool apply_social_message(SocialModel& model, const ServerMessage& message, const PlaceKey& open_place,
                          const std::vector<std::string>& open_tab_codes);

// The friend with exactly this code, or null.
const FriendEntry* find_friend(const SocialModel& model, std::string_view code);
// The friend's display name, or the code itself for a player who is not one.
std::string friend_name_or_code(const SocialModel& model, std::string_view code);

}  // namespace brusk::net_client
