#pragma once
// Paths a start reaches inside the game folder: the link-refusing join and
// the comparison of two image paths.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace brusk::start {

// Joins a "/"-separated package path under the folder. `check` is the
// package path rule (its message is answered unchanged); a linked folder is
// "linked game folders are not supported", an existing linked part of the
// path "linked package paths are not supported ('{}')" quoting the path as
// given. Parts that do not exist pass.
using PathCheck = std::expected<void, std::string> (*)(std::string_view);
std::expected<std::filesystem::path, std::string> join_refusing_links(const std::filesystem::path& folder,
                                                                      std::string_view relative, PathCheck check);

// Equal after "\" and "/" are made one and ASCII letter case is ignored.
bool same_path(std::string_view a, std::string_view b);

}  // namespace brusk::start
