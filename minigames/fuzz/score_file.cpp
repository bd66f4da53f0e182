// The local score file's reader over any bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "minigames/scores.h"

// Feeds any bytes to parse_local_scores and traps, so libFuzzer reports it, on more than ten rows
// or a row with a score outside 1 to 2147483647, a level above 3 or an empty name.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto rows = brusk::minigames::parse_local_scores(std::string_view(reinterpret_cast<const char*>(data), size));
  if (rows.size() > 10) __builtin_trap();
  for (const auto& r : rows)
    if (r.score < 1 || r.score > 2147483647 || r.level > 3 || r.name.empty()) __builtin_trap();
  return 0;
}
