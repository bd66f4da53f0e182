// The online leaderboard's answer parser over any bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "brusk-basics/text.h"
#include "minigames/leaderboard.h"

// Feeds any bytes to parse_top_scores and traps on more than ten rows or on a row with a score
// below 1, a level above 3 or a name that is not valid UTF-8.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto rows = brusk::minigames::parse_top_scores(std::string_view(reinterpret_cast<const char*>(data), size));
  if (rows.size() > 10) __builtin_trap();
  for (const auto& r : rows)
    if (r.score < 1 || r.level > 3 || !brusk::basics::is_valid_utf8(r.name)) __builtin_trap();
  return 0;
}
