// The How to Play reader on any bytes: it accepts or rejects, never fails
// loudly, and a catalog it accepts with a page is the one chosen over the
// built-in one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "brusk-ui-catalogs/how_to_play.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brusk::ui_catalogs;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto catalog = parse_how_to_play(text);
  // Only then: the built-in fallback is read afresh each time and would slow
  // every other run down.
  if (catalog && how_to_page_count(*catalog) > 0 && choose_how_to_play(text) != *catalog) std::abort();
  return 0;
}
