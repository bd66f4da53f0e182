// The Trading Post settings reader over any bytes: the reader takes them as
// a file's text, the settings read write back to a text that reads back to
// the same settings, and after one more round the text no longer changes
// (a list name cut to 40 characters may lose blanks at its new end once).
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
  std::string written = write_settings_text(read->settings, read->lists, read->recents);
  for (int round = 0; round < 2; ++round) {
    auto again = parse_settings_text(written, TradingPostSettings{});
    if (!again || !(again->settings == read->settings) || again->recents.size() != read->recents.size() ||
        again->lists.size() != read->lists.size())
      std::abort();
    const std::string rewritten = write_settings_text(again->settings, again->lists, again->recents);
    if (round == 1 && rewritten != written) std::abort();
    written = rewritten;
  }
  return 0;
}
