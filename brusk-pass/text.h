#pragma once
// Strict text codecs for the pass folder, signed passes and tokens. Each
// decoder accepts exactly one written form of a value, so that a value read
// back, compared or signed has a single form.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brusk::pass {

// Pairs of lower-case hexadecimal digits into bytes; none for an odd length or
// any other character (upper-case A-F included).
std::optional<std::vector<std::uint8_t>> decode_lower_hex(std::string_view text);

// True when the text is exactly `length` characters of 0-9 and a-f.
bool is_lower_hex(std::string_view text, std::size_t length);

// True when the text is exactly 32 characters of 0-9 and a-f.
bool is_hex32(std::string_view text);

// Unpadded base64url (RFC 4648 section 5); never writes "=".
std::string base64url_encode(std::span<const std::uint8_t> bytes);
std::string base64url_encode(std::string_view bytes);

// Unpadded base64url only: no "=", no other characters, no spare bits set.
std::optional<std::vector<std::uint8_t>> base64url_decode(std::string_view text);

// 16 bytes of the system's random source as 32 lower-case hexadecimal digits.
// A system whose random source fails both ways stops the program.
std::string random_hex32();

// "1.2.3": 1 to 4 parts, each 1 to 9 ASCII digits.
std::optional<std::vector<std::uint32_t>> parse_version_parts(std::string_view text);

// 1 to 20 ASCII digits (no sign) that fit in 64 bits.
std::optional<std::uint64_t> parse_pass_number(std::string_view text);

// The numbers in decimal joined by full stops ({0, 9, 1} gives "0.9.1").
std::string version_text(std::span<const std::uint32_t> parts);

}  // namespace brusk::pass
