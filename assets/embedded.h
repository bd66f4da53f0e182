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

// Gives the memory pages lying wholly inside these bytes back to the system,
// for a file the program has read and will seldom read again (fonts once
// baked, a picture once decoded). The bytes stay readable: the program file
// is mapped privately and never written, so a later read brings the same
// bytes back from it. Does nothing unless the bytes lie inside one embedded
// file.
void release(std::span<const std::uint8_t> bytes);

// The same for every embedded file: after the program moved on from what it
// read, the pages that reading brought in go back.
void release_all();

// Names of the embedded files that begin with `prefix`, in name order.
std::vector<std::string_view> list(std::string_view prefix);

namespace detail {
extern const EmbeddedFile kFiles[];
}

}  // namespace brusk::assets
