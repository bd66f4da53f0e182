// The class window's layout files, numbers, cached layouts, tab rectangles
// and titled boxes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <thread>
#include <vector>

#include "assets/embedded.h"
#include "brusk-class-window/layout.h"
#include "brusk-layout/memo.h"

namespace brusk::class_window {
namespace {

// The memo tests use it to show that a NaN field never matches a kept solve.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(ClassWindowFiles, SixFilesInOrderFoundByExactName) {
  // Six built-in files in a fixed order, each with an empty origin and with its CRLF line ends
  // kept.
  const auto files = class_window_files();
  ASSERT_EQ(files.size(), 6u);
  const char* names[] = {"class-window.screen", "class-window.sheet", "titled-box.part",
                         "titled-box.sheet",    "stone.theme",        "charcoal.theme"};
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(files[i].name, names[i]);
    EXPECT_TRUE(files[i].origin.empty());
    EXPECT_NE(files[i].text.find("\r\n"), std::string::npos) << names[i];
    auto text = class_window_file(names[i]);
    ASSERT_TRUE(text) << names[i];
    EXPECT_EQ(*text, files[i].text);
  }
  // The themes are the very texts the other tables register.
  EXPECT_EQ(files[4].text, *assets::find_text("layout/stone.theme"));
  EXPECT_EQ(files[5].text, *assets::find_text("layout/charcoal.theme"));
  // Lookup wants the exact, case-sensitive full name. Any miss returns the error "<name> is not in
  // this build".
  for (const char* wrong : {"Class-Window.screen", "class-window.Screen", "class-window.sheets", "class-window", ""})
    EXPECT_EQ(class_window_file(wrong).error(), std::string(wrong) + " is not in this build");
}

// One expected element of the resolved screen. The empty string stands for an absent optional
// field, compared through value_or("").
struct ElementRow {
  const char* id;
  const char* parent;  // "" for the root
  layout::ElementKind kind;
  const char* only;
  const char* bind;
  const char* custom;
};

TEST(ClassWindowFiles, ScreenElementsAfterTheirParts) {
  using K = layout::ElementKind;
  const ElementRow rows[] = {
      {"class-window", "", K::Window, "", "", ""},
      {"row", "class-window", K::Panel, "", "", ""},
      {"row-title", "row", K::Text, "game", "words.first-pick", ""},
      {"row-note", "row", K::Text, "game", "words.home-change", ""},
      {"column", "row", K::Panel, "", "classes", "class-column"},
      {"banner", "column", K::Image, "", "", ""},
      {"icon", "column", K::Image, "", "", ""},
      {"name", "column", K::Text, "", "class.name", ""},
      {"panel", "column", K::Image, "", "class.panel", ""},
      {"class", "class-window", K::Panel, "", "", ""},
      {"left", "class", K::Panel, "", "", ""},
      {"card", "left", K::Image, "", "class.panel", ""},
      {"toggle", "left", K::Panel, "game", "", ""},
      {"male", "toggle", K::Toggle, "game", "", ""},
      {"female", "toggle", K::Toggle, "game", "", ""},
      {"rest", "class", K::Panel, "", "", ""},
      {"buttons", "rest", K::Panel, "", "", "class-buttons"},
      {"back", "buttons", K::Button, "", "", ""},
      {"select", "buttons", K::Button, "game", "", ""},
      {"columns", "rest", K::Panel, "", "", ""},
      {"middle", "columns", K::Panel, "", "", ""},
      {"kit", "middle", K::Box, "", "", ""},
      {"kit-title", "kit", K::Text, "", "words.abilities", ""},
      {"kit-rule", "kit", K::Divider, "", "", ""},
      {"kit-body", "kit", K::List, "", "class.kit", ""},
      {"preview", "middle", K::Box, "", "", ""},
      {"preview-screen", "preview", K::Image, "", "ability.preview", ""},
      {"right", "columns", K::Panel, "", "", ""},
      {"starter", "right", K::Box, "", "", ""},
      {"starter-title", "starter", K::Text, "", "words.starting-attack", ""},
      {"starter-rule", "starter", K::Divider, "", "", ""},
      {"starter-body", "starter", K::List, "", "class.starter", ""},
      {"tabs", "right", K::Tabs, "", "class.trees", ""},
      {"tab", "tabs", K::Button, "", "class.trees", ""},
      {"talents", "right", K::Box, "", "class.tree", "talent-grid"},
  };
  // Elements come parents first, in document order. The design size is 1280 × 720 and the theme is
  // stone.
  const auto screen = built_in_class_window();
  ASSERT_TRUE(screen);
  const auto& s = screen->resolved;
  EXPECT_EQ(s.id, "class-window");
  ASSERT_TRUE(s.design);
  EXPECT_EQ(*s.design, (layout::DesignSize{1280, 720}));
  EXPECT_EQ(s.theme, std::optional<std::string>("stone"));
  // The part's sheet comes ahead of the screen's own.
  EXPECT_EQ(s.sheets, (std::vector<std::string>{"titled-box", "class-window"}));
  // The count must match exactly, so adding an element to the screen also needs a row here.
  ASSERT_EQ(s.element.size(), std::size(rows));
  auto text = [](const std::optional<std::string>& o) { return o.value_or(""); };
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const auto& e = s.element[i];
    const auto& r = rows[i];
    SCOPED_TRACE(r.id);
    EXPECT_EQ(e.id, r.id);
    EXPECT_EQ(text(e.parent), r.parent);
    EXPECT_EQ(e.kind, r.kind);
    EXPECT_EQ(text(e.only), r.only);
    EXPECT_EQ(text(e.bind), r.bind);
    EXPECT_EQ(text(e.custom), r.custom);
    EXPECT_FALSE(e.note.empty());
  }
  // Indexes 21 and 22 are kit and kit-title in the rows above. Their classes come from the
  // titled-box part.
  EXPECT_EQ(s.element[21].class_list, std::vector<std::string>{"titled"});
  EXPECT_EQ(s.element[22].class_list, std::vector<std::string>{"titled-title"});
}

TEST(ClassWindowNumbersTest, EveryValueOfTheBuiltInSheets) {
  const std::map<std::string, float> expected = {
      {"icon-top", 0.175f}, {"icon", 0.54f}, {"name-drop", 0.04f}, {"name-size", 0.126f}, {"name-line", 1.1f},
      {"panel-gap", 0.035f}, {"banner-w", 1.03f}, {"banner-aspect", 1.65f}, {"column-gap", 10}, {"gap-share", 0.025f},
      {"gap-min", 10}, {"gap-max", 18}, {"head", 34}, {"row-icon", 40}, {"min-w", 240}, {"min-h", 200},
      {"card-share", 0.36f}, {"lights-always", 1}, {"card-flat-bottom", 0.92f}, {"toggle-h", 36}, {"toggle-drop", 6},
      {"toggle-gap", 10}, {"middle-share", 0.47f}, {"preview-aspect-w", 16}, {"preview-aspect-h", 9},
      {"preview-min-share", 0.26f}, {"preview-min-h", 110}, {"preview-squeeze-share", 0.5f}, {"titles-min-h", 330},
      {"screen-left", 6}, {"screen-top", 9}, {"screen-right", 6}, {"screen-bottom", 8}, {"starter-max", 96},
      {"starter-share", 0.3f}, {"tab-gap", 8}, {"tabs-drop", 4}, {"tab-dim", 0.55f}, {"tab-hover", 0.8f},
      {"tab-plate", 0.55f}, {"tab-plate-chosen", 0.5f}, {"tab-plate-inset", 5}, {"tab-line", 2},
      {"tab-icon-dim", 0.78f}, {"tab-border-mid", 0.1f}, {"tab-border-squeeze", 0.5f}, {"tab-font", 15},
      {"tab-font-min", 11}, {"tab-icon-per-font", 1.7f}, {"tab-icon-gap", 5}, {"tab-pad", 2},
      {"talent-icon-max", 64}, {"talent-spread", 1.8f}, {"tree-split", 12}, {"talent-box-min", 60},
      {"tree-title-share", 0.07f}, {"tree-title-min", 12}, {"tree-title-max", 20}, {"tree-rule-share", 0.4f},
      {"tree-rule-aspect", 3}, {"tree-rule-min", 6}, {"tree-rule-max", 18}, {"tree-head-pad", 6},
      {"talent-icon-fill", 0.8f}, {"talent-icon-min", 6}, {"talent-line-div", 14}, {"talent-line-min", 2},
      {"talent-line-max", 4}, {"aspect", 0.544f}, {"toggle", 1}, {"kit-want", 202}, {"starter-want", 44},
      {"card-tall", 1.84f},
      // titled-box.sheet
      {"box-side", 12}, {"box-top", 14}, {"box-bottom", 12}, {"title-in", 22}, {"rule-in", 18}, {"rule-gap", 2},
  };
  const auto screen = built_in_class_window();
  ASSERT_TRUE(screen);
  // Merges the variables of both built-in sheets. The size check rules out extra keys as well as
  // missing ones.
  const auto vars = layout::merged_sheet_vars(screen->sheets);
  EXPECT_EQ(vars.size(), expected.size());
  for (const auto& [key, value] : expected) {
    auto it = vars.find(key);
    ASSERT_NE(it, vars.end()) << key;
    EXPECT_FLOAT_EQ(it->second, value) << key;
  }
  // The record: its 73 keys read, name-line folded with name-size.
  ASSERT_EQ(class_window_number_keys().size(), 73u);
  const ClassWindowNumbers n = class_window_numbers();
  EXPECT_FLOAT_EQ(n.name_line, 1.1f * 0.126f);
  EXPECT_TRUE(n.lights_always);
  EXPECT_FLOAT_EQ(n.box_top, 14);
  EXPECT_FLOAT_EQ(n.rule_gap, 2);
  EXPECT_FLOAT_EQ(n.talent_line_max, 4);
  EXPECT_FLOAT_EQ(n.preview_squeeze_share, 0.5f);
  EXPECT_FLOAT_EQ(n.tab_font_min, 11);
}

TEST(ClassWindowNumbersTest, FallbacksAndTheFlag) {
  // Each key is looked up in the live map first, then the built-in map, else it is 0.
  const NumberMap live = {{"icon", 0.5f}, {"name-size", 0.2f}, {"lights-always", 0.5f}};
  const NumberMap built_in = {{"icon", 0.54f}, {"name-line", 1.1f}, {"head", 34}};
  const auto n = numbers_from_maps(live, built_in);
  EXPECT_FLOAT_EQ(n.icon, 0.5f);                // the live sheet first
  EXPECT_FLOAT_EQ(n.head, 34);                  // else the built-in one
  // The fold happens after lookup, so a live name-size of 0.2 and a built-in name-line of 1.1 give
  // 0.22.
  EXPECT_FLOAT_EQ(n.name_line, 1.1f * 0.2f);    // mixed sources still fold
  EXPECT_FLOAT_EQ(n.gap_max, 0);                // else 0
  // The flag is on for any value not equal to 0. That makes 0.5 and NaN on, a missing key off, and
  // a live 0 beats a built-in 1.
  EXPECT_TRUE(n.lights_always);                 // 0.5 is on
  EXPECT_FALSE(numbers_from_maps({}, {}).lights_always);
  EXPECT_FALSE(numbers_from_maps({{"lights-always", 0}}, {{"lights-always", 1}}).lights_always);
  EXPECT_TRUE(numbers_from_maps({{"lights-always", kNaN}}, {}).lights_always);
}

// A registry whose class-window sheet does not read: numbers and layouts
// fall back to the built-in files. (Each test runs in its own process.)
TEST(ClassWindowNumbersTest, BrokenRegisteredSheetFallsBackToTheBuiltInOne) {
  // This only works if nothing registered the sheet before in this process, hence the skip.
  if (layout::registry_reader("class-window.sheet")) GTEST_SKIP() << "the files were registered earlier in this process";
  const layout::LayoutSource broken[] = {{"class-window.sheet", "this is [not a sheet", ""}};
  // With the registered sheet unreadable, the screen cannot be cached, yet numbers and solves use
  // the built-in files. The gap at 1280 × 720 is clamp(720 × 0.025, 10, 18) = 18.
  layout::register_layout_sources(broken);
  ASSERT_FALSE(layout::cached_screen("class-window").has_value());
  const auto n = class_window_numbers();
  EXPECT_FLOAT_EQ(n.gap_max, 18);
  EXPECT_FLOAT_EQ(n.box_side, 12);
  ASSERT_TRUE(class_window_screen());
  ClassWindowRequest r;
  r.room = {0, 0, 1280, 720};
  r.shape = 0.544f;
  r.kit_want = 202;
  r.starter_want = 44;
  r.toggle = true;
  r.trees = 3;
  EXPECT_FLOAT_EQ(solved_value(*class_window_layout(r), "gap"), 18);
}

// A request for the opened class view: card shape 0.544, kit and starter wants of 202 and 44 as in
// the sheet, and three talent trees.
ClassWindowRequest opened(float w, float h, bool toggle = false) {
  ClassWindowRequest r;
  r.room = {0, 0, w, h};
  r.shape = 0.544f;
  r.kit_want = 202;
  r.starter_want = 44;
  r.trees = 3;
  r.toggle = toggle;
  return r;
}

TEST(ClassWindowSolve, OpenedClassAtSeveralRooms) {
  // The editor's samples in the design size.
  const auto design = class_window_layout(opened(1280, 720, true));
  EXPECT_FLOAT_EQ(solved_value(*design, "gap"), 18);
  EXPECT_FLOAT_EQ(solved_value(*design, "area-w"), 1244);
  EXPECT_FLOAT_EQ(solved_value(*design, "area-h"), 684);
  EXPECT_TRUE(design->find("male"));
  EXPECT_FALSE(design->find("row"));
  EXPECT_FALSE(design->find("column"));

  struct Case {
    float w, h;
  };
  for (const Case c : {Case{1280, 720}, Case{900, 560}, Case{1600, 900}, Case{700, 420}}) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    const auto lo = class_window_layout(opened(c.w, c.h));
    // gap = clamp(h × 0.025, 10, 18). So 560 gives 14, 900 gives 22.5 clamped to 18, and 420 gives
    // 10.5.
    const float gap = std::clamp(c.h * 0.025f, 10.0f, 18.0f);
    const float area_w = c.w - 2 * gap, area_h = c.h - 2 * gap;
    EXPECT_NEAR(solved_value(*lo, "gap"), gap, 1e-4);
    // The card fits both ways. At 1280 × 720 it is min(684 × 0.544 ≈ 372.1, 1244 × 0.36 ≈ 447.8) =
    // 372.1 wide and 684 tall.
    const float card_w = std::min(area_h * 0.544f, area_w * 0.36f);
    const Rect card = element_rect(*lo, "card");
    EXPECT_NEAR(card.width, card_w, 0.01);
    EXPECT_NEAR(card.height, card_w / 0.544f, 0.01);
    EXPECT_NEAR(card.x, gap, 0.01);
    // Centred down the face (no toggle).
    EXPECT_NEAR(card.y, gap + (area_h - card.height) / 2, 0.01);
    EXPECT_FALSE(lo->find("toggle"));
    EXPECT_FALSE(lo->find("male"));
    const Rect buttons = element_rect(*lo, "buttons"), middle = element_rect(*lo, "middle");
    const Rect right = element_rect(*lo, "right"), kit = element_rect(*lo, "kit");
    const Rect preview = element_rect(*lo, "preview"), starter = element_rect(*lo, "starter");
    const Rect tabs = element_rect(*lo, "tabs"), talents = element_rect(*lo, "talents");
    EXPECT_NEAR(buttons.x, card.x + card.width + gap, 0.01);
    EXPECT_NEAR(buttons.y, gap, 0.01);
    EXPECT_FLOAT_EQ(buttons.height, 34);
    const float rest_w = area_w - card_w - gap;
    // rest_w is the width right of the card. Less one more gap, it is split between middle and
    // right, with middle taking floor(47%).
    EXPECT_NEAR(middle.width, std::floor((rest_w - gap) * 0.47f), 0.01);
    EXPECT_NEAR(right.x, middle.x + middle.width + gap, 0.01);
    EXPECT_NEAR(right.x + right.width, buttons.x + buttons.width, 0.01);
    // The columns end level with the card frame's flat bottom.
    const float rest_bottom = std::round(card.y + card.height * 0.92f);
    EXPECT_NEAR(middle.y + middle.height, rest_bottom, 0.01);
    EXPECT_NEAR(preview.y + preview.height, rest_bottom, 0.01);
    EXPECT_NEAR(kit.y + kit.height + gap, preview.y, 0.01);
    EXPECT_NEAR(talents.y + talents.height, rest_bottom, 0.01);
    EXPECT_NEAR(tabs.y, starter.y + starter.height + gap, 0.01);
    // Talents start below the tabs by head 34 plus tabs-drop 4.
    EXPECT_NEAR(talents.y, tabs.y + 34 + 4, 0.01);
    // Three tabs of one width, tab-gap apart.
    for (std::uint32_t k = 0; k < 3; ++k) {
      const Rect tab = element_rect(*lo, "tab", k);
      // Three tabs share the band less two tab-gaps of 8.
      EXPECT_NEAR(tab.width, (tabs.width - 16) / 3, 0.01);
      EXPECT_NEAR(tab.x, tabs.x + k * (tab.width + 8), 0.01);
    }
    EXPECT_FALSE(lo->find("tab", 3));
  }
}

TEST(ClassWindowSolve, LowFaceLosesTheBoxTitles) {
  const auto tall = class_window_layout(opened(1280, 720));
  const auto title = titled_box_rects(*tall, "kit");
  // Title height is title-in 22 and rule height is rule-in 18. The body starts rule-gap 2 below
  // the rule, and the title is inset box-top 14 and box-side 12.
  EXPECT_FLOAT_EQ(title.title.height, 22);
  EXPECT_FLOAT_EQ(title.rule.height, 18);
  EXPECT_NEAR(title.body.y, title.rule.y + 18 + 2, 0.01);
  const Rect kit = element_rect(*tall, "kit");
  EXPECT_NEAR(title.title.y, kit.y + 14, 0.01);
  EXPECT_NEAR(title.title.x, kit.x + 12, 0.01);

  const auto low = class_window_layout(opened(1000, 380));
  // Below titles-min-h 330 the boxes lose title and rule: both get zero height, and the body
  // starts at the box's top padding.
  EXPECT_LT(element_rect(*low, "middle").height, 330);
  for (const char* copy : {"kit", "starter"}) {
    const auto r = titled_box_rects(*low, copy);
    const Rect box = element_rect(*low, copy);
    EXPECT_FLOAT_EQ(r.title.height, 0) << copy;
    EXPECT_FLOAT_EQ(r.rule.height, 0) << copy;
    EXPECT_NEAR(r.body.y, box.y + 14, 0.01) << copy;  // at the box's padding
  }
  // An unknown id gives three empty rects instead of failing.
  const auto none = titled_box_rects(*low, "nothing");
  EXPECT_EQ(none.title, Rect{});
  EXPECT_EQ(none.rule, Rect{});
  EXPECT_EQ(none.body, Rect{});
}

TEST(ClassWindowSolve, RowOfFiveColumns) {
  struct Case {
    float w, h;
  };
  for (const Case c : {Case{1200, 700}, Case{1000, 400}, Case{2000, 500}, Case{300, 2}}) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    ClassWindowRequest r;
    r.room = {10, 20, c.w, c.h};
    r.row = true;
    // The row view has no card. A column is its width times stack. stack ≈ 0.175 + 0.54 + 0.04 +
    // 0.1386 + 0.035 + 1.8378 ≈ 2.766.
    r.shape = 1 / 0.5441176f;
    r.column_gap = 10;
    const auto lo = class_window_layout(r);
    EXPECT_FALSE(lo->find("card"));
    const float stack = 0.175f + 0.54f + 0.04f + 0.126f * 1.1f + 0.035f + 1 / 0.5441176f;
    // 40 is four gaps of 10. At 1200 × 700 this is min(232, 253.1) = 232. At 300 × 2 it is min(52,
    // 0.72) = 0.72, raised to the floor of 1.
    const float column_w = std::max(std::min((c.w - 40) / 5, c.h / stack), 1.0f);
    std::vector<Rect> columns;
    for (std::uint32_t k = 0; k < 5; ++k) columns.push_back(element_rect(*lo, "column", k));
    EXPECT_FALSE(lo->find("column", 5));
    for (std::uint32_t k = 0; k < 5; ++k) {
      EXPECT_NEAR(columns[k].width, column_w, 1e-3);
      EXPECT_NEAR(columns[k].height, column_w * stack, 1e-3);
      if (k > 0) {
        EXPECT_NEAR(columns[k].x, columns[k - 1].x + column_w + 10, 1e-3);
      }
    }
    // Centred across the room (when they fit).
    if (5 * column_w + 40 <= c.w) {
      // Equal margins on both sides. The room starts at x = 10, so the left margin is columns[0].x
      // − 10.
      EXPECT_NEAR(columns[0].x - 10, 10 + c.w - (columns[4].x + column_w), 1e-2);
    }
  }
}

// The layout memo keeps the class window's solves: it holds its last
// solves, a NaN never matches and 0 equals -0, and every field the solve
// reads is part of the key. (A fresh thread: a memo of its own.)
TEST(ClassWindowCache, KeepsItsSolvesNaNAgainAndEveryFieldTheSolveReads) {
  // A fresh thread gets a memo of its own, so the solve counts start from zero.
  std::thread([] {
    const auto solves = [] { return layout::remembered_solves_run(); };
    auto request = [](float w) { return opened(w, 640); };
    // kRememberedSolves + 1 distinct widths each solve once. Only kRememberedSolves are kept, and
    // the oldest, width 600, is dropped.
    for (std::size_t i = 0; i <= layout::kRememberedSolves; ++i) class_window_layout(request(float(600 + i)));
    EXPECT_EQ(solves(), layout::kRememberedSolves + 1);
    EXPECT_EQ(layout::remembered_solves_kept(), layout::kRememberedSolves);
    // The last ones hit, the same answer again; the first was dropped and
    // solves again.
    const auto kept = class_window_layout(request(float(600 + layout::kRememberedSolves)));
    EXPECT_EQ(solves(), layout::kRememberedSolves + 1);
    // A hit returns the very same answer object.
    EXPECT_EQ(class_window_layout(request(float(600 + layout::kRememberedSolves))), kept);
    class_window_layout(request(600));
    EXPECT_EQ(solves(), layout::kRememberedSolves + 2);
    // 0 equals -0; a NaN never matches, and the memo keeps no more.
    ClassWindowRequest zero = request(600);
    zero.kit_want = 0;
    ClassWindowRequest minus_zero = zero;
    minus_zero.kit_want = -0.0f;
    class_window_layout(zero);
    const auto after_zero = solves();
    class_window_layout(minus_zero);
    EXPECT_EQ(solves(), after_zero);
    ClassWindowRequest nan = request(600);
    nan.shape = kNaN;
    // Each NaN request solves anew, and the kept count stays at capacity.
    for (int i = 0; i < 3; ++i) class_window_layout(nan);
    EXPECT_EQ(solves(), after_zero + 3);
    EXPECT_EQ(layout::remembered_solves_kept(), layout::kRememberedSolves);
    // Every field the solve reads is part of the key: the opened class's
    // room, aspect, wants, tab count and toggle, and the row's card shape
    // and column gap. The row reads no wants: they share its answer.
    const ClassWindowRequest base = request(700);
    // Each change alone must force one new solve and a different answer. That covers every field
    // the opened view reads, and switching to the row view.
    std::vector<std::function<void(ClassWindowRequest&)>> changes = {
        [](ClassWindowRequest& r) { r.room.x += 1; },     [](ClassWindowRequest& r) { r.room.y += 1; },
        [](ClassWindowRequest& r) { r.room.width += 1; }, [](ClassWindowRequest& r) { r.room.height += 1; },
        [](ClassWindowRequest& r) { r.shape += 0.1f; },   [](ClassWindowRequest& r) { r.kit_want += 1; },
        [](ClassWindowRequest& r) { r.starter_want += 1; }, [](ClassWindowRequest& r) { r.trees = 2; },
        [](ClassWindowRequest& r) { r.toggle = !r.toggle; }, [](ClassWindowRequest& r) { r.row = true; }};
    const auto first = class_window_layout(base);
    for (std::size_t i = 0; i < changes.size(); ++i) {
      ClassWindowRequest other = base;
      changes[i](other);
      const auto before = solves();
      EXPECT_NE(class_window_layout(other), first) << "change " << i;
      EXPECT_EQ(solves(), before + 1) << "change " << i;
    }
    ClassWindowRequest row = base;
    row.row = true;
    const auto row_answer = class_window_layout(row);
    // In the row view the column gap and the shape each change the answer.
    for (auto change : {+[](ClassWindowRequest& r) { r.column_gap += 3; }, +[](ClassWindowRequest& r) { r.shape += 0.1f; }}) {
      ClassWindowRequest other = row;
      change(other);
      EXPECT_NE(class_window_layout(other), row_answer);
    }
    ClassWindowRequest row_wants = row;
    // The row view does not read kit_want, so changing it hits the same kept solve.
    row_wants.kit_want += 50;
    const auto before = solves();
    EXPECT_EQ(class_window_layout(row_wants), row_answer);
    EXPECT_EQ(solves(), before);
  }).join();
}

TEST(ClassWindowCache, SteadyRequestsSolveOnce) {
  const auto a = class_window_layout(opened(1100, 640));
  const auto b = class_window_layout(opened(1100, 640));
  // Equal requests share one object.
  EXPECT_EQ(a.get(), b.get());
  ClassWindowRequest nan = opened(1100, 640);
  nan.kit_want = kNaN;
  // A NaN field never matches, so each call yields a new object.
  EXPECT_NE(class_window_layout(nan).get(), class_window_layout(nan).get());
}

TEST(TalentTabs, FromTheScreenAndTheFixedDivision) {
  // Tab width is (316 − 2 × 8) / 3 = 100, so tabs step 108 across the band. Index 3 is past the
  // three tabs and yields an empty Rect.
  const Rect band{50, 300, 316, 30};
  for (std::uint32_t k = 0; k < 3; ++k) {
    const Rect tab = talent_tab_rect(band, k);
    EXPECT_NEAR(tab.width, 100, 1e-3);
    EXPECT_NEAR(tab.x, 50 + k * 108.0f, 1e-3);
    EXPECT_NEAR(tab.y, 300, 1e-3);
    EXPECT_NEAR(tab.height, 30, 1e-3);
  }
  EXPECT_EQ(talent_tab_rect(band, 3), Rect{});
  // Without a screen: the fixed division.
  EXPECT_EQ(talent_tab_rect_in(nullptr, {10, 5, 300, 20}, 0, 0), (Rect{10, 5, 100, 20}));
  EXPECT_EQ(talent_tab_rect_in(nullptr, {10, 5, 300, 20}, 1, 0), (Rect{110, 5, 100, 20}));
  EXPECT_EQ(talent_tab_rect_in(nullptr, {10, 5, 300, 20}, 2, 0), (Rect{210, 5, 100, 20}));
  // An 18-wide band with gap 8 leaves (18 − 16) / 3 ≈ 0.67. The width is raised to 1, so tab 2
  // sits at 2 × (1 + 8) = 18, at the band's right edge.
  EXPECT_EQ(talent_tab_rect_in(nullptr, {0, 0, 18, 20}, 2, 8), (Rect{18, 0, 1, 20}));
}

}  // namespace
}  // namespace brusk::class_window
