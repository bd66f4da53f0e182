#pragma once
// Removing fixed left-overs of older releases after a successful update.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace brusk::update {

// The background picture that older releases shipped; only a file of exactly
// this size and digest is removed. The maker of the releases gives the
// values; until then they name no real file.
struct OldShippedFile {
  std::string_view folder;
  std::uint64_t size;
  std::string_view sha256;
};
extern const OldShippedFile kOldBackgroundPicture;

// Never fails: every decision becomes a note.
void retire_leftovers(const std::filesystem::path& package_folder, const std::filesystem::path& game_folder,
                      std::vector<std::string>& notes, const OldShippedFile& old_file = kOldBackgroundPicture);

}  // namespace brusk::update
