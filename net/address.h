#pragma once
// Which addresses the general client may talk to: HTTPS to a named host, or
// plain HTTP to 127.0.0.1 when the caller's client allows it.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace brusk::net {

struct NetAddress {
  std::string host;  // ASCII letters lower-cased; "127.0.0.1" for plain
  std::string path;  // never empty; the query stays in it
  std::uint16_t port = 443;
  bool secure = true;
  bool operator==(const NetAddress&) const = default;
};

// A finished lower-case sentence on refusal.
std::expected<NetAddress, std::string> parse_net_address(std::string_view text,
                                                         bool allow_local_http);

// The next address from a redirect's (trimmed) Location value.
std::expected<NetAddress, std::string> resolve_redirect(std::string_view location,
                                                        const NetAddress& current,
                                                        bool allow_local_http);

// The Host header value: the host, plus ":port" when not the scheme's default.
std::string host_value(const NetAddress& address);

}  // namespace brusk::net
