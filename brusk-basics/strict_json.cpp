/*
 * Parses JSON into a JsonDocument tree that keeps each value's line and column, then walks that
 * tree with Rust-style error messages. read_json_document runs nlohmann's event parser through
 * CountingIterator, which writes the count of bytes taken into TreeBuilder; LineTable turns those
 * counts into positions. TreeBuilder keeps a stack of open containers and records only the first
 * fault; values cut short by a fault stay marked incomplete. JsonWalk's checks stop at their first
 * fault, and on reaching an incomplete value they stop without a fault of their own, so error()
 * returns the syntax fault instead.
 */
#include "brusk-basics/strict_json.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <memory>
#include <unordered_set>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace brusk::basics {
namespace {

// Line starts of a text, to turn byte counts into lines and columns.
class LineTable {
 public:
  // Holds 0 and the byte after each line feed. Example: "a\nbc" gives starts 0 and 2.
  explicit LineTable(std::string_view text) {
    starts_.push_back(0);
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n') starts_.push_back(i + 1);
    }
  }
  // The position after `taken` bytes.
  JsonPosition at(std::size_t taken) const {
    // Right after a line feed the reader stands at column 0 of the next line.
    auto it = std::upper_bound(starts_.begin(), starts_.end(), taken);
    std::size_t index = static_cast<std::size_t>(it - starts_.begin()) - 1;
    return JsonPosition{taken, index + 1, taken - starts_[index]};
  }

 private:
  std::vector<std::size_t> starts_;
};

// Tells the handler how many bytes the lexer has taken.
class CountingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  // Only the begin iterator carries a count pointer; equality compares positions only, so the end
  // iterator stays null.
  CountingIterator() = default;
  CountingIterator(const char* at, const char* base, std::size_t* taken)
      : at_(at), base_(base), taken_(taken) {}

  reference operator*() const { return *at_; }
  CountingIterator& operator++() {
    ++at_;
    // The count is bytes past base, updated on each step the lexer takes.
    if (taken_ != nullptr) *taken_ = static_cast<std::size_t>(at_ - base_);
    return *this;
  }
  CountingIterator operator++(int) {
    CountingIterator old = *this;
    ++*this;
    return old;
  }
  bool operator==(const CountingIterator& other) const { return at_ == other.at_; }

 private:
  const char* at_ = nullptr;
  const char* base_ = nullptr;
  std::size_t* taken_ = nullptr;
};

// Bytes that may end a JSON number, used to undo the lexer's look-ahead.
bool is_number_byte(char c) {
  return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

bool is_space_byte(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

using Json = nlohmann::json;

class TreeBuilder : public nlohmann::json_sax<Json> {
 public:
  // The root stays incomplete until a value fills it, so an empty or broken text leaves it
  // incomplete.
  TreeBuilder(std::string_view text, const JsonReadOptions& options, JsonDocument& document)
      : text_(text), lines_(text), options_(options), document_(document) {
    document_.root.complete = false;
  }

  // Handed to the begin CountingIterator so the lexer's steps update taken_.
  std::size_t* taken() { return &taken_; }

  bool null() override {
    JsonValue v;
    v.kind = JsonKind::null;
    // For these tokens the bytes taken so far end the value.
    return add_scalar(std::move(v), taken_);
  }
  bool boolean(bool b) override {
    JsonValue v;
    v.kind = JsonKind::boolean;
    v.boolean = b;
    return add_scalar(std::move(v), taken_);
  }
  bool number_integer(number_integer_t) override { return add_number(); }
  bool number_unsigned(number_unsigned_t) override { return add_number(); }
  bool number_float(number_float_t, const string_t&) override { return add_number(); }
  bool string(string_t& s) override {
    JsonValue v;
    v.kind = JsonKind::string;
    v.text = std::move(s);
    return add_scalar(std::move(v), taken_);
  }
  bool binary(binary_t&) override { return false; }  // never produced by text

  bool start_object(std::size_t) override { return open(JsonKind::object); }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(JsonKind::array); }
  bool end_array() override { return close(); }

  // The key's end position is the byte count after the key. With RepeatedKeys::refuse a repeat is
  // a syntax fault; otherwise repeats are kept in order, and find() returns the first.
  bool key(string_t& k) override {
    Open& top = stack_.back();
    JsonValue& object = *top.value;
    const JsonPosition key_end = lines_.at(taken_);
    if (options_.repeated_keys == RepeatedKeys::refuse && is_repeated(top, k)) {
      fault(fmt::format("duplicate field `{}`", k), key_end);
      return false;
    }
    JsonMember member;
    member.key = std::move(k);
    member.key_end = key_end;
    member.value.complete = false;  // until its value is read
    object.members.push_back(std::move(member));
    // last_end_ moves past the key so next_start() skips the colon and white space before the
    // value.
    last_end_ = taken_;
    return true;
  }

  bool parse_error(std::size_t position, const std::string& last_token,
                   const nlohmann::detail::exception& ex) override {
    if (document_.syntax_fault) return false;  // a fault of ours came first
    // The lexer's position is clamped so it never points past the text.
    std::size_t at = std::min(position, text_.size());
    fault(describe(ex.what(), last_token, at), lines_.at(at));
    return false;
  }

  // A leading byte the lexer would skip or misread as a mark is not JSON.
  void refuse_mark() { fault("expected value", lines_.at(std::min<std::size_t>(1, text_.size()))); }

 private:
  // Only the innermost open container gains elements, so the pointers held for outer ones stay
  // valid while inner ones are open.
  struct Open {
    JsonValue* value;
    std::unique_ptr<std::unordered_set<std::string>> keys;  // made once an object grows large
  };

  // Small objects (nearly all of them) are searched directly.
  static bool is_repeated(Open& open, const std::string& key) {
    const auto& members = open.value->members;
    constexpr std::size_t small = 16;
    if (members.size() < small) {
      return std::any_of(members.begin(), members.end(), [&](const JsonMember& m) { return m.key == key; });
    }
    if (!open.keys) {
      open.keys = std::make_unique<std::unordered_set<std::string>>();
      for (const JsonMember& m : members) open.keys->insert(m.key);
    }
    return !open.keys->insert(key).second;
  }

  // The first fault wins; later ones are dropped.
  void fault(std::string description, JsonPosition at) {
    if (!document_.syntax_fault) document_.syntax_fault = JsonError{std::move(description), at};
  }

  // Where the next value starts: past white space and separators.
  std::size_t next_start() const {
    std::size_t i = last_end_;
    while (i < text_.size() && (is_space_byte(text_[i]) || text_[i] == ':' || text_[i] == ',')) ++i;
    return i;
  }

  // The slot the next value fills.
  JsonValue* slot() {
    if (stack_.empty()) return &document_.root;
    JsonValue& parent = *stack_.back().value;
    if (parent.kind == JsonKind::object) return &parent.members.back().value;
    parent.items.emplace_back();
    return &parent.items.back();
  }

  // The number's source text is kept, so spellings such as "1.50" or "1e3" survive. Example: in
  // "[12,3]" the lexer has taken 4 bytes after 12; byte 3 is ',' so end is 3, next_start() is 1,
  // and the text is "12".
  bool add_number() {
    // The lexer reads one byte past a number to find its end.
    std::size_t end = taken_;
    if (end > 0 && !is_number_byte(text_[end - 1])) --end;
    std::size_t start = next_start();
    JsonValue v;
    v.kind = JsonKind::number;
    v.text = std::string(text_.substr(start, end - start));
    return add_scalar(std::move(v), end);
  }

  bool add_scalar(JsonValue v, std::size_t end) {
    v.start = lines_.at(std::min(next_start() + 1, text_.size()));
    v.end = lines_.at(end);
    v.complete = true;
    *slot() = std::move(v);
    last_end_ = end;
    return true;
  }

  bool open(JsonKind kind) {
    // Example: with max_depth 2, the third '[' of "[[[" is refused.
    if (stack_.size() >= options_.max_depth) {
      fault("recursion limit exceeded", lines_.at(taken_));
      return false;
    }
    // The slot is taken from the parent before the new container is pushed.
    JsonValue* target = slot();
    target->kind = kind;
    target->start = lines_.at(taken_);
    target->complete = false;
    stack_.push_back(Open{target, nullptr});
    last_end_ = taken_;
    return true;
  }

  // The end is the position right after the closing bracket.
  bool close() {
    JsonValue& v = *stack_.back().value;
    v.end = lines_.at(taken_);
    v.complete = true;
    stack_.pop_back();
    last_end_ = taken_;
    return true;
  }

  // Our own words for the lexer's faults, in the same family as the field
  // faults.
  std::string describe(std::string_view what, const std::string& last_token, std::size_t at) const {
    const bool at_end = at >= text_.size() && (what.find("unexpected end of input") != std::string_view::npos ||
                                               what.find("missing closing quote") != std::string_view::npos ||
                                               last_token.empty());
    if (stack_.empty() && document_.root.complete) return "trailing characters";
    if (what.find("missing closing quote") != std::string_view::npos) return "EOF while parsing a string";
    if (at_end) {
      if (stack_.empty() || what.find("while parsing value") != std::string_view::npos)
        return "EOF while parsing a value";
      const JsonValue& top = *stack_.back().value;
      if (top.kind == JsonKind::object) return "EOF while parsing an object";
      return "EOF while parsing a list";
    }
    if (what.find("control character") != std::string_view::npos)
      return "control character (\\u0000-\\u001F) found while parsing a string";
    if (what.find("surrogate") != std::string_view::npos) return "lone surrogate in hex escape";
    if (what.find("'\\u' must be followed") != std::string_view::npos ||
        what.find("forbidden character after backslash") != std::string_view::npos)
      return "invalid escape";
    if (what.find("ill-formed UTF-8") != std::string_view::npos) return "invalid unicode code point";
    if (what.find("invalid number") != std::string_view::npos) return "invalid number";
    if (what.find("parsing object separator") != std::string_view::npos) return "expected `:`";
    if (what.find("parsing object key") != std::string_view::npos) return "key must be a string";
    if (what.find("parsing object") != std::string_view::npos) return "expected `,` or `}`";
    if (what.find("parsing array") != std::string_view::npos) return "expected `,` or `]`";
    if (what.find("invalid literal") != std::string_view::npos) return "expected ident";
    return "expected value";
  }

  std::string_view text_;
  LineTable lines_;
  JsonReadOptions options_;
  JsonDocument& document_;
  std::vector<Open> stack_;
  // Written through the pointer in CountingIterator.
  std::size_t taken_ = 0;
  // End of the last token the builder handled.
  std::size_t last_end_ = 0;
};

bool is_plain_unsigned(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// An optional leading minus then digits: "-0" is an integer, "1.0" and "1e3" are not.
bool is_integer_text(std::string_view text) {
  if (!text.empty() && text.front() == '-') text.remove_prefix(1);
  return is_plain_unsigned(text);
}

}  // namespace

// Gives the first member with the key, or null when none has it.
const JsonValue* JsonValue::find(std::string_view key) const {
  for (const JsonMember& m : members) {
    if (m.key == key) return &m.value;
  }
  return nullptr;
}

std::size_t JsonValue::count(std::string_view key) const {
  return static_cast<std::size_t>(
      std::count_if(members.begin(), members.end(), [&](const JsonMember& m) { return m.key == key; }));
}

std::string JsonError::message() const {
  return fmt::format("{} at line {} column {}", description, position.line, position.column);
}

JsonDocument read_json_document(std::string_view text, const JsonReadOptions& options) {
  constexpr std::string_view mark = "\xEF\xBB\xBF";
  // Without the skip option a mark stays in the text and is refused below.
  if (options.byte_order_mark == ByteOrderMark::skip && text.starts_with(mark)) text.remove_prefix(mark.size());

  JsonDocument document;
  TreeBuilder builder(text, options, document);
  // The lexer skips a mark on its own; ours are handled above, so a leading
  // 0xEF byte here is a fault however it goes on.
  if (!text.empty() && static_cast<unsigned char>(text.front()) == 0xEF) {
    builder.refuse_mark();
    return document;
  }
  try {
    CountingIterator first(text.data(), text.data(), builder.taken());
    CountingIterator last(text.data() + text.size(), text.data(), nullptr);
    // Strict parsing requires the one value to end the text; the final false keeps comments as
    // syntax faults.
    Json::sax_parse(first, last, &builder, nlohmann::detail::input_format_t::json, true, false);
  } catch (const std::exception& e) {
    // The parser reports through the handler; this is for allocation faults.
    if (!document.syntax_fault) document.syntax_fault = JsonError{e.what(), JsonPosition{}};
  }
  return document;
}

// Gives the root only when the text had no syntax fault.
std::expected<JsonValue, JsonError> parse_strict_json(std::string_view text, const JsonReadOptions& options) {
  JsonDocument document = read_json_document(text, options);
  if (document.syntax_fault) return std::unexpected(std::move(*document.syntax_fault));
  return std::move(document.root);
}

// Examples: none gives "there are no fields"; a gives "`a`"; a, b gives "`a` or `b`"; a, b, c
// gives "one of `a`, `b`, `c`".
std::string json_expected_names(std::span<const std::string_view> names) {
  if (names.empty()) return "there are no fields";
  if (names.size() == 1) return fmt::format("`{}`", names[0]);
  if (names.size() == 2) return fmt::format("`{}` or `{}`", names[0], names[1]);
  std::string out = "one of ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += ", ";
    out += fmt::format("`{}`", names[i]);
  }
  return out;
}

// Describes a value for type errors; a number counts as integer only with integer text, so "-3"
// gives integer `-3` and "2.5" gives floating point `2.5`.
std::string json_unexpected(const JsonValue& value) {
  switch (value.kind) {
    case JsonKind::null:
      return "null";
    case JsonKind::boolean:
      return fmt::format("boolean `{}`", value.boolean ? "true" : "false");
    case JsonKind::number:
      if (is_integer_text(value.text)) return fmt::format("integer `{}`", value.text);
      return fmt::format("floating point `{}`", value.text);
    case JsonKind::string: {
      std::string quoted;
      for (char c : value.text) {
        // Only quotes and backslashes are escaped.
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
      }
      return fmt::format("string \"{}\"", quoted);
    }
    case JsonKind::array:
      return "sequence";
    case JsonKind::object:
      return "map";
  }
  return "value";
}

// After the first fault every later one is dropped.
void JsonWalk::fail(std::string description, JsonPosition at) {
  if (stopped_) return;
  fault_ = JsonError{std::move(description), at};
  stopped_ = true;
}

// The walk's own fault comes before the syntax fault.
std::optional<JsonError> JsonWalk::error() const {
  if (fault_) return fault_;
  if (document_.syntax_fault) return document_.syntax_fault;
  return std::nullopt;
}

// Containers cut short can still be walked up to the fault, so only an incomplete scalar stops the
// walk here; callers check a container's completeness after its contents.
bool JsonWalk::usable(const JsonValue& value) {
  if (stopped_) return false;
  if (!value.complete && value.kind != JsonKind::object && value.kind != JsonKind::array) {
    stopped_ = true;  // the syntax fault is the answer
    return false;
  }
  return true;
}

// A complete scalar is reported at its end, an incomplete one or any container at its start.
void JsonWalk::fail_type(const JsonValue& value, std::string_view expected) {
  JsonPosition at = value.complete ? value.end : value.start;
  if (value.kind == JsonKind::object || value.kind == JsonKind::array) at = value.start;
  fail(fmt::format("invalid type: {}, expected {}", json_unexpected(value), expected), at);
}

// In object form each member is matched by name to a field. An unknown member is either skipped or
// reported with the expected names, a repeated field is refused even when the parse kept repeats,
// and on_field may stop the walk. Required fields are checked only on a complete object, at its
// end. Returns which fields were given.
std::optional<std::vector<bool>> JsonWalk::record(
    const JsonValue& value, std::string_view record_name, std::span<const JsonField> fields,
    const std::function<void(std::size_t, const JsonValue&)>& on_field, UnknownKeys unknown, bool array_form) {
  if (!usable(value)) return std::nullopt;
  std::vector<bool> given(fields.size(), false);
  if (value.kind == JsonKind::object) {
    for (const JsonMember& member : value.members) {
      auto it = std::find_if(fields.begin(), fields.end(), [&](const JsonField& f) { return f.name == member.key; });
      if (it == fields.end()) {
        if (unknown == UnknownKeys::skip) {
          if (!member.value.complete && member.value.kind != JsonKind::object &&
              member.value.kind != JsonKind::array) {
            stopped_ = true;
            return std::nullopt;
          }
          continue;
        }
        std::vector<std::string_view> names;
        for (const JsonField& f : fields) names.push_back(f.name);
        fail(fmt::format("unknown field `{}`, expected {}", member.key, json_expected_names(names)), member.key_end);
        return std::nullopt;
      }
      const auto index = static_cast<std::size_t>(it - fields.begin());
      if (given[index]) {
        fail(fmt::format("duplicate field `{}`", member.key), member.key_end);
        return std::nullopt;
      }
      given[index] = true;
      on_field(index, member.value);
      // on_field reports through fail(), which sets stopped_.
      if (stopped_) return std::nullopt;
    }
    // A truncated object is left to the syntax fault rather than reported as missing fields.
    if (!value.complete) {
      stopped_ = true;
      return std::nullopt;
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].required && !given[i]) {
        fail(fmt::format("missing field `{}`", fields[i].name), value.end);
        return std::nullopt;
      }
    }
    return given;
  }
  // In array form items fill fields by position; an extra item is reported at its start as
  // trailing characters.
  if (value.kind == JsonKind::array && array_form) {
    std::size_t count = std::min(value.items.size(), fields.size());
    for (std::size_t i = 0; i < count; ++i) {
      given[i] = true;
      on_field(i, value.items[i]);
      if (stopped_) return std::nullopt;
    }
    if (value.items.size() > fields.size()) {
      fail("trailing characters", value.items[fields.size()].start);
      return std::nullopt;
    }
    if (!value.complete) {
      stopped_ = true;
      return std::nullopt;
    }
    // Example: fields a, b, c with c required and items [1, 2] give "invalid length 2, expected
    // Foo with 3 elements", where Foo is record_name.
    for (std::size_t i = count; i < fields.size(); ++i) {
      if (fields[i].required) {
        fail(fmt::format("invalid length {}, expected {} with {} elements", value.items.size(), record_name,
                         fields.size()),
             value.end);
        return std::nullopt;
      }
    }
    return given;
  }
  fail_type(value, record_name);
  return std::nullopt;
}

// Each item goes to on_item in order; an incomplete array stops only after its items are walked.
bool JsonWalk::array(const JsonValue& value, std::string_view expected,
                     const std::function<void(const JsonValue&)>& on_item) {
  if (!usable(value)) return false;
  if (value.kind != JsonKind::array) {
    fail_type(value, expected);
    return false;
  }
  for (const JsonValue& item : value.items) {
    on_item(item);
    if (stopped_) return false;
  }
  if (!value.complete) {
    stopped_ = true;
    return false;
  }
  return true;
}

std::optional<std::string> JsonWalk::string(const JsonValue& value) {
  if (!usable(value)) return std::nullopt;
  if (value.kind != JsonKind::string) {
    fail_type(value, "a string");
    return std::nullopt;
  }
  return value.text;
}

std::optional<bool> JsonWalk::boolean(const JsonValue& value) {
  if (!usable(value)) return std::nullopt;
  if (value.kind != JsonKind::boolean) {
    fail_type(value, "a boolean");
    return std::nullopt;
  }
  return value.boolean;
}

// "-1" passes the type check as integer text but fails the range check; with max 255, "256" also
// fails, and so does text from_chars cannot hold, both as "invalid value".
std::optional<std::uint64_t> JsonWalk::unsigned_integer(const JsonValue& value, std::uint64_t max,
                                                        std::string_view type_name) {
  if (!usable(value)) return std::nullopt;
  if (value.kind != JsonKind::number || !is_integer_text(value.text)) {
    fail_type(value, type_name);
    return std::nullopt;
  }
  std::uint64_t n = 0;
  const char* first = value.text.data();
  const char* last = first + value.text.size();
  bool in_range = false;
  if (is_plain_unsigned(value.text)) {
    auto [ptr, ec] = std::from_chars(first, last, n);
    in_range = ec == std::errc{} && ptr == last && n <= max;
  }
  if (!in_range) {
    fail(fmt::format("invalid value: integer `{}`, expected {}", value.text, type_name), value.end);
    return std::nullopt;
  }
  return n;
}

// Accepts a unit variant as a string or as an object with one member whose value is null. Example:
// names A, B; "B" gives 1, {"A": null} gives 0, {"A": 1} fails with expected unit variant, and an
// object with any other member count fails with expected enum.
std::optional<std::size_t> JsonWalk::variant(const JsonValue& value, std::string_view enum_name,
                                             std::span<const std::string_view> names) {
  if (!usable(value)) return std::nullopt;
  const JsonValue* name_value = nullptr;
  std::string_view name;
  JsonPosition name_end;
  if (value.kind == JsonKind::string) {
    name = value.text;
    name_end = value.end;
    name_value = &value;
  } else if (value.kind == JsonKind::object && value.members.size() == 1) {
    const JsonMember& m = value.members.front();
    name = m.key;
    name_end = m.key_end;
    name_value = &m.value;
  } else {
    // An object cut short before its members ended is left to the syntax fault.
    if (value.kind == JsonKind::object && !value.complete) {
      stopped_ = true;
      return std::nullopt;
    }
    fail_type(value, fmt::format("enum {}", enum_name));
    return std::nullopt;
  }
  auto it = std::find(names.begin(), names.end(), name);
  if (it == names.end()) {
    fail(fmt::format("unknown variant `{}`, expected {}", name, json_expected_names(names)), name_end);
    return std::nullopt;
  }
  // Only in the object form is the member's value checked for null and the object for
  // completeness.
  if (name_value != &value) {
    if (!usable(*name_value)) return std::nullopt;
    if (!name_value->is_null()) {
      fail_type(*name_value, "unit variant");
      return std::nullopt;
    }
    if (!value.complete) {
      stopped_ = true;
      return std::nullopt;
    }
  }
  return static_cast<std::size_t>(it - names.begin());
}

}  // namespace brusk::basics
