#include "brusk-net-client/social_address.h"

namespace brusk::net_client {

std::optional<SocialAddress> parse_social_address(std::string_view text) {
  SocialAddress out;
  if (text.starts_with("https://")) {
    out.secure = true;
    text.remove_prefix(8);
  } else if (text.starts_with("http://")) {
    out.secure = false;
    text.remove_prefix(7);
  } else {
    return std::nullopt;
  }
  std::string_view authority = text.substr(0, text.find('/'));
  std::string_view host = authority;
  std::uint16_t port = 443;
  if (auto colon = authority.rfind(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    std::string_view digits = authority.substr(colon + 1);
    if (digits.starts_with('+')) digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;  // also a lone "+"
    std::uint32_t value = 0;
    for (char ch : digits) {
      if (ch < '0' || ch > '9') return std::nullopt;
      value = value * 10 + static_cast<std::uint32_t>(ch - '0');
      // Checked after each digit, so a long run of digits fails before the value can overflow.
      if (value > 65535) return std::nullopt;
    }
    port = static_cast<std::uint16_t>(value);
  }
  if (host.empty()) return std::nullopt;
  if (!out.secure) {
    // Plain links stay on this PC, on the social service's own port.
    if (host != "127.0.0.1" && host != "localhost") return std::nullopt;
    // Any port written in a plain address is replaced.
    port = 8792;
  }
  out.port = port;
  out.host.assign(host);
  // Only ASCII capitals are lowered.
  for (char& ch : out.host)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return out;
}

}  // namespace brusk::net_client
