/*
 * Reads, validates and rewrites the local score file. parse_local_scores splits text into lines
 * and "|" fields and keeps rows with a score from 1 to kHighestScore and a level from 0 to 3. It
 * cleans names with the UTF-8 helpers, and sort_and_cut keeps the best ten. add_local_score is the
 * write path: it removes stale temporaries, reads the current file, refuses to touch one that is
 * refused or not UTF-8, appends the new stamped row, sorts, cuts, and writes through a temporary
 * with its own name.
 */
#include "minigames/scores.h"

#include <unistd.h>

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "brusk-basics/civil.h"
#include "brusk-basics/files.h"
#include "brusk-basics/text.h"
#include "minigames/game_files.h"
#include "minigames/rng.h"

namespace brusk::minigames {

namespace {

// Decodes one UTF-8 sequence of valid text at `i`; gives the code point and
// moves `i` past it.
char32_t next_code_point(std::string_view s, std::size_t& i) {
  // The lead byte gives the length: below 0x80 one byte, below 0xE0 two, below 0xF0 three, else
  // four, cut to the bytes left. "é" (C3 A9) gives (0x03 << 6) | 0x29 = U+00E9.
  const auto b = static_cast<unsigned char>(s[i]);
  int len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
  if (i + std::size_t(len) > s.size()) len = int(s.size() - i);
  char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
  for (int k = 1; k < len; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + std::size_t(k)]) & 0x3F);
  i += std::size_t(len);
  return c;
}

// C0 controls, DEL and the C1 controls.
bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

// Empty pieces are kept and there is always at least one: "a||b" gives "a", "", "b", and empty
// text gives one empty piece.
std::vector<std::string_view> split(std::string_view text, char sep) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find(sep, start);
    if (at == std::string_view::npos) {
      out.push_back(text.substr(start));
      return out;
    }
    out.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

// A stable sort, so equal scores keep their order and an appended row ranks below earlier rows
// with the same score.
void sort_and_cut(std::vector<ScoreRow>& rows) {
  std::stable_sort(rows.begin(), rows.end(), [](const ScoreRow& a, const ScoreRow& b) { return a.score > b.score; });
  if (rows.size() > 10) rows.resize(10);
}

}  // namespace

std::optional<std::int64_t> parse_signed_decimal(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  // Accumulated as a negative number so the most negative value reads too.
  std::int64_t value = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return std::nullopt;
    const int digit = ch - '0';
    // The check comes before the multiply, so value × 10 − digit never goes below the minimum;
    // "-9223372036854775808" reads, while the same digits without a minus are rejected below.
    if (value < (std::numeric_limits<std::int64_t>::min() + digit) / 10) return std::nullopt;
    value = value * 10 - digit;
  }
  if (!negative) {
    if (value == std::numeric_limits<std::int64_t>::min()) return std::nullopt;
    value = -value;
  }
  return value;
}

std::string without_controls(std::string_view text, bool drop_bars) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t start = i;
    const char32_t c = next_code_point(text, i);
    // The index has already moved past the whole sequence, so a dropped character leaves no stray
    // bytes.
    if (is_control(c) || (drop_bars && c == U'|')) continue;
    out.append(text.substr(start, i - start));
  }
  return out;
}

std::size_t character_count(std::string_view text) {
  std::size_t n = 0, i = 0;
  while (i < text.size()) {
    next_code_point(text, i);
    ++n;
  }
  return n;
}

std::string first_characters(std::string_view text, std::size_t n) {
  std::size_t i = 0, count = 0;
  while (i < text.size() && count < n) {
    next_code_point(text, i);
    ++count;
  }
  // The cut falls on a code point boundary.
  return std::string(text.substr(0, i));
}

std::vector<ScoreRow> parse_local_scores(std::string_view text) {
  std::vector<ScoreRow> rows;
  // Text that is not valid UTF-8 gives no rows at all.
  if (!basics::is_valid_utf8(text)) return rows;
  std::vector<std::string_view> lines = split(text, '\n');
  if (!lines.empty() && lines.back().empty()) lines.pop_back();  // the rest after a final line feed
  for (std::size_t k = 0; k < lines.size(); ++k) {
    std::string_view line = lines[k];
    // A CR is dropped only when a line feed follows it, so CRLF and LF files read alike.
    const bool ended = k + 1 < lines.size() || text.ends_with('\n');
    if (ended && line.ends_with('\r')) line.remove_suffix(1);
    const std::vector<std::string_view> pieces = split(line, '|');
    // Lines with fewer than three fields are skipped; fields after the fourth are ignored.
    if (pieces.size() < 3) continue;
    const auto score = parse_signed_decimal(basics::trim_unicode_space(pieces[0]));
    const auto level = parse_signed_decimal(basics::trim_unicode_space(pieces[1]));
    if (!score || !level || *score < 1 || *score > kHighestScore || *level < 0 || *level > 3) continue;
    // Bars cannot be left after the split, so only controls are removed; an empty name becomes
    // "You" and a long one is cut to 24 characters.
    std::string name(basics::trim_unicode_space(without_controls(pieces[2], false)));
    if (name.empty()) name = "You";
    if (character_count(name) > 24) name = first_characters(name, 24);
    // The date field is kept as written, or empty when absent.
    rows.push_back({std::move(name), pieces.size() >= 4 ? std::string(pieces[3]) : std::string(), *score,
                    std::uint64_t(*level), false});
  }
  sort_and_cut(rows);
  return rows;
}

std::vector<ScoreRow> load_local_scores(const std::filesystem::path& folder) {
  const CappedFile file = read_plain_file(folder / kScoreFileName, kScoreFileCap);
  // Any state other than Read gives an empty list.
  if (file.state != FileRead::Read) return {};
  return parse_local_scores(file.bytes);
}

std::vector<ScoreRow> local_scores_of_level(const std::optional<std::vector<ScoreRow>>& rows, std::uint64_t level) {
  std::vector<ScoreRow> out;
  if (!rows) return out;
  for (const ScoreRow& r : *rows)
    if (r.level == level) out.push_back(r);
  return out;
}

std::string utc_stamp(std::chrono::system_clock::time_point when) {
  const std::int64_t secs = std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch()).count();
  // Floor division, so times before 1970 fall on the right day: secs −1 gives days −1 and rem
  // 86399, that is "1969-12-31T23:59:59Z".
  const std::int64_t days = secs >= 0 ? secs / 86400 : (secs - 86399) / 86400;
  const std::int64_t rem = secs - days * 86400;
  // Civil date from days since 1970 (the inverse of days_from_civil).
  const std::int64_t z = days + 719468;
  // The year here starts in March, as the month mapping below shows; traced for days 0 this gives
  // era 4, doe 135080, yoe 369, doy 306, mp 10, day 1, month 1, year 1970.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", year, month, day, rem / 3600, rem / 60 % 60, rem % 60);
}

std::string score_file_text(const std::vector<ScoreRow>& rows) {
  std::string out;
  // Lines end in CRLF; name and date are written as they are.
  for (const ScoreRow& r : rows) out += fmt::format("{}|{}|{}|{}\r\n", r.score, r.level, r.name, r.date);
  return out;
}

std::string score_temp_name(std::uint64_t nanos, std::uint64_t pid) {
  // Nanos 123 and pid 45 give "loading-scores.txt.12345.tmp".
  return fmt::format("{}.{}{}.tmp", kScoreFileName, nanos, pid);
}

bool is_score_temp_name(std::string_view name) {
  const std::string prefix = fmt::format("{}.", kScoreFileName);
  if (!name.starts_with(prefix) || !name.ends_with(".tmp")) return false;
  // Everything between the prefix and ".tmp" must be ASCII digits, so "loading-scores.txt..tmp" is
  // rejected.
  const std::string_view digits = name.substr(prefix.size(), name.size() - prefix.size() - 4);
  return !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

namespace {

// Each temporary has a name of its own, so no later write replaces one that
// a killed write left behind: they are removed here once they are stale.
void remove_stale_temporaries(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const auto now = fs::file_time_type::clock::now();
  // An error opening or advancing the listing ends the sweep silently.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!is_score_temp_name(it->path().filename().string())) continue;
    std::error_code e;
    // Only regular files that are not symlinks are considered, and only those last written at
    // least kStaleScoreTemp ago are removed.
    if (!it->is_regular_file(e) || it->is_symlink(e)) continue;
    const auto written = it->last_write_time(e);
    if (e || now - written < kStaleScoreTemp) continue;
    fs::remove(it->path(), e);
  }
}

}  // namespace

bool add_local_score(const std::filesystem::path& folder, std::string_view name, std::int64_t score,
                     std::uint64_t level, std::chrono::system_clock::time_point now) {
  // Nothing is written for a score below 1 or for a folder that is_plain_folder rejects.
  if (score < 1 || !is_plain_folder(folder)) return false;
  remove_stale_temporaries(folder);
  const std::filesystem::path target = folder / kScoreFileName;
  const CappedFile existing = read_plain_file(target, kScoreFileCap);
  // A file that is there but cannot be read is the player's: never replaced.
  if (existing.state == FileRead::Refused) return false;
  // A file that is present but not UTF-8 is left as it is.
  if (existing.state == FileRead::Read && !basics::is_valid_utf8(existing.bytes)) return false;
  // Any other read state starts from no rows.
  std::vector<ScoreRow> rows = existing.state == FileRead::Read ? parse_local_scores(existing.bytes) : std::vector<ScoreRow>{};
  // Bars are stripped so the new line keeps its four fields; the score is capped at kHighestScore
  // and the level at 3.
  rows.push_back({without_controls(name, true), utc_stamp(now), std::min(score, kHighestScore), std::min<std::uint64_t>(level, 3), false});
  sort_and_cut(rows);
  const std::filesystem::path temporary = folder / score_temp_name(clock_nanos(), std::uint64_t(::getpid()));
  // True only when write_file_atomically returns a value.
  return basics::write_file_atomically(target, temporary, score_file_text(rows)).has_value();
}

}  // namespace brusk::minigames
