// The mini-games settings file's reader over any bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "minigames/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)brusk::minigames::parse_background(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
