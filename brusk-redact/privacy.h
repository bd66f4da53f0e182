#pragma once
// Privacy redaction: removes credentials, keys, network and hardware
// addresses, file-system paths, chat lines and this PC's names from texts
// before they leave the PC, leaving a bracketed label in their place.
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace re2 {
class RE2;
}

namespace brusk::redact {

// A compiled pattern and its replacement template ("${1}" and "${2}" stand
// for capture groups 1 and 2, empty when the group took no part). Shared and
// read-only once built, so copies are cheap and threads may share them.
struct PrivacyRule {
  std::shared_ptr<const re2::RE2> pattern;
  std::string replacement;
  // The engine has only ASCII word boundaries; a rule that needs a Unicode
  // one at its start or end checks it around each match instead.
  bool unicode_boundary_before = false;
  bool unicode_boundary_after = false;
};

// One rule list of 27 rules: `narrow_paths` gives the log list, otherwise the
// report list (they differ only in the path rule). A rule that does not
// compile stops the program ("fixed privacy rule").
std::vector<PrivacyRule> build_privacy_rules(bool narrow_paths);

// The redacted copy of a UTF-8 text. Log mode is for crash logs, report mode
// for report fields. `name_rules` are this PC's host and account name rules
// (see machine_names.h). Bytes that are not UTF-8 become U+FFFD first, so
// nothing can hide from the patterns behind them. Never fails.
std::string redact_text(std::string_view text, bool log_mode, std::span<const PrivacyRule> name_rules);

// True when the whole text is one IPv6 address in a text form of RFC 4291
// section 2.2 (hexadecimal groups, at most one "::", an optional dotted IPv4
// tail).
bool is_ipv6_address(std::string_view text);

}  // namespace brusk::redact
