/*
 * Translates patterns written for a Unicode-aware engine into RE2 syntax and compiles them into
 * PrivacyRules. translate walks the pattern once, tracking whether it is inside a character class,
 * and spells \s, \S, \d and \w out as explicit Unicode classes. It turns the ASCII boundary
 * (?-u:\b) into RE2's \b, and a leading or trailing Unicode \b into flags that replace_matches
 * checks around each match. compile_pattern builds the RE2 object and copies those flags onto the
 * rule; a pattern translate rejects or RE2 refuses yields nothing.
 */
#include "brusk-redact/pattern.h"

#include <cstdio>
#include <cstdlib>

namespace brusk::redact {

namespace {

// The engine's Unicode \s: the White_Space property.
constexpr std::string_view kUnicodeSpace =
    R"(\t\n\x0B\x0C\r \x{85}\x{A0}\x{1680}\x{2000}-\x{200A}\x{2028}\x{2029}\x{202F}\x{205F}\x{3000})";
// The engine's Unicode \w: Alphabetic (letters, letter numbers and the
// circled letters), marks, decimal digits, connector punctuation and the
// joiners.
constexpr std::string_view kUnicodeWord =
    R"(\p{L}\p{Nl}\p{M}\p{Nd}\p{Pc}\x{200C}\x{200D}\x{24B6}-\x{24E9}\x{1F130}-\x{1F149}\x{1F150}-\x{1F169}\x{1F170}-\x{1F189})";
// Checked before any other escape, so the \b inside it is never taken for a Unicode boundary.
constexpr std::string_view kAsciiBoundary = R"((?-u:\b))";

struct Translation {
  std::string pattern;
  bool boundary_before = false;
  bool boundary_after = false;
};

std::optional<Translation> translate(std::string_view pattern) {
  Translation t;
  std::string& out = t.pattern;
  bool in_class = false;
  for (std::size_t i = 0; i < pattern.size();) {
    if (pattern.substr(i).starts_with(kAsciiBoundary)) {
      out += R"(\b)";  // RE2's \b is the ASCII one
      i += kAsciiBoundary.size();
      continue;
    }
    const char c = pattern[i];
    if (c == '\\' && i + 1 < pattern.size()) {
      const char e = pattern[i + 1];
      switch (e) {
        case 's':
          // Inside a class the members go in bare, e.g. [\s,] becomes [\t\n...,]; outside they are
          // wrapped in brackets.
          out += in_class ? std::string(kUnicodeSpace) : "[" + std::string(kUnicodeSpace) + "]";
          break;
        case 'S':
          // A negated list cannot be nested inside a class, so such a pattern is rejected.
          if (in_class) return std::nullopt;
          out += "[^" + std::string(kUnicodeSpace) + "]";
          break;
        case 'd':
          out += R"(\p{Nd})";
          break;
        case 'w':
          out += in_class ? std::string(kUnicodeWord) : "[" + std::string(kUnicodeWord) + "]";
          break;
        case 'b':
          // Only a boundary that opens or closes the pattern can be checked
          // around the match.
          if (in_class) return std::nullopt;
          // Leading means nothing emitted yet or only the (?i) flag; trailing means this escape
          // ends the input. E.g. "\bfoo\b" gives "foo" with both flags set.
          if (out.empty() || out == "(?i)") {
            t.boundary_before = true;
          } else if (i + 2 == pattern.size()) {
            t.boundary_after = true;
          } else {
            return std::nullopt;
          }
          break;
        default:
          out += c;
          out += e;
      }
      i += 2;
      continue;
    }
    // Escaped brackets never reach here, and a '[' inside a class does not open another.
    if (c == '[' && !in_class) {
      in_class = true;
    } else if (c == ']' && in_class) {
      in_class = false;
    }
    out += c;
    ++i;
  }
  return t;
}

}  // namespace

void fatal(const char* message) {
  std::fprintf(stderr, "%s\n", message);
  std::abort();
}

std::optional<PrivacyRule> compile_pattern(const std::string& pattern) {
  auto translated = translate(pattern);
  if (!translated) return std::nullopt;
  re2::RE2::Options options;
  options.set_log_errors(false);
  // Caps the compiled program at 64 MiB.
  options.set_max_mem(int64_t{64} << 20);
  auto re = std::make_shared<const re2::RE2>(translated->pattern, options);
  if (!re->ok()) return std::nullopt;
  PrivacyRule rule;
  rule.pattern = std::move(re);
  rule.unicode_boundary_before = translated->boundary_before;
  rule.unicode_boundary_after = translated->boundary_after;
  return rule;
}

}  // namespace brusk::redact
