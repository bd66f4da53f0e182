#pragma once
// Carries out the social actions a social window collected in a frame:
// requests go to the link (World and LFG lines to the rooms thread while it
// runs), a group channel line becomes the request that posts it, opening a
// player's profile asks the talk state for its follow-up requests, and
// block and report actions open the block and report card.
#include <vector>

#include "app/social/social_state.h"
#include "brusk-protocol/social_action.h"

namespace brusk::app::social {

void flush_social_actions(SocialState& social, std::vector<protocol::SocialAction> actions,
                          MonoClock::time_point now = MonoClock::now());

// Sends one channel request, stamping the time of the last channel change
// for every request but List and Open; the chat window stamps every request
// it sends (`always`), opening a channel included.
void send_channel_request(SocialState& social, protocol::ChannelRequest request, MonoClock::time_point now,
                          bool always = false);

}  // namespace brusk::app::social
