#pragma once
// World sign-in grants: signed "brusk-world-login-v1" tokens that let the game
// enter one world service for one game start, valid for at most a minute.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "brusk-pass/pass.h"
#include "brusk-pass/token.h"

namespace brusk::pass {

struct WorldLoginService {
  std::string service_id;
  std::string tls_name;
  std::string realmd_endpoint;
  std::string world_endpoint;
  bool operator==(const WorldLoginService&) const = default;
};

struct WorldLoginGrant {
  std::uint32_t v = 0;
  std::string audience;
  std::string account;
  std::string start;
  WorldLoginService service;
  std::string nonce;
  std::uint64_t issued_at = 0;
  std::uint64_t expires_at = 0;
  std::optional<std::string> display_name;
  std::vector<std::string> rewards;
  bool operator==(const WorldLoginGrant&) const = default;
};

inline constexpr std::string_view kWorldLoginScheme = "brusk-world-login-v1";
inline constexpr std::string_view kWorldLoginAudience = "brusk-world-login";

// `now` in seconds since 1970. Malformed, BadSignature or NotCurrent.
std::expected<WorldLoginGrant, TokenError> verify_world_login(std::string_view token,
                                                              std::span<const TokenKey> keys,
                                                              std::uint64_t now);

bool grant_is_well_formed(const WorldLoginGrant& grant);

// 1 to 253 bytes of dot-separated labels of 1 to 63 letters, digits and
// hyphens, none beginning or ending with a hyphen.
bool is_dns_host_name(std::string_view text);
// A host (DNS name, IPv4 or IPv6, brackets allowed) and a port 1 to 65535,
// split at the last colon.
bool is_endpoint(std::string_view text);

// The values are bearer secrets: callers wipe them once copied.
using HeaderPair = std::pair<std::string_view, std::string>;
// x-brusk-session and x-brusk-renew with the tokens in base64url; none when a
// token is empty, over 1024 bytes or holds a control character.
std::optional<std::array<HeaderPair, 2>> world_login_headers(std::string_view session_token,
                                                             std::string_view renew_token);

}  // namespace brusk::pass
