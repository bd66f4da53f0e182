#pragma once
// The social poll: the one place where what the two social workers deliver
// enters the app state. It runs on the interface thread once a frame, and
// again first thing in the chat window, the friends panel and the chat
// boxes; each run takes everything that has arrived, without waiting, and
// applies it in arrival order. A run that finds nothing changes nothing.
#include "app/social/social_state.h"

namespace brusk::app::social {

void poll_social(SocialState& social, MonoClock::time_point now = MonoClock::now());

// The steps of a run, for tests and for the chat window's own tests.

// Takes every waiting room event: notices and lines at once, sent and
// failed lines after the channel is empty.
void apply_room_events(SocialState& social);
// Hands the room lines that are new since the last run to the talk state.
void hand_over_room_lines(SocialState& social);
// Server message kind 10 for the chat window: the channel list, histories,
// single lines (20 kept), gone channels and refused requests (shown in the
// Chat channels window when they come within 15 seconds of a request).
void apply_channel_news_to_window(SocialState& social, const protocol::ChannelNews& news, MonoClock::time_point now);
// One link event, as the poll applies it.
void apply_link_event(SocialState& social, const net_client::LinkEvent& event, MonoClock::time_point now);

inline constexpr std::size_t kWindowChannelLines = 20;
inline constexpr auto kChannelAnswerWindow = std::chrono::seconds(15);
inline constexpr std::string_view kChannelChangeFailed = "That channel change did not work. Try again in a moment.";

}  // namespace brusk::app::social
