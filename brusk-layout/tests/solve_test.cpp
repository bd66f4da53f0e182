// The solve: a screen's tree, styled and sized by its sheets, into
// rectangles; with the caller's layout inputs.
#include <gtest/gtest.h>

#include "brusk-layout/solve.h"

namespace brusk::layout {
namespace {

// Reads a screen the test expects to be valid; on failure it flags the test and returns an empty
// ScreenFile so the caller can go on.
ScreenFile screen_of(std::string_view text) {
  auto read = read_screen_text(text);
  EXPECT_TRUE(read.has_value()) << (read ? "" : read.error());
  return read ? *read : ScreenFile{};
}

Sheet sheet_of(std::string_view text) {
  auto sheet = read_sheet(text);
  EXPECT_TRUE(sheet.has_value()) << (sheet ? "" : sheet.error());
  return sheet ? *sheet : Sheet{};
}

// Solves with exactly one sheet; a failed solve is flagged and gives an empty LaidOut.
LaidOut solve(std::string_view screen, std::string_view sheet, Room room, const LayoutInputs& inputs = {}) {
  const ScreenFile file = screen_of(screen);
  const Sheet sheets[] = {sheet_of(sheet)};
  auto laid = solve_flex(file, sheets, room, inputs);
  EXPECT_TRUE(laid.has_value()) << (laid ? "" : laid.error());
  return laid ? *laid : LaidOut{};
}

void expect_entry(const LaidOutEntry* e, float x, float y, float w, float h) {
  // ASSERT_NE ends only this helper on a null entry, and the calling test keeps running. Positions
  // and sizes are compared to within 1e-3.
  ASSERT_NE(e, nullptr);
  EXPECT_NEAR(e->x, x, 1e-3) << e->id;
  EXPECT_NEAR(e->y, y, 1e-3) << e->id;
  EXPECT_NEAR(e->width, w, 1e-3) << e->id;
  EXPECT_NEAR(e->height, h, 1e-3) << e->id;
}

// A root with three children a, b and c, shared by several tests.
const char* kThree =
    "id = \"s\"\n[[element]]\nid = \"root\"\n[[element]]\nid = \"a\"\nparent = \"root\"\n"
    "[[element]]\nid = \"b\"\nparent = \"root\"\n[[element]]\nid = \"c\"\nparent = \"root\"\n";

TEST(Solve, StacksColumnsByDefaultAndGrows) {
  const char* two = "id = \"s\"\n[[element]]\nid = \"root\"\n[[element]]\nid = \"a\"\nparent = \"root\"\n"
                    "[[element]]\nid = \"b\"\nparent = \"root\"\n";
  // With no sheet the root fills the room and its children stack in a column at its top with zero
  // height; entries[0] is the root.
  auto plain = solve(two, "", Room{100, 50, 800, 600});
  ASSERT_EQ(plain.entries.size(), 3u);
  expect_entry(&plain.entries[0], 100, 50, 800, 600);
  expect_entry(plain.find("a"), 100, 50, 800, 0);
  expect_entry(plain.find("b"), 100, 50, 800, 0);
  // grow 1 on both splits the 600 height into 300 each, b starting at 50 + 300 = 350.
  auto grown = solve(two, "[[rule]]\nselect = \"#a, #b\"\ngrow = 1\n", Room{100, 50, 800, 600});
  expect_entry(grown.find("a"), 100, 50, 800, 300);
  expect_entry(grown.find("b"), 100, 350, 800, 300);

  // In a row the three grow evenly across 100: each 100/3 wide, at x 0, 33.33 and 66.67.
  auto thirds = solve(kThree, "[[rule]]\nselect = \"#root\"\ndirection = \"row\"\n[[rule]]\nselect = \"#a,#b,#c\"\ngrow = 1\n",
                      Room{0, 0, 100, 10});
  expect_entry(thirds.find("a"), 0, 0, 100.0f / 3, 10);
  expect_entry(thirds.find("b"), 100.0f / 3, 0, 100.0f / 3, 10);
  expect_entry(thirds.find("c"), 200.0f / 3, 0, 100.0f / 3, 10);
}

TEST(Solve, LengthsFromNumbersAndPercentages) {
  const char* nested = "id = \"s\"\n[[element]]\nid = \"root\"\n[[element]]\nid = \"p\"\nparent = \"root\"\n"
                       "[[element]]\nid = \"c\"\nparent = \"p\"\n[[element]]\nid = \"d\"\nparent = \"root\"\n";
  // p is 400 wide with 20 padding, leaving 360 inside, so c at 50% is 180 at (20, 20), and its
  // missing height reads as auto. d follows p's 100 height and, with shrink 0, keeps its 800
  // height though the room is 600.
  auto laid = solve(nested,
                    "[var]\nw = 400\n[[rule]]\nselect = \"#p\"\nwidth = \"@w\"\nheight = 100\npadding = 20\n"
                    "align = \"start\"\n[[rule]]\nselect = \"#c\"\nwidth = \"50%\"\nheight = \"@missing\"\n"
                    "padding = \"@missing\"\n[[rule]]\nselect = \"#d\"\nwidth = 10\nheight = \"@width\"\nshrink = 0\n",
                    Room{0, 0, 800, 600});
  expect_entry(laid.find("c"), 20, 20, 180, 0);  // half of the 360 inside; a missing height is auto
  expect_entry(laid.find("d"), 0, 100, 10, 800);  // @width is the room's width
  // numbers holds the sheet vars along with the room's width.
  EXPECT_EQ(laid.numbers.at("w"), 400);
  EXPECT_EQ(laid.numbers.at("width"), 800);
}

TEST(Solve, HiddenLeftOutAndCounts) {
  const char* sheet = "[[rule]]\nselect = \"#a,#b,#c\"\nheight = 20\n[[rule]]\nselect = \"#b\"\nhidden = true\n";
  // A hidden element keeps an entry with no size at its parent's origin and takes no room, so c
  // follows a directly at 5 + 20 = 25.
  auto hidden = solve(kThree, sheet, Room{5, 5, 100, 100});
  expect_entry(hidden.find("b"), 5, 5, 0, 0);
  expect_entry(hidden.find("c"), 5, 25, 100, 20);

  LayoutInputs flag;
  // A flagged id is left out of the entries altogether; flagging an id not in the screen has no
  // effect.
  inputs_flag(flag, "b");
  inputs_flag(flag, "nothing");
  auto left_out = solve(kThree, "[[rule]]\nselect = \"#a,#b,#c\"\nheight = 20\n", Room{0, 0, 100, 100}, flag);
  EXPECT_EQ(left_out.find("b"), nullptr);
  EXPECT_EQ(left_out.entries.size(), 3u);
  expect_entry(left_out.find("c"), 0, 20, 100, 20);

  const char* repeated = "id = \"s\"\n[[element]]\nid = \"root\"\n[[element]]\nid = \"column\"\nparent = \"root\"\n"
                         "[[element]]\nid = \"cell\"\nparent = \"column\"\n";
  // The later count for column wins, giving 5 copies.
  LayoutInputs counts = inputs_count(inputs_count(LayoutInputs{}, "column", 3), "column", 5);
  inputs_count(counts, "root", 4);  // the root is never repeated
  auto five = solve(repeated, "[[rule]]\nselect = \"#column\"\nheight = 10\n", Room{0, 0, 100, 100}, counts);
  // Entries run root first, then each column copy followed by its cell with the same copy number:
  // 1 + 2 × 5 = 11 entries, each column copy 10 high at y 10n.
  ASSERT_EQ(five.entries.size(), 11u);
  for (std::uint32_t n = 0; n < 5; ++n) {
    EXPECT_EQ(five.entries[1 + 2 * n].id, "column");
    EXPECT_EQ(five.entries[1 + 2 * n].copy, n);
    EXPECT_EQ(five.entries[2 + 2 * n].id, "cell");
    EXPECT_EQ(five.entries[2 + 2 * n].copy, n);
    expect_entry(five.find("column", n), 0, 10.0f * n, 100, 10);
  }
  // A count of 0 drops column and its cell, leaving the root alone.
  LayoutInputs none = inputs_count(LayoutInputs{}, "column", 0);
  auto zero = solve(repeated, "", Room{0, 0, 100, 100}, none);
  EXPECT_EQ(zero.entries.size(), 1u);
}

TEST(Solve, CustomReverseAutoMarginMaxAndZ) {
  const char* custom = "id = \"s\"\n[[element]]\nid = \"root\"\n[[element]]\nid = \"own\"\nparent = \"root\"\n"
                       "custom = \"drawn\"\n[[element]]\nid = \"inside\"\nparent = \"own\"\n";
  // An element with custom set keeps its entry, but its children are not laid out.
  auto drawn = solve(custom, "", Room{0, 0, 10, 10});
  EXPECT_NE(drawn.find("own"), nullptr);
  EXPECT_EQ(drawn.find("inside"), nullptr);

  // column-reverse stacks from the bottom: a at 100 - 10 = 90, c two places up at 70.
  auto reversed = solve(kThree, "[[rule]]\nselect = \"#root\"\ndirection = \"column-reverse\"\n"
                                "[[rule]]\nselect = \"#a,#b,#c\"\nheight = 10\n", Room{0, 0, 50, 100});
  expect_entry(reversed.find("a"), 0, 90, 50, 10);
  expect_entry(reversed.find("c"), 0, 70, 50, 10);

  // An auto left margin on c takes the spare room in the row, so c sits at 200 - 10 = 190; z is 0
  // where no rule sets it.
  auto pushed = solve(kThree, "[[rule]]\nselect = \"#root\"\ndirection = \"row\"\n"
                              "[[rule]]\nselect = \"#a,#b,#c\"\nwidth = 10\n"
                              "[[rule]]\nselect = \"#c\"\nmargin = [0, 0, 0, \"auto\"]\nz = 3\n", Room{0, 0, 200, 20});
  expect_entry(pushed.find("c"), 190, 0, 10, 20);
  EXPECT_EQ(pushed.find("c")->z, 3);
  EXPECT_EQ(pushed.find("a")->z, 0);
  EXPECT_EQ(pushed.find("root")->z, 0);

  // max-width caps the root at 500, and its margin and inset do not move it from the room's
  // corner.
  auto capped = solve(kThree, "[[rule]]\nselect = \"#root\"\nmax-width = 500\nmargin = 30\ninset = 9\n", Room{0, 0, 800, 600});
  expect_entry(capped.find("root"), 0, 0, 500, 600);
}

TEST(Solve, Failures) {
  const char* two = "id = \"s\"\n[[element]]\nid = \"root\"\n[[element]]\nid = \"a\"\nparent = \"root\"\n";
  const ScreenFile file = screen_of(two);
  // A calc that names itself makes the solve fail, with the message naming the screen and the
  // calc.
  const Sheet looping[] = {sheet_of("[calc]\nq = \"@q\"\n")};
  auto failed = solve_flex(file, looping, Room{0, 0, 10, 10}, {});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "screen s: [calc] q reads itself");
  // Giving the root a parent leaves no element without one, and solve_flex refuses it with no
  // root; no sheets are needed for that.
  ScreenFile rootless = file;
  rootless.element[0].parent = "a";
  EXPECT_EQ(solve_flex(rootless, {}, Room{}, {}).error(), "screen s: no root");
}

TEST(Solve, InputNumbersWinAndOnlyLeavesNothingOut) {
  const char* two = "id = \"s\"\n[[element]]\nid = \"root\"\n[[element]]\nid = \"a\"\nparent = \"root\"\nonly = \"game\"\n";
  const char* sheet = "[var]\nh = 5\n[calc]\nhh = \"@h * 2 + @width\"\n[[rule]]\nselect = \"#a\"\nheight = \"@hh\"\n";
  // Input numbers override both the sheet var h and the room's width: hh = 7 × 2 + 1 = 15, where
  // the sheet and room alone would give 5 × 2 + 10 = 20.
  auto laid = solve(two, sheet, Room{0, 0, 10, 100}, inputs_number(inputs_number(LayoutInputs{}, "h", 7), "width", 1));
  expect_entry(laid.find("a"), 0, 0, 10, 15);  // an element for the game is laid out all the same
  // Only an id the caller names leaves it out.
  EXPECT_EQ(solve(two, sheet, Room{0, 0, 10, 100}, inputs_flag(LayoutInputs{}, "a")).find("a"), nullptr);
}

}  // namespace
}  // namespace brusk::layout
