#pragma once
// Small pieces the chat window and the friends panel share: the social
// status line (dot, word and hover sentence), the notice shown until the
// player's chat player exists, room lines as chat lines, and the entries of
// the Recent chats list.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/social/social_state.h"
#include "look/ui.h"

namespace brusk::app::social {

// The word and hover sentence of a status byte (3 hovers with the link's
// reason). A link refused for a message too large to read is not
// "Connecting": the launcher waits minutes before it tries again, so the
// line says what happened.
std::string_view social_status_word(std::uint8_t status, std::string_view link_reason = {});
std::string social_status_hover(std::uint8_t status, std::string_view link_reason);
inline constexpr std::string_view kTooMuchWord = "Brusk Net sent too much";

// The line with its dot centred at (x + 4, y).
look::Response social_status_line(const SocialState& social, look::Area& ui, float x, float y);
// "Play once to unlock chat" with its hover sentence.
look::Response play_once_notice(look::Area& ui);

ChatLine room_line_to_chat_line(const RoomLine& line, std::string_view own_code);

struct RecentChatEntry {
  std::string code;
  std::uint64_t time = 0;  // of the conversation's last line
  std::string preview;     // "{name}: {writer}: {text}"
  // The preview's parts, each drawn cut to its share of the row.
  std::string name, writer, text;
  bool operator==(const RecentChatEntry&) const = default;
};
// One entry per conversation with lines, in friend-code order.
std::vector<RecentChatEntry> recent_chat_entries(const net_client::SocialModel& model);

}  // namespace brusk::app::social
