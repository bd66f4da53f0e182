/*
 * Gathers this machine's host and account names from environment variables and the system host
 * name, filters them into sorted lists with case-duplicates removed, and turns each list into one
 * case-insensitive name rule. collect_machine_names reads through a lookup function, so any set of
 * variables can drive it; machine_name_rules binds it once to the process environment and
 * gethostname. clean_name_list runs before name_rule, which keeps its longest-first order in the
 * alternation.
 */
#include "brusk-redact/machine_names.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>

#include "brusk-basics/text.h"
#include "brusk-redact/pattern.h"

namespace brusk::redact {

namespace {

// Entries are lowercase because clean_name_list compares the Unicode-lowered name against them, so
// an account called "Admin" is dropped.
constexpr std::array<std::string_view, 20> kCommonWords = {
    "user",  "users",  "home",   "root",   "test",    "game",    "admin",   "owner",     "guest",     "public",
    "laptop", "system", "player", "server", "default", "builder", "desktop", "publisher", "localhost", "administrator"};

// Folds only A to Z, so names that differ only in non-ASCII case stay distinct.
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Set and valid UTF-8, else nothing.
std::optional<std::string> usable(const EnvironmentLookup& environment, std::string_view name) {
  auto value = environment(name);
  if (!value || !basics::is_valid_utf8(*value)) return std::nullopt;
  return value;
}

// Backslash-escapes each listed character so the name matches literally, e.g. "my.pc" becomes
// "my\.pc".
std::string escape_name(std::string_view name) {
  static constexpr std::string_view kSpecial = "#$&()*+-.?[\\]^{|}~";
  std::string out;
  for (char c : name) {
    if (kSpecial.find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

std::optional<std::string> system_host_name() {
  // The buffer is zero-filled and gethostname gets one byte less than its size, so the last byte
  // stays a terminator even when the name is cut short.
  char buf[HOST_NAME_MAX + 1] = {};
  if (::gethostname(buf, sizeof buf - 1) != 0) return std::nullopt;
  return std::string(buf);
}

}  // namespace

std::vector<std::string> clean_name_list(std::vector<std::string> names) {
  std::vector<std::string> kept;
  for (const std::string& raw : names) {
    const std::string_view name = basics::trim_unicode_space(raw);
    // Counts characters, not bytes, so a two-letter name in multi-byte UTF-8 is dropped too.
    if (basics::char_count(name) < 3) continue;
    const std::string lowered = basics::unicode_lower(name);
    if (std::find(kCommonWords.begin(), kCommonWords.end(), lowered) != kCommonWords.end()) continue;
    kept.emplace_back(name);
  }
  // Longest in bytes first, then byte order; e.g. "John Smith" sorts before "John", so the
  // alternation offers the full name first.
  std::sort(kept.begin(), kept.end(), [](const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return a.size() > b.size();
    return a < b;
  });
  std::vector<std::string> unique;
  for (std::string& name : kept) {
    // Each name is compared only with the last one kept, e.g. "Alice" directly after "ALICE" is
    // dropped.
    if (!unique.empty() && equal_ignoring_ascii_case(unique.back(), name)) continue;
    unique.push_back(std::move(name));
  }
  return unique;
}

PrivacyRule name_rule(const std::vector<std::string>& names, std::string_view label) {
  // Groups 1 and 2 capture the neighbouring character, or nothing at the text's edge, so the name
  // step can write it back around the label; e.g. {"box7"} gives
  // (?i)(^|[^\p{L}\p{N}])(?:box7)([^\p{L}\p{N}]|$).
  std::string pattern = R"((?i)(^|[^\p{L}\p{N}])(?:)";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) pattern += '|';
    pattern += escape_name(names[i]);
  }
  pattern += R"()([^\p{L}\p{N}]|$))";
  auto rule = compile_pattern(pattern);
  if (!rule) fatal("escaped names");
  rule->replacement = std::string(label);
  return std::move(*rule);
}

MachineNames collect_machine_names(const EnvironmentLookup& environment,
                                   std::optional<std::string> host_name_of_system) {
  std::vector<std::string> hosts;
  // The order of sources here does not matter, since clean_name_list re-sorts them.
  for (std::string_view variable : {"COMPUTERNAME", "HOSTNAME"}) {
    if (auto value = usable(environment, variable)) hosts.push_back(std::move(*value));
  }
  if (host_name_of_system && basics::is_valid_utf8(*host_name_of_system))
    hosts.push_back(std::move(*host_name_of_system));

  std::vector<std::string> accounts;
  for (std::string_view variable : {"USERNAME", "USER", "LOGNAME"}) {
    auto value = usable(environment, variable);
    if (!value) continue;
    const std::string_view name = basics::trim_unicode_space(*value);
    if (!name.empty()) accounts.emplace_back(name);
  }
  for (std::string_view variable : {"USERPROFILE", "HOME"}) {
    auto value = usable(environment, variable);
    if (!value) continue;
    std::string_view path = *value;
    while (!path.empty() && (path.back() == '\\' || path.back() == '/')) path.remove_suffix(1);
    // Trailing separators are gone, so the text after the last one remains, e.g. "C:\Users\alice\"
    // gives "alice"; a value without a separator stays whole.
    const std::size_t cut = path.find_last_of("\\/");
    if (cut != std::string_view::npos) path.remove_prefix(cut + 1);
    const std::string_view name = basics::trim_unicode_space(path);
    if (!name.empty()) accounts.emplace_back(name);
  }

  MachineNames names;
  names.host_names = clean_name_list(std::move(hosts));
  names.account_names = clean_name_list(std::move(accounts));
  // An empty list gets no rule; the host rule is pushed before the account rule.
  if (!names.host_names.empty()) names.name_rules.push_back(name_rule(names.host_names, kHostLabel));
  if (!names.account_names.empty()) names.name_rules.push_back(name_rule(names.account_names, kAccountLabel));
  return names;
}

const MachineNames& machine_name_rules() {
  // A function-local static, built once on the first call; later changes to the environment or
  // host name are not seen.
  static const MachineNames names = collect_machine_names(
      [](std::string_view name) -> std::optional<std::string> {
        // getenv's result is copied at once into a std::string.
        const char* value = std::getenv(std::string(name).c_str());
        if (value == nullptr) return std::nullopt;
        return std::string(value);
      },
      system_host_name());
  return names;
}

}  // namespace brusk::redact
