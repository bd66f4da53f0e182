#pragma once
// The crash envelope: the small JSON record describing one crash, its writer
// and strict reader, the builder that assembles one from a game folder, the
// list of files a report draws on, and the tail reader.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "brusk-redact/report.h"

namespace brusk::crash {

using redact::Report;
using redact::ReportSource;

// 100-nanosecond intervals since 1601-01-01 UTC.
using SystemTime = std::uint64_t;
SystemTime system_time_now();
SystemTime system_time_from_unix(std::int64_t seconds, std::uint32_t nanoseconds);

inline constexpr std::size_t kMaxReportJsonBytes = 131072;
inline constexpr std::size_t kEnvelopeTailBytes = 131072;
// A pending record or crash file counts only when written this recently.
inline constexpr std::uint64_t kFreshWindow = 120ull * 10'000'000ull;

std::string_view source_name(ReportSource source);

// The sanitised record as pretty JSON and its incident, or "The report could
// not be prepared.", "The report is too large." or "Invalid report id.".
// Oldest log lines are dropped until the text fits.
struct ReportJson {
  std::string json;
  std::string incident;
};
std::expected<ReportJson, std::string> write_report_json(const Report& report);

// The strict reader: one object with exactly the nine keys. The source is
// one of its three words (or a one-key object naming it with null).
std::expected<Report, std::string> read_report_envelope(std::string_view bytes);

struct CrashFile {
  std::string name;
  std::filesystem::path path;
};
// Nine logs in the work folder (listed whether or not they exist), the three
// newest crash files of brusk-settings/Diagnostics, release.txt, version.txt.
std::vector<CrashFile> list_crash_logs(const std::filesystem::path& game_folder,
                                       const std::filesystem::path& work_folder);

// The file's last `maximum` bytes as text (bad UTF-8 becomes U+FFFD);
// nothing for a folder, a link, or any failure.
std::optional<std::string> read_file_tail(const std::filesystem::path& path, std::size_t maximum);

// Lines cut at line feeds; a carriage return before a line feed goes with
// it; an empty remainder after a final line feed is no line.
std::vector<std::string_view> split_lines(std::string_view text);

// Assembles a record for a crash; never fails. With the source game, a fresh
// pending-crash.json of the game is used instead. Either way its texts hide
// the folders, sign-in texts and pass values that the report's logs hide.
Report build_report_envelope(const std::filesystem::path& base_folder, const std::filesystem::path& work_folder,
                             std::string_view message, ReportSource source, std::optional<std::int32_t> exit_code,
                             SystemTime reference_time);

// 16 random bytes as 32 lower-case hexadecimal digits.
std::string new_incident();

}  // namespace brusk::crash
