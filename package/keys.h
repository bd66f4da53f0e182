#pragma once
// The trusted RSA keys and the signature files made with them.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "brusk-basics/strict_json.h"

namespace brusk::package {

// One trusted public key. Its id is worked out from the modulus whenever it
// is needed, never stored.
struct TrustedKey {
  std::vector<std::uint8_t> modulus;   // big-endian
  std::vector<std::uint8_t> exponent;  // big-endian

  bool operator==(const TrustedKey&) const = default;
};

struct RawKey {
  std::string id;
  std::optional<std::string> role;
  std::string modulus;   // padded standard Base64
  std::string exponent;  // padded standard Base64
};

struct RawKeyList {
  std::uint32_t schema_version = 0;
  std::vector<RawKey> keys;
};

struct RawSignature {
  std::uint32_t schema_version = 0;
  std::string key;
  std::string signature;  // padded standard Base64
};

// The first 16 lower-case hexadecimal digits of the modulus's SHA-256.
std::string key_id_of(std::span<const std::uint8_t> modulus);

// One key object of a key list, read through a JSON walk.
RawKey read_raw_key(basics::JsonWalk& walk, const basics::JsonValue& value);

// Reads and checks a key list text; the first fault is the answer ("the key
// list is not understood ({})", "a listed key is too short", ...).
std::expected<std::vector<TrustedKey>, std::string> check_key_list(std::string_view text);

// The key list built into the program (a build setting).
std::string_view built_in_key_list_text();

// The built-in list checked, or the first fault.
std::expected<std::vector<TrustedKey>, std::string> built_in_trusted_keys();

// The built-in list. A list that fails its checks is a broken build: this
// throws std::logic_error("the built-in key list is valid: \"...\"") for the
// panic hook to report.
std::vector<TrustedKey> load_trusted_keys();

// Checks a signature file against the bytes it signs; the answer is the key
// id that verified them.
std::expected<std::string, std::string> verify_signature_file(std::string_view signed_bytes,
                                                              std::string_view signature_file,
                                                              std::span<const TrustedKey> keys);

}  // namespace brusk::package
