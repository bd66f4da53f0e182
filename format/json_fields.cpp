/*
 * Collects the string items of a JSON array through the shared strict walk, and items that yield
 * no string are left out of the result.
 */
#include "format/json_fields.h"

namespace brusk::format {

std::vector<std::string> read_string_list(basics::JsonWalk& walk, const basics::JsonValue& value) {
  std::vector<std::string> out;
  walk.array(value, "a sequence", [&](const basics::JsonValue& item) {
    if (auto s = walk.string(item)) out.push_back(std::move(*s));
  });
  return out;
}

}  // namespace brusk::format
