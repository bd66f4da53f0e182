// libFuzzer target: any bytes given to the chat settings reader give a
// record or nothing, never a crash; a record read, clamped and written reads
// back as itself.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/social/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brusk::app::social;
  auto prefs = read_chat_settings(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!prefs) return 0;
  clamp_chat_settings(*prefs);
  auto again = read_chat_settings(write_chat_settings(*prefs));
  if (!again) std::abort();
  clamp_chat_settings(*again);
  if (!(*again == *prefs)) std::abort();
  return 0;
}
