#pragma once
// The social service's address, derived once from the account service's.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brusk::net_client {

struct SocialAddress {
  std::string host;  // ASCII letters lower-cased, never empty
  std::uint16_t port = 443;
  bool secure = true;  // wss; plain ws only to this PC
  bool operator==(const SocialAddress&) const = default;
};

// "https://host[:port][/...]" is secure (port 443 when none is written);
// "http://" only with the host 127.0.0.1 or localhost, always on port 8792.
std::optional<SocialAddress> parse_social_address(std::string_view service_address);

}  // namespace brusk::net_client
