#pragma once
// Every search of the Shopping tab ends here: filters become market
// queries, listings are gathered into one row per item, rows are ordered
// and the outcome is told on the notice line. Also the price history load.
#include <span>

#include "app/trading_post/catalog.h"
#include "app/trading_post/shopping/shopping_state.h"
#include "app/trading_post/stall.h"

namespace brusk::app::trading_post {

// The search the box stands for: its words and the Exact chip, and the
// last search's other fields while its words equal the box's.
SearchFilter current_search_filter(const ShoppingState& shopping);

// The query of one filter, given what its words name.
MarketQuery query_for(const SearchFilter& filter, const FoundItems& named);

// Searches each filter in order and replaces the results; with `remember`
// and one filter, that filter leads the recents and becomes the last search.
void run_market_search(ShoppingState& shopping, MarketStall& stall, std::span<const SearchFilter> filters,
                       bool remember);

// Opens the price history pop-up on the item, or tells the refusal.
void load_price_history(ShoppingState& shopping, MarketStall& stall, ItemKey key, const TradeItem& item);

// Whether row a goes before row b in the column's order (ascending), or
// after it (descending); equal rows are neither.
bool item_result_order(const ItemResult& a, const ItemResult& b, const ItemCatalog& catalog, std::uint8_t column,
                       bool ascending);
// Sorts the results stably by `results_sort`; the picked and open rows
// follow their items.
void sort_results(ShoppingState& shopping, const ItemCatalog& catalog);
// A header click: the same column flips, another sorts ascending.
void click_results_header(ShoppingState& shopping, const ItemCatalog& catalog, std::uint8_t column);

// Takes the row out, moving the later rows up.
ItemResult remove_result(std::vector<ItemResult>& results, std::size_t index);
inline MarketListing copy_listing(const MarketListing& listing) { return listing; }

// The key and item a saved search's words name, for its price history: the
// first gear kind found (with the search's rarity), else the first item id.
struct NamedItem {
  ItemKey key;
  TradeItem item;
};
std::optional<NamedItem> item_named_by(const SearchFilter& search, const ItemCatalog& catalog);

// A buy or bid that went through takes the listing out of the open row; an
// emptied row leaves the results and closes the panel.
void listing_gone(ShoppingState& shopping, std::string_view listing_id);

// "Item\tLowest\tTypical\tUp" and one line a row.
std::string export_results_text(const std::vector<ItemResult>& results, const ItemCatalog& catalog);

}  // namespace brusk::app::trading_post
