// The Trading Post settings reader over any bytes: the reader takes them as
// a file's text, and what it reads must write back to a text that reads
// back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/trading_post/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brusk::app::trading_post;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto read = parse_settings_text(text, TradingPostSettings{});
  if (!read) return 0;
  const std::string written = write_settings_text(read->settings, read->lists, read->recents);
  auto again = parse_settings_text(written, TradingPostSettings{});
  if (!again || !(again->settings == read->settings) || again->recents.size() != read->recents.size() ||
      again->lists.size() != read->lists.size())
    std::abort();
  if (write_settings_text(again->settings, again->lists, again->recents) != written) std::abort();
  return 0;
}
