#pragma once
// The Cancelling tab's record and its work besides drawing: loading the
// own listings, the name filter, the undercut scan, taking listings down
// and the totals line.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/trading_post/catalog.h"
#include "app/trading_post/stall.h"

namespace brusk::app::trading_post {

enum class UndercutStatus : std::uint32_t { Cheapest = 0, Undercut = 1, NotScanned = 2 };
struct ScanResult {
  UndercutStatus status = UndercutStatus::NotScanned;
  std::uint32_t cheapest_other = 0;  // for one; with Undercut
  bool operator==(const ScanResult&) const = default;
};

struct CancellingState {
  std::optional<std::size_t> selected_row;  // among the shown rows
  std::string filter_text;
  std::vector<MarketListing> listings;
  std::map<std::string, ScanResult, std::less<>> scan_results;
  bool loaded = false;
};

void reload_own_listings(CancellingState& state, MarketStall& stall);
void take_down_listing(CancellingState& state, MarketStall& stall, const std::string& listing_id);
// Searches each distinct item once and marks every own listing.
void undercut_scan(CancellingState& state, MarketStall& stall);
// The first listing without a bid that the last scan found undercut.
std::optional<std::string> next_undercut_target(const CancellingState& state);
// Positions of the listings whose name holds the filter text.
std::vector<std::size_t> shown_rows(const CancellingState& state, const ItemCatalog& catalog);

struct CancellingTotals {
  std::size_t count = 0;
  std::size_t limit = 10;
  std::uint64_t on_sale = 0;  // the buy-now prices added up
};
CancellingTotals cancelling_totals(const CancellingState& state, const std::optional<MarketTerms>& terms);

// The Time left cell: minutes and hours left to the end time, else the
// bucket's words.
std::string time_left_cell(const MarketListing& listing, std::uint64_t now);

}  // namespace brusk::app::trading_post
