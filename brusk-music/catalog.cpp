/*
 * Reads the music catalog from JSON into zones and tracks through a JsonWalk, which collects type
 * and shape faults that the parser returns as a JsonError. parse_music_catalog reads the document
 * with the byte-order mark skipped and a depth limit of 128, then walks the root record, whose two
 * required members are arrays read item by item by read_zone and read_track. A track may be
 * written as an object or as a positional array, each with its own required fields.
 * builtin_catalog_text gives the embedded catalog, and usable_length turns a track's seconds into
 * a length fit to use.
 */
#include "brusk-music/catalog.h"

#include <array>
#include <cmath>
#include <cstdlib>

#include "assets/embedded.h"

namespace brusk::music {

namespace {

using basics::JsonField;
using basics::JsonKind;
using basics::JsonValue;
using basics::JsonWalk;

// A non-number is reported with the expected type "f64"; a number's text is converted with strtod.
std::optional<double> read_number(JsonWalk& walk, const JsonValue& v) {
  if (!v.is_number()) {
    walk.fail_type(v, "f64");
    return std::nullopt;
  }
  return std::strtod(v.text.c_str(), nullptr);
}

std::optional<std::vector<std::string>> read_strings(JsonWalk& walk, const JsonValue& v) {
  std::vector<std::string> out;
  // A non-string item is reported by walk.string and skipped, and the failed walk then makes the
  // whole list absent rather than partial.
  const bool ok = walk.array(v, "a sequence", [&](const JsonValue& item) {
    if (auto s = walk.string(item)) out.push_back(std::move(*s));
  });
  if (!ok || !walk.ok()) return std::nullopt;
  return out;
}

void read_zone(JsonWalk& walk, const JsonValue& v, std::vector<Zone>& out) {
  // Both fields are required; the field's place in this table picks the target, 0 for key and 1
  // for name.
  static constexpr std::array<JsonField, 2> fields{{{"key", true}, {"name", true}}};
  Zone z;
  walk.record(
      v, "struct Zone", fields,
      [&](std::size_t i, const JsonValue& m) {
        auto s = walk.string(m);
        if (!s) return;
        (i == 0 ? z.key : z.name) = std::move(*s);
      },
      basics::UnknownKeys::skip, true);
  // A zone is appended only while the walk has recorded no fault.
  if (walk.ok()) out.push_back(std::move(z));
}

void read_track(JsonWalk& walk, const JsonValue& v, std::vector<Track>& out) {
  // In the object form `zone` may be left out; in the array form only
  // `moods` may.
  static constexpr std::array<JsonField, 7> object_fields{{{"id", true},
                                                           {"zone", false},
                                                           {"title", true},
                                                           {"seconds", true},
                                                           {"file", true},
                                                           {"pace", true},
                                                           {"moods", false}}};
  static constexpr std::array<JsonField, 7> array_fields{{{"id", true},
                                                          {"zone", true},
                                                          {"title", true},
                                                          {"seconds", true},
                                                          {"file", true},
                                                          {"pace", true},
                                                          {"moods", false}}};
  Track t;
  // The callback's index is the field's place in the chosen table, so the switch and the string
  // assignments below use the same numbering in both forms.
  const auto& fields = v.is_array() ? array_fields : object_fields;
  walk.record(
      v, "struct Track", fields,
      [&](std::size_t i, const JsonValue& m) {
        switch (i) {
          case 1:
            // A JSON null zone leaves the track without a zone instead of being a type fault.
            if (m.is_null()) {
              t.zone.reset();
            } else if (auto s = walk.string(m)) {
              t.zone = std::move(*s);
            }
            return;
          case 3:
            if (auto n = read_number(walk, m)) t.seconds = *n;
            return;
          case 6:
            if (auto list = read_strings(walk, m)) t.moods = std::move(*list);
            return;
          default:
            break;
        }
        auto s = walk.string(m);
        if (!s) return;
        if (i == 0) t.id = std::move(*s);
        if (i == 2) t.title = std::move(*s);
        if (i == 4) t.file = std::move(*s);
        if (i == 5) t.pace = std::move(*s);
      },
      basics::UnknownKeys::skip, true);
  if (walk.ok()) out.push_back(std::move(t));
}

}  // namespace

std::expected<MusicCatalog, basics::JsonError> parse_music_catalog(std::string_view bytes) {
  basics::JsonReadOptions options;
  options.byte_order_mark = basics::ByteOrderMark::skip;
  // Nesting deeper than 128 levels is refused when the document is read.
  options.max_depth = 128;
  // Unknown keys are skipped however often they stand; a known key given
  // twice is refused by the record walk.
  options.repeated_keys = basics::RepeatedKeys::keep;
  const basics::JsonDocument doc = basics::read_json_document(bytes, options);
  JsonWalk walk(doc);
  MusicCatalog catalog;
  static constexpr std::array<JsonField, 2> fields{{{"zones", true}, {"tracks", true}}};
  walk.record(
      doc.root, "struct MusicCatalog", fields,
      [&](std::size_t i, const JsonValue& m) {
        if (i == 0) {
          walk.array(m, "a sequence", [&](const JsonValue& z) { read_zone(walk, z, catalog.zones); });
        } else {
          walk.array(m, "a sequence", [&](const JsonValue& t) { read_track(walk, t, catalog.tracks); });
        }
      },
      basics::UnknownKeys::skip, true);
  // Any fault from any level of the walk turns the whole result into the error, even though
  // earlier zones or tracks were read.
  if (auto e = walk.error()) return std::unexpected(*e);
  return catalog;
}

// Empty text when the embedded asset is absent.
std::string_view builtin_catalog_text() { return assets::find_text("music/music.json").value_or(""); }

// NaN, infinities, zero and negative values all become 0.0: -3 gives 0.0, while 212.5 stays 212.5.
double usable_length(double seconds) { return std::isfinite(seconds) && seconds > 0 ? seconds : 0.0; }

}  // namespace brusk::music
