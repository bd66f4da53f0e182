// parse_search_text over any line: it never fails, and what it reads
// writes to one line that reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/trading_post/search_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brusk::app::trading_post;
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const SearchFilter read = parse_search_text(line);
  (void)describe_search(read);
  const std::string written = search_to_text(read);
  const SearchFilter again = parse_search_text(written);
  // The words lose their bars and end blanks once; after that the form is stable.
  if (search_to_text(again) != search_to_text(parse_search_text(search_to_text(again)))) std::abort();
  if (again.qty < 1 || again.qty > 20 || again.rarity > 4) std::abort();
  return 0;
}
