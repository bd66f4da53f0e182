// The How to Play reader on any bytes: it accepts or rejects, never fails
// loudly, and a catalog it accepts is chosen over the built-in one exactly
// when it has a page.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "brusk-ui-catalogs/how_to_play.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brusk::ui_catalogs;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto catalog = parse_how_to_play(text);
  const HowToPlay chosen = choose_how_to_play(text);
  if (catalog && how_to_page_count(*catalog) > 0 && chosen != *catalog) std::abort();
  return 0;
}
