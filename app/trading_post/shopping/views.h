#pragma once
// The Shopping tab's drawn parts: the price history views (shared with the
// Selling tab), the shopping lists panel, the result and listing rows, the
// extended search controls and the pop-ups.
#include <optional>
#include <span>
#include <vector>

#include "app/trading_post/shopping/shopping_state.h"
#include "app/trading_post/stall.h"
#include "app/trading_post/ui/widgets.h"

namespace brusk::app::trading_post {

// ---------------------------------------------------------------- price history

// Where the chart puts each day with sales: oldest first, numbered over all
// days, days without sales skipped.
struct ChartPoint {
  float x = 0;
  float low = 0, middle = 0, high = 0;  // y of the cheapest, middle and dearest sale
};
struct ChartPlan {
  std::vector<ChartPoint> points;  // fewer than 2: no chart
  float top = 1, bottom = 0;
};
ChartPlan plan_price_chart(const std::vector<DayPrice>& days, Rect plot);

void price_history_chart(look::Area& ui, const look::LookKit& kit, Rect rect, const std::vector<DayPrice>& days);
void price_history_table(look::Area& ui, const look::LookKit& kit, IconCache& cache, ArtCache& art, Rect rect,
                         const std::vector<DayPrice>& days, std::string_view id);

// ---------------------------------------------------------------- shopping

extern const std::array<TableColumn, 5> kResultColumns;
extern const std::array<TableColumn, 6> kListingColumns;

// The lists panel's requests for the tab to carry out after it.
struct ListsPanelAnswers {
  std::optional<std::vector<SearchFilter>> pending_searches;
  std::optional<SearchFilter> price_history_request;
};
void shopping_lists_panel(look::Area& ui, const look::LookKit& kit, IconCache& cache, ShoppingState& shopping,
                          MarketStall& stall, bool search_on_open, ListsPanelAnswers& answers);

// The result rows in [first, end); the clicked row, if any.
std::optional<std::size_t> item_result_rows(look::Area& ui, std::size_t first, std::size_t end,
                                            const std::vector<ItemResult>& results, std::optional<std::size_t> selected,
                                            IconCache& cache, const ItemCatalog& catalog);
// The buy panel's listing rows; a double click also asks to buy.
struct ListingClick {
  std::size_t row = 0;
  bool buy = false;
};
std::optional<ListingClick> listing_rows(look::Area& ui, std::size_t first, std::size_t end,
                                         const std::vector<MarketListing>& listings, std::optional<std::size_t> picked,
                                         IconCache& cache);

// All the Shopping tab's pop-ups and what the player did in them.
void shopping_popups(ShoppingState& shopping, look::Area& ui, const look::LookKit& kit, Rect tab, MarketStall& stall,
                     ArtCache& art);

// The extended search's answer.
enum class FilterAction : std::uint8_t { AddToList = 0, Search = 1, None = 2 };
void extended_search_controls(look::Area& ui, const look::LookKit& kit, IconCache& cache, SearchFilter& filter,
                              FilterAction& action);
// The list name row: a name when the player pressed its button or Enter.
std::optional<std::string> list_name_row(look::Area& ui, const look::LookKit& kit, std::string& text, bool rename);

// Pop-up places for a tab rectangle.
Rect buy_panel_place(Rect tab);
Rect extended_search_place(Rect tab);
Rect price_history_place(Rect tab);
Rect list_name_place(Rect tab);
Rect import_place(Rect tab);

// The lists column's right edge and the search box's width for a tab.
float lists_column_width(float tab_width);
float search_box_width(float tab_width);

}  // namespace brusk::app::trading_post
