#include "brusk-redact/crash_log.h"

#include <re2/re2.h>

#include "brusk-basics/text.h"
#include "brusk-redact/pattern.h"

namespace brusk::redact {

namespace {

std::string escape_part(std::string_view part) {
  static constexpr std::string_view kSpecial = "#$&()*+-.?[\\]^{|}~";
  std::string out;
  for (char c : part) {
    if (kSpecial.find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

std::string replace_rule(const std::optional<PrivacyRule>& rule, std::string text, std::string_view label) {
  if (!rule) return text;
  auto replaced = replace_matches(*rule, text, [&](const MatchGroups&, std::string& out) {
    out += label;
    return true;
  });
  return replaced ? std::move(*replaced) : text;
}

std::string replace_literal(std::string text, std::string_view value, std::string_view label) {
  if (value.empty()) return text;
  std::size_t pos = text.find(value);
  if (pos == std::string::npos) return text;
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  for (; pos != std::string::npos; pos = text.find(value, copied)) {
    out.append(text, copied, pos - copied);
    out += label;
    copied = pos + value.size();
  }
  out.append(text, copied);
  return out;
}

bool is_mark(char32_t c) { return c == 0xE000 || c == 0xE001; }

// What the cleaning drops anyway goes before any secret is looked for, so
// that one of them inside a secret cannot hide it from its match and then
// vanish, joining the secret again: the placeholder marks, and the controls
// a report field loses (tab and line feed stay) or those the first privacy
// rule removes from a log (carriage return stays too).
bool is_dropped_control(char32_t c) {
  return (c <= 0x08) || (c >= 0x0B && c <= 0x1F) || (c >= 0x7F && c <= 0x9F);
}
bool dropped_from_field(char32_t c) { return is_dropped_control(c) || is_mark(c); }
bool dropped_from_log(char32_t c) {
  return c <= 0x08 || c == 0x0B || c == 0x0C || (c >= 0x0E && c <= 0x1F) || c == 0x7F || is_mark(c);
}

// What only this PC knows becomes an angle-bracket label. The sign-in texts
// and pass values are looked for as they read once `drop` has gone.
std::string hide_known_values(const CrashRedaction& context, std::string_view input, bool (*drop)(char32_t)) {
  std::string text = basics::valid_utf8_without(input, drop);
  // The game folder first: a game folder inside the profile folder shows as
  // "<GAME>", not as "<USER>" and the rest of its path.
  text = replace_rule(context.game_folder_rule, std::move(text), "<GAME>");
  text = replace_rule(context.user_folder_rule, std::move(text), "<USER>");
  for (const std::string& login : context.login_texts) {
    text = replace_literal(std::move(text), basics::valid_utf8_without(login, drop), "<LOGIN REDACTED>");
  }
  for (const std::string& value : context.pass_values) {
    text = replace_literal(std::move(text), basics::valid_utf8_without(value, drop), "<PASS REDACTED>");
  }
  return text;
}

}  // namespace

std::optional<PrivacyRule> folder_pattern(std::string_view path) {
  while (!path.empty() && (path.back() == '\\' || path.back() == '/')) path.remove_suffix(1);
  if (path.empty()) return std::nullopt;
  std::string pattern = "(?i)";
  bool first = true;
  for (;;) {
    const std::size_t cut = path.find_first_of("\\/");
    if (!first) pattern += R"([\\/])";
    pattern += escape_part(path.substr(0, cut));
    first = false;
    if (cut == std::string_view::npos) break;
    path.remove_prefix(cut + 1);
  }
  return compile_pattern(pattern);
}

std::string redact_crash_log(const CrashRedaction& context, std::string_view input) {
  const std::string text = hide_known_values(context, input, dropped_from_log);
  return redact_text(text, true, context.machine_names.name_rules);
}

std::string clean_report_text(std::string_view text, std::size_t max_chars) {
  const auto& names = machine_name_rules().name_rules;
  std::string buffer;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (end != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    buffer += redact_text(basics::valid_utf8_without(line, dropped_from_field), false, names);
    buffer += '\n';
    if (end == std::string_view::npos) break;
    start = end + 1;
  }

  std::string kept;
  kept.reserve(std::min(buffer.size(), max_chars * 4));
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < buffer.size() && count < max_chars;) {
    std::size_t next = pos;
    const char32_t c = basics::next_scalar(buffer, next);
    if (!is_dropped_control(c)) {
      kept.append(buffer, pos, next - pos);
      ++count;
    }
    pos = next;
  }
  // Trailing Unicode white space.
  std::size_t end = kept.size();
  while (end > 0) {
    const char32_t c = basics::char_before(kept, end);
    if (!basics::is_white_space(c)) break;
    std::size_t width = 1;
    while (width < end && (static_cast<unsigned char>(kept[end - width]) & 0xC0) == 0x80) ++width;
    end -= width;
  }
  kept.resize(end);
  return kept;
}

Report redact_report(const CrashRedaction& context, const Report& report) {
  Report hidden = report;
  for (std::string* field : {&hidden.version, &hidden.build, &hidden.message, &hidden.stack, &hidden.os, &hidden.gpu}) {
    *field = hide_known_values(context, *field, dropped_from_field);
  }
  for (std::string& line : hidden.logs) line = hide_known_values(context, line, dropped_from_field);
  return sanitize_report(hidden);
}

Report sanitize_report(const Report& report) {
  Report out;
  for (char c : report.incident) {
    if (out.incident.size() >= kMaxIncidentDigits) break;
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) out.incident += c;
  }
  out.version = clean_report_text(report.version, kMaxVersionChars);
  out.build = clean_report_text(report.build, kMaxBuildChars);
  out.source = report.source;
  out.message = clean_report_text(report.message, kMaxMessageChars);
  out.stack = clean_report_text(report.stack, kMaxStackChars);
  const std::size_t skip = report.logs.size() > kMaxLogLines ? report.logs.size() - kMaxLogLines : 0;
  out.logs.reserve(report.logs.size() - skip);
  for (std::size_t i = skip; i < report.logs.size(); ++i) {
    out.logs.push_back(clean_report_text(report.logs[i], kMaxLogLineChars));
  }
  out.os = clean_report_text(report.os, kMaxOsChars);
  out.gpu = clean_report_text(report.gpu, kMaxGpuChars);
  return out;
}

}  // namespace brusk::redact
