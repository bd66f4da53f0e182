#pragma once
// Signed file lists read from folders, the bounded file reader, and the
// release evidence of a package or game folder.
#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "brusk-version/publication.h"
#include "format/manifest.h"
#include "package/keys.h"

namespace brusk::package {

inline constexpr std::size_t manifest_limit = 67108864;
inline constexpr std::size_t signature_limit = 65536;
inline constexpr std::size_t small_file_limit = 1048576;
inline constexpr unsigned updater_level = 2;

struct SignedManifest {
  std::string manifest_bytes;
  std::string key_id;
  std::vector<format::RawEntry> files;
  std::string signature_bytes;
};

struct ReleaseEvidence {
  std::string manifest_sha256;  // of the package-manifest.json bytes
  std::string key_id;
  std::string release_label;
  format::RawManifest manifest;
};

// A whole plain file of at most `limit` bytes; a link is refused.
std::expected<std::string, std::string> read_file_limited(const std::filesystem::path& path, std::size_t limit);

std::expected<SignedManifest, std::string> read_signed_manifest(const std::filesystem::path& folder,
                                                                std::span<const TrustedKey> keys);

// The file list's entries, refusing a list this updater level may not install.
std::expected<std::vector<format::RawEntry>, std::string> read_manifest(std::string_view bytes);
std::expected<format::RawManifest, std::string> read_manifest_for_install(std::string_view bytes);

// 16 lower-case hexadecimal digits of the SHA-256.
std::string short_sha256_hex(std::string_view bytes);

std::expected<ReleaseEvidence, std::string> check_release_evidence(std::string_view manifest,
                                                                   std::string_view signature,
                                                                   std::string_view release,
                                                                   std::span<const TrustedKey> keys);

version::ReleaseIdentity release_identity(const std::optional<ReleaseEvidence>& evidence);

}  // namespace brusk::package
