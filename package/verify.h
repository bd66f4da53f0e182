#pragma once
// Verifying a package folder against its signed file list, and reading the
// release and policy of an installed game.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "format/manifest.h"
#include "format/policy.h"
#include "package/keys.h"
#include "package/release.h"

namespace brusk::package {

struct PackageCheckError {
  bool local = false;  // this PC failed, rather than the package
  std::string message;

  bool operator==(const PackageCheckError&) const = default;
};

struct VerifiedPackage {
  std::string manifest_sha256;
  std::string release_label;
  format::RawManifest manifest;
  std::string manifest_bytes;
  std::string signature_bytes;
  std::string key_id;
  std::string short_id;
  std::string version_text;  // empty when the list names no version.txt
  format::Policy policy;
};

struct InstalledPolicy {
  std::vector<format::RawEntry> files;
  format::Policy policy;
};

inline constexpr std::size_t package_walk_limit = 100002;

std::expected<std::string, PackageCheckError> read_required_package_file(const std::filesystem::path& path,
                                                                         std::size_t limit,
                                                                         std::string_view missing_message);

std::expected<std::optional<std::string>, PackageCheckError> read_listed_file(
    const std::filesystem::path& folder, const std::vector<format::RawEntry>& entries, std::string_view name);

// Mark dropped, ill-formed UTF-8 replaced by U+FFFD, white space trimmed.
std::string read_version_text(std::string_view bytes);

// `threads` hash listed files at once (0: one per core); the answer and its
// message do not depend on it.
std::expected<VerifiedPackage, PackageCheckError> verify_package_folder(const std::filesystem::path& folder,
                                                                        std::span<const TrustedKey> keys,
                                                                        unsigned threads = 0);
std::expected<VerifiedPackage, std::string> verify_package_folder_text(const std::filesystem::path& folder,
                                                                       std::span<const TrustedKey> keys);

// The progress sink of the update code: (done, total) of the unpacking.
using UnpackProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;

std::expected<std::pair<std::filesystem::path, VerifiedPackage>, std::string> unpack_and_verify(
    const std::filesystem::path& download, const std::filesystem::path& unpack_folder,
    std::span<const TrustedKey> keys, const UnpackProgress& progress);

std::expected<std::optional<std::string>, std::string> read_installed_listed_file(
    const std::filesystem::path& folder, const std::vector<format::RawEntry>& entries, std::string_view name);

// None when the folder is missing or holds no file.
std::expected<std::optional<ReleaseEvidence>, std::string> read_installed_release(const std::filesystem::path& folder,
                                                                                  std::span<const TrustedKey> keys);

std::expected<InstalledPolicy, std::string> read_installed_policy(const std::filesystem::path& folder,
                                                                  std::span<const TrustedKey> keys);

}  // namespace brusk::package
