// Any bytes through the TGA reader: a picture whose pixel buffer matches its
// sides, or nothing, never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "look/tga.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto picture = brusk::look::decode_tga_rgba(std::span<const std::uint8_t>(data, size));
  if (picture) {
    if (picture->width == 0 || picture->height == 0 || picture->width > 2048 || picture->height > 2048) std::abort();
    if (picture->pixels.size() != std::size_t{4} * picture->width * picture->height) std::abort();
  }
  return 0;
}
