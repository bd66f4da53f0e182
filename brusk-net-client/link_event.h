#pragma once
// What the social link thread hands the interface.
#include <string>
#include <variant>

#include "brusk-protocol/server_message.h"

namespace brusk::net_client {

struct LinkConnected {
  bool operator==(const LinkConnected&) const = default;
};
struct LinkDisconnected {
  std::string reason;  // a finished sentence for the player
  bool operator==(const LinkDisconnected&) const = default;
};
struct LinkMessage {
  protocol::ServerMessage message;
  bool operator==(const LinkMessage&) const = default;
};
using LinkEvent = std::variant<LinkMessage, LinkConnected, LinkDisconnected>;

}  // namespace brusk::net_client
