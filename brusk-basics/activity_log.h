#pragma once
// The activity log "launcher-activity.txt" in the launcher folder: one
// time-stamped, redacted line per event. Logging never fails and never stops
// the caller; any thread may log.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "brusk-basics/user_folder.h"

namespace brusk::basics {

inline constexpr std::uintmax_t kActivityLogLimit = 262144;
inline constexpr std::string_view kActivityLogName = "launcher-activity.txt";

// Appends one line; every failure is silent.
void log_activity(std::string_view text);

// "YYYY-MM-DD hh:mm:ss UTC"; a time before 1970 reads as 1970-01-01 00:00:00.
std::string activity_time_stamp(std::chrono::system_clock::time_point now);

// Replaces, left to right and without regard to letter case (full Unicode
// lower-case mapping), every stretch of `line` that matches `value` by
// `placeholder`. No value, or one shorter than 3 bytes, changes nothing.
void redact_activity_line(std::string& line, std::optional<std::string_view> value,
                          std::string_view placeholder);

// The whole line as written (no line feed): time stamp, a blank, the text
// with CR and LF made blanks and the user's folders and names replaced.
std::string activity_line(std::string_view text, std::chrono::system_clock::time_point now,
                          const EnvLookup& env);

}  // namespace brusk::basics
