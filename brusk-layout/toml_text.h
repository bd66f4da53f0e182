#pragma once
// Shared TOML plumbing of the layout readers: parsing with our own placed
// error texts, keys in the order the file wrote them, and the two ways a
// value is written back into a message.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <toml++/toml.h>

namespace brusk::layout {

// A fault found while turning a TOML value into a record. `where` points at
// the faulty value when the reader knows it; the file reader turns the pair
// into one placed text.
struct ValueFault {
  std::string message;
  std::optional<toml::source_region> where;
};

// Parses a whole layout file. A leading UTF-8 byte-order mark is skipped.
// Failures come back as the finished placed text.
std::expected<toml::table, std::string> parse_toml_text(std::string_view text);

// "TOML parse error at line L, column C", the quoted line with carets under
// the span, then the message on a line of its own. Without a place the
// message stands alone.
std::string placed_text(std::string_view text, const ValueFault& fault);

// The table's entries in the order the file defined them (by source place).
std::vector<std::pair<std::string_view, const toml::node*>> keys_in_file_order(const toml::table& table);

// What was found, as the "invalid type: {}, expected {}" message names it:
// string "x", integer `5`, floating point `1.5`, boolean `true`, sequence, map.
std::string describe_found(const toml::node& node);
ValueFault invalid_type(const toml::node& node, std::string_view expected);

// The value written back in TOML's inline notation.
std::string toml_notation(const toml::node& node);

// A double written as Rust prints it: always with a point or an exponent.
std::string float_text(double value);

// Texts quoted the way a debug print does: "a\"b".
std::string debug_quoted(std::string_view text);

// White space trimmed at both ends (Unicode white space).
std::string_view trim_unicode(std::string_view text);

// The ordinary text-to-float conversion (optional sign, digits with an
// optional point and exponent, inf, infinity, nan); the whole text must take
// part. Nearest 32-bit float.
std::optional<float> parse_decimal_f32(std::string_view text);

}  // namespace brusk::layout
