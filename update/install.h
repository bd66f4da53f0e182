#pragma once
// Installing the game into a game folder, or bringing it up to the offered
// release (which also repairs damaged files), from the changes package when
// one applies, else from the full package.
#include <atomic>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <variant>

#include "net/connect.h"
#include "package/keys.h"
#include "platform/file_lock.h"
#include "update/download.h"
#include "update/stop.h"
#include "update/types.h"

namespace brusk::update {

// The job lock beside the game folder, held for a whole job.
struct JobLock {
  platform::FileLock lock;
};
std::expected<JobLock, std::string> take_update_lock(const std::filesystem::path& game_folder);

// "{name}.update" beside the game folder.
std::filesystem::path update_folder_for(const std::filesystem::path& game_folder);

std::expected<UpdateSummary, std::string> install_game(net::NetClient& client, const UpdateOffer& offer,
                                                       const std::filesystem::path& game_folder,
                                                       std::span<const package::TrustedKey> keys,
                                                       StopSwitch& stop, const ProgressSink& progress,
                                                       const DriveFacts& drives = process_drive_facts());

// The changes path: done, failed with a text, or use the full package.
struct UseFullPackage {};
using DeltaOutcome = std::variant<UpdateSummary, std::string, UseFullPackage>;
DeltaOutcome install_delta(net::NetClient& client, const UpdateOffer& offer, const Changes& changes,
                           const std::filesystem::path& game_folder, const std::filesystem::path& update_folder,
                           std::span<const package::TrustedKey> keys, StopSwitch& stop,
                           const ProgressSink& progress);

}  // namespace brusk::update
