/*
 * Verifies signed world sign-in tokens and turns them into checked grants. verify_world_login runs
 * fixed steps in order: open_token checks the token against kShape and the keys and yields payload
 * bytes, read_grant parses those bytes as strict JSON into a WorldLoginGrant, grant_is_well_formed
 * applies the per-version and per-field rules, and only then is the time window tested against
 * `now`. The host, endpoint and control-character checks serve those steps and
 * world_login_headers.
 */
#include "brusk-pass/world_login.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>

#include <nlohmann/json.hpp>

#include "brusk-basics/text.h"
#include "brusk-pass/form_checks.h"
#include "brusk-pass/text.h"

namespace brusk::pass {
namespace {

using nlohmann::json;

// Only ASCII bytes pass, so any multi-byte UTF-8 sequence makes an id fail.
bool is_name_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_';
}

// The text must be non-empty and at most `most` bytes, and every byte must be a name character.
bool is_id_text(std::string_view text, std::size_t most) {
  return !text.empty() && text.size() <= most && std::all_of(text.begin(), text.end(), is_name_char);
}

bool is_reward_part_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// The shape is "part:part", split at the first colon, with both parts non-empty and at most 48
// bytes in all. A second colon lands in `b` and fails, since ':' is not a part character. For
// example, "badge:ember-1" passes and "Badge:x" fails on the capital letter.
bool is_reward_id(std::string_view text) {
  if (text.size() > 48) return false;
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string_view a = text.substr(0, colon);
  const std::string_view b = text.substr(colon + 1);
  return !a.empty() && !b.empty() && std::all_of(a.begin(), a.end(), is_reward_part_char) &&
         std::all_of(b.begin(), b.end(), is_reward_part_char);
}

// Valid UTF-8 is decoded scalar by scalar, so C1 controls such as U+0085 (bytes C2 85) are caught.
// Invalid text falls back to a raw byte scan.
bool has_control(std::string_view text) {
  if (!basics::is_valid_utf8(text)) {
    // Raw bytes: C0 controls and DEL; C1 controls only exist as UTF-8 pairs.
    return std::any_of(text.begin(), text.end(), [](char c) {
      const auto b = static_cast<unsigned char>(c);
      return b <= 0x1F || b == 0x7F;
    });
  }
  std::size_t pos = 0;
  while (pos < text.size())
    if (basics::is_control(basics::next_scalar(text, pos))) return true;
  return false;
}

// A null pointer means the service field was absent, and that yields no service. A non-text value
// in any of the four fields rejects the whole service.
std::optional<WorldLoginService> read_service(const json* v) {
  if (!v) return std::nullopt;
  static constexpr std::array<std::string_view, 4> kNames = {"service_id", "tls_name",
                                                             "realmd_endpoint", "world_endpoint"};
  static constexpr std::array<bool, 4> kRequired = {true, true, true, true};
  auto f = payload::fields(*v, kNames, kRequired, 4);
  if (!f) return std::nullopt;
  WorldLoginService s;
  auto a = payload::as_text((*f)[0]);
  auto b = payload::as_text((*f)[1]);
  auto c = payload::as_text((*f)[2]);
  auto d = payload::as_text((*f)[3]);
  if (!a || !b || !c || !d) return std::nullopt;
  return WorldLoginService{std::move(*a), std::move(*b), std::move(*c), std::move(*d)};
}

// Every field is read first and all of them are tested in one place. The two optional fields are
// then handled separately, because their absence is not an error.
std::optional<WorldLoginGrant> read_grant(std::string_view bytes) {
  auto value = payload::parse_strict(bytes);
  if (!value) return std::nullopt;
  static constexpr std::array<std::string_view, 10> kNames = {
      "v", "audience", "account", "start", "service", "nonce", "issued_at", "expires_at",
      "display_name", "rewards"};
  static constexpr std::array<bool, 10> kRequired = {true, true, true, true, true,
                                                     true, true, true, false, false};
  auto f = payload::fields(*value, kNames, kRequired, 8);
  if (!f) return std::nullopt;
  const auto& p = *f;
  WorldLoginGrant g;
  auto v = payload::as_u32(p[0]);
  auto audience = payload::as_text(p[1]);
  auto account = payload::as_text(p[2]);
  auto start = payload::as_text(p[3]);
  // p[4] is passed as a pointer, so a missing service object reaches read_service's null check.
  auto service = read_service(p[4]);
  auto nonce = payload::as_text(p[5]);
  auto issued = payload::as_u64(p[6]);
  auto expires = payload::as_u64(p[7]);
  if (!v || !audience || !account || !start || !service || !nonce || !issued || !expires)
    return std::nullopt;
  g.v = *v;
  g.audience = std::move(*audience);
  g.account = std::move(*account);
  g.start = std::move(*start);
  g.service = std::move(*service);
  g.nonce = std::move(*nonce);
  g.issued_at = *issued;
  g.expires_at = *expires;
  // An absent display_name and a JSON null both leave display_name empty. Any other value must be
  // text.
  if (p[8] && !p[8]->is_null()) {
    auto name = payload::as_text(p[8]);
    if (!name) return std::nullopt;
    g.display_name = std::move(*name);
  }
  // When rewards is present it must be an array whose items are all strings; a null here fails
  // because it is not an array. Their form is checked later, in grant_is_well_formed.
  if (p[9]) {
    if (!p[9]->is_array()) return std::nullopt;
    for (const auto& item : *p[9]) {
      if (!item.is_string()) return std::nullopt;
      g.rewards.push_back(item.get<std::string>());
    }
  }
  return g;
}

// inet_pton needs a NUL-terminated string, hence the std::string parameter. It returns 1 only for
// a complete address in that family.
bool is_ipv4(const std::string& host) {
  in_addr a{};
  return ::inet_pton(AF_INET, host.c_str(), &a) == 1;
}

bool is_ipv6(const std::string& host) {
  in6_addr a{};
  return ::inet_pton(AF_INET6, host.c_str(), &a) == 1;
}

}  // namespace

// An empty label from a leading, trailing or doubled dot fails. For example, "realm-1.example"
// passes, while "a..b" and "-a.b" fail.
bool is_dns_host_name(std::string_view text) {
  if (text.empty() || text.size() > 253) return false;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = text.find('.', start);
    const std::string_view label =
        text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
      return false;
    for (char c : label)
      if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'))
        return false;
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

// The split is at the last colon so that IPv6 colons stay in the host. For example, "[::1]:8085"
// gives host "[::1]", which becomes "::1" after the brackets are stripped, and port 8085. One
// leading '+' on the port is allowed.
bool is_endpoint(std::string_view text) {
  if (text.size() > 320 || has_control(text)) return false;
  const std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return false;
  std::string_view host = text.substr(0, colon);
  std::string_view port = text.substr(colon + 1);
  while (!host.empty() && host.front() == '[') host.remove_prefix(1);
  while (!host.empty() && host.back() == ']') host.remove_suffix(1);
  if (host.empty()) return false;
  // This copy exists only for inet_pton; is_dns_host_name works on the view.
  const std::string host_text(host);
  if (!is_dns_host_name(host) && !is_ipv4(host_text) && !is_ipv6(host_text)) return false;
  if (!port.empty() && port.front() == '+') port.remove_prefix(1);
  if (port.empty()) return false;
  unsigned long value = 0;
  for (char c : port) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned long>(c - '0');
    // The check runs after every digit, so a long digit string stops before `value` can overflow.
    // For example, "65536" fails on its last digit and "0" fails at the return.
    if (value > 65535) return false;
  }
  return value != 0;
}

// By version: v1 allows neither a name nor rewards; v2 needs an exact player name and no rewards;
// v3 needs 1 to 16 distinct reward ids and allows an optional name. Any other version is rejected.
bool grant_is_well_formed(const WorldLoginGrant& g) {
  if (!is_id_text(g.service.service_id, 64)) return false;
  if (!is_dns_host_name(g.service.tls_name)) return false;
  if (!is_endpoint(g.service.realmd_endpoint)) return false;
  if (!is_endpoint(g.service.world_endpoint)) return false;
  switch (g.v) {
    case 1:
      if (g.display_name || !g.rewards.empty()) return false;
      break;
    case 2:
      if (!g.rewards.empty()) return false;
      if (!g.display_name || !is_exact_player_name(*g.display_name)) return false;
      break;
    case 3:
      if (g.rewards.empty() || g.rewards.size() > 16) return false;
      for (std::size_t i = 0; i < g.rewards.size(); ++i) {
        if (!is_reward_id(g.rewards[i])) return false;
        // A pairwise duplicate scan is enough for at most 16 items.
        for (std::size_t k = 0; k < i; ++k)
          if (g.rewards[k] == g.rewards[i]) return false;
      }
      if (g.display_name && !is_exact_player_name(*g.display_name)) return false;
      break;
    default:
      return false;
  }
  if (g.audience != kWorldLoginAudience) return false;
  if (!is_id_text(g.account, 128)) return false;
  if (!is_lower_hex(g.start, 32)) return false;
  if (!is_lower_hex(g.nonce, 64)) return false;
  // The test of expires_at > issued_at comes first, so the subtraction cannot wrap. For example,
  // issued 1000 with expires 1060 passes, and expires 1061 fails.
  return g.expires_at > g.issued_at && g.expires_at - g.issued_at <= 60;
}

// Signature and shape errors from open_token pass through unchanged. Every parse or field failure
// becomes Malformed, and the clock is consulted last.
std::expected<WorldLoginGrant, TokenError> verify_world_login(std::string_view token,
                                                              std::span<const TokenKey> keys,
                                                              std::uint64_t now) {
  static constexpr TokenShape kShape{kWorldLoginScheme, 8192, 64};
  auto bytes = open_token(token, kShape, keys);
  if (!bytes) return std::unexpected(bytes.error());
  auto grant = read_grant(*bytes);
  if (!grant || !grant_is_well_formed(*grant)) return std::unexpected(TokenError::Malformed);
  // The window is half-open, so at now == expires_at the grant is already NotCurrent.
  if (now < grant->issued_at || now >= grant->expires_at) return std::unexpected(TokenError::NotCurrent);
  return std::move(*grant);
}

std::optional<std::array<HeaderPair, 2>> world_login_headers(std::string_view session_token,
                                                             std::string_view renew_token) {
  // Each token must be 1 to 1024 bytes with no control characters. The raw token text is then
  // base64url-encoded as the header value.
  auto ok = [](std::string_view t) { return !t.empty() && t.size() <= 1024 && !has_control(t); };
  if (!ok(session_token) || !ok(renew_token)) return std::nullopt;
  return std::array<HeaderPair, 2>{HeaderPair{"x-brusk-session", base64url_encode(session_token)},
                                   HeaderPair{"x-brusk-renew", base64url_encode(renew_token)}};
}

}  // namespace brusk::pass
