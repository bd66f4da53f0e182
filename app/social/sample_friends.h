#pragma once
// The five sample friends a capture run of the friends or mail window shows,
// since a capture run has no network.
#include "app/social/social_state.h"

namespace brusk::app::social {

void seed_sample_friends(SocialState& social);

}  // namespace brusk::app::social
