#pragma once
// The made-up market that developers and preview starts trade on: listings,
// sellers, prices, bag stacks and ledger rows in memory. Nothing is sent or
// saved; it starts over whenever the page state does.
#include <cstdint>
#include <string>
#include <vector>

#include "app/trading_post/market.h"

namespace brusk::app::trading_post {

inline constexpr std::uint64_t kSampleClock = 1794754800;  // 2026-11-15 15:00 UTC
inline constexpr std::uint32_t kSampleToday = 20772;       // that day, counted from 1970-01-01

class SampleMarket final : public Market {
 public:
  // Filled with the sample's data.
  SampleMarket();

  std::vector<MarketListing> listings;
  std::vector<BagItem> bag;
  std::vector<LedgerEntry> ledger;  // newest first
  std::uint64_t purse = 18450;
  std::uint64_t next_listing_number = 1;
  std::uint32_t post_box = 3;

  // Gold for one of an item, and of an item key (gear at a fixed level).
  static std::uint32_t usual_price(const TradeItem& item);
  static std::uint32_t usual_price(const ItemKey& key);
  void add_sample_listing(const TradeItem& item, std::string seller, std::uint32_t price, std::uint8_t time_left,
                          bool own);

  bool is_sample() const override { return true; }
  bool is_live() const override { return false; }
  void tab_opened() override {}
  std::optional<std::string> settings_key() const override { return std::nullopt; }
  std::uint64_t sale_gold_waiting() override { return 0; }
  MarketResult<std::uint64_t> keep_sale_gold() override { return std::unexpected(kMarketClosed); }
  MarketResult<std::uint64_t> send_gold_home(std::uint32_t) override { return std::unexpected(kMarketClosed); }
  const ItemCatalog& item_catalog() const override;
  std::optional<MarketTerms> market_terms() override;
  std::vector<BagItem> bag_items() override { return bag; }
  PurseAndPostBox purse_and_post_box() override { return {purse, post_box}; }
  MarketResult<SearchPage> search(const MarketQuery& query) override;
  MarketResult<OwnListings> own_listings() override;
  MarketResult<std::vector<DayPrice>> price_history(const ItemKey& key) override;
  MarketResult<PostedListing> post_listing(const ListingRequest& request) override;
  MarketError buy_now(const ListingOffer& offer) override;
  MarketResult<void> place_bid(const ListingOffer&) override { return std::unexpected(MarketError{14}); }
  MarketError cancel_listing(std::string_view listing_id) override;
  std::vector<LedgerEntry> ledger_entries() override { return ledger; }
};

}  // namespace brusk::app::trading_post
