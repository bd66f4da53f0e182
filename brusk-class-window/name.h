#pragma once
// A hero name of plain letters made from a free text (the account's player
// name): up to 12 ASCII letters, the first upper-cased; none when fewer than
// two letters are found.
#include <optional>
#include <string>
#include <string_view>

namespace brusk::class_window {

std::optional<std::string> letters_only_name(std::string_view text);

}  // namespace brusk::class_window
