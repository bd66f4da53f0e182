#pragma once
// Small text rules the Trading Post's readers share: trimming, splitting at
// Unicode white space, cutting to a number of characters, and reading plain
// unsigned numbers.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brusk::app::trading_post {

// White space (the Unicode property) trimmed from both ends.
std::string_view trim(std::string_view text);
// The words between runs of white space.
std::vector<std::string_view> split_white_space(std::string_view text);
// The first `count` characters (not bytes) of UTF-8 text; a byte that does
// not start a well-formed character counts as one character.
std::string first_characters(std::string_view text, std::size_t count);
// An optional "+", then one or more ASCII digits and nothing else, not
// above `largest`.
std::optional<std::uint64_t> read_unsigned(std::string_view text, std::uint64_t largest);

}  // namespace brusk::app::trading_post
