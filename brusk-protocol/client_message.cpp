#include "brusk-protocol/client_message.h"

namespace brusk::protocol {

std::vector<std::uint8_t> write_client_message(const ClientMessage& message) { return write_whole(message); }

std::expected<ClientMessage, WireError> read_client_message(std::span<const std::uint8_t> bytes) {
  return read_whole<ClientMessage>(bytes);
}

}  // namespace brusk::protocol
