#pragma once
// Signed passes: key=value lines in a fixed order followed by a "sig=" line
// holding the Ed25519 signature of every byte above it. Play passes are
// checked against the built-in key list, notices against the keeper's own
// list; the launcher always hands the game the exact text it received.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brusk::pass {

struct TokenKey {
  std::string id;
  std::array<std::uint8_t, 32> public_key{};
};

enum class PassError : std::uint8_t {
  Malformed = 0,
  Format = 1,
  Kind = 2,
  Game = 3,
  UnknownKey = 4,
  BadSignature = 5,
};

enum class PassTier : std::uint8_t { Free, Full };

struct PlayPass {
  std::string key;
  std::string account;
  PassTier tier = PassTier::Free;
  std::string session;
  std::string start;
  std::uint64_t made = 0;
  std::uint64_t ends = 0;
  std::vector<std::uint32_t> minver;
};

struct ServiceNotice {
  std::string key;
  std::uint64_t made = 0;
  std::uint64_t since = 0;
  std::uint64_t until = 0;
};

struct SigLine {
  std::string_view signed_part;  // up to and including the newline before "sig="
  std::array<std::uint8_t, 64> signature{};
};

// The built-in verification key of the service ("live-1"), a build setting.
// The list is empty when the setting holds 32 zero bytes or no key at all.
std::vector<TokenKey> token_key_list();

// A list of one key from its 64 lower-case hexadecimal digits; empty when the
// digits do not decode to 32 bytes or decode to 32 zero bytes.
std::vector<TokenKey> key_list_from_hex(std::string_view id, std::string_view hex);

// Pure Ed25519 (RFC 8032) over the message; false for a signature that is not
// 64 bytes.
bool ed25519_verify(std::span<const std::uint8_t, 32> public_key, std::string_view message,
                    std::span<const std::uint8_t> signature);

std::optional<SigLine> read_pass_sig_line(std::string_view text);

// The values of the lines above the signature in key order, or Malformed,
// Format, Kind or Game.
std::expected<std::vector<std::string>, PassError> read_signed_pass(
    std::string_view body, std::span<const std::string_view> keys, std::string_view kind);

// UnknownKey or BadSignature.
std::expected<void, PassError> verify_pass_signature(std::span<const TokenKey> keys,
                                                     std::string_view key_id, std::string_view body,
                                                     std::span<const std::uint8_t> signature);

std::expected<PlayPass, PassError> read_play_pass(std::string_view text,
                                                  std::span<const TokenKey> keys);
std::optional<ServiceNotice> read_service_notice(std::string_view text,
                                                 std::span<const TokenKey> keys);

// `now` in whole seconds since 1970 (0 for a clock before 1970).
bool check_notice_times(const ServiceNotice& notice, std::uint64_t now);

std::optional<PassTier> parse_pass_tier(std::string_view text);

// The one game every pass must name.
inline constexpr std::string_view kGameSlug = "kalum-brusk-thandrels";

}  // namespace brusk::pass
