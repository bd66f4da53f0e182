/*
 * The whole-message writer and reader hand the ClientMessage variant to write_whole and
 * read_whole. Each shorthand moves a nested request into its kind's wrapper message.
 */
#include "brusk-protocol/client_message.h"

namespace brusk::protocol {

std::vector<std::uint8_t> write_client_message(const ClientMessage& message) { return write_whole(message); }

std::expected<ClientMessage, WireError> read_client_message(std::span<const std::uint8_t> bytes) {
  return read_whole<ClientMessage>(bytes);
}

ClientMessage channel_request(ChannelRequest r) { return ChannelRequestMessage{std::move(r)}; }
ClientMessage group_request(GroupRequest r) { return GroupRequestMessage{std::move(r)}; }
ClientMessage profile_request(ProfileRequest r) { return ProfileRequestMessage{std::move(r)}; }
ClientMessage together_request(TogetherRequest r) { return TogetherRequestMessage{std::move(r)}; }

}  // namespace brusk::protocol
