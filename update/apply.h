#pragma once
// Putting a verified package folder into the game folder under the update
// lock and the recovery journal, and the checks after an update.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <variant>

#include "package/keys.h"
#include "update/journal.h"
#include "update/types.h"

namespace brusk::update {

// (files done, files planned) of the replacement.
using ApplyProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;

struct Halted {};

// The whole apply: lock, recovery first, the journaled replacement, the
// roll-back of a failure and the retirement of left-overs.
std::variant<UpdateSummary, Halted, std::string> replace_game_files(const std::filesystem::path& package_folder,
                                                                    const std::filesystem::path& game_folder,
                                                                    std::span<const package::TrustedKey> keys,
                                                                    const StepCallback& step,
                                                                    const ApplyProgress& progress);

// replace_game_files with every step going on; a halt reads "stopped".
std::expected<UpdateSummary, std::string> apply_update(const std::filesystem::path& package_folder,
                                                       const std::filesystem::path& game_folder,
                                                       std::span<const package::TrustedKey> keys,
                                                       const ProgressSink& progress);

// How a check after an update failed: the folder is not the offered release,
// or a file could not be looked at.
struct VerifyFailure {
  bool cannot_look = false;
  std::string text;
};

std::expected<void, VerifyFailure> verify_after_update(const Current& offer, const std::filesystem::path& game_folder,
                                                       std::span<const package::TrustedKey> keys,
                                                       const ProgressSink& progress);

// The trimmed text of the folder's version.txt; empty when there is none.
std::string read_installed_version(const std::filesystem::path& game_folder);

}  // namespace brusk::update
