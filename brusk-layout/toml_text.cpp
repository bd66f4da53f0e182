/*
 * Turns TOML text into toml++ tables and turns faults into the messages the layout readers show.
 * On a parse fault, parse_toml_text rewords duplicate keys and places the message under the faulty
 * line with carets, the same drawing placed_text gives reader faults that carry a source region.
 * Both drop a byte order mark from the text before counting lines, so positions from toml++ match
 * the lines shown. The other helpers render found values for messages, list a table's keys in file
 * order, trim Unicode white space and read decimal numbers.
 */
#include "brusk-layout/toml_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include <fmt/format.h>

namespace brusk::layout {
namespace {

// Only a UTF-8 mark is removed, and only once.
std::string_view strip_bom(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  return text;
}

// The line of the text at a 1-based line number, without its line end.
std::string_view line_of(std::string_view text, std::uint32_t line) {
  std::size_t start = 0;
  // A line past the end gives an empty view; a CR left by a CRLF line end is cut so it is not
  // echoed in messages.
  for (std::uint32_t n = 1; n < line; ++n) {
    const auto next = text.find('\n', start);
    if (next == std::string_view::npos) return {};
    start = next + 1;
  }
  auto end = text.find('\n', start);
  if (end == std::string_view::npos) end = text.size();
  auto out = text.substr(start, end - start);
  if (out.ends_with('\r')) out.remove_suffix(1);
  return out;
}

// Code points in a UTF-8 text (continuation bytes not counted).
std::size_t code_points(std::string_view text) {
  // Bytes of the form 10xxxxxx continue a code point, so skipping them counts each code point
  // once; placed_text uses this to reach the line end in columns.
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// toml++ says "cannot redefine existing integer 'x'" for a key given twice;
// our texts name the key and its table the way the rest of our messages do.
std::string reword_parse_error(std::string_view text, const toml::parse_error& error) {
  // Any other parse description passes through unchanged.
  std::string description(error.description());
  if (description.find("cannot redefine existing ") == std::string::npos) return description;
  // The key is taken between the first and last single quote, so a key that itself holds a quote
  // stays whole; quotes around a quoted key are then removed.
  const auto open = description.find('\'');
  const auto close = description.rfind('\'');
  if (open == std::string::npos || close <= open) return description;
  std::string key = description.substr(open + 1, close - open - 1);
  if (key.size() >= 2 && (key.front() == '"' || key.front() == '\'') && key.back() == key.front())
    key = key.substr(1, key.size() - 2);
  // The table is the latest header above the faulty line, when there is one.
  std::string table;
  for (std::uint32_t line = error.source().begin.line; line-- > 1;) {
    auto header = trim_unicode(line_of(text, line));
    if (!header.starts_with('[')) continue;
    const bool array = header.starts_with("[[");
    header.remove_prefix(array ? 2 : 1);
    const auto end = header.find(']');
    if (end == std::string_view::npos) continue;
    table = std::string(trim_unicode(header.substr(0, end)));
    break;
  }
  // No header above means the key was repeated at the top level.
  if (table.empty()) return fmt::format("duplicate key `{}` in document root", key);
  return fmt::format("duplicate key `{}` in table `{}`", key, table);
}

// Keys that are bare in TOML syntax print without quotes in toml_notation; an empty key is always
// quoted.
bool bare_key(std::string_view key) {
  if (key.empty()) return false;
  return std::all_of(key.begin(), key.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

std::string toml_string(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (u < 0x20 || u == 0x7F) out += fmt::format("\\u{:04X}", u);
        else out += c;
    }
  }
  out += '"';
  return out;
}

// Length of a white-space code point starting at `at`, or 0.
std::size_t space_at(std::string_view text, std::size_t at) {
  // at must not be past the end, or left would wrap below zero. Each longer check tests left
  // first, so a sequence cut short by the end of the text is not matched.
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const std::size_t left = text.size() - at;
  if (left == 0) return 0;
  const unsigned char c = b(0);
  // Space and the ASCII controls from tab to carriage return count as one byte.
  if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
  // The rest are multi-byte UTF-8 white-space sequences, matched byte for byte.
  if (left >= 2 && c == 0xC2 && (b(1) == 0x85 || b(1) == 0xA0)) return 2;
  if (left >= 3 && c == 0xE1 && b(1) == 0x9A && b(2) == 0x80) return 3;
  if (left >= 3 && c == 0xE2 && b(1) == 0x80 && ((b(2) >= 0x80 && b(2) <= 0x8A) || b(2) == 0xA8 || b(2) == 0xA9 || b(2) == 0xAF))
    return 3;
  if (left >= 3 && c == 0xE2 && b(1) == 0x81 && b(2) == 0x9F) return 3;
  if (left >= 3 && c == 0xE3 && b(1) == 0x80 && b(2) == 0x80) return 3;
  return 0;
}

}  // namespace

std::expected<toml::table, std::string> parse_toml_text(std::string_view text) {
  // The mark is dropped first so the text handed to toml++ and to placed_text is the same.
  text = strip_bom(text);
  try {
    // "layout" is the source path toml++ records in its source regions.
    return toml::parse(text, std::string_view("layout"));
  } catch (const toml::parse_error& error) {
    // toml++ parse faults carry a region, so they come back placed; any other exception gives only
    // its own text.
    ValueFault fault{reword_parse_error(text, error), error.source()};
    return std::unexpected(placed_text(text, fault));
  } catch (const std::exception& error) {
    return std::unexpected(std::string(error.what()));
  }
}

std::string placed_text(std::string_view text, const ValueFault& fault) {
  // With no region, or a line of 0, the message goes out bare.
  if (!fault.where || fault.where->begin.line == 0) return fault.message;
  text = strip_bom(text);
  const auto& begin = fault.where->begin;
  const auto& end = fault.where->end;
  const std::string_view line = line_of(text, begin.line);
  const std::string number = std::to_string(begin.line);
  const std::string pad(number.size(), ' ');
  // Caret width: a span on one line covers end minus begin columns, so -1 at columns 10 to 12 gets
  // ^^; a span onto later lines runs to the end of the first line, at least one caret; otherwise
  // one caret.
  std::size_t width = 1;
  if (end.line == begin.line && end.column > begin.column) width = end.column - begin.column;
  else if (end.line > begin.line) width = std::max<std::size_t>(1, code_points(line) + 1 - begin.column);
  std::string out = fmt::format("TOML parse error at line {}, column {}\n", begin.line, begin.column);
  // A heading with line and column, an empty gutter line, the numbered source line, then carets
  // under the start column, the gutter padded to the line number's width; the message follows on
  // its own line ending in a line feed.
  out += fmt::format("{} |\n{} | {}\n{} | {}{}\n", pad, number, line, pad,
                     std::string(begin.column > 0 ? begin.column - 1 : 0, ' '), std::string(width, '^'));
  out += fault.message;
  out += '\n';
  return out;
}

std::vector<std::pair<std::string_view, const toml::node*>> keys_in_file_order(const toml::table& table) {
  std::vector<std::tuple<toml::source_position, std::string_view, const toml::node*>> keyed;
  keyed.reserve(table.size());
  // Each key's source start is recorded so the keys can be sorted back into the order they appear
  // in the text.
  for (const auto& [key, node] : table) keyed.emplace_back(key.source().begin, key.str(), &node);
  // The stable sort keeps keys with equal positions in the table's own iteration order.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    const auto& pa = std::get<0>(a);
    const auto& pb = std::get<0>(b);
    return pa.line != pb.line ? pa.line < pb.line : pa.column < pb.column;
  });
  std::vector<std::pair<std::string_view, const toml::node*>> out;
  out.reserve(keyed.size());
  for (const auto& [where, key, node] : keyed) out.emplace_back(key, node);
  return out;
}

// Feeds invalid_type: strings are quoted as debug_quoted does, floats go through float_text,
// arrays are named sequence, and every other type, tables and dates alike, reads as map.
std::string describe_found(const toml::node& node) {
  switch (node.type()) {
    case toml::node_type::string: return "string " + debug_quoted(node.as_string()->get());
    case toml::node_type::integer: return fmt::format("integer `{}`", node.as_integer()->get());
    case toml::node_type::floating_point: return fmt::format("floating point `{}`", float_text(node.as_floating_point()->get()));
    case toml::node_type::boolean: return fmt::format("boolean `{}`", node.as_boolean()->get());
    case toml::node_type::array: return "sequence";
    default: return "map";
  }
}

// The node's source region goes with the text so placed_text can point at the value.
ValueFault invalid_type(const toml::node& node, std::string_view expected) {
  return {fmt::format("invalid type: {}, expected {}", describe_found(node), expected), node.source()};
}

// NaN and infinities get fixed names. Fixed notation of the largest double has a little over 300
// digits, within the 512-byte buffer; a whole value gains .0, so 12 gives 12.0.
std::string float_text(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buffer[512];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  std::string out(buffer, result.ptr);
  if (out.find('.') == std::string::npos) out += ".0";
  return out;
}

// Writes a value back as TOML source for messages: integers in decimal, NaN as lower-case nan
// unlike float_text, arrays and inline tables recursively, table keys in file order and quoted
// only when not bare. Date and time values are streamed by toml++.
std::string toml_notation(const toml::node& node) {
  switch (node.type()) {
    case toml::node_type::string: return toml_string(node.as_string()->get());
    case toml::node_type::integer: return std::to_string(node.as_integer()->get());
    case toml::node_type::floating_point: {
      const double v = node.as_floating_point()->get();
      if (std::isnan(v)) return "nan";
      return float_text(v);
    }
    case toml::node_type::boolean: return node.as_boolean()->get() ? "true" : "false";
    case toml::node_type::array: {
      std::string out = "[";
      bool first = true;
      for (const auto& item : *node.as_array()) {
        if (!first) out += ", ";
        first = false;
        out += toml_notation(item);
      }
      return out + "]";
    }
    case toml::node_type::table: {
      const auto& table = *node.as_table();
      if (table.empty()) return "{}";
      std::string out = "{ ";
      bool first = true;
      for (const auto& [key, value] : keys_in_file_order(table)) {
        if (!first) out += ", ";
        first = false;
        out += bare_key(key) ? std::string(key) : toml_string(key);
        out += " = ";
        out += toml_notation(*value);
      }
      return out + " }";
    }
    default: {
      std::ostringstream out;
      node.visit([&](const auto& v) {
        if constexpr (toml::is_date<decltype(v)> || toml::is_time<decltype(v)> || toml::is_date_time<decltype(v)>)
          out << v;
      });
      return out.str();
    }
  }
}

std::string debug_quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (u < 0x20 || u == 0x7F) out += fmt::format("\\u{{{:x}}}", u);
        else out += c;
    }
  }
  return out + "\"";
}

// Leading white space is cut one code point at a time; at the end, the last code point's start is
// found by stepping back over continuation bytes, and it is cut only when it is white space
// reaching exactly to the end.
std::string_view trim_unicode(std::string_view text) {
  while (true) {
    const auto n = space_at(text, 0);
    if (n == 0) break;
    text.remove_prefix(n);
  }
  while (!text.empty()) {
    std::size_t start = text.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    if (space_at(text, start) != text.size() - start) break;
    text.remove_suffix(text.size() - start);
  }
  return text;
}

std::optional<float> parse_decimal_f32(std::string_view text) {
  // from_chars takes no leading plus, so one is removed here; a second sign after it is refused,
  // so "+-1" fails.
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    if (text.starts_with('+') || text.starts_with('-')) return std::nullopt;
  }
  // An open parenthesis is refused so the nan(...) form that from_chars accepts does not pass.
  if (text.empty() || text.find('(') != std::string_view::npos) return std::nullopt;
  double value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  // Trailing text of any kind, spaces included, makes the whole text refused.
  if (result.ptr != text.data() + text.size()) return std::nullopt;
  // On out of range from_chars leaves value untouched, so strtod runs on a NUL-ended copy to get
  // its overflow or underflow result.
  if (result.ec == std::errc::result_out_of_range) {
    const std::string copy(text);
    value = std::strtod(copy.c_str(), nullptr);
  } else if (result.ec != std::errc{}) {
    return std::nullopt;
  }
  return static_cast<float>(value);
}

}  // namespace brusk::layout
