#pragma once
// The small texts a game start leaves in the work folder: the status line
// the loading window reads, why a start was refused, the start log and the
// stage timings.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brusk::start {

inline constexpr std::string_view kStatusFileName = "startup-status.txt";
inline constexpr std::string_view kStartLogName = "launcher-log.txt";
inline constexpr std::string_view kStageTimingsName = "startup-stages.txt";
inline constexpr std::string_view kFolderLockName = "launcher.lock";

// kind|title|text; a "|" inside the title or the text becomes "/".
std::string join_with_pipes(std::string_view kind, std::string_view title, std::string_view text);

// Every byte outside printable ASCII (0x20..0x7E) becomes "?"; a UTF-8
// character becomes one "?".
std::string printable_ascii(std::string_view text);

// Writes the text, made printable, as the whole file (through a temporary
// file and a rename; a link in its place is refused). The caller may ignore
// the outcome.
bool write_status_file(const std::filesystem::path& path, std::string_view text);

// Why a start was refused before it began.
struct StartBlock {
  enum class Kind : std::uint8_t { AlreadyRunning, StillRunning, PortTaken, AlreadyStartingHere };
  Kind kind = Kind::AlreadyRunning;
  std::uint16_t port = 0;  // PortTaken
  bool operator==(const StartBlock&) const = default;
};
std::string fmt_start_block(const StartBlock& block);

// One line of the start log: the seconds since the start with three decimals,
// a space and the message made printable (line breaks included).
std::string start_log_line(std::chrono::steady_clock::duration since_start, std::string_view message);

// The stage timings: one line a stage, its name, a tab and its milliseconds;
// the last line names the whole start.
struct StageTiming {
  std::string name;
  std::chrono::milliseconds took{0};
};
std::string format_stage_timings(const std::vector<StageTiming>& stages, std::chrono::milliseconds total);
// Reads what format_stage_timings wrote; lines that break the form are skipped.
std::vector<StageTiming> parse_stage_timings(std::string_view text);

}  // namespace brusk::start
