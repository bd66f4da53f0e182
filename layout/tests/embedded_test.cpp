// The launcher's embedded layout files and the lookups over them.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "brusk-layout/theme.h"
#include "layout/head.h"
#include "layout/lookup.h"
#include "layout/tables.h"

namespace brusk::layout {
namespace {

// The element ids each embedded screen must give the pages.
const std::map<std::string, std::vector<std::string>> kScreenIds = {
    {"launcher-frame", {"frame", "top-bar", "divider", "body", "main", "hero", "lower", "tile", "chat", "column", "bottom",
                        "bar", "bottom-inside"}},
    {"launcher-top-bar", {"top-bar", "inner", "logo", "tabs", "free", "swatches", "right", "window-buttons", "account",
                          "clock", "music"}},
    {"launcher-brusk-net", {"column", "art", "inside", "content", "heading", "friends-list", "add-friend", "fold-row",
                            "fold", "rail", "unfold", "friends"}},
    {"launcher-home", {"card", "picture", "words", "title", "chip", "portrait"}},
    {"launcher-post", {"page", "inside", "picture", "head", "well", "text"}},
    {"launcher-patch-notes", {"page", "inside", "head", "well", "text"}},
    {"launcher-meet-zarnet", {"page", "inside", "portrait", "right", "head", "well", "text"}},
    {"launcher-mini-games", {"page", "header", "games", "maps", "runner-line"}},
    {"launcher-leaderboard", {"board", "board-title", "levels", "scores", "friends"}},
    {"launcher-trading-post", {"page", "head", "divider", "body", "foot"}},
    {"launcher-chat", {"chat", "inside", "bar", "feed", "entry"}},
    {"launcher-settings", {"settings", "game-folder", "checks", "shortcuts", "online", "rest"}},
    {"launcher-popups", {"screen", "page-room", "over", "over-title", "over-body"}},
    {"launcher-gatehouse", {"scene", "logo", "card", "plaque", "panel", "form", "rule", "server-line", "close", "top-row"}},
    {"bottom-bar", {"bottom-bar", "bar", "says", "answers", "loading", "number", "bar-row", "toggle", "progress", "corner"}},
    {"play-corner", {"play-corner", "server-line", "play", "games", "test", "role", "test-window"}},
};

// Design sizes and sheet lists the table gives.
struct Shape {
  // The design width and height the screen file must declare.
  float width, height;
  // Sheet names in the order the screen lists them; that order decides which [var] wins.
  std::vector<std::string> sheets;
};
// Post lists its own sheet before launcher-page and Meet Zarnet lists them the other way round;
// the leaderboard uses the mini-games sheet; patch notes uses only launcher-page.
const std::map<std::string, Shape> kShapes = {
    {"launcher-frame", {1252, 732, {"launcher-frame"}}},
    {"launcher-top-bar", {1252, 68, {"launcher-top-bar"}}},
    {"launcher-brusk-net", {282, 498, {"launcher-brusk-net"}}},
    {"launcher-home", {962, 328, {"launcher-home"}}},
    {"launcher-post", {962, 498, {"launcher-post", "launcher-page"}}},
    {"launcher-patch-notes", {962, 498, {"launcher-page"}}},
    {"launcher-meet-zarnet", {962, 498, {"launcher-page", "launcher-meet-zarnet"}}},
    {"launcher-mini-games", {926, 462, {"launcher-mini-games"}}},
    {"launcher-leaderboard", {246, 462, {"launcher-mini-games"}}},
    {"launcher-trading-post", {926, 462, {"launcher-trading-post"}}},
    {"launcher-chat", {631, 213, {"launcher-chat"}}},
    {"launcher-settings", {460, 520, {"launcher-settings"}}},
    {"launcher-popups", {1280, 760, {"launcher-popups"}}},
    {"launcher-gatehouse", {1252, 732, {"launcher-gatehouse"}}},
    {"bottom-bar", {1252, 108, {"bottom-bar"}}},
    {"play-corner", {254, 330, {"play-corner"}}},
};

// Checks the table sizes, that every origin is empty and every text has CR LF line ends, that both
// app themes parse with 9 colours and 3 fonts, and two exact theme error messages.
TEST(EmbeddedLayouts, TablesHoldEveryFile) {
  EXPECT_EQ(launcher_layout_names().size(), 32u);
  EXPECT_EQ(launcher_layout_table().size(), 32u);
  EXPECT_EQ(app_layout_names().size(), 6u);
  ASSERT_EQ(app_layout_table().size(), 6u);
  for (const auto& source : launcher_layout_table()) {
    EXPECT_TRUE(source.origin.empty());
    // Each launcher text must contain at least one CR LF pair.
    EXPECT_NE(source.text.find("\r\n"), std::string::npos) << source.name << " ends its lines with CR LF";
  }
  EXPECT_EQ(app_layout_table()[5].name, "charcoal.theme");
  for (const auto& source : app_layout_table()) {
    // Only the app table's two theme files are read as themes.
    if (!source.name.ends_with(".theme")) continue;
    auto theme = read_theme(source.text);
    ASSERT_TRUE(theme) << theme.error();
    EXPECT_EQ(theme->colours.size(), 9u);
    EXPECT_EQ(theme->fonts.size(), 3u);
    // A theme's id plus ".theme" must equal its file name, as "stone" does for stone.theme.
    EXPECT_EQ(theme->id + ".theme", source.name);
  }
  // A colour must be a $token or #colour, so a named colour such as red is refused with this exact
  // message.
  EXPECT_EQ(read_theme("id = \"t\"\n[colour]\na = \"red\"\n").error(), "theme t: a: red is not a $token or #colour");
  // A font that has a face but no whole-number size is refused, and the message quotes the entry
  // back.
  EXPECT_EQ(read_theme("id = \"t\"\n[font]\nbody = { face = \"body\" }\n").error(),
            "theme t: font body = { face = \"body\" } is not { face = \"body\" or \"title\", size = a whole number }");
}

// Every .screen file must load with format 1, the stone theme and its table shape, and must solve
// with all its expected element ids at two sizes.
TEST(EmbeddedLayouts, EveryScreenLoadsAndSolvesAtFullAndHalfSize) {
  ensure_launcher_layouts();
  ensure_app_layouts();
  std::set<std::string> screens;
  for (const auto name : launcher_layout_names())
    if (name.ends_with(".screen")) screens.emplace(name.substr(0, name.size() - 7));
  // The 16 .screen names in the launcher list must match the 16 entries of kScreenIds.
  EXPECT_EQ(screens.size(), kScreenIds.size());
  for (const auto& [id, ids] : kScreenIds) {
    auto screen = cached_screen(id);
    ASSERT_TRUE(screen) << id << ": " << screen.error();
    const ScreenFile& file = (*screen)->file;
    EXPECT_EQ(file.id, id);
    EXPECT_EQ(file.format, 1u);
    EXPECT_EQ(file.theme, "stone");
    const Shape& shape = kShapes.at(id);
    EXPECT_EQ(file.design, (DesignSize{shape.width, shape.height})) << id;
    EXPECT_EQ(file.sheets, shape.sheets) << id;
    // Once at the full window and once at half size, 640 by 380, offset to (10, 20) so a non-zero
    // origin is exercised.
    for (const LayoutRect rect : {LayoutRect{0, 0, 1280, 760}, LayoutRect{10, 20, 650, 400}}) {
      // Room takes left, top, width and height, so the right and bottom edges are turned into
      // sizes.
      auto laid = solve_screen(**screen, Room{rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top}, {});
      ASSERT_TRUE(laid) << id << ": " << laid.error();
      // Only checks that each element is present; its geometry is not checked here.
      for (const auto& element : ids) EXPECT_NE(laid->find(element), nullptr) << id << " lacks " << element;
      // The same rectangle through the public lookup must also give a non-null solve.
      EXPECT_TRUE(lay_out_sheet(id, rect, {})) << id;
    }
  }
}

// Recomputes the frame's rectangles by hand from the sheet's numbers and compares each edge within
// 0.01, then checks the folded rail and a negative column foot.
TEST(EmbeddedLayouts, FrameMatchesItsDirectGeometry) {
  // The shell's fallback computes the frame from the same numbers; with the
  // column open and nothing hovered both must agree.
  const float x0 = 14, y0 = 14, x1 = 1266, y1 = 746, w = x1 - x0;
  auto laid = lay_out_sheet("launcher-frame", LayoutRect{x0, y0, x1, y1}, {});
  ASSERT_TRUE(laid);
  // Worked numbers: top = 14 + 68 + 24 = 106, strip = 746 - 140 = 606, bottom = 598, h = 492, and
  // w = 1252.
  const float top = y0 + 68 + 24, strip = y1 - 140, bottom = strip - 8, h = bottom - top;
  // The width left of the 282-wide column and its 8 gap: 1252 - 282 - 8 = 962.
  const float rest_w = w - 282 - 8;
  // min(0.4 × 492 = 196.8, 140) = 140, the least hero height.
  const float hero_least = std::min(0.4f * h, 140.0f);
  // At rest the hero takes 56% of h less the gap, 484 × 0.56 = 271.04, leaving a 212.96 row below.
  // Three tiles share 962 - 16, giving 315.33 each.
  const float rest_hero = (h - 8) * 0.56f;
  const float rest_row = h - rest_hero - 8;
  const float rest_tile = (rest_w - 16) / 3;
  const float area_hero = rest_w * rest_hero, area_tile = rest_tile * rest_row,
              area_chat = (rest_w - 8 - rest_tile) * rest_row;
  // The hero's share of the combined resting areas; it is turned into a height and kept between
  // 140 and 492 - 8 - 140 = 344.
  const float share = area_hero / (area_hero + area_tile + area_chat);
  const float hero_h = std::clamp(share * (rest_w - 8) * (h - 8) / (rest_w - share * 8), hero_least, h - 8 - hero_least);
  // min(0.25 × 962 = 240.5, 180) = 180, the least tile width.
  const float tile_least = std::min(0.25f * rest_w, 180.0f);
  // The tile is kept between 180 and 962 - 8 - 300 = 654, then capped at max(1252 - 282 - 16 - 120
  // = 834, 180) = 834.
  const float tile_w =
      std::min(std::clamp((rest_w - 8) * area_tile / (area_tile + area_chat), tile_least, rest_w - 8 - 300),
               std::max(w - 282 - 8 - 8 - 120, tile_least));
  auto near = [](LayoutRect a, LayoutRect b, const char* what) {
    EXPECT_NEAR(a.left, b.left, 0.01) << what;
    EXPECT_NEAR(a.top, b.top, 0.01) << what;
    EXPECT_NEAR(a.right, b.right, 0.01) << what;
    EXPECT_NEAR(a.bottom, b.bottom, 0.01) << what;
  };
  // Main runs from the left edge to the gap before the column; the column is 282 wide and flush
  // right.
  near(element_rect(*laid, "main"), {x0, top, x1 - 282 - 8, bottom}, "main");
  near(element_rect(*laid, "column"), {x1 - 282, top, x1, bottom}, "column");
  near(element_rect(*laid, "hero"), {x0, top, x1 - 282 - 8, top + hero_h}, "hero");
  // Tile and chat share the row below the hero, with an 8 gap between them.
  near(element_rect(*laid, "tile"), {x0, top + hero_h + 8, x0 + tile_w, bottom}, "tile");
  near(element_rect(*laid, "chat"), {x0 + tile_w + 8, top + hero_h + 8, x1 - 282 - 8, bottom}, "chat");
  // The top bar is 68 tall and the divider fills the 24 below it down to top.
  near(element_rect(*laid, "top-bar"), {x0, y0, x1, y0 + 68}, "top-bar");
  near(element_rect(*laid, "divider"), {x0, y0 + 68, x1, top}, "divider");
  // The bottom strip is the last 140 points; the bar stops where the column's gap begins, and the
  // inside is inset 14 on every side.
  near(element_rect(*laid, "bottom"), {x0, strip, x1, y1}, "bottom");
  near(element_rect(*laid, "bar"), {x0, strip, x1 - 282 - 8, y1}, "bar");
  near(element_rect(*laid, "bottom-inside"), {x0 + 14, strip + 14, x1 - 14, y1 - 14}, "bottom-inside");

  // Folded: the rail is 44 wide, hover values notwithstanding.
  LayoutInputs folded;
  // With open set to 0 the column folds into a 44-wide rail, even though s-column is also given.
  inputs_number(folded, "open", 0);
  inputs_number(folded, "s-column", 0);
  auto rail = lay_out_sheet("launcher-frame", LayoutRect{x0, y0, x1, y1}, folded);
  ASSERT_TRUE(rail);
  near(element_rect(*rail, "column"), {x1 - 44, top, x1, bottom}, "rail");
  // A negative column foot reaches below the body.
  auto low = lay_out_sheet("launcher-frame", LayoutRect{x0, y0, x1, y1}, inputs_number(LayoutInputs{}, "column-foot", -20));
  ASSERT_TRUE(low);
  EXPECT_NEAR(element_rect(*low, "column").bottom, bottom + 20, 0.01);
}

// Reads vars twice, so the second round is answered by the per-thread memo. Also checks
// element_rect on a hand-built solve.
TEST(Lookups, SheetVarAndElementRect) {
  // Asked twice: the second round is answered from the numbers read in the
  // first, and must answer alike (a missing key as missing, each screen's
  // own number for a key two screens share).
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(sheet_var("launcher-frame", "gap", 0), 8);
    // body-h is a [calc] entry, not a [var], so the fallback comes back.
    EXPECT_EQ(sheet_var("launcher-frame", "body-h", -1), -1);  // [calc] entries are not [var] numbers
    EXPECT_EQ(sheet_var("launcher-frame", "width", -1), -1);
    EXPECT_EQ(sheet_var("no-such-screen", "gap", 5), 5);
    EXPECT_EQ(sheet_var("launcher-chat", "box-w"), 312);
    EXPECT_EQ(sheet_var("launcher-chat", "nothing"), std::nullopt);
    // launcher-page is only a sheet, and no screen has that id, so the fallback comes back.
    EXPECT_EQ(sheet_var("launcher-page", "inset", 5), 5);  // a sheet is not a screen
    // Later sheets win: post lists launcher-post then launcher-page, Meet
    // Zarnet launcher-page then its own.
    EXPECT_EQ(sheet_var("launcher-meet-zarnet", "head-gap", 0), 8);
    EXPECT_EQ(sheet_var("launcher-post", "head-gap", 0), 6);
    EXPECT_EQ(sheet_var("launcher-gatehouse", "card-scale", 0), 1.217f);
    EXPECT_EQ(sheet_var("launcher-trading-post", "popup-title", 0), 26);
    EXPECT_EQ(sheet_var("launcher-popups", "panel-most", 0), 560);
    EXPECT_EQ(play_corner_var("rise"), 330);
    EXPECT_EQ(play_corner_var("nothing"), std::nullopt);
  }

  LaidOut laid;
  // Two entries share the id "a"; only the first is used. Its x 1, y 2, width 3 and height 4
  // become right 4 and bottom 6.
  laid.entries = {{"a", 1, 2, 3, 4, 0, 0}, {"a", 9, 9, 9, 9, 1, 0}};
  EXPECT_EQ(element_rect(laid, "a"), (LayoutRect{1, 2, 4, 6}));
  // An id with no entry gives the all-zero rectangle.
  EXPECT_EQ(element_rect(laid, "b"), (LayoutRect{0, 0, 0, 0}));
}

// A screen whose sheet cannot solve still answers its vars, an unknown screen gives null, and
// inputs reach the formulas.
TEST(Lookups, SolveFailuresGiveNothingWhileVarsStay) {
  // The sheet's calc "a" refers to itself, so the solve fails while the [var] k = 4 stays
  // readable.
  const LayoutSource files[] = {
      {"lt-loop.screen", "id = \"lt-loop\"\nsheets = [\"lt-loop\"]\n[[element]]\nid = \"r\"\n", ""},
      {"lt-loop.sheet", "[var]\nk = 4\n[calc]\na = \"@a\"\n", ""}};
  register_layout_sources(files);
  EXPECT_FALSE(lay_out_sheet("lt-loop", LayoutRect{0, 0, 10, 10}, {}));
  // The var is read straight from the sheets, so the failed solve does not hide it.
  EXPECT_EQ(sheet_var("lt-loop", "k", 0), 4);
  EXPECT_FALSE(lay_out_sheet("no-such-screen", LayoutRect{0, 0, 10, 10}, {}));
  EXPECT_TRUE(lay_out_app_sheet("play-corner", LayoutRect{0, 0, 254, 330}, {}));
  // Inputs reach the sheets' formulas.
  auto narrow = lay_out_sheet("launcher-patch-notes", LayoutRect{0, 0, 962, 498},
                              inputs_number(LayoutInputs{}, "head-h", 40));
  ASSERT_TRUE(narrow);
  EXPECT_EQ(narrow->find("head")->height, 40);
  // With both the art and inside flags set, the content element is left out and unfold is present.
  auto without = lay_out_sheet("launcher-brusk-net", LayoutRect{0, 0, 282, 498},
                               inputs_flag(inputs_flag(LayoutInputs{}, "art"), "inside"));
  ASSERT_TRUE(without);
  EXPECT_EQ(without->find("content"), nullptr);
  EXPECT_NE(without->find("unfold"), nullptr);
}

// Head numbers are stored even when the change is too small to report, and each page keeps its
// own.
TEST(HeadNumbers, KeptPerPage) {
  TempStore window;
  EXPECT_EQ(kept_head_number(window, "launcher-post"), std::nullopt);
  // 28.25 differs from 28 by exactly 0.25, which is not more, so the result is false, yet the
  // value is still stored.
  EXPECT_FALSE(keep_head_number(window, "launcher-post", 28, 28.25f));
  EXPECT_EQ(kept_head_number(window, "launcher-post"), 28.25f);
  EXPECT_TRUE(keep_head_number(window, "launcher-post", 28, 28.3f));
  EXPECT_EQ(kept_head_number(window, "launcher-post"), 28.3f);
  // A drop counts too: 27.7 is 0.3 below 28.
  EXPECT_TRUE(keep_head_number(window, "launcher-post", 28, 27.7f));
  // Writes under launcher-post leave other pages without a number.
  EXPECT_EQ(kept_head_number(window, "launcher-patch-notes"), std::nullopt);
}

}  // namespace
}  // namespace brusk::layout
