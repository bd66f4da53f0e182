// The class card layout reader over arbitrary bytes: it answers a whole
// record or none, and a record it answers is usable.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "brusk-class-window/card_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto layout = brusk::class_window::read_card_layout(text);
  if (layout) {
    if (layout->classes.size() != 5) std::abort();
    if (!std::isfinite(layout->card_aspect) || !(layout->card_aspect > 0)) std::abort();
  }
  return 0;
}
