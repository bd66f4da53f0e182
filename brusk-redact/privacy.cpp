#include "brusk-redact/privacy.h"

#include <re2/re2.h>

#include <optional>

#include "brusk-basics/text.h"
#include "brusk-redact/pattern.h"

namespace brusk::redact {

namespace {

// The whitespace of rules 1 to 11: Unicode White_Space without U+0085 but
// with U+FEFF, so a byte-order mark cannot hide a credential's separator.
constexpr std::string_view kPrivacySpace =
    R"(\t\n\x0B\x0C\r \x{A0}\x{1680}\x{2000}-\x{200A}\x{2028}\x{2029}\x{202F}\x{205F}\x{3000}\x{FEFF})";

constexpr std::string_view kLabelIp = "[redacted IP]";
constexpr std::string_view kChatRemoved = "[CHAT REMOVED]";
constexpr std::string_view kRedactedPath = "[redacted path]";
constexpr char32_t kMarkOpen = 0xE000;
constexpr char32_t kMarkClose = 0xE001;

struct RuleText {
  std::string_view replacement;
  std::string_view pattern;
};

// Rules 1 to 10; the path rule (11) depends on the list.
constexpr RuleText kFirstRules[] = {
    {"", R"([\x00-\x08\x0b\x0c\x0e-\x1f\x7f])"},
    {"[redacted credential]",
     R"((?s)-----BEGIN [A-Z ]*PRIVATE KEY-----.*?(?:-----END [A-Z ]*PRIVATE KEY-----|\z))"},
    {"[redacted credential]",
     R"((?-u:\b)(?:sk[-_][A-Za-z0-9_-]{8,}|gh[pousr]_[A-Za-z0-9_]{8,}|github_pat_[A-Za-z0-9_]{8,})(?-u:\b))"},
    {"[redacted credential]",
     R"((?i)(?-u:\b)(?:bearer\s+\S+|(?:password|passwd|secret|token|api[_ -]?key|authorization|cookie|access[_-]?token|refresh[_-]?token|client[_-]?secret|session[_-]?token|id[_-]?token)["']?\s*[:=]\s*[^\r\n]*))"},
    {"[redacted credential]", R"((?-u:\b)eyJ[A-Za-z0-9_-]+(?:\.[A-Za-z0-9_-]+)*)"},
    {"[redacted address]", R"((?i)(?-u:\b)[a-z][a-z0-9+.-]*://[^\s<>"']+)"},
    {"[redacted email]", R"((?i)[A-Z0-9._%+-]+@[A-Z0-9.-]+\.[A-Z]{2,})"},
    {"[redacted IP]", R"((?-u:\b)(?:[0-9]{1,3}\.){3}[0-9]{1,3}(?::[0-9]+)?(?-u:\b))"},
    {"[redacted MAC]", R"((?i)(?-u:\b)(?:[0-9a-f]{2}[:-]){5}[0-9a-f]{2}(?-u:\b))"},
    {"[redacted MAC]", R"((?i)(?-u:\b)[0-9a-f]{4}\.[0-9a-f]{4}\.[0-9a-f]{4}(?-u:\b))"},
};

constexpr RuleText kNarrowPathRule = {
    "${1}[redacted path]",
    R"((?:[A-Za-z]:[\\/]|\\\\|~[\\/]|(^|[^A-Za-z0-9_])(?:/(?:home|Users|root)(?-u:\b)|/[^\s<>"'\\/]+[\\/]))[^\r\n<>"']*)"};
constexpr RuleText kBroadPathRule = {
    "${1}[redacted path]",
    R"((?:[A-Za-z]:[\\/]|\\\\|~/|[.]{1,2}[\\/]|(^|[^A-Za-z0-9_])/|(?-u:\b)[^\s<>"'\\/]+[\\/])[^\r\n<>"']*)"};

// Rules 12 to 27 keep the engine's Unicode \s, \S, \d, \w and \b.
constexpr RuleText kLaterRules[] = {
    {"[GM PASS REDACTED]", R"((?i)kbt\^gm\^override\^\S+)"},
    {"${1}[PASS REDACTED]",
     R"((?i)((?-u:\b)(?:[A-Z0-9]+_)*PASS(?:WORD)?\s*=\s*)(?:<[A-Z ]+>|\[[A-Z ]+\]|\S+))"},
    {"${1}[PASS REDACTED]",
     R"((?i)((?-u:\b)(?:[A-Z0-9]+_)+PASS(?:WORD)?\s*:\s*)(?:<[A-Z ]+>|\[[A-Z ]+\]|[^\s:]\S*))"},
    {"[WEBHOOK REDACTED]",
     R"((?i)https://(?:(?:canary|ptb)\.)?(?:discord\.com|discordapp\.com)/api/webhooks/\S+)"},
    // The word boundary after the key word always holds (a quote, white
    // space, ":" or "=" follows), so only the one before it is written.
    {"[CREDENTIAL REDACTED]",
     R"((?i)\b(?:password|passwd|token|api[_-]?key|secret|credential)["']?\s*[:=]\s*(?:"(?:\\.|[^"\\])*(?:"|$)|'(?:\\.|[^'\\])*(?:'|$)|[^\s,;}]+))"},
    {"${1}[KEY REDACTED]", R"((?i)(?:Bearer\s+|(^|[^\p{L}\p{N}-])(?:gh[pousr]_|github_pat_|sk-))[A-Za-z0-9_.-]+)"},
    {"[USER]", R"((?i)[a-z]:[\\/]Users[\\/][^\\/\s]+)"},
    {"[EMAIL REDACTED]", R"([\w.+-]+@[\w.-]+\.[A-Za-z]{2,})"},
    {"[IP REDACTED]", R"(\b(?:\d{1,3}\.){3}\d{1,3}\b)"},
    {"/[USER]", R"(/(?:Users|home)/[^/\s]+)"},
    {"[USER]", R"((?i)[a-z]:[\\/]users[\\/][^\\/\r\n]+)"},
    {"/[USER]", R"((?i)/(?:home|users)/[^/\r\n]+)"},
    {"[EMAIL]", R"((?i)[a-z0-9._%+-]+@[a-z0-9.-]+\.[a-z]{2,})"},
    {"[IP]", R"((?:[0-9]{1,3}\.){3}[0-9]{1,3}(?::[0-9]+)?)"},
    {"[CREDENTIAL]", R"((?i)(?:authorization|password|passwd|token|api[_-]?key|secret|credential)\s*[=:]\s*.*)"},
    {"${1}[CREDENTIAL]", R"((?i)(?:bearer\s+|(^|[^\p{L}\p{N}-])(?:gh[pousr]_|github_pat_|sk-))[a-z0-9_.-]+)"},
};

// The launcher's own secret forms, which the rules above do not know: the
// pass session's tokens in text, JSON and headers, the 64-digit sign-in key,
// the account proof and a password written after a space. They run after the
// list, so the list's results stay as they are; each keeps its key.
constexpr RuleText kLauncherSecretRules[] = {
    {"${1}[redacted credential]", R"((?i)((?-u:\b)x-brusk-(?:session|renew)\s*:\s*)(?:<[A-Z ]+>|\[[A-Z ]+\]|[^\s,;]+))"},
    {"${1}\"[redacted credential]\"", R"re((?i)("(?:session|renew)"\s*:\s*)"(?:\\.|[^"\\])*(?:"|$))re"},
    {"${1}[redacted credential]", R"((?i)((?-u:\b)session(?:\s*[:=]\s*|\s+))[A-Za-z0-9._~+/=-]{16,})"},
    {"${1}[redacted credential]", R"((?i)(key\s*[:=]\s*)[0-9a-f]{64}(?-u:\b))"},
    {"${1}[redacted credential]", R"((?i)((?-u:\b)proof["']?(?:\s*[:=]\s*["']?|\s+))[0-9a-f]{16,})"},
    {"${1}[redacted credential]", R"((?i)((?-u:\b)password\s+)(?:<[A-Z ]+>|\[[A-Z ]+\]|\S+))"},
};

std::string replace_all_text(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t pos = 0; (pos = text.find(from, pos)) != std::string::npos; pos += to.size()) {
    text.replace(pos, from.size(), to);
  }
  return text;
}

// Rules 1 to 11 use the privacy whitespace class for \s and \S.
std::string with_privacy_space(std::string_view pattern) {
  const std::string space(kPrivacySpace);
  std::string text = replace_all_text(std::string(pattern), R"([^\s)", "[^" + space);
  text = replace_all_text(std::move(text), R"(\S)", "[^" + space + "]");
  return replace_all_text(std::move(text), R"(\s)", "[" + space + "]");
}

PrivacyRule fixed_rule(const RuleText& rule, bool privacy_space) {
  auto compiled = compile_pattern(privacy_space ? with_privacy_space(rule.pattern) : std::string(rule.pattern));
  if (!compiled) fatal("fixed privacy rule");
  compiled->replacement = std::string(rule.replacement);
  return std::move(*compiled);
}

std::shared_ptr<const re2::RE2> fixed_pattern(const std::string& pattern) {
  auto compiled = compile_pattern(pattern);
  if (!compiled || compiled->unicode_boundary_before || compiled->unicode_boundary_after) {
    fatal("fixed privacy rule");
  }
  return compiled->pattern;
}

const re2::RE2& ipv6_candidate() {
  static const auto re =
      fixed_pattern(R"((?i)(^|[^0-9a-z_:.>)}])((?:[0-9a-f]{0,4}:){2,}[0-9a-f:.]*)(%[a-z0-9_]+)?)");
  return *re;
}
const re2::RE2& path_chars() {
  static const auto re = fixed_pattern(R"([\\/~])");
  return *re;
}
const re2::RE2& source_ref() {
  static const auto re = fixed_pattern(
      R"((^|[^A-Za-z0-9_./\\:~-])((?:src|crates|server)(?:[\\/][A-Za-z0-9_-]+)+\.rs:[0-9]+(?::[0-9]+)?))");
  return *re;
}

const std::vector<PrivacyRule>& log_rules() {
  static const std::vector<PrivacyRule> rules = build_privacy_rules(true);
  return rules;
}
const std::vector<PrivacyRule>& report_rules() {
  static const std::vector<PrivacyRule> rules = build_privacy_rules(false);
  return rules;
}
const std::vector<PrivacyRule>& launcher_secret_rules() {
  static const std::vector<PrivacyRule> rules = [] {
    std::vector<PrivacyRule> list;
    for (const RuleText& rule : kLauncherSecretRules) list.push_back(fixed_rule(rule, false));
    return list;
  }();
  return rules;
}

std::string expand(std::string_view templ, const MatchGroups& m) {
  if (templ.find('$') == std::string_view::npos) return std::string(templ);
  std::string out;
  for (std::size_t i = 0; i < templ.size();) {
    if (templ.substr(i).starts_with("${")) {
      const std::size_t close = templ.find('}', i);
      if (close != std::string_view::npos) {
        const std::string_view number = templ.substr(i + 2, close - i - 2);
        if (number == "1" || number == "2") {
          out += m.group(number[0] - '0');
          i = close + 1;
          continue;
        }
      }
    }
    out += templ[i++];
  }
  return out;
}

bool has_chat_marker(std::string_view piece) {
  std::string lowered(piece);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (std::string_view marker : {"chat", "whisper", "say:", "yell:", "party:", "guild:", "channel:"}) {
    if (lowered.find(marker) != std::string::npos) return true;
  }
  return false;
}

std::string mark(std::size_t n) {
  std::string text;
  basics::append_utf8(text, kMarkOpen);
  text += std::to_string(n);
  basics::append_utf8(text, kMarkClose);
  return text;
}

// One piece between line feeds: chat lines go whole; in report mode, source
// references are kept out of the path rules, unless the line holds a path
// besides them.
std::string line_step(std::string_view piece, bool log_mode, std::vector<std::string>& saved) {
  if (has_chat_marker(piece)) return std::string(kChatRemoved);
  if (log_mode) return std::string(piece);
  const re2::RE2& refs = source_ref();
  auto stripped = replace_matches(refs, piece, [](const MatchGroups& m, std::string& out) {
    out += m.group(1);
    return true;
  });
  if (!stripped) return std::string(piece);
  if (re2::RE2::PartialMatch(*stripped, path_chars())) return std::string(kRedactedPath);
  auto marked = replace_matches(refs, piece, [&](const MatchGroups& m, std::string& out) {
    out += m.group(1);
    out += mark(saved.size());
    saved.emplace_back(m.group(2));
    return true;
  });
  return std::move(*marked);
}

std::string ipv6_step(const std::string& text) {
  auto replaced = replace_matches(ipv6_candidate(), text, [&](const MatchGroups& m, std::string& out) {
    if (m.end < text.size()) {
      std::size_t after = m.end;
      const char32_t next = basics::next_scalar(text, after);
      if (basics::is_alphanumeric(next) || next == '_' || next == '<' || next == '{') {
        out += m.whole;
        return true;
      }
    }
    std::string_view candidate = m.group(2);
    std::string_view trimmed = candidate;
    while (!trimmed.empty() && (trimmed.back() == ':' || trimmed.back() == '.')) trimmed.remove_suffix(1);
    if (is_ipv6_address(trimmed) || is_ipv6_address(candidate)) {
      out += m.group(1);
      out += kLabelIp;
    } else {
      out += m.whole;
    }
    return true;
  });
  return replaced ? std::move(*replaced) : text;
}

std::string rule_step(std::string text, const std::vector<PrivacyRule>& rules) {
  for (const PrivacyRule& rule : rules) {
    auto replaced = replace_matches(rule, text, [&](const MatchGroups& m, std::string& out) {
      out += expand(rule.replacement, m);
      return true;
    });
    if (replaced) text = std::move(*replaced);
  }
  return text;
}

std::string restore_step(std::string text, const std::vector<std::string>& saved) {
  for (std::size_t n = 0; n < saved.size(); ++n) text = replace_all_text(std::move(text), mark(n), saved[n]);
  return text;
}

// Where the labels of the name rules stand in the text; a name found inside
// one of them is part of a label this step (or the text itself) holds, and
// replacing it again would never end.
std::vector<std::pair<std::size_t, std::size_t>> label_spans(std::string_view text,
                                                             std::span<const PrivacyRule> rules) {
  std::vector<std::pair<std::size_t, std::size_t>> spans;
  for (const PrivacyRule& rule : rules) {
    if (rule.replacement.empty()) continue;
    for (std::size_t pos = 0; (pos = text.find(rule.replacement, pos)) != std::string_view::npos;
         pos += rule.replacement.size()) {
      spans.emplace_back(pos, pos + rule.replacement.size());
    }
  }
  return spans;
}

std::string name_step(std::string text, std::span<const PrivacyRule> name_rules) {
  for (const PrivacyRule& rule : name_rules) {
    // Two names with one separator between them take two passes: the
    // separator belongs to the first match. Every pass turns at least one
    // name outside the labels into a label, so there are never more passes
    // than characters; the bound only guards that reasoning.
    const std::size_t max_passes = text.size() + 1;
    for (std::size_t pass = 0; pass < max_passes; ++pass) {
      const auto spans = label_spans(text, name_rules);
      auto replaced = replace_matches(rule, text, [&](const MatchGroups& m, std::string& out) {
        const std::size_t name_start = m.start + m.group(1).size();
        const std::size_t name_end = m.end - m.group(2).size();
        for (const auto& [from, to] : spans) {
          if (name_start < to && from < name_end) return false;
        }
        out += m.group(1);
        out += rule.replacement;
        out += m.group(2);
        return true;
      });
      if (!replaced) break;
      text = std::move(*replaced);
    }
  }
  return text;
}

}  // namespace

std::vector<PrivacyRule> build_privacy_rules(bool narrow_paths) {
  std::vector<PrivacyRule> rules;
  rules.reserve(27);
  for (const RuleText& rule : kFirstRules) rules.push_back(fixed_rule(rule, true));
  rules.push_back(fixed_rule(narrow_paths ? kNarrowPathRule : kBroadPathRule, true));
  for (const RuleText& rule : kLaterRules) rules.push_back(fixed_rule(rule, false));
  return rules;
}

std::string redact_text(std::string_view input, bool log_mode, std::span<const PrivacyRule> name_rules) {
  // Step 1: the placeholder marks are ours alone.
  std::string text = basics::valid_utf8_without(input, [](char32_t c) { return c == kMarkOpen || c == kMarkClose; });

  std::vector<std::string> saved;
  std::string lines;
  lines.reserve(text.size());
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\n', start);
    lines += line_step(std::string_view(text).substr(start, end - start), log_mode, saved);
    if (end == std::string::npos) break;
    lines += '\n';
    start = end + 1;
  }

  text = ipv6_step(lines);
  text = rule_step(std::move(text), log_mode ? log_rules() : report_rules());
  text = rule_step(std::move(text), launcher_secret_rules());
  text = restore_step(std::move(text), saved);
  return name_step(std::move(text), name_rules);
}

namespace {

bool is_hex_group(std::string_view group) {
  if (group.empty() || group.size() > 4) return false;
  for (char c : group) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

bool is_ipv4_address(std::string_view text) {
  int parts = 0;
  for (;;) {
    const std::size_t dot = text.find('.');
    const std::string_view part = text.substr(0, dot);
    if (part.empty() || part.size() > 3 || (part.size() > 1 && part[0] == '0')) return false;
    int value = 0;
    for (char c : part) {
      if (c < '0' || c > '9') return false;
      value = value * 10 + (c - '0');
    }
    if (value > 255 || ++parts > 4) return false;
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  return parts == 4;
}

// The number of 16-bit groups the ":"-separated groups stand for, or nothing
// when they are malformed. A dotted IPv4 tail counts as two and may only end
// the address.
std::optional<int> count_groups(std::string_view text, bool may_end_in_ipv4) {
  if (text.empty()) return 0;
  int groups = 0;
  for (;;) {
    const std::size_t colon = text.find(':');
    const std::string_view group = text.substr(0, colon);
    if (colon == std::string_view::npos && may_end_in_ipv4 && group.find('.') != std::string_view::npos) {
      if (!is_ipv4_address(group)) return std::nullopt;
      return groups + 2;
    }
    if (!is_hex_group(group)) return std::nullopt;
    ++groups;
    if (colon == std::string_view::npos) return groups;
    text.remove_prefix(colon + 1);
  }
}

}  // namespace

bool is_ipv6_address(std::string_view text) {
  const std::size_t gap = text.find("::");
  if (gap == std::string_view::npos) {
    const auto groups = count_groups(text, true);
    return groups && *groups == 8 && !text.empty();
  }
  if (text.find("::", gap + 1) != std::string_view::npos) return false;
  const auto head = count_groups(text.substr(0, gap), false);
  const auto tail = count_groups(text.substr(gap + 2), true);
  // The gap stands for at least one zero group.
  return head && tail && *head + *tail <= 7;
}

}  // namespace brusk::redact
