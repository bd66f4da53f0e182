#pragma once
// The local top ten of a game folder, `loading-scores.txt` in its settings
// folder: one "score|level|name|date" line per result, best first. Also the
// row record the whole leaderboard side shares (local rows, online rows and
// the player's own row).
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brusk::minigames {

inline constexpr std::string_view kScoreFileName = "loading-scores.txt";
// The score file is read whole; a larger one is not read (and not replaced).
inline constexpr std::size_t kScoreFileCap = 1024 * 1024;
inline constexpr std::int64_t kHighestScore = 2147483647;

struct ScoreRow {
  std::string name;
  std::string date;  // shown unchanged; may be empty
  std::int64_t score = 0;
  std::uint64_t level = 0;  // 0 Easy, 1 Medium, 2 Hard, 3 Bullshit
  bool own = false;         // the player's current result, added by the panel
  bool operator==(const ScoreRow&) const = default;
};

// An optional sign and one or more ASCII digits, nothing else; none on
// overflow.
std::optional<std::int64_t> parse_signed_decimal(std::string_view text);
// Drops U+0000-U+001F and U+007F-U+009F (and "|" when asked) from UTF-8 text.
std::string without_controls(std::string_view text, bool drop_bars);
// The first `n` characters (Unicode scalar values) of valid UTF-8 text.
std::string first_characters(std::string_view text, std::size_t n);
std::size_t character_count(std::string_view text);

// The rows of a score file's text: malformed lines skipped, best first
// (equal scores in file order), at most 10.
std::vector<ScoreRow> parse_local_scores(std::string_view text);
// The file in the folder; every problem gives an empty list.
std::vector<ScoreRow> load_local_scores(const std::filesystem::path& folder);
// The rows of one level, in list order; nothing without a list.
std::vector<ScoreRow> local_scores_of_level(const std::optional<std::vector<ScoreRow>>& rows, std::uint64_t level);

// "YYYY-MM-DDThh:mm:ssZ" in UTC.
std::string utc_stamp(std::chrono::system_clock::time_point when);
// The file's text for the rows: "{score}|{level}|{name}|{date}\r\n" each.
std::string score_file_text(const std::vector<ScoreRow>& rows);

// The temporary file's name for a write: time in nanoseconds, then the
// process id, both decimal.
std::string score_temp_name(std::uint64_t nanos, std::uint64_t pid);
// Whether a file name is one `score_temp_name` makes.
bool is_score_temp_name(std::string_view name);
// A temporary this much older than now is left from a write that never
// finished (the launcher was killed between the write and the rename).
inline constexpr std::chrono::seconds kStaleScoreTemp{60};

// Adds one result to the folder's file: read, append, stable sort, keep ten,
// write through a temporary file and a rename, after removing stale
// temporaries of earlier writes (plain files only). Nothing is written for a
// score below 1, a folder that is missing or a link, a score file that is a
// link, or a score file that exists but cannot be read as UTF-8 (it is never
// overwritten). Scores above 2,147,483,647 are written as that. Failures are
// silent; true when the file was written.
bool add_local_score(const std::filesystem::path& folder, std::string_view name, std::int64_t score,
                     std::uint64_t level, std::chrono::system_clock::time_point now);

}  // namespace brusk::minigames
