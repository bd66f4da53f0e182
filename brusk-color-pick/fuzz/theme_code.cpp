// The share-code decoder on any bytes: it never fails loudly, and a theme it
// accepts is written back as a code that reads as the same theme.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "brusk-color-pick/theme_code.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brusk::color_pick;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto theme = decode_theme_code(text, kLauncherDust);
  if (theme) {
    const auto again = decode_theme_code(encode_theme_code(theme->backdrop, theme->dust), kLauncherDust);
    if (!again || *again != *theme) std::abort();
  }
  return 0;
}
