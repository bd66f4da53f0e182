/*
 * Reads the update notice JSON into a Current and decides from it whether and how an installed
 * game should be updated. read_update_notice walks the document with one JsonWalk, whose first
 * error ends every later read, and each record can be given as an object or as an array of values
 * in field order. update_needed, release_matches_offer and the two delta functions then compare
 * the notice with the install's release evidence. Schema 1 compares version texts; other schemas
 * compare the manifest digest and the publication.
 */
#include "update/notice.h"

#include <array>

#include <fmt/format.h>

#include "brusk-basics/strict_json.h"
#include "format/manifest.h"
#include "format/version.h"

namespace brusk::update {
namespace {

using basics::JsonField;
using basics::JsonValue;
using basics::JsonWalk;

// Field order sets the index each on_field callback receives and the position of each value in the
// array form, so reordering an entry here shifts the switch cases below.
constexpr std::array<JsonField, 6> current_fields{{{"schemaVersion", true},
                                                   {"issued", true},
                                                   {"game", true},
                                                   {"launcher", true},
                                                   {"oldestLauncher", true},
                                                   {"notice", false}}};
constexpr std::array<JsonField, 5> game_fields{
    {{"publication", false}, {"manifestSha256", false}, {"version", true}, {"full", true}, {"changes", false}}};
constexpr std::array<JsonField, 3> download_fields{{{"url", true}, {"size", true}, {"sha256", true}}};
constexpr std::array<JsonField, 4> changes_fields{
    {{"url", true}, {"size", true}, {"sha256", true}, {"fromVersions", false}}};
constexpr std::array<JsonField, 4> file_ref_fields{{{"version", true}, {"url", true}, {"size", true}, {"sha256", true}}};

// The largest value accepted for sizes, i.e. the full 64-bit unsigned range.
constexpr std::uint64_t u64_max = 0xFFFFFFFFFFFFFFFFull;

// A record as an object or as an array of its values. In the array form the
// values may run out before optional fields; the first required field left
// without a value is named by its position.
template <std::size_t N>
void read_record(JsonWalk& walk, const JsonValue& value, std::string_view name,
                 const std::array<JsonField, N>& fields,
                 const std::function<void(std::size_t, const JsonValue&)>& on_field) {
  // Once the walk has failed, nested records are skipped, so only the first error is reported.
  if (!walk.ok()) return;
  if (!value.is_array()) {
    walk.record(value, name, fields, on_field, basics::UnknownKeys::refuse, true);
    return;
  }
  // In the array form, every field is made optional for the walk, and then only positions past the
  // given values are tested. E.g. a Download given as ["u", 5] has 2 of 3 values, and the missing
  // required sha256 fails with "invalid length 2, expected struct Download with 3 elements".
  std::array<JsonField, N> loose = fields;
  for (auto& f : loose) f.required = false;
  auto given = walk.record(value, name, loose, on_field, basics::UnknownKeys::refuse, true);
  if (!given) return;
  for (std::size_t i = value.items.size(); i < N; ++i) {
    if (fields[i].required) {
      walk.fail(fmt::format("invalid length {}, expected {} with {} elements", i, name, N), value.end);
      return;
    }
  }
}

std::optional<std::string> optional_text(JsonWalk& walk, const JsonValue& v) {
  // Only a complete null counts as absent; any other value is read as text.
  if (v.is_null() && v.complete) return std::nullopt;
  return walk.string(v);
}

Download read_download(JsonWalk& walk, const JsonValue& value) {
  Download d;
  read_record(walk, value, "struct Download", download_fields, [&](std::size_t f, const JsonValue& v) {
    if (f == 0) {
      if (auto s = walk.string(v)) d.url = *s;
    } else if (f == 1) {
      if (auto n = walk.unsigned_integer(v, u64_max, "u64")) d.size = *n;
    } else if (auto s = walk.string(v)) {
      d.sha256 = *s;
    }
  });
  return d;
}

Changes read_changes(JsonWalk& walk, const JsonValue& value) {
  Changes c;
  read_record(walk, value, "struct Changes", changes_fields, [&](std::size_t f, const JsonValue& v) {
    switch (f) {
      case 0:
        if (auto s = walk.string(v)) c.url = *s;
        break;
      case 1:
        if (auto n = walk.unsigned_integer(v, u64_max, "u64")) c.size = *n;
        break;
      case 2:
        if (auto s = walk.string(v)) c.sha256 = *s;
        break;
      case 3:
        walk.array(v, "a sequence", [&](const JsonValue& item) {
          if (auto s = walk.string(item)) c.from_versions.push_back(*s);
        });
        break;
    }
  });
  return c;
}

FileRef read_file_ref(JsonWalk& walk, const JsonValue& value) {
  FileRef r;
  read_record(walk, value, "struct FileRef", file_ref_fields, [&](std::size_t f, const JsonValue& v) {
    switch (f) {
      case 0:
        if (auto s = walk.string(v)) r.version = *s;
        break;
      case 1:
        if (auto s = walk.string(v)) r.url = *s;
        break;
      case 2:
        if (auto n = walk.unsigned_integer(v, u64_max, "u64")) r.size = *n;
        break;
      case 3:
        if (auto s = walk.string(v)) r.sha256 = *s;
        break;
    }
  });
  return r;
}

GameRelease read_game(JsonWalk& walk, const JsonValue& value) {
  GameRelease g;
  read_record(walk, value, "struct GameRelease", game_fields, [&](std::size_t f, const JsonValue& v) {
    switch (f) {
      case 0:
        // A complete null leaves the publication unset; any other value is read as a publication.
        // The changes at index 4 follow the same rule.
        if (!v.is_null() || !v.complete) g.publication = format::read_release_publication(walk, v);
        break;
      case 1:
        g.manifest_sha256 = optional_text(walk, v);
        break;
      case 2:
        if (auto s = walk.string(v)) g.version = *s;
        break;
      case 3:
        g.full = read_download(walk, v);
        break;
      case 4:
        if (!v.is_null() || !v.complete) g.changes = read_changes(walk, v);
        break;
    }
  });
  return g;
}

version::ReleaseIdentity identity_of(const std::optional<package::ReleaseEvidence>& installed) {
  return package::release_identity(installed);
}

}  // namespace

DownloadRecord record_of(const Download& d) { return {d.url, d.size, d.sha256}; }
DownloadRecord record_of(const Changes& c) { return {c.url, c.size, c.sha256}; }
DownloadRecord record_of(const FileRef& f) { return {f.url, f.size, f.sha256}; }

std::expected<Current, std::string> read_update_notice(std::string_view bytes) {
  basics::JsonReadOptions options;
  options.byte_order_mark = basics::ByteOrderMark::skip;
  const basics::JsonDocument document = basics::read_json_document(bytes, options);
  JsonWalk walk(document);
  Current c;
  read_record(walk, document.root, "struct Current", current_fields, [&](std::size_t f, const JsonValue& v) {
    switch (f) {
      case 0:
        // The schema version is limited to the 32-bit range before the narrowing cast.
        if (auto n = walk.unsigned_integer(v, 0xFFFFFFFFu, "u32")) c.schema_version = static_cast<std::uint32_t>(*n);
        break;
      case 1:
        if (auto s = walk.string(v)) c.issued = *s;
        break;
      case 2:
        c.game = read_game(walk, v);
        break;
      case 3:
        c.launcher = read_file_ref(walk, v);
        break;
      case 4:
        if (auto s = walk.string(v)) c.oldest_launcher = *s;
        break;
      case 5:
        c.notice = optional_text(walk, v);
        break;
    }
  });
  // The callbacks store whatever they could read, so the result is only returned when the walk
  // recorded no error.
  if (auto error = walk.error()) return std::unexpected(error->message());
  return c;
}

bool same_publication(const version::ReleasePublication& a, const version::ReleasePublication& b) { return a == b; }

bool same_publication(const std::optional<version::ReleasePublication>& a,
                      const std::optional<version::ReleasePublication>& b) {
  // Two absent publications are equal; one absent and one present never are.
  if (a.has_value() != b.has_value()) return false;
  return !a || same_publication(*a, *b);
}

bool release_matches_offer(const Current& offer, const ReleaseFacts& release) {
  if (offer.schema_version == 1) {
    // A schema 1 notice only matches a release without a publication and with the same version
    // text.
    return !release.publication && release.version_text == offer.game.version;
  }
  // Other schemas need the notice's manifest digest; without it nothing matches.
  if (!offer.game.manifest_sha256 || *offer.game.manifest_sha256 != release.manifest_sha256) return false;
  return same_publication(offer.game.publication, release.publication);
}

std::expected<bool, std::string> update_needed(const Current& offer,
                                               const std::optional<package::ReleaseEvidence>& installed) {
  if (offer.schema_version == 1) {
    if (!installed) return true;
    if (installed->manifest.publication) {
      return std::unexpected(std::string("legacy feed cannot order a published-scheme install"));
    }
    auto offered = format::parse_version(offer.game.version);
    // An offered version that does not parse never asks for an update, while an installed label
    // that does not parse always does.
    if (!offered) return false;
    auto have = format::parse_version(installed->release_label);
    if (!have) return true;
    return *have < *offered;
  }
  if (!offer.game.publication) return std::unexpected(std::string("publication missing"));
  // The same manifest digest and the same publication mean the install is the offered release.
  if (installed && offer.game.manifest_sha256 && *offer.game.manifest_sha256 == installed->manifest_sha256 &&
      installed->manifest.publication && same_publication(*installed->manifest.publication, *offer.game.publication)) {
    return false;
  }
  // Anything else is either a publication allowed to follow the install or an error with the
  // refusal text, never a plain false.
  if (version::publication_may_follow(*offer.game.publication, identity_of(installed))) return true;
  return std::unexpected(std::string(version::publication_refused_text));
}

std::optional<Changes> delta_for_publication(const Current& offer,
                                             const std::optional<package::ReleaseEvidence>& installed) {
  // Publication deltas are only for schema 2 notices whose publication checks out against the
  // installed base.
  if (offer.schema_version != 2 || !offer.game.publication) return std::nullopt;
  if (!version::check_publication_base(*offer.game.publication, identity_of(installed))) return std::nullopt;
  return offer.game.changes;
}

std::optional<Changes> delta_for_version(const Current& offer, std::string_view installed_version_text) {
  if (offer.schema_version != 1) return std::nullopt;
  auto installed = format::parse_version(installed_version_text);
  if (!installed || !offer.game.changes) return std::nullopt;
  // The installed version is compared with each listed source as parsed versions, not as text.
  for (const std::string& text : offer.game.changes->from_versions) {
    auto v = format::parse_version(text);
    if (v && *v == *installed) return offer.game.changes;
  }
  return std::nullopt;
}

}  // namespace brusk::update
