#include "brusk-class-window/name.h"

namespace brusk::class_window {

std::optional<std::string> letters_only_name(std::string_view text) {
  std::string kept;
  // Bytes of other UTF-8 characters are all 0x80 and above, never letters.
  for (const char c : text) {
    if (kept.size() == 12) break;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) kept += c;
  }
  if (kept.size() < 2) return std::nullopt;
  if (kept[0] >= 'a' && kept[0] <= 'z') kept[0] = char(kept[0] - 'a' + 'A');
  return kept;
}

}  // namespace brusk::class_window
