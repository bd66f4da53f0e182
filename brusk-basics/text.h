#pragma once
// Small text rules shared by the readers of version texts, plans and notes.
#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>

namespace brusk::basics {

// Trims Unicode white space (the White_Space property) from both ends of
// UTF-8 text. Bytes that are not valid UTF-8 count as other characters.
std::string_view trim_unicode_space(std::string_view text);

// Three numbers, each read from one to nine ASCII digits.
struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;

  auto operator<=>(const Version&) const = default;
};

// White space trimmed, any number of leading "v"/"V" dropped, then one to
// three "."-separated parts; missing parts are 0. Nothing for anything else
// (an empty part, another character, more than three parts, ten digits).
std::optional<Version> parse_version(std::string_view text);

}  // namespace brusk::basics
