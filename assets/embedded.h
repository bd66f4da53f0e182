#pragma once
// Files compiled into the program, looked up by their name under assets/
// ("layout/home.screen", "fonts/AtkinsonHyperlegible-Regular.ttf").
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace brusk::assets {

struct EmbeddedFile {
  const char* name;
  const unsigned char* begin;
  const unsigned char* end;
};

// The bytes of an embedded file, or nothing when no file has that name.
std::optional<std::span<const std::uint8_t>> find(std::string_view name);
std::optional<std::string_view> find_text(std::string_view name);

// Names of the embedded files that begin with `prefix`, in name order.
std::vector<std::string_view> list(std::string_view prefix);

namespace detail {
extern const EmbeddedFile kFiles[];
}

}  // namespace brusk::assets
