#pragma once
// The update notice: which game release and which launcher program the
// update feed offers, its strict reader, and the comparisons of the offered
// release with a release on disk.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "brusk-version/publication.h"
#include "package/release.h"

namespace brusk::update {

struct Download {
  std::string url;
  std::uint64_t size = 0;
  std::string sha256;
  bool operator==(const Download&) const = default;
};

struct Changes {
  std::string url;
  std::uint64_t size = 0;
  std::string sha256;
  std::vector<std::string> from_versions;  // generation 1 only
  bool operator==(const Changes&) const = default;
};

struct FileRef {
  std::string version;
  std::string url;
  std::uint64_t size = 0;
  std::string sha256;
  bool operator==(const FileRef&) const = default;
};

struct GameRelease {
  std::optional<version::ReleasePublication> publication;
  std::optional<std::string> manifest_sha256;
  std::string version;
  Download full;
  std::optional<Changes> changes;
  bool operator==(const GameRelease&) const = default;
};

struct Current {
  std::uint32_t schema_version = 0;
  std::string issued;
  GameRelease game;
  FileRef launcher;
  std::string oldest_launcher;
  std::optional<std::string> notice;
  bool operator==(const Current&) const = default;
};

// The download record that a download step fetches (a Download, the Changes
// package or the launcher's FileRef).
struct DownloadRecord {
  std::string url;
  std::uint64_t size = 0;
  std::string sha256;
};
DownloadRecord record_of(const Download& d);
DownloadRecord record_of(const Changes& c);
DownloadRecord record_of(const FileRef& f);

// What a verified package or an installed game says about its release.
struct ReleaseFacts {
  std::string manifest_sha256;
  std::string version_text;
  std::optional<version::ReleasePublication> publication;
};

// Reads a notice whose signature was verified; the error is the reader's
// text ("unknown field `x`, expected ..." with its place).
std::expected<Current, std::string> read_update_notice(std::string_view bytes);

bool same_publication(const version::ReleasePublication& a, const version::ReleasePublication& b);
bool same_publication(const std::optional<version::ReleasePublication>& a,
                      const std::optional<version::ReleasePublication>& b);

// Is the package the game release that the notice offers?
bool release_matches_offer(const Current& offer, const ReleaseFacts& release);

// Should the offered release be installed over what the folder holds?
std::expected<bool, std::string> update_needed(const Current& offer,
                                               const std::optional<package::ReleaseEvidence>& installed);

// The changes package that applies to the installed release, if any.
std::optional<Changes> delta_for_publication(const Current& offer,
                                             const std::optional<package::ReleaseEvidence>& installed);
std::optional<Changes> delta_for_version(const Current& offer, std::string_view installed_version_text);

}  // namespace brusk::update
