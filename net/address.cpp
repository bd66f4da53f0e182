#include "net/address.h"

#include <algorithm>

#include "net/text_rules.h"

namespace brusk::net {
namespace {

constexpr std::string_view kTooLong = "the address is too long or has spaces";
constexpr std::string_view kScheme = "the address must start with https://";
constexpr std::string_view kUserOrNumber = "the address may not carry a name, password or number address";
constexpr std::string_view kBadPort = "the address has a bad port";
constexpr std::string_view kNeedsHost = "the address needs a host name";
constexpr std::string_view kBadPath = "the address has a bad path";

// Only ASCII letters, digits and "/-_.~%?=&+" pass. Bytes of 0x80 and above are refused before
// isalnum can see them, so a locale cannot widen the set. A '#' fragment also fails.
bool path_allowed(std::string_view path) {
  return std::all_of(path.begin(), path.end(), [](char c) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u >= 0x80) return false;
    if (std::isalnum(u)) return true;
    return std::string_view("/-_.~%?=&+").find(c) != std::string_view::npos;
  });
}

bool secure_host_allowed(std::string_view host) {
  if (host.empty() || host.size() > 253) return false;
  for (char c : host) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
    if (!ok) return false;
  }
  if (host.front() == '-' || host.front() == '.' || host.back() == '-' || host.back() == '.') return false;
  if (host.find("..") != std::string_view::npos) return false;
  // Some label must hold something other than digits: no number addresses.
  return std::any_of(host.begin(), host.end(), [](char c) { return !(c >= '0' && c <= '9') && c != '.'; });
}

}  // namespace

std::expected<NetAddress, std::string> parse_net_address(std::string_view text,
                                                         bool allow_local_http) {
  // The 300-character cap and the space check run before any splitting.
  if (text.size() > 300 || has_space_or_control(text)) return std::unexpected(std::string(kTooLong));
  bool secure;
  std::string_view rest;
  if (text.starts_with("https://")) {
    secure = true;
    rest = text.substr(8);
  } else if (text.starts_with("http://")) {
    secure = false;
    rest = text.substr(7);
  } else {
    return std::unexpected(std::string(kScheme));
  }
  std::string_view authority = rest;
  std::string_view path = "/";
  if (auto slash = rest.find('/'); slash != std::string_view::npos) {
    authority = rest.substr(0, slash);
    path = rest.substr(slash);
  }
  // A '@' would carry a user name or password, and a '[' an IPv6 literal.
  if (authority.find('@') != std::string_view::npos || authority.find('[') != std::string_view::npos)
    return std::unexpected(std::string(kUserOrNumber));
  std::uint16_t port = secure ? 443 : 80;
  std::string_view host_text = authority;
  // The port follows the last colon. "a.b:8443" gives host "a.b" and port 8443.
  if (auto colon = authority.rfind(':'); colon != std::string_view::npos) {
    auto p = parse_port(authority.substr(colon + 1));
    if (!p) return std::unexpected(std::string(kBadPort));
    port = *p;
    host_text = authority.substr(0, colon);
  }
  std::string host = ascii_lower(host_text);
  if (secure) {
    if (!secure_host_allowed(host)) return std::unexpected(std::string(kNeedsHost));
  } else if (!allow_local_http || host != "127.0.0.1") {
    return std::unexpected(std::string(kScheme));
  }
  if (!path_allowed(path)) return std::unexpected(std::string(kBadPath));
  return NetAddress{std::move(host), std::string(path), port, secure};
}

std::expected<NetAddress, std::string> resolve_redirect(std::string_view location,
                                                        const NetAddress& current,
                                                        bool allow_local_http) {
  // A lone-slash location such as "/next" keeps the host, port and scheme and swaps only the path.
  // A "//host" location goes through the full parse and is refused there.
  if (location.starts_with("/") && !location.starts_with("//")) {
    if (!path_allowed(location)) return std::unexpected(std::string(kBadPath));
    NetAddress next = current;
    next.path = std::string(location);
    return next;
  }
  auto next = parse_net_address(location, allow_local_http);
  if (!next) return next;
  // Refuses a step down from https to plain http.
  if (current.secure && !next->secure) return std::unexpected(std::string("a redirect from https to http"));
  return next;
}

// A secure address on port 443 gives "example.org", and on port 8443 it gives "example.org:8443".
std::string host_value(const NetAddress& address) {
  std::uint16_t standard = address.secure ? 443 : 80;
  if (address.port == standard) return address.host;
  return address.host + ":" + std::to_string(address.port);
}

}  // namespace brusk::net
