/*
 * Builds market queries from search filters, runs them, and groups the returned listings into one
 * result row per item, then keeps those rows sorted and in step with purchases. run_market_search
 * clears the results and both row picks, queries once per filter, drops listings by kind and
 * price, and works out each row's lowest, typical and level range. sort_results reorders rows by
 * the chosen column, and it and listing_gone keep the picked and open row indices on the same
 * items. Each row's listings stay cheapest-for-one first, which listing_gone relies on when it
 * reads the new lowest.
 */
#include "app/trading_post/shopping/search.h"

#include <algorithm>
#include <numeric>

#include <fmt/format.h>

#include "app/trading_post/shopping/lists.h"
#include "app/trading_post/text.h"

namespace brusk::app::trading_post {

SearchFilter current_search_filter(const ShoppingState& shopping) {
  SearchFilter f;
  // The other filters from the last search are kept only while the word box still holds its words.
  // After new words are typed, only words and exact are carried over.
  if (shopping.last_search && shopping.last_search->words == shopping.search_words) f = *shopping.last_search;
  f.words = shopping.search_words;
  f.exact = shopping.words_exact;
  return f;
}

MarketQuery query_for(const SearchFilter& filter, const FoundItems& named) {
  MarketQuery q;
  q.gear_kinds = named.gear_kinds;
  q.item_ids = named.item_ids;
  q.slot = filter.slot;
  q.klass = filter.klass;
  q.page = 0;
  q.order = kCheapestForOne;
  // Only gear (0) and everything else (3) can be asked of the market; the finer kind is checked on
  // the results in run_market_search.
  q.form = filter.kind == kAnyKind ? kAnyForm : filter.kind == 0 ? 0 : 3;
  q.lowest_rarity = filter.rarity;
  q.level_min = filter.level_low;
  q.level_max = filter.level_high;
  // Price bounds and quantity are not part of the query; prices are filtered after the results
  // come back.
  return q;
}

void run_market_search(ShoppingState& shopping, MarketStall& stall, std::span<const SearchFilter> filters,
                       bool remember) {
  shopping.results.clear();
  shopping.picked_result.reset();
  shopping.open_result.reset();
  shopping.searched = true;
  std::optional<MarketError> last_error;
  Market& market = *stall.market;
  const ItemCatalog& catalog = market.item_catalog();
  for (const SearchFilter& filter : filters) {
    FoundItems named;
    // A filter with words that name no item is skipped without a query. Empty words put no name
    // limit on the query.
    if (!trim(filter.words).empty()) {
      named = catalog.find_items_by_name(filter.words, filter.exact);
      if (named.empty()) continue;
    }
    auto page = market.search(query_for(filter, named));
    if (!page) {
      // Only the last error is kept, and any error replaces the found-count message even when
      // other filters found items.
      last_error = page.error();
      continue;
    }
    for (MarketListing& listing : page->listings) {
      if (filter.kind != kAnyKind && catalog.item_category(listing.item) != filter.kind) continue;
      const std::uint32_t each = buy_now_for_one(listing);
      // price_low 0 passes every price, and price_high 0 means no upper bound.
      if (each < filter.price_low || (filter.price_high != 0 && each > filter.price_high)) continue;
      const ItemKey key = key_of(listing.item);
      auto row = std::find_if(shopping.results.begin(), shopping.results.end(),
                              [&](const ItemResult& r) { return r.key == key; });
      if (row == shopping.results.end()) {
        ItemResult fresh;
        fresh.key = key;
        fresh.item = listing.item;
        // For anything but gear, the row's item drops its stack count, so the row stands for the
        // item, not one stack.
        if (fresh.item.form != 0) fresh.item.stack_count.reset();
        shopping.results.push_back(std::move(fresh));
        row = shopping.results.end() - 1;
      }
      row->listings.push_back(std::move(listing));
    }
  }
  for (ItemResult& row : shopping.results) {
    std::stable_sort(row.listings.begin(), row.listings.end(),
                     [](const MarketListing& a, const MarketListing& b) { return buy_now_for_one(a) < buy_now_for_one(b); });
    // A row is created only while adding a listing, so front() always exists and, after the sort,
    // is the cheapest for one.
    row.lowest = buy_now_for_one(row.listings.front());
    row.typical = 0;
    // Starting at 255 and 0 lets the first listing set both ends; a listing with no level counts
    // as level 1.
    row.level_low = 255;
    row.level_high = 0;
    for (const MarketListing& l : row.listings) {
      row.typical = std::max(row.typical, usual_for_one(l));
      const std::uint8_t level = l.item.level.value_or(1);
      row.level_low = std::min(row.level_low, level);
      row.level_high = std::max(row.level_high, level);
    }
  }
  if (shopping.results_sort) sort_results(shopping, catalog);
  if (!last_error) {
    const std::size_t n = shopping.results.size();
    stall.say(fmt::format("{} {} found.", n, n == 1 ? "item" : "items"));
  } else {
    stall.refuse(*last_error);
  }
  // Only a single filter is remembered, since one filter is what last_search can hold.
  if (remember && filters.size() == 1) {
    remember_search(shopping, stall, filters[0]);
    shopping.last_search = filters[0];
  }
}

void load_price_history(ShoppingState& shopping, MarketStall& stall, ItemKey key, const TradeItem& item) {
  std::string name = stall.market->item_catalog().item_name_of(item);
  auto days = stall.market->price_history(key);
  if (!days) {
    stall.refuse(days.error());
    return;
  }
  shopping.price_history = PriceHistory{std::move(name), std::move(*days)};
}

// Column 0 sorts by name, 1 by the level range (low first, then high), 2 by lowest, 3 by typical,
// and any other column by listing count. Descending swaps the arguments, so the order stays
// strict.
bool item_result_order(const ItemResult& a, const ItemResult& b, const ItemCatalog& catalog, std::uint8_t column,
                       bool ascending) {
  auto less = [&](const ItemResult& x, const ItemResult& y) {
    switch (column) {
      case 0:
        return catalog.item_name_of(x.item) < catalog.item_name_of(y.item);
      case 1:
        return std::pair(x.level_low, x.level_high) < std::pair(y.level_low, y.level_high);
      case 2:
        return x.lowest < y.lowest;
      case 3:
        return x.typical < y.typical;
      default:
        return x.listings.size() < y.listings.size();
    }
  };
  return ascending ? less(a, b) : less(b, a);
}

void sort_results(ShoppingState& shopping, const ItemCatalog& catalog) {
  if (!shopping.results_sort) return;
  const ResultsSort sort = *shopping.results_sort;
  std::vector<std::size_t> order(shopping.results.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Names are worked out once, not at every comparison.
  std::vector<std::string> names;
  if (sort.column == 0) {
    names.reserve(order.size());
    for (const auto& r : shopping.results) names.push_back(catalog.item_name_of(r.item));
  }
  // Stable, so rows that compare equal keep their order from before.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (sort.column == 0) return sort.ascending ? names[a] < names[b] : names[b] < names[a];
    return item_result_order(shopping.results[a], shopping.results[b], catalog, sort.column, sort.ascending);
  });
  std::vector<ItemResult> sorted;
  sorted.reserve(order.size());
  std::vector<std::size_t> moved_to(order.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    // moved_to maps old index to new. For order 2, 0, 1 it gives moved_to[2] = 0, moved_to[0] = 1
    // and moved_to[1] = 2, so a picked row 0 becomes 1.
    moved_to[order[i]] = i;
    sorted.push_back(std::move(shopping.results[order[i]]));
  }
  shopping.results = std::move(sorted);
  // The highlighted row and the buy panel stay on their items.
  for (auto* pick : {&shopping.picked_result, &shopping.open_result})
    if (*pick && **pick < moved_to.size()) *pick = moved_to[**pick];
}

void click_results_header(ShoppingState& shopping, const ItemCatalog& catalog, std::uint8_t column) {
  // Clicking the sorted column again flips its direction; a new column starts ascending.
  if (shopping.results_sort && shopping.results_sort->column == column)
    shopping.results_sort->ascending = !shopping.results_sort->ascending;
  else
    shopping.results_sort = ResultsSort{column, true};
  sort_results(shopping, catalog);
}

// `index` must be in range; the removed row is moved out and returned.
ItemResult remove_result(std::vector<ItemResult>& results, std::size_t index) {
  ItemResult r = std::move(results[index]);
  results.erase(results.begin() + static_cast<std::ptrdiff_t>(index));
  return r;
}

std::optional<NamedItem> item_named_by(const SearchFilter& search, const ItemCatalog& catalog) {
  const FoundItems found = catalog.find_items_by_name(search.words, search.exact);
  NamedItem n;
  // Gear matches win over item IDs, and only the first match of each is used. Gear gets level 1
  // and zero attributes, other items form 3 with a stack of 1.
  if (!found.gear_kinds.empty()) {
    n.key.form = n.item.form = 0;
    n.key.gear_kind = n.item.gear_kind = found.gear_kinds.front();
    n.key.rarity = n.item.rarity = search.rarity;
    n.item.level = 1;
    n.item.attribute_a = n.item.attribute_b = 0;
    return n;
  }
  if (!found.item_ids.empty()) {
    n.key.form = n.item.form = 3;
    n.key.item_id = n.item.item_id = found.item_ids.front();
    n.item.stack_count = 1;
    return n;
  }
  return std::nullopt;
}

void listing_gone(ShoppingState& shopping, std::string_view listing_id) {
  // Only the open row is searched for the listing.
  if (shopping.open_result && *shopping.open_result < shopping.results.size()) {
    ItemResult& row = shopping.results[*shopping.open_result];
    std::erase_if(row.listings, [&](const MarketListing& l) { return l.listing_id == listing_id; });
    if (!row.listings.empty()) {
      // The listings are still in cheapest-for-one order, so the new front is the new lowest.
      row.lowest = buy_now_for_one(row.listings.front());
    } else {
      row.lowest = 0;
      const std::size_t gone = *shopping.open_result;
      remove_result(shopping.results, gone);
      shopping.open_result.reset();
      // The highlighted row keeps its item when a row above it goes.
      if (shopping.picked_result) {
        if (*shopping.picked_result == gone) shopping.picked_result.reset();
        else if (*shopping.picked_result > gone) --*shopping.picked_result;
      }
    }
  }
  // The listing pick goes back to the first listing, the cheapest left.
  shopping.picked_listing = 0;
}

std::string export_results_text(const std::vector<ItemResult>& results, const ItemCatalog& catalog) {
  // Tab-separated, one header line and one line per result; names are written as they are. Up is
  // the number of listings.
  std::string out = "Item\tLowest\tTypical\tUp\n";
  for (const auto& r : results)
    out += fmt::format("{}\t{}\t{}\t{}\n", catalog.item_name_of(r.item), r.lowest, r.typical, r.listings.size());
  return out;
}

}  // namespace brusk::app::trading_post
