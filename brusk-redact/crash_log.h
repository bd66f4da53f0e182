#pragma once
// The two cleaners of what leaves the PC in a crash report: crash-log tails
// (what only this PC knows becomes an angle-bracket label, then the log-mode
// privacy rules) and the text fields of the report envelope (report-mode
// rules line by line, control characters dropped, capped by characters).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "brusk-redact/machine_names.h"
#include "brusk-redact/privacy.h"
#include "brusk-redact/report.h"

namespace brusk::redact {

// What crash-log redaction hides for one report; built once per report.
struct CrashRedaction {
  std::vector<std::string> login_texts;  // lines of login.txt and join.txt
  std::vector<std::string> pass_values;  // longest first
  MachineNames machine_names;            // only its name rules are used
  std::optional<PrivacyRule> game_folder_rule;
  std::optional<PrivacyRule> user_folder_rule;
};

// A pattern matching the folder's path in any letter case and with either
// separator, also where more of a path follows; nothing for a path of only
// separators (or one the engine refuses).
std::optional<PrivacyRule> folder_pattern(std::string_view path);

// Game folder to "<GAME>", user folder to "<USER>", sign-in texts to
// "<LOGIN REDACTED>", pass values to "<PASS REDACTED>", then the log-mode
// privacy rules with the context's name rules. Characters the rules would
// remove (controls, placeholder marks) go first, so none can split a secret.
std::string redact_crash_log(const CrashRedaction& context, std::string_view text);

// One report field: control characters (other than tab and line feed)
// dropped, redacted line by line in report mode, at most `max_chars`
// characters, trailing white space removed.
std::string clean_report_text(std::string_view text, std::size_t max_chars);

// A cleaned copy of every field, with the record's limits applied.
Report sanitize_report(const Report& report);

// The same, after every text field has had the context's folders, sign-in
// texts and pass values hidden as in a crash log: every text of a report
// that leaves the PC hides the same values.
Report redact_report(const CrashRedaction& context, const Report& report);

// Field limits of a finished record, in characters.
inline constexpr std::size_t kMaxIncidentDigits = 32;
inline constexpr std::size_t kMaxVersionChars = 80;
inline constexpr std::size_t kMaxBuildChars = 100;
inline constexpr std::size_t kMaxMessageChars = 2048;
inline constexpr std::size_t kMaxStackChars = 8192;
inline constexpr std::size_t kMaxLogLines = 200;
inline constexpr std::size_t kMaxLogLineChars = 400;
inline constexpr std::size_t kMaxOsChars = 200;
inline constexpr std::size_t kMaxGpuChars = 400;

}  // namespace brusk::redact
