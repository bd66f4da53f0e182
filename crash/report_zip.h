#pragma once
// The crash report a player can look at and pass on: a ZIP of the redacted
// log tails and REPORT.txt in the game folder's Crash Reports folder, with
// the envelope JSON beside it.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "brusk-basics/io_error.h"
#include "brusk-redact/crash_log.h"
#include "crash/envelope.h"

namespace brusk::crash {

inline constexpr std::size_t kZipTailBytes = 524288;

// <base>/Crash Reports, made when missing; a folder that is a link is
// refused ("the Crash Reports folder is a link").
std::expected<std::filesystem::path, basics::IoError> crash_reports_folder(const std::filesystem::path& base_folder);

// "20261212-071503-042" and "2026-12-12T07:15:03.042Z"; times before 1970
// count as 1970-01-01 00:00:00.000.
std::string compact_utc_stamp(SystemTime time);
std::string iso_utc_stamp(SystemTime time);

// What the logs of this game folder must hide: sign-in lines, pass values,
// machine names, the game and user folders.
redact::CrashRedaction gather_crash_redaction(const std::filesystem::path& game_folder);

// The values of at least 16 bytes in the pass-folder files, each once,
// longest first.
std::vector<std::string> gather_pass_values(const std::filesystem::path& pass_folder);

// Makes the report ZIP (and its envelope JSON when the record can be
// written) and gives the ZIP's path. Only file-system errors fail it.
std::expected<std::filesystem::path, basics::IoError> make_crash_zip(const std::filesystem::path& game_folder,
                                                                     const std::filesystem::path& work_folder,
                                                                     std::string_view reason, std::int32_t exit_code);

}  // namespace brusk::crash
