/*
 * Reads a file list JSON document into RawManifest through the strict JSON walk, then checks it as
 * a whole. Each record is described by a field table. walk.record calls back with the index of the
 * matched field in that table and refuses unknown keys, and the nested readers fill their plain
 * structs the same way. Errors from every level stay in the walk and are checked once after the
 * top-level record. The schema, publication, file count and per-file path and hash checks follow,
 * and any of them returns an error text instead of the manifest.
 */
#include "format/manifest.h"

#include <array>
#include <unordered_set>

#include <fmt/format.h>

#include "format/package_path.h"
#include "format/version.h"

namespace brusk::format {

using basics::JsonField;
using basics::JsonValue;
using basics::JsonWalk;
using version::DeltaBase;
using version::LegacyBase;
using version::ReleaseOrder;
using version::ReleasePublication;

namespace {

constexpr auto refuse = basics::UnknownKeys::refuse;

// Callbacks switch on positions in these tables, so reordering an entry changes which member a key
// fills. The flag is false only for keys whose callbacks accept null.
constexpr std::array<JsonField, 2> order_fields{{{"scheme", true}, {"sequence", true}}};
constexpr std::array<JsonField, 2> delta_fields{{{"manifest_sha256", true}, {"order", true}}};
constexpr std::array<JsonField, 2> legacy_fields{{{"manifest_sha256", true}, {"display_label", true}}};
constexpr std::array<JsonField, 5> publication_fields{{{"display_label", true},
                                                       {"order", true},
                                                       {"previous", false},
                                                       {"legacy_migrations", true},
                                                       {"delta_base", false}}};
constexpr std::array<JsonField, 3> entry_fields{{{"path", true}, {"size", true}, {"sha256", true}}};
constexpr std::array<JsonField, 4> manifest_fields{{{"publication", false},
                                                    {"schemaVersion", true},
                                                    {"minimumUpdaterVersion", true},
                                                    {"files", true}}};
// Position matters: read_order maps index 0 to legacy and any other index to hundredths_v1.
constexpr std::array<std::string_view, 2> scheme_names{"legacy", "hundredths-v1"};

ReleaseOrder read_order(JsonWalk& walk, const JsonValue& value) {
  ReleaseOrder order;
  walk.record(
      value, "struct ReleaseOrder", order_fields,
      [&](std::size_t field, const JsonValue& v) {
        if (field == 0) {
          if (auto index = walk.variant(v, "ReleaseScheme", scheme_names)) {
            order.scheme = *index == 0 ? version::ReleaseScheme::legacy : version::ReleaseScheme::hundredths_v1;
          }
        } else if (auto n = walk.unsigned_integer(v, UINT64_MAX, "u64")) {
          order.sequence = *n;
        }
      },
      refuse, true);
  return order;
}

DeltaBase read_delta_base(JsonWalk& walk, const JsonValue& value) {
  DeltaBase base;
  walk.record(
      value, "struct DeltaBase", delta_fields,
      [&](std::size_t field, const JsonValue& v) {
        if (field == 0) {
          if (auto s = walk.string(v)) base.manifest_sha256 = *s;
        } else {
          base.order = read_order(walk, v);
        }
      },
      refuse, true);
  return base;
}

LegacyBase read_legacy_base(JsonWalk& walk, const JsonValue& value) {
  LegacyBase base;
  walk.record(
      value, "struct LegacyBase", legacy_fields,
      [&](std::size_t field, const JsonValue& v) {
        // Both fields are strings: field 0 fills manifest_sha256 and field 1 fills display_label.
        if (auto s = walk.string(v)) (field == 0 ? base.manifest_sha256 : base.display_label) = *s;
      },
      refuse, true);
  return base;
}

RawEntry read_entry(JsonWalk& walk, const JsonValue& value) {
  RawEntry entry;
  walk.record(
      value, "struct RawEntry", entry_fields,
      [&](std::size_t field, const JsonValue& v) {
        // Field 1 is the size; fields 0 and 2 are the path and hash texts.
        if (field == 1) {
          if (auto n = walk.unsigned_integer(v, UINT64_MAX, "u64")) entry.size = *n;
        } else if (auto s = walk.string(v)) {
          (field == 0 ? entry.path : entry.sha256) = *s;
        }
      },
      refuse, true);
  return entry;
}

}  // namespace

ReleasePublication read_release_publication(JsonWalk& walk, const JsonValue& value) {
  ReleasePublication publication;
  walk.record(
      value, "struct ReleasePublication", publication_fields,
      [&](std::size_t field, const JsonValue& v) {
        switch (field) {
          case 0:
            if (auto s = walk.string(v)) publication.display_label = *s;
            break;
          case 1:
            publication.order = read_order(walk, v);
            break;
          case 2:
            // A complete null leaves previous empty; any other value goes to read_delta_base,
            // which reports it if it is wrong.
            if (!v.is_null() || !v.complete) publication.previous = read_delta_base(walk, v);
            break;
          case 3:
            walk.array(v, "a sequence", [&](const JsonValue& item) {
              LegacyBase base = read_legacy_base(walk, item);
              // Once the walk holds an error, no further item is kept.
              if (walk.ok()) publication.legacy_migrations.push_back(std::move(base));
            });
            break;
          case 4:
            if (!v.is_null() || !v.complete) publication.delta_base = read_delta_base(walk, v);
            break;
        }
      },
      refuse, true);
  return publication;
}

std::expected<RawManifest, std::string> read_raw_manifest(std::string_view bytes) {
  // A leading byte order mark is skipped.
  const basics::JsonDocument document = basics::read_json_document(bytes, {basics::ByteOrderMark::skip, 128});
  JsonWalk walk(document);
  RawManifest manifest;
  std::uint64_t schema = 0;
  std::uint64_t updater = 0;
  walk.record(
      walk.root(), "struct RawManifest", manifest_fields,
      [&](std::size_t field, const JsonValue& v) {
        switch (field) {
          case 0:
            if (!v.is_null() || !v.complete) manifest.publication = read_release_publication(walk, v);
            break;
          case 1:
            // Capped at 0xFFFFFFFF, so the casts to uint32_t below never lose bits.
            if (auto n = walk.unsigned_integer(v, 0xFFFFFFFFu, "u32")) schema = *n;
            break;
          case 2:
            if (auto n = walk.unsigned_integer(v, 0xFFFFFFFFu, "u32")) updater = *n;
            break;
          case 3:
            // Reserving from the raw item count avoids regrowth while entries are appended.
            manifest.files.reserve(v.items.size());
            walk.array(v, "a sequence", [&](const JsonValue& item) {
              RawEntry entry = read_entry(walk, item);
              if (walk.ok()) manifest.files.push_back(std::move(entry));
            });
            break;
        }
      },
      refuse, true);
  // Checked once here, because the nested readers only record their errors in the walk.
  if (auto error = walk.error()) {
    return std::unexpected(fmt::format("the file list is not understood ({})", error->message()));
  }
  manifest.schema_version = static_cast<std::uint32_t>(schema);
  manifest.minimum_updater_version = static_cast<std::uint32_t>(updater);

  const std::string inconsistent = "the file list has an unknown or inconsistent publication format";
  // Schema 1 must have no publication. Schema 2 needs a publication, a minimumUpdaterVersion of at
  // least 2 and a publication that check_publication accepts, so schema 2 with
  // minimumUpdaterVersion 1 is inconsistent. Any other schema is refused.
  if (schema == 1) {
    if (manifest.publication) return std::unexpected(inconsistent);
  } else if (schema == 2) {
    if (!manifest.publication || updater < 2) return std::unexpected(inconsistent);
    if (!version::check_publication(*manifest.publication)) {
      return std::unexpected(std::string(version::publication_refused_text));
    }
  } else {
    return std::unexpected(inconsistent);
  }

  // The list must hold between 1 and max_manifest_files entries.
  if (manifest.files.empty() || manifest.files.size() > max_manifest_files) {
    return std::unexpected(std::string("the file list has no files or too many"));
  }
  std::unordered_set<std::string> seen;
  seen.reserve(manifest.files.size());
  for (const RawEntry& entry : manifest.files) {
    if (auto checked = check_package_path(entry.path); !checked) return std::unexpected(checked.error());
    // The list may not name its own manifest or signature in any letter case, a path that
    // is_player_own_path marks, or a path with non-ASCII bytes or a tilde.
    if (eq_name_ignore_case(entry.path, "package-manifest.json") ||
        eq_name_ignore_case(entry.path, "package-manifest.sig") || is_player_own_path(entry.path) ||
        !is_ascii_without_tilde(entry.path)) {
      return std::unexpected(fmt::format("the file list may not name '{}'", text_excerpt(entry.path, 200)));
    }
    // Duplicates are found on lower-cased ASCII, so "Data/A.pak" and "data/a.pak" clash.
    if (!seen.insert(ascii_lower(entry.path)).second) {
      return std::unexpected(fmt::format("'{}' is listed twice", text_excerpt(entry.path, 200)));
    }
    if (!is_sha256_text(entry.sha256)) {
      return std::unexpected(fmt::format("'{}' has a malformed hash", text_excerpt(entry.path, 200)));
    }
  }
  // Every entry has passed the path, name, duplicate and hash checks, and the manifest is returned
  // as read.
  return manifest;
}

}  // namespace brusk::format
