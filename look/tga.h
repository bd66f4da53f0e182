#pragma once
// The launcher's own TGA reader: uncompressed and run-length true colour or
// grey, 8, 24 or 32 bits, sides 1 to 2048, no colour map. Anything else is
// refused with nothing.
#include <cstdint>
#include <optional>
#include <span>

#include "look/picture.h"

namespace brusk::look {

std::optional<RgbaPicture> decode_tga_rgba(std::span<const std::uint8_t> bytes);

}  // namespace brusk::look
