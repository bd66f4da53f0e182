#pragma once
#include <string_view>

namespace brusk::package {

// The text of the key list chosen at build time (BRUSK_TRUSTED_KEY_LIST).
extern const std::string_view built_in_key_list;

}  // namespace brusk::package
