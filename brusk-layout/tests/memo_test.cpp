// The memo of recent solves: answers kept by screen object, room and
// inputs; each test runs on a fresh thread, with a memo of its own.
#include <gtest/gtest.h>

#include <limits>
#include <thread>

#include "brusk-layout/memo.h"

namespace brusk::layout {
namespace {

std::shared_ptr<const Screen> screen_with(std::string_view sheet_text) {
  auto file = read_screen_text(
      "id = \"s\"\n[[element]]\nid = \"root\"\n[[element]]\nid = \"a\"\nparent = \"root\"\n");
  auto sheet = read_sheet(sheet_text);
  EXPECT_TRUE(file && sheet);
  Screen s;
  if (file) s.file = s.resolved = *file;
  if (sheet) s.sheets.push_back(*sheet);
  return std::make_shared<const Screen>(std::move(s));
}

void on_a_fresh_thread(void (*test)()) { std::thread(test).join(); }

TEST(LayoutMemo, KeepsItsLastSolvesNaNAgainAndEveryPartOfTheKey) {
  on_a_fresh_thread([] {
    const auto screen = screen_with("[[rule]]\nselect = \"#a\"\nheight = \"10\"\n");
    const auto solves = [] { return remembered_solves_run(); };
    for (std::size_t i = 0; i <= kRememberedSolves; ++i) remembered_solve(screen, Room{0, 0, float(100 + i), 50}, {});
    EXPECT_EQ(solves(), kRememberedSolves + 1);
    EXPECT_EQ(remembered_solves_kept(), kRememberedSolves);
    // The last ones hit with the very same answer; the first was dropped.
    const auto last = remembered_solve(screen, Room{0, 0, float(100 + kRememberedSolves), 50}, {});
    ASSERT_TRUE(last);
    EXPECT_EQ(last->find("a")->height, 10);
    EXPECT_EQ(remembered_solve(screen, Room{0, 0, float(100 + kRememberedSolves), 50}, {}), last);
    EXPECT_EQ(solves(), kRememberedSolves + 1);
    remembered_solve(screen, Room{0, 0, 100, 50}, {});
    EXPECT_EQ(solves(), kRememberedSolves + 2);

    // Numbers compare as numbers: 0 equals -0, a NaN never matches.
    const Room room{0, 0, 300, 50};
    auto zero = remembered_solve(screen, room, inputs_number(LayoutInputs{}, "k", 0));
    const auto after_zero = solves();
    EXPECT_EQ(remembered_solve(screen, room, inputs_number(LayoutInputs{}, "k", -0.0f)), zero);
    EXPECT_EQ(remembered_solve(screen, Room{-0.0f, 0, 300, 50}, inputs_number(LayoutInputs{}, "k", 0)), zero);
    EXPECT_EQ(solves(), after_zero);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int i = 0; i < 3; ++i) remembered_solve(screen, room, inputs_number(LayoutInputs{}, "k", nan));
    EXPECT_EQ(solves(), after_zero + 3);
    EXPECT_EQ(remembered_solves_kept(), kRememberedSolves);

    // Every part of the key: the room's four numbers, each kind of input,
    // and the screen object (an equal copy is another screen).
    const LayoutInputs none;
    LayoutInputs left_out, counted, numbered;
    inputs_flag(left_out, "a");
    inputs_count(counted, "a", 2);
    inputs_number(numbered, "k", 1);
    const auto base = remembered_solve(screen, room, none);
    const Room rooms[] = {{1, 0, 300, 50}, {0, 1, 300, 50}, {0, 0, 301, 50}, {0, 0, 300, 51}};
    for (const Room& r : rooms) EXPECT_NE(remembered_solve(screen, r, none), base);
    for (const LayoutInputs* in : {&left_out, &counted, &numbered}) EXPECT_NE(remembered_solve(screen, room, *in), base);
    const auto copy = std::make_shared<const Screen>(*screen);
    const auto before = solves();
    EXPECT_NE(remembered_solve(copy, room, none), base);
    EXPECT_EQ(solves(), before + 1);
    EXPECT_EQ(remembered_solve(screen, room, none), base);
  });
}

TEST(LayoutMemo, LetsReplacedScreensGoAndRemembersAFailure) {
  on_a_fresh_thread([] {
    auto old_screen = screen_with("[var]\nh = 5\n");
    for (int i = 0; i < 4; ++i) remembered_solve(old_screen, Room{0, 0, float(10 + i), 10}, {});
    EXPECT_EQ(remembered_solves_kept(), 4u);
    // A reload: the holder keeps the new screen only. The old one's answers
    // go when the next answer comes in.
    const auto new_screen = screen_with("[var]\nh = 6\n");
    old_screen.reset();
    EXPECT_EQ(remembered_solves_kept(), 4u);
    remembered_solve(new_screen, Room{0, 0, 10, 10}, {});
    EXPECT_EQ(remembered_solves_kept(), 1u);

    // A screen that cannot be solved answers null, once solved.
    const auto looping = screen_with("[calc]\nq = \"@q\"\n");
    const auto before = remembered_solves_run();
    EXPECT_EQ(remembered_solve(looping, Room{0, 0, 10, 10}, {}), nullptr);
    EXPECT_EQ(remembered_solve(looping, Room{0, 0, 10, 10}, {}), nullptr);
    EXPECT_EQ(remembered_solves_run(), before + 1);
    EXPECT_EQ(remembered_solve(nullptr, Room{0, 0, 10, 10}, {}), nullptr);
  });
}

}  // namespace
}  // namespace brusk::layout
