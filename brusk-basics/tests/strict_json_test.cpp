#include "brusk-basics/strict_json.h"

#include <array>
#include <string>

#include <gtest/gtest.h>

namespace brusk::basics {
namespace {

// Turns a parse into one comparable string, "ok" or the full message with its position, so each
// table row is a single equality.
std::string syntax_message(std::string_view text, ByteOrderMark mark = ByteOrderMark::refuse) {
  auto parsed = parse_strict_json(text, JsonReadOptions{mark, 128});
  if (parsed) return "ok";
  return parsed.error().message();
}

// A duplicate key is placed at the closing quote of its second copy: in {"a": 1, "a" that quote is
// the 12th character.
TEST(StrictJson, SyntaxFaultsAndTheirPlaces) {
  struct Case {
    std::string_view text;
    std::string_view message;
  };
  const Case cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"  \n ", "EOF while parsing a value at line 2 column 1"},
      {"{} x", "trailing characters at line 1 column 4"},
      {"{}\n\n  {}", "trailing characters at line 3 column 3"},
      {"[1, 2", "EOF while parsing a list at line 1 column 5"},
      {"{\"a\": 1", "EOF while parsing an object at line 1 column 7"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{\"a\": 1, \"a\": 2}", "duplicate field `a` at line 1 column 12"},
      {"{\"a\": {\"b\": 1, \"b\": 2}}", "duplicate field `b` at line 1 column 18"},
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
  };
  for (const Case& c : cases) EXPECT_EQ(syntax_message(c.text), c.message) << c.text;
}

TEST(StrictJson, ByteOrderMarkAsTheCallerSays) {
  EXPECT_EQ(syntax_message("\xEF\xBB\xBF{}", ByteOrderMark::skip), "ok");
  // Only one mark is dropped, and positions count from after it.
  EXPECT_EQ(syntax_message("\xEF\xBB\xBF\xEF\xBB\xBF{}", ByteOrderMark::skip), "expected value at line 1 column 1");
  // The trailing `x` is the 4th character after the skipped mark, not the 7th byte.
  EXPECT_EQ(syntax_message("\xEF\xBB\xBF{} x", ByteOrderMark::skip), "trailing characters at line 1 column 4");
}

TEST(StrictJson, TreeKeepsOrderTextsAndPlaces) {
  auto parsed = parse_strict_json("{\"z\": 1.50, \"a\": [true, null, \"x\\u00e9\"],\n \"m\": -7}");
  ASSERT_TRUE(parsed) << parsed.error().message();
  const JsonValue& root = *parsed;
  ASSERT_EQ(root.members.size(), 3u);
  EXPECT_EQ(root.members[0].key, "z");
  EXPECT_EQ(root.members[0].value.text, "1.50");
  // `end` is the column of the value's last character: `{"z": 1.50` is ten characters.
  EXPECT_EQ(root.members[0].value.end.column, 10u);
  EXPECT_EQ(root.members[1].key, "a");
  // `key_end` is the column of the key's closing quote.
  EXPECT_EQ(root.members[1].key_end.column, 15u);
  ASSERT_EQ(root.members[1].value.items.size(), 3u);
  EXPECT_TRUE(root.members[1].value.items[1].is_null());
  EXPECT_EQ(root.members[1].value.items[2].text, "x\xC3\xA9");
  const JsonValue* m = root.find("m");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->text, "-7");
  EXPECT_EQ(m->end.line, 2u);
  EXPECT_EQ(m->end.column, 8u);
  // `find` matches keys exactly, case included.
  EXPECT_EQ(root.find("M"), nullptr);
}

TEST(StrictJson, DeepNestingIsRefusedNotCrashed) {
  std::string deep(100000, '[');
  auto parsed = parse_strict_json(deep);
  ASSERT_FALSE(parsed);
  // `description` is the message without its position.
  EXPECT_EQ(parsed.error().description, "recursion limit exceeded");
}

struct Sample {
  std::string name;
  std::uint64_t port = 0;
  std::optional<bool> flag;
};

// The flag marks fields whose absence is a fault: a missing `port` is reported, a missing `flag`
// is not.
constexpr std::array<JsonField, 3> sample_fields{{{"name", true}, {"port", true}, {"flag", false}}};

// Any fault, syntax or field, is read back from `walk.error()` after the walk;
// `read_json_document` itself gives no result to check.
std::string read_sample(std::string_view text, bool array_form = false) {
  JsonDocument document = read_json_document(text);
  JsonWalk walk(document);
  Sample s;
  // The callback gets the index into `sample_fields` and the value; it is not called for absent
  // fields.
  walk.record(
      walk.root(), "struct Sample", sample_fields,
      [&](std::size_t field, const JsonValue& v) {
        if (field == 0) {
          // Each `walk` accessor gives nothing on a type mismatch and leaves the fault in the
          // walk, so no separate check is needed here.
          if (auto t = walk.string(v)) s.name = *t;
        } else if (field == 1) {
          // 65535 is the upper bound and "u16" is the name used in the message; 70000, -1 and 1.0
          // each fail.
          if (auto n = walk.unsigned_integer(v, 65535, "u16")) s.port = *n;
        } else if (!v.is_null()) {
          s.flag = walk.boolean(v);
        }
      },
      UnknownKeys::refuse, array_form);
  if (auto e = walk.error()) return e->message();
  return "ok";
}

TEST(StrictJson, RecordFaultsInReadingOrder) {
  struct Case {
    std::string_view text;
    std::string_view message;
  };
  const Case cases[] = {
      {R"({"name": "a", "port": 1})", "ok"},
      {R"({"name": "a", "port": 1, "flag": null})", "ok"},
      {R"({"Name": "a", "port": 1})", "unknown field `Name`, expected one of `name`, `port`, `flag` at line 1 column 7"},
      {R"({"name": "a"})", "missing field `port` at line 1 column 13"},
      {R"({"name": "a", "port": 70000})", "invalid value: integer `70000`, expected u16 at line 1 column 27"},
      {R"({"name": "a", "port": -1})", "invalid value: integer `-1`, expected u16 at line 1 column 24"},
      {R"({"name": "a", "port": 1.0})", "invalid type: floating point `1.0`, expected u16 at line 1 column 25"},
      {R"({"name": 5, "port": 1})", "invalid type: integer `5`, expected a string at line 1 column 10"},
      // A field fault met before a later syntax fault is the answer ...
      {R"({"bad": 1, )", "unknown field `bad`, expected one of `name`, `port`, `flag` at line 1 column 6"},
      // ... and a syntax fault before any field fault is.
      {R"({"name": "a", "port": )", "EOF while parsing a value at line 1 column 22"},
      {R"({"name": "a", "port": 1} x)", "trailing characters at line 1 column 26"},
      {R"({"name": "a", "name": "b", "port": 1})", "duplicate field `name` at line 1 column 20"},
      {R"(["a", 1])", "ok"},
      {R"(["a"])", "invalid length 1, expected struct Sample with 3 elements at line 1 column 5"},
      {R"(7)", "invalid type: integer `7`, expected struct Sample at line 1 column 1"},
  };
  // Every row runs with the list form allowed; the line after it shows that the same list is
  // refused as a sequence when it is not.
  for (const Case& c : cases) EXPECT_EQ(read_sample(c.text, true), c.message) << c.text;
  EXPECT_EQ(read_sample(R"(["a", 1])", false), "invalid type: sequence, expected struct Sample at line 1 column 1");
}

// Formats that skip unknown keys whatever they hold keep repeated keys in the
// tree; the record walk still refuses a field given twice.
TEST(StrictJson, RepeatedKeysKeptForTheReaderToJudge) {
  // Repeated keys are kept, but only the walk judges them: an unknown `x` given twice passes under
  // `UnknownKeys::skip`, while a second `name` is refused at column 31.
  const JsonReadOptions keep{ByteOrderMark::refuse, 128, RepeatedKeys::keep};
  auto tree = parse_strict_json(R"({"note": 1, "note": [2], "a": {"b": 1, "b": 2}})", keep);
  ASSERT_TRUE(tree) << tree.error().message();
  EXPECT_EQ(tree->members.size(), 3u);
  EXPECT_EQ(tree->count("note"), 2u);
  // `find` gives the first of repeated members.
  EXPECT_EQ(tree->find("note")->text, "1");
  EXPECT_EQ(tree->find("a")->count("b"), 2u);
  // The default still refuses any repeat.
  EXPECT_FALSE(parse_strict_json(R"({"note": 1, "note": 2})"));

  struct Case {
    std::string_view text;
    std::string_view message;
  };
  const Case cases[] = {
      {R"({"name": "a", "x": 1, "x": {"y": [1]}, "port": 1})", "ok"},
      {R"({"name": "a", "port": 1, "name": "b"})", "duplicate field `name` at line 1 column 31"},
      {R"({"name": "a", "port": 1, "flag": null, "flag": true})", "duplicate field `flag` at line 1 column 45"},
  };
  for (const Case& c : cases) {
    JsonDocument document = read_json_document(c.text, keep);
    JsonWalk walk(document);
    walk.record(
        walk.root(), "struct Sample", sample_fields, [&](std::size_t, const JsonValue&) {}, UnknownKeys::skip);
    EXPECT_EQ(walk.error() ? walk.error()->message() : "ok", c.message) << c.text;
  }
}

TEST(StrictJson, VariantsAndExpectationWording) {
  constexpr std::array<std::string_view, 2> names{"both", "game"};
  auto read = [&](std::string_view text) -> std::string {
    JsonDocument document = read_json_document(text);
    JsonWalk walk(document);
    // A variant is either a bare string or a one-key object with a null payload; both give the
    // index into `names`.
    auto index = walk.variant(walk.root(), "SettingTarget", names);
    if (auto e = walk.error()) return e->message();
    return std::to_string(*index);
  };
  EXPECT_EQ(read(R"("game")"), "1");
  EXPECT_EQ(read(R"({"game": null})"), "1");
  EXPECT_EQ(read(R"("all")"), "unknown variant `all`, expected `both` or `game` at line 1 column 5");
  constexpr std::array<std::string_view, 1> one{"a"};
  EXPECT_EQ(json_expected_names(one), "`a`");
  // An empty list of names has its own wording.
  EXPECT_EQ(json_expected_names({}), "there are no fields");
}

}  // namespace
}  // namespace brusk::basics
