/*
 * Fetches the update notice and its detached signature from the feed under one shared deadline,
 * verifies the signature against the trusted keys, then holds the notice to schema, version,
 * address, notice-text and date rules before turning it into an offer. The newest issued time seen
 * so far is passed by reference and kept in update-state.json, so a notice dated earlier than one
 * already accepted is refused. Issued times are compared as plain text, which orders them by time
 * because every accepted time has the fixed YYYY-MM-DDThh:mm:ssZ shape that iso_utc also produces.
 */
#include "update/check.h"

#include <array>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "brusk-basics/civil.h"
#include "brusk-basics/strict_json.h"
#include "brusk-basics/user_folder.h"
#include "format/utf8.h"
#include "format/version.h"
#include "net/fetch.h"
#include "package/release.h"
#include "brusk-basics/files.h"

namespace brusk::update {
namespace fs = std::filesystem;

namespace {

// Byte limit handed to each fetch, for the notice and its signature alike, and checked once more
// on the notice before it is verified.
constexpr std::size_t kNoticeLimit = 65536;

// Accepts exactly the 20-character shape YYYY-MM-DDThh:mm:ssZ: dashes at positions 4 and 7, T at
// 10, colons at 13 and 16, Z at 19, and digits everywhere else. Only the shape is held, and that
// fixed width is what lets two such times be compared as strings.
bool valid_issued(std::string_view t) {
  if (t.size() != 20) return false;
  for (std::size_t i = 0; i < 20; ++i) {
    const char c = t[i];
    switch (i) {
      case 4:
      case 7:
        if (c != '-') return false;
        break;
      case 10:
        if (c != 'T') return false;
        break;
      case 13:
      case 16:
        if (c != ':') return false;
        break;
      case 19:
        if (c != 'Z') return false;
        break;
      default:
        if (c < '0' || c > '9') return false;
    }
  }
  return true;
}

// Counts UTF-8 code points rather than bytes, letting next_code_point advance the offset, so the
// notice limit below is in characters.
std::size_t char_count(std::string_view text) {
  std::size_t n = 0, at = 0;
  while (at < text.size()) {
    format::next_code_point(text, at);
    ++n;
  }
  return n;
}

}  // namespace

// Negative input is clamped to 0 first. Worked example for 0 seconds: days 0, z 719468, era 4, doe
// 135080, yoe 369, y 1969, doy 306, mp 10, d 1, m 1, and because m is at most 2 the year moves to
// 1970, giving 1970-01-01T00:00:00Z.
std::string iso_utc(std::int64_t seconds) {
  if (seconds < 0) seconds = 0;
  const std::int64_t days = seconds / 86400;
  const std::int64_t rest = seconds % 86400;
  // Civil date from days since 1970 (Howard Hinnant's algorithm).
  std::int64_t z = days + 719468;
  const std::int64_t era = z / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  std::int64_t y = yoe + era * 400;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
  // The computed year starts in March, so January and February belong to the following civil year.
  if (m <= 2) ++y;
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", y, m, d, rest / 3600, rest % 3600 / 60, rest % 60);
}

// Rules run in a fixed order and the first one broken is returned as text. last_issued is raised
// once the date rules pass, even if update_needed fails afterwards, which is why
// check_for_update_at hands in a copy.
std::expected<UpdateOffer, std::string> judge_notice(std::string_view notice_bytes,
                                                     std::optional<std::string>& last_issued,
                                                     const std::optional<package::ReleaseEvidence>& installed,
                                                     std::int64_t now_seconds) {
  auto notice = read_update_notice(notice_bytes);
  if (!notice) return std::unexpected(fmt::format("the update file is not understood ({})", notice.error()));
  const Current& c = *notice;
  const GameRelease& g = c.game;
  // Schema 1 must carry neither a publication nor a manifest identity; schema 2 must carry both,
  // and a delta in it needs a signed base and may name no version-label bases. Any other schema
  // number is refused.
  if (c.schema_version == 1) {
    if (g.publication || g.manifest_sha256) {
      return std::unexpected(std::string("the update file has an unknown or inconsistent format"));
    }
  } else if (c.schema_version == 2) {
    if (!g.publication) return std::unexpected(std::string("feed publication is missing"));
    if (!version::check_publication(*g.publication)) return std::unexpected(std::string(version::publication_refused_text));
    if (!g.manifest_sha256) return std::unexpected(std::string("feed manifest identity is missing"));
    if (!format::is_sha256_text(*g.manifest_sha256)) return std::unexpected(std::string("feed identity is invalid"));
    if (g.changes && !g.publication->delta_base) return std::unexpected(std::string("feed delta has no signed base"));
    if (g.changes && !g.changes->from_versions.empty()) {
      return std::unexpected(std::string("publication deltas cannot use version-label bases"));
    }
  } else {
    return std::unexpected(std::string("the update file has an unknown or inconsistent format"));
  }
  if (!valid_issued(c.issued)) return std::unexpected(std::string("the update file has no valid date"));
  // All three labels must parse, since the offer below dereferences the parsed launcher version
  // without another check.
  for (const std::string* v : {&g.version, &c.launcher.version, &c.oldest_launcher}) {
    if (!format::parse_version(*v)) return std::unexpected(fmt::format("'{}' is not a version", format::text_excerpt(*v, 40)));
  }
  if (auto r = format::check_feed_address(g.full.url, g.full.sha256); !r) return std::unexpected(r.error());
  if (auto r = format::check_feed_address(c.launcher.url, c.launcher.sha256); !r) return std::unexpected(r.error());
  if (g.changes) {
    if (auto r = format::check_feed_address(g.changes->url, g.changes->sha256); !r) return std::unexpected(r.error());
    for (const std::string& v : g.changes->from_versions) {
      if (!format::parse_version(v)) return std::unexpected(std::string("the update file names a bad version"));
    }
  }
  // At most 300 code points and no control characters, so the notice stays one short line.
  if (c.notice && (char_count(*c.notice) > 300 || format::has_control_char(*c.notice))) {
    return std::unexpected(std::string("the update file's notice is too long or not one line"));
  }
  // All three date rules compare text; the future bound allows up to 172800 seconds (two days)
  // past now_seconds, rendered by iso_utc in the same shape.
  if (c.issued < kEarliestIssued) return std::unexpected(std::string("the update file is older than this launcher allows"));
  if (c.issued > iso_utc(now_seconds + 172800)) return std::unexpected(std::string("the update file is dated in the future"));
  // An equal issued time passes, so the same notice can be checked again; only a strictly newer
  // one replaces last_issued.
  if (last_issued && c.issued < *last_issued) {
    return std::unexpected(std::string("the update file is older than one this PC already saw"));
  }
  if (!last_issued || c.issued > *last_issued) last_issued = c.issued;

  UpdateOffer offer;
  offer.newer_launcher = *format::parse_version(c.launcher.version) > *format::parse_version(format::launcher_version_text);
  auto needed = update_needed(c, installed);
  if (!needed) return std::unexpected(needed.error());
  offer.game_update_needed = *needed;
  offer.launcher_too_old = !format::launcher_at_least(c.oldest_launcher);
  offer.current = std::move(*notice);
  return offer;
}

std::expected<UpdateOffer, std::string> check_for_update_at(net::NetClient& client, std::string_view feed_address,
                                                            std::span<const package::TrustedKey> keys,
                                                            std::optional<std::string>& last_issued,
                                                            const std::optional<package::ReleaseEvidence>& installed,
                                                            std::int64_t now_seconds) {
  // One 10-second budget covers both fetches; each fetch gets only what is left, and a spent
  // budget fails with kCheckTooLong before any request.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  auto fetch = [&](std::string_view address) -> std::expected<std::string, std::string> {
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) {
      return std::unexpected(std::string(kCheckTooLong));
    }
    auto body = net::net_get_bytes(client, address, kNoticeLimit, left);
    // The text starts with kFeedNotFetched so feed_not_reached can tell a feed that did not answer
    // from a refused notice.
    if (!body) return std::unexpected(fmt::format("{} ({})", kFeedNotFetched, body.error().text()));
    return std::move(*body);
  };
  auto notice = fetch(feed_address);
  if (!notice) return std::unexpected(notice.error());
  // The signature lives at the feed address with .sig appended and is verified before any rule of
  // the notice is looked at.
  auto signature = fetch(std::string(feed_address) + ".sig");
  if (!signature) return std::unexpected(signature.error());
  if (notice->size() > kNoticeLimit) return std::unexpected(std::string("the update file is too large"));
  if (auto key = package::verify_signature_file(*notice, *signature, keys); !key) return std::unexpected(key.error());
  // The raised time counts only when the whole check succeeds.
  std::optional<std::string> raised = last_issued;
  auto offer = judge_notice(*notice, raised, installed, now_seconds);
  if (offer) last_issued = raised;
  return offer;
}

// Matches the texts built by the fetch lambda above: the deadline text whole, or the fetch failure
// text as a prefix before its detail in parentheses.
bool feed_not_reached(std::string_view failure) {
  return failure == kCheckTooLong || failure.starts_with(kFeedNotFetched);
}

std::expected<UpdateOffer, std::string> check_for_update(net::NetClient& client, std::string_view feed_address,
                                                         std::span<const package::TrustedKey> keys,
                                                         std::optional<std::string>& last_issued,
                                                         const std::optional<package::ReleaseEvidence>& installed) {
  // Wall-clock seconds since 1970, the clock the issued-date rules are judged against.
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  return check_for_update_at(client, feed_address, keys, last_issued, installed, now);
}

// Only lastIssued is read and other keys are skipped; an explicit null leaves the result empty.
// Any read error also yields nullopt, so a damaged state file reads the same as one with no time.
std::optional<std::string> parse_update_state(std::string_view bytes) {
  const basics::JsonDocument document = basics::read_json_document(bytes);
  basics::JsonWalk walk(document);
  std::optional<std::string> last;
  static constexpr std::array<basics::JsonField, 1> fields{{{"lastIssued", false}}};
  walk.record(
      document.root, "struct State", fields,
      [&](std::size_t, const basics::JsonValue& v) {
        if (v.is_null() && v.complete) return;
        if (auto s = walk.string(v)) last = *s;
      },
      basics::UnknownKeys::skip, true);
  if (walk.error() || !walk.ok()) return std::nullopt;
  return last;
}

std::string serialize_update_state(const std::optional<std::string>& last_issued) {
  // nlohmann's dump quotes and escapes the string; an empty optional is written as JSON null,
  // which parse_update_state reads back as no time. The doubled braces are fmt's escape for
  // literal braces.
  const std::string value = last_issued ? nlohmann::json(*last_issued).dump() : std::string("null");
  return fmt::format("{{\n  \"lastIssued\": {}\n}}", value);
}

std::optional<std::string> read_update_state(const fs::path& launcher_folder) {
  // A file that cannot be read gives nullopt, the same as no saved time.
  auto bytes = package::read_file_limited(launcher_folder / std::string(kUpdateStateName), 65536);
  if (!bytes) return std::nullopt;
  return parse_update_state(*bytes);
}

std::optional<std::string> read_update_state() { return read_update_state(basics::launcher_folder()); }

// The results of both the folder creation and the atomic save are discarded, so callers learn
// nothing of a failed write.
void write_update_state(const fs::path& launcher_folder, const std::optional<std::string>& last_issued) {
  std::error_code ec;
  fs::create_directories(launcher_folder, ec);
  (void)basics::save_file_atomic(launcher_folder / std::string(kUpdateStateName), serialize_update_state(last_issued));
}

void write_update_state(const std::optional<std::string>& last_issued) {
  write_update_state(basics::launcher_folder(), last_issued);
}

}  // namespace brusk::update
