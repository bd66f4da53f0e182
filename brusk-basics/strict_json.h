#pragma once
// The one strict JSON reader of the program.
//
// A document is read into a tree that keeps key order and where in the text
// every key and value stood; format readers then walk that tree into their
// records with `JsonWalk`, which words faults the way every package and
// service format reports them ("unknown field `Game`, expected one of ...",
// "missing field `x`", "duplicate field `x`") and places them
// "at line N column M".
//
// Positions: line 1 is the first line; a line feed starts the next. The
// column counts the bytes of the line up to and including the last byte the
// reader had taken when it stopped, so a fault on a key stands at its closing
// quote, a missing field at the closing brace, trailing text at its first
// byte, and an empty text at line 1 column 0.
//
// Repeated keys in one object are refused unless the caller's format keeps
// them for its own reader to judge (formats that skip unknown keys whatever
// they hold, and refuse only a known key given twice). Nesting deeper than
// the options allow is refused. A byte-order mark is refused or skipped as
// the caller's format says.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brusk::basics {

struct JsonPosition {
  std::size_t offset = 0;  // bytes taken from the (mark-less) text
  std::size_t line = 1;
  std::size_t column = 0;

  bool operator==(const JsonPosition&) const = default;
};

enum class JsonKind : std::uint8_t { null, boolean, number, string, array, object };

struct JsonMember;

struct JsonValue {
  JsonKind kind = JsonKind::null;
  bool boolean = false;
  // A string's decoded text, or a number's text exactly as written.
  std::string text;
  std::vector<JsonValue> items;     // an array's values
  std::vector<JsonMember> members;  // an object's members, in text order
  JsonPosition start;               // at the value's first byte
  JsonPosition end;                 // at the value's last byte
  // False for a value the text broke off in (a syntax fault stands in it or
  // right after its key); such a value has no end and, for an array or
  // object, only what was read before the fault.
  bool complete = true;

  bool is_null() const { return kind == JsonKind::null; }
  bool is_object() const { return kind == JsonKind::object; }
  bool is_array() const { return kind == JsonKind::array; }
  bool is_string() const { return kind == JsonKind::string; }
  bool is_number() const { return kind == JsonKind::number; }
  bool is_boolean() const { return kind == JsonKind::boolean; }

  // The value of a member of an object (exact, case-sensitive key), or null;
  // the first of a repeated key.
  const JsonValue* find(std::string_view key) const;
  // How many members carry the key (more than one only in a tree read with
  // `RepeatedKeys::keep`).
  std::size_t count(std::string_view key) const;
};

struct JsonMember {
  std::string key;
  JsonPosition key_end;  // at the key's closing quote
  JsonValue value;
};

enum class ByteOrderMark : std::uint8_t {
  refuse,  // a leading mark is a fault ("expected value at line 1 column 1")
  skip,    // one leading mark is dropped; positions count from after it
};

enum class RepeatedKeys : std::uint8_t {
  refuse,  // a key met again in one object is a fault ("duplicate field `k`")
  keep,    // every member is kept in text order; `JsonWalk::record` still
           // refuses a field given twice, and other keys are the reader's
};

struct JsonReadOptions {
  ByteOrderMark byte_order_mark = ByteOrderMark::refuse;
  std::size_t max_depth = 128;  // arrays and objects inside one another
  RepeatedKeys repeated_keys = RepeatedKeys::refuse;
};

struct JsonError {
  std::string description;  // "trailing characters", "missing field `x`", ...
  JsonPosition position;

  // "{description} at line {line} column {column}"
  std::string message() const;
};

// What the text held up to its first syntax fault, and that fault.
struct JsonDocument {
  JsonValue root;  // root.complete is false when nothing whole was read
  std::optional<JsonError> syntax_fault;
};

// Reads the whole text: one value, surrounded by nothing but white space.
// Never throws.
JsonDocument read_json_document(std::string_view text, const JsonReadOptions& options = {});

// The whole document, or its syntax fault.
std::expected<JsonValue, JsonError> parse_strict_json(std::string_view text,
                                                      const JsonReadOptions& options = {});

// A field of a record, in the record's declaration order.
struct JsonField {
  std::string_view name;
  bool required = false;
};

enum class UnknownKeys : std::uint8_t { refuse, skip };

// Walks a document into records in reading order and keeps the first fault
// met. Every reading helper answers nothing once the walk has stopped, so a
// reader may carry on and check `ok()` at the end. A value the text broke off
// in stops the walk without a fault of its own: the document's syntax fault
// is then the answer, as a reader that stopped there would report it.
class JsonWalk {
 public:
  explicit JsonWalk(const JsonDocument& document) : document_(document) {}

  const JsonValue& root() const { return document_.root; }
  bool ok() const { return !stopped_; }

  // Keeps the first fault only; stops the walk.
  void fail(std::string description, JsonPosition at);
  // The walk's fault, else the document's syntax fault, else nothing.
  std::optional<JsonError> error() const;

  // Reads an object (or, with `array_form`, an array holding the values in
  // field order) as the record `record_name` ("struct Policy"): each member
  // whose key is a field goes to `on_field` with the field's index; a key
  // not among the fields is refused ("unknown field `k`, expected ...") or
  // skipped, however often it stands; a field given twice is refused
  // ("duplicate field `k`", at the second key); a required field that is absent is refused when the object
  // closes ("missing field `k`", the first in field order). `on_field` may
  // call `fail`. Returns the indexes given, as flags, or nothing once the
  // walk has stopped.
  std::optional<std::vector<bool>> record(
      const JsonValue& value, std::string_view record_name, std::span<const JsonField> fields,
      const std::function<void(std::size_t field, const JsonValue& member)>& on_field,
      UnknownKeys unknown = UnknownKeys::refuse, bool array_form = false);

  // Each item of an array, in order; any other value is refused.
  bool array(const JsonValue& value, std::string_view expected,
             const std::function<void(const JsonValue& item)>& on_item);

  std::optional<std::string> string(const JsonValue& value);
  std::optional<bool> boolean(const JsonValue& value);
  // An integer written without sign, fraction or exponent, at most `max`;
  // `type_name` words the expectation ("u16", "u32", "u64").
  std::optional<std::uint64_t> unsigned_integer(const JsonValue& value, std::uint64_t max,
                                                std::string_view type_name);
  // A string naming one of `names`, or an object whose only key is such a
  // name with the value null; the answer is the name's index.
  std::optional<std::size_t> variant(const JsonValue& value, std::string_view enum_name,
                                     std::span<const std::string_view> names);

  // Refuses a value of the wrong JSON type with "invalid type: {what it is},
  // expected {expected}".
  void fail_type(const JsonValue& value, std::string_view expected);

 private:
  // False (and the walk stopped, with no fault of its own) for a value the
  // text broke off in.
  bool usable(const JsonValue& value);

  const JsonDocument& document_;
  std::optional<JsonError> fault_;
  bool stopped_ = false;
};

// "`a`", "`a` or `b`", "one of `a`, `b`, `c`", or "there are no fields".
std::string json_expected_names(std::span<const std::string_view> names);

// How a value reads in a type fault: "string \"x\"", "integer `5`",
// "floating point `1.5`", "boolean `true`", "null", "map", "sequence".
std::string json_unexpected(const JsonValue& value);

}  // namespace brusk::basics
