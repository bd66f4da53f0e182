#pragma once
// Publication records of a signed package file list and of the update notice,
// and the checks that place a release in the maker's unbroken line of
// releases. The records are plain data: the manifest and notice readers fill
// them from JSON, these checks only read them.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace brusk::version {

// The numbering scheme of a release order. "legacy" can be read but a
// publication must use "hundredths-v1".
enum class ReleaseScheme : std::uint8_t { legacy, hundredths_v1 };

// "legacy" or "hundredths-v1".
std::string_view scheme_text(ReleaseScheme scheme);
// The scheme written as its text; any other text gives nothing.
std::optional<ReleaseScheme> scheme_from_text(std::string_view text);

// A release's place in the publication order.
struct ReleaseOrder {
  ReleaseScheme scheme = ReleaseScheme::legacy;
  std::uint64_t sequence = 0;

  bool operator==(const ReleaseOrder&) const = default;
};

// One earlier publication, named by its order and the digest of its signed
// file list (64 lower-case hexadecimal digits).
struct DeltaBase {
  ReleaseOrder order;
  std::string manifest_sha256;

  bool operator==(const DeltaBase&) const = default;
};

// A release from before publications, named by its version text and the
// digest of its file list.
struct LegacyBase {
  std::string display_label;
  std::string manifest_sha256;

  bool operator==(const LegacyBase&) const = default;
};

// The publication record itself.
struct ReleasePublication {
  ReleaseOrder order;
  std::string display_label;                   // 12.05 for sequence 1205
  std::optional<DeltaBase> previous;           // required above sequence 1
  std::vector<LegacyBase> legacy_migrations;   // only on sequence 1, at most 64
  std::optional<DeltaBase> delta_base;         // when present, equals previous

  bool operator==(const ReleasePublication&) const = default;
};

// What a release is known by, for the two comparing checks: nothing
// installed, a release from before publications, or a published release.
struct NoRelease {
  bool operator==(const NoRelease&) const = default;
};
struct PublishedRelease {
  std::string manifest_sha256;  // digest of the release's signed file list
  ReleasePublication publication;

  bool operator==(const PublishedRelease&) const = default;
};
using ReleaseIdentity = std::variant<NoRelease, LegacyBase, PublishedRelease>;

// Why a check refused. The callers act on acceptance or refusal alone; the
// codes are kept for logs and tests.
enum class Refusal : std::uint8_t {
  form = 0,          // a record, base or digest breaks its form rules
  version_text = 1,  // the version text is not a dotted version or not the label
  missing_base = 2,  // no previous where required, or an unlisted legacy release
  broken_line = 3,   // the previous or installed release is not where it must be
  delta_base = 4,    // the delta base is missing, differs, or is a legacy release
};

using PublicationCheck = std::expected<void, Refusal>;

// The one-byte form some callers keep: 255 for acceptance, else the code.
inline constexpr std::uint8_t accepted_code = 255;
std::uint8_t check_code(const PublicationCheck& check);

// How a refusal reads wherever it is reported.
inline constexpr std::string_view publication_refused_text =
    "Publication identity or lineage was refused";

// Exactly 64 characters from "0"-"9" and "a"-"f".
bool is_manifest_digest_text(std::string_view text);

// A base of a delta or a previous publication: scheme "hundredths-v1",
// sequence above 0 and a manifest digest text.
bool is_valid_delta_base(const DeltaBase& base);

// A legacy pair: a manifest digest text and a label of at most 128 bytes that
// parse_release_number gives back unchanged.
PublicationCheck check_legacy_pair(const LegacyBase& pair);

// The record by itself: label and sequence, legacy list, lineage of previous
// and delta_base.
PublicationCheck check_publication(const ReleasePublication& publication);

// May the publication be installed over the installed release? A release may
// skip sequences; an equal or lower one, or another scheme, is refused.
PublicationCheck check_publication_replaces_installed(const ReleasePublication& publication,
                                                      const ReleaseIdentity& installed);
// The same check under the name the update code uses.
inline PublicationCheck publication_may_follow(const ReleasePublication& publication,
                                               const ReleaseIdentity& installed) {
  return check_publication_replaces_installed(publication, installed);
}

// May the delta package published with this record be applied to the base?
// Only the published release one step back, named by both previous and
// delta_base, qualifies.
PublicationCheck check_publication_base(const ReleasePublication& publication,
                                        const ReleaseIdentity& base);

// Does the version text (the content of release.txt) name this publication?
PublicationCheck publication_matches_version_text(const ReleasePublication& publication,
                                                  std::string_view text);

}  // namespace brusk::version
