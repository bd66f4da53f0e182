// Formulas, number tables and lengths.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "brusk-layout/calc.h"
#include "brusk-layout/node_readers.h"
#include "brusk-layout/sheet.h"

namespace brusk::layout {
namespace {

// Evaluates a formula against plain numbers.
std::expected<float, std::string> eval(std::string_view text, NumberTable numbers = {}) {
  // A parse error is returned as the message, so a case can fail at either step.
  auto formula = parse_formula(text);
  if (!formula) return std::unexpected(formula.error());
  CalcTables tables = CalcTables::over(numbers);
  return evaluate_formula(*formula, tables);
}

// Records a test failure if the text parses, and returns an empty string in that case.
std::string parse_error(std::string_view text) {
  auto formula = parse_formula(text);
  EXPECT_FALSE(formula.has_value()) << text;
  return formula ? std::string() : formula.error();
}

// On failure it records a test failure and returns a default Sheet, so the test goes on.
Sheet sheet_of(std::string_view text) {
  auto sheet = read_sheet(text);
  EXPECT_TRUE(sheet.has_value()) << (sheet ? "" : sheet.error());
  return sheet ? *sheet : Sheet{};
}

TEST(Formula, Values) {
  const NumberTable n = {{"gap", 8}, {"x", 3}, {"gap-2", 100}, {"body-h", 50}, {"width-10", 7}};
  // Hyphens and digits continue a name, so "@gap-2" reads gap-2 (100), while "@gap - 2" is 8-2=6
  // and "@gap-@x" ends the name at the second @. Operators are left-associative: 2-3-4 is -5.
  // round(-2.5) gives -3, away from zero. clamp(5, 10, 0) gives 10, so the lower bound wins when
  // the bounds cross. Division by zero gives 0, and function names ignore case.
  struct Case {
    std::string_view text;
    float value;
  } cases[] = {
      {"2-3-4", -5},      {"8/2/2", 2},          {"1+2*3", 7},         {"-2*3", -6},         {"2*-3", -6},
      {"2--3", 5},        {"--3", 3},            {"(1)", 1},           {"@gap-@x", 5},       {"@gap - 2", 6},
      {"@gap-2", 100},    {"@body-h", 50},       {"@width-10", 7},     {"MAX(1, 2)", 2},     {"min(3, 1, 2)", 1},
      {"abs(-0.5)", 0.5}, {"ceil(0.2)", 1},      {"floor(-0.2)", -1},  {"round(2.5)", 3},    {"round(-2.5)", -3},
      {"clamp(5, 10, 0)", 10}, {"clamp(5, 0, 3)", 3}, {"@gap / 0", 0}, {"0/0", 0},         {"1.", 1},
      {".5", 0.5},        {" 1 + 2 \n", 3},      {"Min (4)", 4},
  };
  for (const auto& c : cases) {
    auto v = eval(c.text, n);
    ASSERT_TRUE(v) << c.text << ": " << v.error();
    EXPECT_EQ(*v, c.value) << c.text;
  }
  // NaN arguments are passed over by min and max.
  const NumberTable nan = {{"nan", std::numeric_limits<float>::quiet_NaN()}};
  CalcTables tables = CalcTables::over(nan);
  EXPECT_EQ(*evaluate_formula(*parse_formula("max(@nan, 2)"), tables), 2.0f);
  // With only NaN arguments, min returns its starting value, infinity.
  EXPECT_EQ(*evaluate_formula(*parse_formula("min(@nan)"), tables), std::numeric_limits<float>::infinity());
}

TEST(Formula, ParseMessages) {
  struct Case {
    std::string_view text;
    std::string_view message;
  } cases[] = {
      {"1 2", "2 is left over"},
      {"2 (3)", "(3) is left over"},
      {"1 2 ", "2  is left over"},
      {"1e5", "e5 is left over"},
      {"(1", "a ( is not closed"},
      {"  ", "the formula ends too soon"},
      {"", "the formula ends too soon"},
      {"@", "an @ has no name after it"},
      {"@- 1", "an @ has no name after it"},
      {"@+1", "an @ has no name after it"},
      {"+1", "+ is not part of a formula"},
      {"*2", "* is not part of a formula"},
      {"\v1", "\v is not part of a formula"},
      {"1.2.3", "1.2.3 is not a number"},
      {".", ". is not a number"},
      {"Width + 1", "width is not a function (min, max, clamp, floor, ceil, round, abs); a name starts with @"},
      {"floor 2", "floor wants ( after it"},
      {"min(1 2)", "min( wants , or )"},
      {"min(1,)", ") is not part of a formula"},
      {"max()", "max has the wrong number of values"},
      {"clamp(1, 2)", "clamp has the wrong number of values"},
      {"abs(1, 2)", "abs has the wrong number of values"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_error(c.text), c.message) << c.text;
}

TEST(Formula, DeepFormulasGiveAMessage) {
  // Nesting is capped at 100. Deep parentheses, a long chain of + and repeated unary minus all hit
  // the same cap instead of a deep stack.
  const std::string deep = std::string(5000, '(') + "1" + std::string(5000, ')');
  EXPECT_EQ(parse_error(deep), "the formula nests more than 100 deep");
  std::string long_sum = "1";
  for (int i = 0; i < 5000; ++i) long_sum += "+1";
  EXPECT_EQ(parse_error(long_sum), "the formula nests more than 100 deep");
  EXPECT_EQ(parse_error(std::string(5000, '-') + "1"), "the formula nests more than 100 deep");
  // Ordinary formulas stay well inside the limit.
  EXPECT_TRUE(parse_formula(std::string(40, '(') + "1" + std::string(40, ')')));
}

TEST(WorkOutNumbers, StrengthOrderAndBuiltins) {
  // Two sheets show the order of strength: the room beats [calc], [calc] beats [var], a later
  // sheet beats an earlier one, and a later input beats an earlier one.
  const Sheet first = sheet_of("[var]\na = 1\nb = 2\nwidth = 5\n[calc]\nc = \"@a + @b\"\nw = \"@width\"\n");
  const Sheet second = sheet_of("[var]\na = 10\nc = 99\n[calc]\nwidth = \"1000\"\nd = \"@c * 2\"\ninput = \"@nothing\"\n");
  const Sheet sheets[] = {first, second};
  const std::pair<std::string, float> inputs[] = {{"input", 3}, {"b", 4}, {"b", 5}};
  auto numbers = work_out_numbers(sheets, Room{10, 20, 300, 200}, inputs);
  ASSERT_TRUE(numbers) << numbers.error();
  EXPECT_EQ(numbers->at("width"), 300);  // the room beats [var] and [calc]
  EXPECT_EQ(numbers->at("height"), 200);
  EXPECT_EQ(numbers->at("x"), 10);
  EXPECT_EQ(numbers->at("y"), 20);
  EXPECT_EQ(numbers->at("a"), 10);  // later sheet
  EXPECT_EQ(numbers->at("b"), 5);   // later input
  EXPECT_EQ(numbers->at("c"), 15);  // [calc] beats [var]
  EXPECT_EQ(numbers->at("d"), 30);
  EXPECT_EQ(numbers->at("w"), 300);
  EXPECT_EQ(numbers->at("input"), 3);  // a [calc] named like an input is never parsed

  // An input named width replaces the room's width wherever @width is read, so w becomes 40 though
  // the room is 300 wide.
  const std::pair<std::string, float> width_input[] = {{"width", 40}, {"input", 0}};
  auto replaced = work_out_numbers(sheets, Room{0, 0, 300, 200}, width_input);
  ASSERT_TRUE(replaced);
  EXPECT_EQ(replaced->at("w"), 40);
}

TEST(WorkOutNumbers, Messages) {
  auto run = [](std::string_view text) {
    const Sheet sheets[] = {sheet_of(text)};
    auto numbers = work_out_numbers(sheets, Room{0, 0, 100, 100}, {});
    EXPECT_FALSE(numbers.has_value()) << text;
    return numbers ? std::string() : numbers.error();
  };
  // A cycle's message names the chain from where it starts.
  EXPECT_EQ(run("[calc]\na = \"@b\"\nb = \"@a\""), "[calc] a -> b reads itself");
  EXPECT_EQ(run("[calc]\na = \"@a + 1\""), "[calc] a reads itself");
  EXPECT_EQ(run("[calc]\na = \"@c\""), "[calc] a: no number called @c");
  EXPECT_EQ(run("[calc]\na = \"@b\"\nb = \"@c + 1\""), "[calc] b: no number called @c");
  // A sheet made by hand has its formulas parsed by the run itself.
  Sheet by_hand;
  // calc_formulas is left empty, so work_out_numbers parses these formulas itself.
  by_hand.calcs = {{"ok", "1"}, {"bad", "2 +"}};
  const Sheet hand[] = {by_hand};
  EXPECT_EQ(work_out_numbers(hand, Room{}, {}).error(), "[calc] bad: the formula ends too soon");
  // A [calc] that overflows is 0.
  const Sheet big[] = {sheet_of("[calc]\na = \"1000000 * 1000000 * 1000000 * 1000000 * 1000000 * 1000000 * 1000000\"\nb = \"@a + 1\"")};
  auto numbers = work_out_numbers(big, Room{}, {});
  ASSERT_TRUE(numbers);
  EXPECT_EQ(numbers->at("a"), 0);
  EXPECT_EQ(numbers->at("b"), 1);
  // A long chain of [calc] entries gives a message instead of a deep stack.
  std::string chain = "[calc]\n";
  // Each entry reads the next, from c1000 through c1300: a chain of 301 entries, past the 100
  // limit.
  for (int i = 0; i < 300; ++i)
    chain.append("c").append(std::to_string(1000 + i)).append(" = \"@c").append(std::to_string(1001 + i)).append("\"\n");
  chain += "c1300 = \"1\"\n";
  // The message keeps the "[calc] " prefix even for the depth limit.
  EXPECT_EQ(run(chain).rfind("[calc] ", 0), 0u);
  EXPECT_NE(run(chain).find("reads more than 100 [calc] entries deep"), std::string::npos);
}

TEST(ReadLength, Forms) {
  // Wraps the value in a one-line TOML document and reads its v key.
  auto length = [](std::string_view toml_value) {
    auto table = toml::parse(std::string("v = ") + std::string(toml_value));
    return read_length(*table.get("v"));
  };
  // Bare numbers and "px" strings are points, and spaces around "50 %" are allowed. A lone "@"
  // gives an empty name. "auto" and "px" must be lower case.
  EXPECT_EQ(length("12"), Length::points(12));
  EXPECT_EQ(length("\"12px\""), Length::points(12));
  EXPECT_EQ(length("\" 50 % \""), Length::percent(50));
  EXPECT_EQ(length("\"@gap\""), Length::named("gap"));
  EXPECT_EQ(length("\"@\""), Length::named(""));
  EXPECT_EQ(length("\"auto\""), Length::automatic());
  EXPECT_EQ(length("\"-1.5e1\""), Length::points(-15));
  EXPECT_EQ(length("\"Auto\"").error(), "Auto is not a length");
  EXPECT_EQ(length("\"12PX\"").error(), "12PX is not a length");
  EXPECT_EQ(length("\"abc%\"").error(), "abc% is not a percentage");
  EXPECT_EQ(length("\"\"").error(), " is not a length");
  EXPECT_EQ(length("true").error(), "true is not a length");
  EXPECT_EQ(length("[1]").error(), "[1] is not a length");
}

}  // namespace
}  // namespace brusk::layout
