/*
 * Does the Cancelling tab's work that isn't drawing. It loads the player's own listings from the
 * stall's market, takes one down and reloads, and runs the undercut scan that fills scan_results
 * keyed by listing id. From that state it derives the next cancel target, the filtered row
 * positions, the totals and the time-left text. reload_own_listings drops scan results for
 * listings that are gone, so the target search and the table never see them. Failures go to
 * stall.refuse and successes to stall.say.
 */
#include "app/trading_post/cancelling/cancelling.h"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "app/trading_post/text.h"
#include "app/trading_post/ui/texts.h"
#include "brusk-basics/text.h"

namespace brusk::app::trading_post {

void reload_own_listings(CancellingState& state, MarketStall& stall) {
  auto own = stall.market->own_listings();
  // On failure the list is emptied rather than left stale, and the error is shown.
  if (!own) {
    state.listings.clear();
    stall.refuse(own.error());
  } else {
    state.listings = std::move(own->mine);
  }
  // Drops scan results whose listing is no longer among the own listings, such as one just taken
  // down. This lets next_undercut_target move on to the following listing.
  if (!state.scan_results.empty())
    std::erase_if(state.scan_results, [&](const auto& entry) {
      return std::none_of(state.listings.begin(), state.listings.end(),
                          [&](const MarketListing& l) { return l.listing_id == entry.first; });
    });
  // Set even after a failure, so cancelling_tab, which loads only while this is unset, does not
  // retry every frame.
  state.loaded = true;
}

void take_down_listing(CancellingState& state, MarketStall& stall, const std::string& listing_id) {
  // The name is read before cancelling because the reload afterwards removes the listing. An id
  // not in the list leaves the name empty.
  std::string name;
  for (const auto& l : state.listings)
    if (l.listing_id == listing_id) {
      name = stall.market->item_catalog().item_name_of(l.item);
      break;
    }
  const MarketError code = stall.market->cancel_listing(listing_id);
  // On failure nothing is reloaded and the list stays as it was.
  if (code != kMarketDone) {
    stall.refuse(code);
    return;
  }
  stall.say(fmt::format("{} taken down. It waits in your Post Box.", name));
  reload_own_listings(state, stall);
}

void undercut_scan(CancellingState& state, MarketStall& stall) {
  state.scan_results.clear();
  // Holds, per distinct item key, the per-one prices that other sellers ask. Each key is searched
  // once, however many own listings share it.
  std::vector<std::pair<ItemKey, std::vector<std::uint32_t>>> searched;  // others' prices for one
  for (const MarketListing& listing : state.listings) {
    // Gear (form 0) is marked NotScanned and never searched unless scan_gear is set.
    if (listing.item.form == 0 && !stall.settings.scan_gear) {
      state.scan_results[listing.listing_id] = {UndercutStatus::NotScanned, 0};
      continue;
    }
    const ItemKey key = key_of(listing.item);
    auto it = std::find_if(searched.begin(), searched.end(), [&](const auto& s) { return s.first == key; });
    if (it == searched.end()) {
      MarketQuery q;
      if (listing.item.gear_kind) q.gear_kinds.push_back(*listing.item.gear_kind);
      if (listing.item.item_id) q.item_ids.push_back(*listing.item.item_id);
      q.order = kCheapestForOne;
      q.form = listing.item.form == 0 ? 0 : 3;
      std::vector<std::uint32_t> prices;
      // Only other sellers' listings with the same key count. A failed search leaves prices empty,
      // so the listing comes out Cheapest.
      if (auto page = stall.market->search(q))
        for (const auto& other : page->listings)
          if (!other.own && key_of(other.item) == key) prices.push_back(buy_now_for_one(other));
      searched.emplace_back(key, std::move(prices));
      it = searched.end() - 1;
    }
    const std::uint32_t mine = buy_now_for_one(listing);
    std::size_t cheaper = 0;
    std::uint32_t lowest = std::numeric_limits<std::uint32_t>::max();
    for (std::uint32_t p : it->second)
      if (p < mine) {
        ++cheaper;
        lowest = std::min(lowest, p);
      }
    // At least one cheaper seller is needed even when ahead is 0. With ahead 2, mine 100 and
    // others at 90, 95 and 120, cheaper is 2, so the listing is Undercut with lowest 90.
    const std::size_t threshold = std::max<std::size_t>(stall.settings.ahead, 1);
    state.scan_results[listing.listing_id] =
        cheaper >= threshold ? ScanResult{UndercutStatus::Undercut, lowest} : ScanResult{UndercutStatus::Cheapest, 0};
  }
  const auto undercut = std::count_if(state.scan_results.begin(), state.scan_results.end(),
                                      [](const auto& e) { return e.second.status == UndercutStatus::Undercut; });
  stall.say(fmt::format("Scan done: {} of your listings {} undercut.", undercut, undercut == 1 ? "is" : "are"));
}

std::optional<std::string> next_undercut_target(const CancellingState& state) {
  if (state.scan_results.empty()) return std::nullopt;
  for (const auto& l : state.listings) {
    // Listings with a bid are skipped because they can't be cancelled. The first match in list
    // order wins.
    if (l.current_bid != 0) continue;
    auto it = state.scan_results.find(l.listing_id);
    if (it != state.scan_results.end() && it->second.status == UndercutStatus::Undercut) return l.listing_id;
  }
  return std::nullopt;
}

std::vector<std::size_t> shown_rows(const CancellingState& state, const ItemCatalog& catalog) {
  // This is a case-insensitive substring test; a filter that trims to empty shows every row. The
  // result holds indexes into listings.
  const std::string filter = basics::unicode_lower(trim(state.filter_text));
  std::vector<std::size_t> rows;
  for (std::size_t i = 0; i < state.listings.size(); ++i)
    if (filter.empty() || basics::unicode_lower(catalog.item_name_of(state.listings[i].item)).find(filter) !=
                              std::string::npos)
      rows.push_back(i);
  return rows;
}

CancellingTotals cancelling_totals(const CancellingState& state, const std::optional<MarketTerms>& terms) {
  CancellingTotals t;
  t.count = state.listings.size();
  // Without market terms the limit falls back to 10.
  t.limit = terms ? terms->listing_limit : 10;
  for (const auto& l : state.listings) t.on_sale += l.buy_now_price;
  return t;
}

std::string time_left_cell(const MarketListing& listing, std::uint64_t now) {
  if (!listing.end_time) return std::string(time_left_text(listing.time_left));
  // An end time already passed reads as 0. For example, 5400 s left gives "1 h 30 min" and 3599 s
  // gives "59 min".
  const std::uint64_t left = *listing.end_time > now ? *listing.end_time - now : 0;
  if (left < 3600) return fmt::format("{} min", left / 60);
  return fmt::format("{} h {} min", left / 3600, (left / 60) % 60);
}

}  // namespace brusk::app::trading_post
