#pragma once
// Fetching one release file of the update feed: resumable, with a free-space
// rule before anything is fetched and a final name only for a file whose
// SHA-256 matches the notice.
#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

#include "net/connect.h"
#include "update/notice.h"

namespace brusk::update {

inline constexpr std::uint64_t kSpaceMargin = 536870912;

struct DownloadError {
  enum class Kind : std::uint8_t { Failed, Stopped, Retry } kind = Kind::Failed;
  std::string text;  // empty for Stopped
};

using DownloadProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;

std::expected<std::filesystem::path, DownloadError> download_file(net::NetClient& client, const DownloadRecord& record,
                                                                  const std::filesystem::path& folder,
                                                                  std::string_view name, std::uint64_t copies,
                                                                  const std::atomic<bool>& cancel,
                                                                  const DownloadProgress& progress);

// download_file with Stopped read as "stopped".
std::expected<std::filesystem::path, std::string> fetch_release_file(net::NetClient& client,
                                                                     const DownloadRecord& record,
                                                                     const std::filesystem::path& folder,
                                                                     std::string_view name, std::uint64_t copies,
                                                                     const std::atomic<bool>& cancel,
                                                                     const DownloadProgress& progress);

// Makes the folder empty and present.
std::expected<void, std::string> prepare_unpack_folder(const std::filesystem::path& path);

std::expected<std::uint64_t, std::string> free_space_bytes(const std::filesystem::path& folder);
std::expected<void, std::string> check_update_space(const std::filesystem::path& folder, std::uint64_t bytes);

// What the game folder's checks learn of the drives; tests give their own.
struct DriveFacts {
  std::function<std::expected<std::uint64_t, std::error_code>(const std::filesystem::path&)> free_space;
  // The drive a folder lies on (its device number).
  std::function<std::expected<std::uint64_t, std::error_code>(const std::filesystem::path&)> drive_of;
  // Makes a file in the folder and removes it again.
  std::function<std::expected<void, std::error_code>(const std::filesystem::path&)> try_write;
};
DriveFacts process_drive_facts();

// The folder itself when it exists, else its nearest parent that does (the
// one an install makes the rest in). A file in the way is returned as it is.
std::filesystem::path nearest_existing(const std::filesystem::path& folder);

// Before anything is fetched: the game folder (or the folder it will be made
// in) takes new files.
std::expected<void, std::string> check_game_folder_writable(const std::filesystem::path& game_folder,
                                                            const DriveFacts& drives);
// Before anything is fetched: a game folder on a drive of its own (not the
// update folder's, whose free-space rule already counts the game's copy)
// has room for a package of this size as installed files, besides the
// margin.
std::expected<void, std::string> check_game_folder_room(const std::filesystem::path& game_folder,
                                                        const std::filesystem::path& update_folder,
                                                        std::uint64_t package_size, const DriveFacts& drives);
std::string game_folder_no_room_text(const std::filesystem::path& game_folder, std::uint64_t need, std::uint64_t free);
std::string game_folder_not_writable_text(const std::filesystem::path& game_folder, std::string_view error);

// The space a download of `size` bytes needs with `held` bytes already in
// its part file and `copies` as the caller's rule; saturating.
std::uint64_t download_space_need(std::uint64_t size, std::uint64_t held, std::uint64_t copies);
std::string not_enough_space_text(std::uint64_t need, std::uint64_t free);

}  // namespace brusk::update
