// The rule cascade.
#include <gtest/gtest.h>

#include "brusk-layout/cascade.h"

namespace brusk::layout {
namespace {

// Parses sheet text. A parse failure is recorded as a non-fatal test failure that carries the
// reader's error, and an empty Sheet is returned so the test can go on.
Sheet cascade_sheet_of(std::string_view text) {
  auto sheet = read_sheet(text);
  EXPECT_TRUE(sheet.has_value()) << (sheet ? "" : sheet.error());
  return sheet ? *sheet : Sheet{};
}

// Builds an element with only its id, kind and classes set. Every other field keeps Element's
// defaults when selectors are matched.
Element element(std::string id, ElementKind kind = ElementKind::Panel, std::vector<std::string> classes = {}) {
  Element e;
  e.id = std::move(id);
  e.kind = kind;
  e.class_list = std::move(classes);
  return e;
}

TEST(Cascade, NoMatchLeavesEverythingAbsent) {
  // None of the three selectors matches a Panel with id e and no classes, so the result must equal
  // a default StyleDecl with every property unset.
  const Sheet sheets[] = {cascade_sheet_of("[[rule]]\nselect = \"#other, .x, box\"\nwidth = 3\n")};
  EXPECT_EQ(compute_style(element("e"), sheets), StyleDecl{});
}

TEST(Cascade, SpecificityThenOrder) {
  const Sheet sheets[] = {
      cascade_sheet_of("[[rule]]\nselect = \"*\"\nmin-width = 0\nshrink = 0\n"
               "[[rule]]\nselect = \"#number\"\nshrink = 1\n"
               "[[rule]]\nselect = \"#tile\"\nwidth = 180\n"),
      cascade_sheet_of("[[rule]]\nselect = \".card\"\nwidth = 200\nheight = 5\n"
               "[[rule]]\nselect = \".card\"\nheight = 6\nmargin = 4\n"
               "[[rule]]\nselect = \".card\"\nmargin = [0, 8]\n"
               "[[rule]]\nselect = \"window\"\nz = 9\n"
               "[[rule]]\nselect = \"box, .titled\"\ngrow = 2\n"
               "[[rule]]\nselect = \".titled\"\ngrow = 3\n"
               "[[rule]]\nselect = \"box\"\ngrow = 4\n"),
  };
  // number matches both * and #number. min-width comes from the universal rule, while shrink 1
  // from the id rule overrides the universal shrink 0.
  const StyleDecl number = compute_style(element("number"), sheets);
  EXPECT_EQ(number.min_width, Length::points(0));
  EXPECT_EQ(number.shrink, 1.0f);
  // other matches only the universal rule, so it keeps shrink 0.
  EXPECT_EQ(compute_style(element("other"), sheets).shrink, 0.0f);

  const StyleDecl tile = compute_style(element("tile", ElementKind::Panel, {"card"}), sheets);
  EXPECT_EQ(tile.width, Length::points(180));  // an id in the first sheet beats a class in the last
  EXPECT_EQ(tile.height, Length::points(6));   // the later of two equal rules
  const Length zero = Length::points(0), eight = Length::points(8);
  EXPECT_EQ(tile.margin, (Sides{zero, eight, zero, eight}));  // sides replaced whole

  EXPECT_EQ(compute_style(element("w", ElementKind::Window), sheets).z, 9);
  // "box, .titled" counts 2 for a titled element and 1 for a plain box.
  EXPECT_EQ(compute_style(element("t", ElementKind::Box, {"titled"}), sheets).grow, 3.0f);
  // Both rules that mention box count 1 for a plain box, so the later grow = 4 wins over grow = 2.
  EXPECT_EQ(compute_style(element("b", ElementKind::Box), sheets).grow, 4.0f);
}

TEST(Cascade, SelectorListsAndCopies) {
  // The list #row, #class applies the whole rule to either id. An element that matches neither
  // gets no height at all.
  const Sheet sheets[] = {cascade_sheet_of("[[rule]]\nselect = \"#row, #class\"\nheight = 7\nfill = \"$well\"\n")};
  EXPECT_EQ(compute_style(element("row"), sheets).height, Length::points(7));
  EXPECT_EQ(compute_style(element("class"), sheets).fill, "$well");
  EXPECT_FALSE(compute_style(element("other", ElementKind::Panel, {}), sheets).height);
}

}  // namespace
}  // namespace brusk::layout
