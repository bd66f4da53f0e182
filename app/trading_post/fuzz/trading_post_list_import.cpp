// The shopping list import over any pasted text: every list it makes has a
// name of at most 40 characters, and it makes as many lists as it says.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "app/trading_post/shopping/lists.h"
#include "app/trading_post/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brusk::app::trading_post;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<ShoppingList> lists;
  if (size > 0 && data[0] % 2 == 0) lists.push_back({"Mine", {}, true, 1});
  const std::size_t before = lists.size();
  const std::size_t made = import_into(lists, text);
  if (lists.size() != before + made) std::abort();
  for (const auto& l : lists) {
    if (first_characters(l.name, kListNameLength) != l.name) std::abort();
    if (l.name.find('\n') != std::string::npos) std::abort();
  }
  return 0;
}
