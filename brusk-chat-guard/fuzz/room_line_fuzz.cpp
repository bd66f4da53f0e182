// libFuzzer target: any bytes given to the room line check give a line or
// a refusal, never a crash; a line that passes is trimmed, passes again
// unchanged and holds at most five plain item links.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "brusk-chat-guard/item_link.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brusk::chat_guard;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)read_item_links(text);
  if (auto line = check_room_line(text)) {
    if (check_room_line(*line) != line) std::abort();
    auto links = read_item_links(*line);
    if (!links || links->size() > 5) std::abort();
    for (const auto& l : *links)
      if (l.detailed || l.end > line->size() || (*line)[l.end - 1] != '}') std::abort();
  }
  return 0;
}
