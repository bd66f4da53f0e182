#pragma once
// The player's lines that Brusk Net has not confirmed, drawn under a feed's
// lines: greyed "You: text" while it waits; once it is known not to have
// arrived, also "Not delivered" (hovering says why) with "Send again" (while
// the link is up) and "Let go".
#include <vector>

#include "app/social/chat_lines.h"
#include "app/social/outbox.h"
#include "app/social/social_state.h"

namespace brusk::app::social {

inline constexpr std::string_view kSendAgain = "Send again";
inline constexpr std::string_view kLetGo = "Let go";

// Draws the rows at the cursor and applies their buttons.
void outbox_rows(look::Area& ui, SocialState& social, const FeedLook& look,
                 const std::vector<const OutgoingLine*>& lines);

// What a feed draws under its lines for a whisper conversation or a channel
// (nothing when no line of it waits).
std::function<void(look::Area&)> whisper_outbox_rows(SocialState& social, const FeedLook& look, std::string code);
std::function<void(look::Area&)> channel_outbox_rows(SocialState& social, const FeedLook& look,
                                                     protocol::ChannelKey channel);
std::function<void(look::Area&)> group_outbox_rows(SocialState& social, const FeedLook& look, std::uint64_t group,
                                                   std::uint64_t channel);

}  // namespace brusk::app::social
