#pragma once
// Unpacking a downloaded package archive, and the small helpers the install
// uses around an unpacked download.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "format/manifest.h"

namespace brusk::package {

struct UnpackError {
  bool local = false;  // this PC failed, rather than the download
  std::string message;

  bool operator==(const UnpackError&) const = default;
};

inline constexpr std::string_view package_top_folder = "KalumBruskThandrelsClient";

// Checks every entry of the ZIP archive (count, one top folder, safe and
// unique names, no links, sizes) before writing any, then writes them into
// the unpack folder. Only stored and deflated entries unpack; entries the
// archive marks as Unix programs keep their execute bits. `progress` gets
// (entries written, entries) every 50 entries and after the last.
std::expected<std::filesystem::path, UnpackError> unpack_download(
    const std::filesystem::path& download, const std::filesystem::path& unpack_folder,
    const std::function<void(std::uint64_t, std::uint64_t)>& progress);

std::expected<std::string, UnpackError> read_download_small_file(const std::filesystem::path& path, std::size_t limit);

std::expected<std::uint64_t, UnpackError> update_bytes_needed(const std::filesystem::path& package_folder,
                                                              const std::filesystem::path& game_folder,
                                                              const std::vector<format::RawEntry>& new_files,
                                                              const std::vector<format::RawEntry>& old_files);

std::expected<std::uint64_t, UnpackError> existing_package_file_size(const std::filesystem::path& folder,
                                                                     std::string_view relative_path);

UnpackError publication_refused_error();
UnpackError folder_error(std::string_view system_error);
UnpackError copy_error(std::string_view name, std::string_view system_error);

}  // namespace brusk::package
