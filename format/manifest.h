#pragma once
// package-manifest.json: the signed file list of a package or game folder.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "brusk-basics/strict_json.h"
#include "brusk-version/publication.h"

namespace brusk::format {

struct RawEntry {
  std::string path;
  std::uint64_t size = 0;
  std::string sha256;

  bool operator==(const RawEntry&) const = default;
};

struct RawManifest {
  std::optional<version::ReleasePublication> publication;
  std::uint32_t schema_version = 0;
  std::uint32_t minimum_updater_version = 0;
  std::vector<RawEntry> files;

  bool operator==(const RawManifest&) const = default;
};

inline constexpr std::size_t max_manifest_files = 100000;

// Reads and checks a file list: the record rules, the generation (1 without a
// publication, 2 with an accepted one), 1 to 100,000 entries, safe unique
// paths and well-formed hashes.
std::expected<RawManifest, std::string> read_raw_manifest(std::string_view bytes);

// The publication record as a JSON value, for every format that carries one
// (the file list, the update notice).
version::ReleasePublication read_release_publication(basics::JsonWalk& walk, const basics::JsonValue& value);

}  // namespace brusk::format
