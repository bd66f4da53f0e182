#pragma once
// Small readers shared by the package formats over the strict JSON walk.
#include <string>
#include <vector>

#include "brusk-basics/strict_json.h"

namespace brusk::format {

// A JSON array of strings; anything else is refused.
std::vector<std::string> read_string_list(basics::JsonWalk& walk, const basics::JsonValue& value);

}  // namespace brusk::format
