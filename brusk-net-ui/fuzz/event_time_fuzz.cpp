// The event editor's time reader and the post checks behind it, over any
// bytes typed into the time field.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "brusk-net-ui/guild_pages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto t = brusk::net_ui::read_event_time(text)) {
    if (t->first < 0 || t->first > 23 || t->second < 0 || t->second > 59) std::abort();
  }
  brusk::net_ui::EventDraft draft;
  draft.title = "Raid";
  draft.time = std::string(text);
  draft.day = size % 7;
  (void)brusk::net_ui::event_outcome(draft, brusk::net_ui::OpenGroup{1, brusk::protocol::GroupKind::Guild},
                                     1'700'000'000, static_cast<std::int64_t>(size % 100'000) - 50'000);
  return 0;
}
