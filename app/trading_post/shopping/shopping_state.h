#pragma once
// The Shopping tab's record: the search box, the shopping lists and recent
// searches, the results of the last search and the pop-ups' fields.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/trading_post/market.h"
#include "app/trading_post/search_text.h"
#include "app/trading_post/settings.h"

namespace brusk::app::trading_post {

// One item found, with everything up for it.
struct ItemResult {
  std::vector<MarketListing> listings;  // cheapest for one first
  ItemKey key;
  TradeItem item;  // the first listing's item, without a count unless gear
  std::uint32_t lowest = 0;   // for one
  std::uint32_t typical = 0;  // the highest usual price for one
  std::uint8_t level_low = 1;
  std::uint8_t level_high = 1;
};

struct PriceHistory {
  std::string item_name;
  std::vector<DayPrice> days;  // newest first
};

enum class ListNameKind : std::uint8_t { New = 0, Rename = 1, None = 2 };
// The list name pop-up: a Rename names its list by the list's id.
struct ListNameRequest {
  ListNameKind kind = ListNameKind::None;
  std::uint64_t list_id = 0;
  std::string text;
};

struct ResultsSort {
  std::uint8_t column = 0;  // 0 Item, 1 Levels, 2 Lowest, 3 Typical, 4 Up
  bool ascending = true;
  bool operator==(const ResultsSort&) const = default;
};

enum ListsView : std::uint8_t { kListsView = 0, kRecentsView = 1 };

struct ShoppingState {
  std::string search_words;
  bool words_exact = false;
  std::vector<ShoppingList> lists;
  std::size_t picked_list = 0;
  std::uint8_t lists_view = kListsView;
  ListNameRequest list_name_request;
  std::vector<SearchFilter> recents;  // newest first, at most 20
  std::vector<ItemResult> results;
  std::optional<ResultsSort> results_sort;
  std::optional<std::size_t> picked_result;
  std::optional<std::size_t> open_result;     // the buy panel's row
  std::optional<std::size_t> picked_listing;  // the buy panel's pick
  bool searched = false;
  std::optional<SearchFilter> last_search;
  std::optional<SearchFilter> extended_draft;  // the extended search is open
  std::optional<PriceHistory> price_history;   // the price history is open
  std::optional<std::string> import_text;      // the import pop-up is open
};

}  // namespace brusk::app::trading_post
