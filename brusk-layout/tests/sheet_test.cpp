// Sheet files: numbers, formulas, rules and their value forms.
#include <gtest/gtest.h>

#include <string>

#include "brusk-layout/sheet.h"

namespace brusk::layout {
namespace {

// Like error_of for screens: expects a failure and returns the full error text, or an empty string
// after flagging a read that succeeded.
std::string sheet_error_of(std::string_view text) {
  auto read = read_sheet(text);
  EXPECT_FALSE(read.has_value()) << text;
  return read ? std::string() : read.error();
}

TEST(Sheet, IdFormatAndIgnoredKeys) {
  // Keys of the wrong shape are passed over: a negative format still reads as format 1, and var
  // and rule given as plain numbers leave no vars or rules. No id means an empty one.
  auto plain = read_sheet("format = -3\nvar = 5\nrule = 7\nother = [1]\n");
  ASSERT_TRUE(plain) << plain.error();
  EXPECT_EQ(plain->id, "");
  EXPECT_EQ(plain->format, 1u);
  EXPECT_TRUE(plain->vars.empty());
  EXPECT_TRUE(plain->rules.empty());
  // A format given as a string is not checked at all.
  EXPECT_TRUE(read_sheet("format = \"2\"\n"));
  EXPECT_TRUE(read_sheet("format = 4294967297\n"));  // low 32 bits: 1
  EXPECT_EQ(sheet_error_of("id = \"x\"\nformat = 2\n"), "sheet x: format 2 is newer than this program reads (1)");
  // Without an id the messages name the empty text.
  EXPECT_EQ(sheet_error_of("[var]\na = true\n"), "sheet : var a = true is not a number");
  // A TOML syntax fault comes back placed, with line and column.
  EXPECT_TRUE(sheet_error_of("id = \"x\"\n[var\n").starts_with("TOML parse error at line 2, column"));
}

TEST(Sheet, VarsAndCalcs) {
  auto read = read_sheet(
      "id = \"x\"\n[var]\nb = 3\na = 0.5\n[calc]\nz = 12.0\nb = 12\nc = 0.5\nd = \"@a + 1\"\n[[rule]]\nselect = \"*\"\n");
  ASSERT_TRUE(read) << read.error();
  // Vars hold numbers as f32, integers and floats alike.
  EXPECT_EQ(read->vars.at("b"), 3.0f);
  EXPECT_EQ(read->vars.at("a"), 0.5f);
  // Calcs are kept as text ordered by name, not file order: z comes first in the file but last
  // here. A whole float loses its .0, so 12.0 and 12 both read as "12".
  const std::vector<std::pair<std::string, std::string>> calcs = {
      {"b", "12"}, {"c", "0.5"}, {"d", "@a + 1"}, {"z", "12"}};
  EXPECT_EQ(read->calcs, calcs);

  // In the second case both vars are bad, yet a is named, because vars are checked by name.
  // Formulas are parsed at read time, so an unfinished one fails here.
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {"[var]\na = \"3\"", "sheet x: var a = \"3\" is not a number"},
      {"[var]\nb = true\na = [1]", "sheet x: var a = [1] is not a number"},  // name order
      {"[calc]\na = [1, 2]", "sheet x: calc a = [1, 2] is not a formula"},
      {"[calc]\na = \"1 +\"", "sheet x: calc a: the formula ends too soon"},
  };
  for (const auto& c : cases) EXPECT_EQ(sheet_error_of("id = \"x\"\n" + c.text + "\n"), c.message) << c.text;
}

TEST(Sheet, RulesAndSelectors) {
  // Selectors split on commas, with spaces around them dropped; a bare . or # gives a class or id
  // selector with empty text, and a rule with no properties carries an empty StyleDecl.
  auto read = read_sheet(
      "id = \"x\"\n[[rule]]\nselect = \"#row, #class\"\n[[rule]]\nselect = \"box,.,#,*\"\nnote = \"n\"\n");
  ASSERT_TRUE(read) << read.error();
  ASSERT_EQ(read->rules.size(), 2u);
  // Forms other than Kind leave kind at Panel, which these equality checks rely on.
  EXPECT_EQ(read->rules[0].selectors,
            (std::vector<Selector>{{Selector::Form::Id, ElementKind::Panel, "row"},
                                   {Selector::Form::Id, ElementKind::Panel, "class"}}));
  const auto& s = read->rules[1].selectors;
  ASSERT_EQ(s.size(), 4u);
  EXPECT_EQ(s[0].form, Selector::Form::Kind);
  EXPECT_EQ(s[0].kind, ElementKind::Box);
  EXPECT_EQ(s[1], (Selector{Selector::Form::Class, ElementKind::Panel, ""}));
  EXPECT_EQ(s[2], (Selector{Selector::Form::Id, ElementKind::Panel, ""}));
  EXPECT_EQ(s[3].form, Selector::Form::All);
  EXPECT_EQ(read->rules[1].note, "n");
  EXPECT_EQ(read->rules[1].declarations, StyleDecl{});

  struct Case {
    std::string rules;
    std::string message;
  } cases[] = {
      {"rule = [1]", "sheet x: rule 1 is not a table"},
      {"[[rule]]\nselect = \"*\"\n[[rule]]\nnote = \"n\"", "sheet x: rule 2 has no select"},
      {"[[rule]]\nselect = {}", "sheet x: rule 1 has no select"},
      {"[[rule]]\nselect = \"#a,\"", "sheet x: rule 1:  is not a selector (*, a kind, .class or #id)"},
      {"[[rule]]\nselect = \"Box\"", "sheet x: rule 1: Box is not a selector (*, a kind, .class or #id)"},
      {"[[rule]]\nselect = \"a b\"", "sheet x: rule 1: a b is not a selector (*, a kind, .class or #id)"},
  };
  // Rules are counted from 1 across the file; a select that is not a string counts as missing, a
  // trailing comma leaves an empty selector that shows as nothing in the message, Box is refused
  // as a kind, and a space-separated pair is refused.
  for (const auto& c : cases) EXPECT_EQ(sheet_error_of("id = \"x\"\n" + c.rules + "\n"), c.message) << c.rules;
}

TEST(Sheet, PropertyValues) {
  // Lengths take a px suffix, a percent sign after optional spaces, an @name, auto or a bare
  // number. One side value sets all four, two set alternate pairs, and three copy the second value
  // into the fourth side. Colour text is trimmed but keeps its case.
  auto read = read_sheet(
      "[[rule]]\nselect = \"*\"\nwidth = \"12px\"\nheight = \"50 %\"\nmin-width = \"@gap\"\nmax-width = \"auto\"\n"
      "margin = 4\npadding = [1, 2]\ninset = [1, 2, 3]\naspect = 2\ngrow = 1.5\nz = -2\nwrap = true\n"
      "direction = \"column-reverse\"\nalign = \"baseline\"\nalign-self = \"end\"\njustify = \"evenly\"\n"
      "position = \"absolute\"\nhidden = false\nfill = \" #ffd159 \"\nborder-colour = \"#FFD159AA\"\n"
      "text-colour = \"$title\"\nfont = \"$heading\"\n");
  ASSERT_TRUE(read) << read.error();
  const StyleDecl& d = read->rules[0].declarations;
  EXPECT_EQ(d.width, Length::points(12));
  EXPECT_EQ(d.height, Length::percent(50));
  EXPECT_EQ(d.min_width, Length::named("gap"));
  EXPECT_EQ(d.max_width, Length::automatic());
  const Length four = Length::points(4), one = Length::points(1), two = Length::points(2), three = Length::points(3);
  EXPECT_EQ(d.margin, (Sides{four, four, four, four}));
  EXPECT_EQ(d.padding, (Sides{one, two, one, two}));
  EXPECT_EQ(d.inset, (Sides{one, two, three, two}));
  EXPECT_EQ(d.aspect, 2.0f);
  EXPECT_EQ(d.grow, 1.5f);
  EXPECT_EQ(d.z, -2);
  EXPECT_EQ(d.wrap, true);
  EXPECT_EQ(d.direction, FlexDirection::ColumnReverse);
  EXPECT_EQ(d.align, FlexAlign::Baseline);
  EXPECT_EQ(d.align_self, FlexAlign::End);
  EXPECT_EQ(d.justify, FlexJustify::Evenly);
  EXPECT_EQ(d.position, PositionMode::Absolute);
  EXPECT_EQ(d.hidden, false);
  EXPECT_EQ(d.fill, "#ffd159");
  EXPECT_EQ(d.border_colour, "#FFD159AA");
  EXPECT_EQ(d.text_colour, "$title");
  EXPECT_EQ(d.font, "$heading");
}

TEST(Sheet, PropertyMessages) {
  // The style properties a rule may carry, as listed in the refusal of an unknown one.
  const std::string names =
      "width, height, min-width, min-height, max-width, max-height, aspect, margin, padding, inset, gap, direction, "
      "wrap, grow, shrink, basis, align, align-self, justify, position, z, hidden, fill, border-colour, text-colour, "
      "font";
  struct Case {
    std::string property;
    std::string message;
  } cases[] = {
      {"colour = \"#fff\"", "colour is not a style property (" + names + ")"},
      {"margin = []", "0 sides (1 to 4 wanted)"},
      {"margin = [1, 2, 3, 4, 5]", "5 sides (1 to 4 wanted)"},
      {"padding = [1, \"x\"]", "x is not a length"},
      {"width = \"Auto\"", "Auto is not a length"},
      {"width = \"12PX\"", "12PX is not a length"},
      {"width = \"abc%\"", "abc% is not a percentage"},
      {"width = true", "true is not a length"},
      {"aspect = \"2\"", "aspect: \"2\" is not a number"},
      {"z = 1.5", "z: 1.5 is not a whole number"},
      {"wrap = 1", "wrap: 1 is not true or false"},
      {"direction = \"diagonal\"", "direction \"diagonal\" is not one of row, column, row-reverse, column-reverse"},
      {"align = \" center\"", "align \" center\" is not one of start, end, center, stretch, baseline"},
      {"justify = 3", "justify 3 is not one of start, end, center, between, around, evenly"},
      {"position = \"fixed\"", "position \"fixed\" is not one of relative, absolute"},
      {"fill = \"#ffd15\"", "fill: #ffd15 is not a $token or #colour"},
      {"fill = \"$\"", "fill: $ is not a $token or #colour"},
      {"fill = 3", "fill: 3 is not a $token or #colour"},
      {"font = \"heading\"", "font: \"heading\" is not a theme font ($name)"},
      {"width = \"x\"\nalign = \"middle\"", "align \"middle\" is not one of start, end, center, stretch, baseline"},
  };
  // Every message is prefixed with the sheet id, the rule number and its selectors in debug form.
  // Length units are case-sensitive, a non-number before % gets the percentage wording, and with
  // width and align both bad the message names align.
  for (const auto& c : cases) {
    EXPECT_EQ(sheet_error_of("id = \"x\"\n[[rule]]\nselect = \"#body\"\n" + c.property + "\n"),
              "sheet x: rule 1 ([Id(\"body\")]): " + c.message)
        << c.property;
  }
  // The rule number counts the two earlier rules, so the faulty one is rule 3.
  EXPECT_EQ(sheet_error_of("id = \"x\"\n[[rule]]\nselect = \"*\"\n[[rule]]\nselect = \"*\"\n[[rule]]\nselect = \"#body\"\n"
                     "direction = \"diagonal\"\n"),
            "sheet x: rule 3 ([Id(\"body\")]): direction \"diagonal\" is not one of row, column, row-reverse, "
            "column-reverse");
  // The selector list shows each selector's form, and the quote inside the class name is escaped
  // in the message.
  EXPECT_EQ(sheet_error_of("id = \"x\"\n[[rule]]\nselect = \"box, .t\\\"q, *\"\nwrap = 0\n"),
            "sheet x: rule 1 ([Kind(Box), Class(\"t\\\"q\"), All]): wrap: 0 is not true or false");
}

}  // namespace
}  // namespace brusk::layout
