// The page's small parts: icon codes and the game's icon folder, the icon
// cache, column spans, the number field's filter, fixed texts and dates,
// the layout widths and pop-up places, and the price chart's points.
#include <gtest/gtest.h>

#include <fstream>

#include "app/trading_post/game_icon.h"
#include "app/trading_post/ledger.h"
#include "app/trading_post/selling/selling.h"
#include "app/trading_post/shopping/views.h"
#include "app/trading_post/ui/texts.h"
#include "app/trading_post/ui/widgets.h"
#include "brusk-basics/testing/temp_folder.h"
#include "look/fonts.h"

namespace brusk::app::trading_post {
namespace {

namespace fs = std::filesystem;
using basics::testing::TempDir;

// Writes size filler bytes, enough to test the icon size cap.
void write_bytes(const fs::path& p, std::size_t size) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << std::string(size, 'x');
}

TEST(GameIcons, CodesAndTheFolderSearch) {
  // An underscore, a dot, a slash, a space or non-ASCII bytes make a code unusable.
  for (const char* bad : {"", "material_ore", "a.b", "a/b", "../x", "\xc3\xa9", "A 1"})
    EXPECT_FALSE(is_game_icon_code(bad)) << bad;
  for (const char* good : {"fish", "A0281", "U068"}) EXPECT_TRUE(is_game_icon_code(good)) << good;

  TempDir t;
  const fs::path icons = fs::path("addons") / "BruskMenu" / "Icons";
  // Three trees: the game folder holds icons, "a" holds icons above the program's path, and "w"
  // holds icons above the working folder.
  const fs::path game = t.path / "game", program_tree = t.path / "a" / "b", work = t.path / "w" / "x";
  fs::create_directories(game / icons);
  fs::create_directories(t.path / "a" / icons);
  fs::create_directories(program_tree);
  fs::create_directories(t.path / "w" / icons);
  fs::create_directories(work);
  // BRUSK_GAME_DIR first; a folder without icons there, then the program's
  // path upwards, then the working folder upwards.
  EXPECT_EQ(find_game_icon_folder(game, program_tree / "launcher", work), game / icons);
  // A game folder without icons is passed over. The search then climbs from the program's folder
  // and finds "a".
  EXPECT_EQ(find_game_icon_folder(t.path / "empty", program_tree / "launcher", work), t.path / "a" / icons);
  EXPECT_EQ(find_game_icon_folder(std::nullopt, t.path / "nowhere" / "launcher", work), t.path / "w" / icons);
  EXPECT_EQ(find_game_icon_folder(std::nullopt, std::nullopt, t.path / "nothing"), std::nullopt);

  write_bytes(game / icons / "fish.tga", 10);
  write_bytes(game / icons / "A0281.tga", 20);
  // One byte over kGameIconCap is enough to refuse the file.
  write_bytes(game / icons / "big.tga", kGameIconCap + 1);
  EXPECT_EQ(read_game_icon_in(game / icons, "fish")->size(), 10u);
  EXPECT_EQ(read_game_icon_in(game / icons, "A0281")->size(), 20u);
  EXPECT_FALSE(read_game_icon_in(game / icons, "big"));       // too large for an icon
  EXPECT_FALSE(read_game_icon_in(game / icons, "missing"));
  EXPECT_FALSE(read_game_icon_in(std::nullopt, "fish"));
  write_bytes(game / icons / "material_ore.tga", 10);
  EXPECT_FALSE(read_game_icon_in(game / icons, "material_ore"));  // never touches the disk
}

TEST(GameIcons, TheCacheKeepsEveryAnswer) {
  // A headless context gives a drawing context with no window, for making textures.
  auto ctx = look::UiContext::headless({64, 64});
  IconCache cache;
  // Textures are named "tp-icon-" plus the code. Asking again returns the same cached texture.
  const look::Texture coin = trading_icon_texture(cache, *ctx, "U068");
  ASSERT_TRUE(coin);
  EXPECT_EQ(coin->name, "tp-icon-U068");
  EXPECT_EQ(coin->width, 128u);
  EXPECT_EQ(trading_icon_texture(cache, *ctx, "U068"), coin);
  for (const char* code : {"A0403", "A0359", "A0110", "F02", "U030", "U074", "U076"})
    EXPECT_TRUE(trading_icon_texture(cache, *ctx, code)) << code;
  // A failed code is stored as an empty entry, so the next request returns at once.
  EXPECT_FALSE(trading_icon_texture(cache, *ctx, "material_ore"));
  EXPECT_TRUE(cache.contains("material_ore"));  // a code that failed is not tried again
  EXPECT_FALSE(cache.at("material_ore"));
  EXPECT_FALSE(is_carried_icon("A0281"));
}

TEST(TradingPostWidgets, ColumnSpans) {
  // Widths under 1 are shares of the width left after fixed columns; "b" takes 100 pixels. Each
  // span is inset 6 on each side: "a" gets 100 of 300, so 0..100 becomes 6..94.
  const TableColumn cols[] = {{"a", "", 0.5f, 0}, {"b", "", 100, 0}, {"c", "", 0.5f, 0}};
  auto spans = table_column_spans(cols, {{0, 0}, {300, 20}});
  ASSERT_EQ(spans.size(), 3u);
  EXPECT_FLOAT_EQ(spans[0].min.x, 6);
  EXPECT_FLOAT_EQ(spans[0].max.x, 94);
  EXPECT_FLOAT_EQ(spans[1].min.x, 106);
  EXPECT_FLOAT_EQ(spans[2].min.x, 206);
  EXPECT_FLOAT_EQ(spans[2].max.x, 294);
  auto narrow = table_column_spans(cols, {{0, 0}, {80, 20}});
  // At width 80, the 100-pixel column leaves nothing to share, so "a" has width 0 and its insets
  // give 6..-6.
  EXPECT_FLOAT_EQ(narrow[0].max.x - narrow[0].min.x, -12);  // no width left before the insets
  EXPECT_TRUE(table_column_spans({}, {{0, 0}, {80, 20}}).empty());
}

TEST(TradingPostWidgets, NumberFieldFilterTextsAndDates) {
  std::string typed = "12a3";
  // Non-digits are dropped, and at most seven digits are kept.
  keep_typed_digits(typed);
  EXPECT_EQ(typed, "123");
  typed = "123456789";
  keep_typed_digits(typed);
  EXPECT_EQ(typed, "1234567");
  typed = "-+ 4";
  keep_typed_digits(typed);
  EXPECT_EQ(typed, "4");
  // field_number parses leading zeros.
  EXPECT_EQ(field_number("00012"), 12u);  // set by the program: not filtered
  EXPECT_EQ(field_number(""), std::nullopt);

  EXPECT_EQ(time_left_text(0), "Under 30 min");
  EXPECT_EQ(time_left_text(2), "Under 12 h");
  EXPECT_EQ(time_left_text(7), "Over 12 h");
  EXPECT_EQ(outcome_text(kSold), "Sold");
  // The argument counts days; the second divides a count of seconds by 86400. A leap day prints as
  // "29 Feb".
  EXPECT_EQ(day_month_text(0), "1 Jan");
  EXPECT_EQ(day_month_text(951782400 / 86400), "29 Feb");
  EXPECT_EQ(day_month_text(20772), "15 Nov");
}

TEST(TradingPostWidgets, LayoutWidthsAndPopUpPlaces) {
  EXPECT_FLOAT_EQ(search_box_width(500), 160);
  EXPECT_FLOAT_EQ(search_box_width(1200), 836);
  EXPECT_FLOAT_EQ(lists_column_width(700), 210);
  EXPECT_FLOAT_EQ(lists_column_width(1000), 270);
  EXPECT_FLOAT_EQ(lists_column_width(1200), 300);
  EXPECT_FLOAT_EQ(ledger_left_width(1000), 400);
  EXPECT_FLOAT_EQ(ledger_left_width(600), 280);
  EXPECT_FLOAT_EQ(ledger_left_width(1200), 420);

  const Rect tall{{0, 0}, {600, 500}}, short_tab{{0, 0}, {600, 250}};
  EXPECT_FLOAT_EQ(extended_search_place(tall).height(), 400);
  EXPECT_FLOAT_EQ(extended_search_place(tall).width(), 560);
  EXPECT_FLOAT_EQ(buy_panel_place(tall).height(), 400);
  EXPECT_FLOAT_EQ(buy_panel_place(tall).width(), 600);
  EXPECT_FLOAT_EQ(price_history_place(tall).width(), 600);
  EXPECT_FLOAT_EQ(extended_search_place(short_tab).height(), 250);
  // The buy panel keeps a 300 height even when the tab is only 250 tall.
  EXPECT_FLOAT_EQ(buy_panel_place(short_tab).height(), 300);  // reaches past the tab
  // A 420-wide pop-up centred in 600 starts at 90.
  EXPECT_FLOAT_EQ(list_name_place(tall).min.x, 300 - 210);
  EXPECT_FLOAT_EQ(import_place(short_tab).height(), 250);
}

TEST(PriceChart, PointsAndScale) {
  // 14 days, newest first; sales only on the oldest, the seventh oldest and the newest.
  std::vector<DayPrice> days(14);
  for (std::uint32_t i = 0; i < 14; ++i) days[i].day = 20772 - i;
  // Only three of the 14 days have sales. The other days stay zero and get no point.
  days[13] = {20759, 10, 20, 30, 2, 3};
  days[7] = {20765, 40, 50, 60, 1, 1};
  days[0] = {20772, 20, 25, 100, 5, 5};
  const Rect plot{{100, 50}, {230, 150}};
  const ChartPlan plan = plan_price_chart(days, plot);
  ASSERT_EQ(plan.points.size(), 3u);
  // The x-positions spread the days evenly, oldest at the left edge and newest at the right. The
  // seventh oldest is 6 of 13 steps across the 130-pixel plot.
  EXPECT_FLOAT_EQ(plan.points[0].x, 100);
  EXPECT_FLOAT_EQ(plan.points[1].x, 100 + 6 * 130.0f / 13);
  EXPECT_FLOAT_EQ(plan.points[2].x, 230);
  // The scale runs from the lowest low to the highest high across all days, 10 to 100.
  EXPECT_FLOAT_EQ(plan.top, 100);
  EXPECT_FLOAT_EQ(plan.bottom, 10);
  // y grows downwards: the lowest price lands on the plot's bottom edge at 150, and the highest on
  // its top edge at 50.
  EXPECT_FLOAT_EQ(plan.points[0].low, 150);   // the cheapest sale sits at the bottom
  EXPECT_FLOAT_EQ(plan.points[2].high, 50);   // the dearest at the top

  std::vector<DayPrice> flat = {{2, 0, 0, 0, 1, 1}, {1, 0, 0, 0, 1, 1}};
  const ChartPlan zero = plan_price_chart(flat, plot);
  // All-zero prices get a scale of 0 to 1, so the range never has zero height.
  EXPECT_FLOAT_EQ(zero.top, 1);
  EXPECT_FLOAT_EQ(zero.bottom, 0);
  EXPECT_EQ(plan_price_chart({{1, 1, 2, 3, 1, 1}}, plot).points.size(), 1u);  // not enough for a chart
  EXPECT_TRUE(plan_price_chart({}, plot).points.empty());
}

}  // namespace
}  // namespace brusk::app::trading_post
