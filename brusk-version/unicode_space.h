#pragma once
// Trimming of Unicode white space (the White_Space property) from UTF-8 text.
// Bytes that are not valid UTF-8 count as other characters.
#include <string_view>

namespace brusk::version {

std::string_view trim_unicode_space(std::string_view text);

}  // namespace brusk::version
