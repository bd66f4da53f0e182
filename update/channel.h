#pragma once
// The update job's channel: many senders, one receiver, unbounded. A send
// tells whether the receiving side is still there.
#include "brusk-basics/channel.h"
#include "update/types.h"

namespace brusk::update {

using UpdateChannel = basics::Channel<UpdateMessage>;

}  // namespace brusk::update
