#pragma once
// Signed tokens: "scheme.keyid.payload.signature", the payload and signature in
// unpadded base64url. The signature covers everything before the last dot and
// is checked before any payload byte is read.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "brusk-pass/pass.h"

namespace brusk::pass {

enum class TokenError : std::uint8_t {
  Malformed = 0,
  BadSignature = 1,
  NotCurrent = 2,
  NonceMismatch = 3,
};

// UnknownKey (4) when no key of the list has the id, BadSignature (5) when the
// Ed25519 check fails (a signature that is not 64 bytes fails).
std::expected<void, PassError> verify_token_signature(std::span<const TokenKey> keys,
                                                      std::string_view key_id,
                                                      std::string_view signed_bytes,
                                                      std::span<const std::uint8_t> signature);

struct TokenShape {
  std::string_view scheme;
  std::size_t largest = 0;      // bytes
  std::size_t key_id_most = 0;  // characters
};

// Steps shared by every token kind: size, split, scheme, key id, signature
// text, signature, payload text. Gives the decoded payload bytes.
std::expected<std::string, TokenError> open_token(std::string_view token, const TokenShape& shape,
                                                  std::span<const TokenKey> keys);

namespace payload {

// Reads a payload as JSON under the shared rules: UTF-8 JSON text, JSON white
// space around the value and nothing else, no repeated key, and numbers only
// as non-negative integers without fraction or exponent.
std::optional<nlohmann::json> parse_strict(std::string_view bytes);

// The fields of a record read from an object (keys exactly the field names,
// required ones present) or from an array of values in field order holding at
// least `least_in_array` of them. Absent fields are nullptr.
std::optional<std::vector<const nlohmann::json*>> fields(const nlohmann::json& value,
                                                         std::span<const std::string_view> names,
                                                         std::span<const bool> required,
                                                         std::size_t least_in_array);

std::optional<std::uint32_t> as_u32(const nlohmann::json* v);
std::optional<std::uint64_t> as_u64(const nlohmann::json* v);
std::optional<std::string> as_text(const nlohmann::json* v);

}  // namespace payload
}  // namespace brusk::pass
