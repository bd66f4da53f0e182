#pragma once
// Saving a small file whole: a reader sees the old content or the complete
// new one, never a part.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace brusk::update {

// Writes the bytes through the sibling temporary with the extension "tmp"
// and a rename over the target; the target's folder must exist. Saves whose
// temporaries share a name (a.json and a.txt both use a.tmp) take turns
// inside this process. Error: "could not save '{}' ({})".
std::expected<void, std::string> save_file_atomic(const std::filesystem::path& path, std::string_view bytes);

}  // namespace brusk::update
