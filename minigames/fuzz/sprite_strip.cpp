// A sprite strip description and its sheet: the first part of the input is
// the description, the rest the sheet's bytes (split at the first NUL).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "minigames/strip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  const std::size_t split = all.find('\0');
  const std::string_view text = all.substr(0, split);
  const auto description = brusk::minigames::read_sprite_strip(text, 1 << 20);
  if (!description || split == std::string_view::npos) return 0;
  const std::span<const std::uint8_t> sheet(data + split + 1, size - split - 1);
  const auto checked = brusk::minigames::check_strip_sheet(*description, sheet);
  if (checked && checked->atlas.pixels.size() != std::size_t(checked->atlas.width) * checked->atlas.height * 4)
    __builtin_trap();
  return 0;
}
