/*
 * A Market for tests whose every answer is a public field the test sets beforehand, so a test
 * scripts the market by assigning to those fields before calling the page code. Calls that change
 * or fetch market data push their name onto calls and their argument onto a matching vector
 * (queries, posts, buys, bids, cancels, sent_home, history_keys), so a test can check both how
 * many calls were made and what was sent. FakeStall puts one inside a MarketStall that owns it and
 * keeps a raw pointer for scripting.
 */
#pragma once
// A market for tests: answers what the test scripts, records every call,
// and can carry a settings key and claim to trade for real.
#include <deque>
#include <string>
#include <vector>

#include "app/trading_post/catalog.h"
#include "app/trading_post/market.h"
#include "app/trading_post/stall.h"

namespace brusk::app::trading_post::testing {

class FakeMarket final : public Market {
 public:
  bool live = false;
  bool sample = false;
  std::optional<std::string> key;
  std::uint64_t waiting = 0;
  // Error 13 is the code the page reports as "The Trading Post is closed right now.", so keeping
  // or sending gold is refused unless a test scripts otherwise.
  MarketResult<std::uint64_t> keep_answer = std::unexpected(MarketError{13});
  MarketResult<std::uint64_t> send_home_answer = std::unexpected(MarketError{13});
  std::optional<MarketTerms> terms;
  std::vector<BagItem> bags;
  PurseAndPostBox purse{0, 0};
  // Each search takes the next scripted answer, or the fallback when none is left.
  std::deque<MarketResult<SearchPage>> search_answers;
  // When the queue is empty, a search succeeds with an empty page unless a test sets this.
  MarketResult<SearchPage> search_fallback = SearchPage{};
  MarketResult<OwnListings> own_answer = OwnListings{};
  MarketResult<std::vector<DayPrice>> history_answer = std::vector<DayPrice>{};
  // A post succeeds with listing id "p1" unless a test sets otherwise.
  MarketResult<PostedListing> post_answer = PostedListing{"p1", 0, 1};
  MarketError buy_answer = kMarketDone;
  MarketResult<void> bid_answer = {};
  MarketError cancel_answer = kMarketDone;
  std::vector<LedgerEntry> ledger;

  // Only the calls that push here are counted. Reads such as is_live, settings_key,
  // purse_and_post_box, market_terms, item_catalog and ledger_entries leave no record.
  std::vector<std::string> calls;
  std::vector<MarketQuery> queries;
  std::vector<ListingRequest> posts;
  std::vector<ListingOffer> buys, bids;
  std::vector<std::string> cancels;
  std::vector<std::uint32_t> sent_home;
  std::vector<ItemKey> history_keys;

  // Counts exact name matches among the recorded calls, so count("search") is the number of
  // searches sent.
  int count(std::string_view call) const {
    int n = 0;
    for (const auto& c : calls) n += c == call;
    return n;
  }

  bool is_sample() const override { return sample; }
  bool is_live() const override { return live; }
  void tab_opened() override { calls.push_back("tab_opened"); }
  std::optional<std::string> settings_key() const override { return key; }
  std::uint64_t sale_gold_waiting() override { return waiting; }
  MarketResult<std::uint64_t> keep_sale_gold() override {
    calls.push_back("keep_sale_gold");
    return keep_answer;
  }
  MarketResult<std::uint64_t> send_gold_home(std::uint32_t amount) override {
    calls.push_back("send_gold_home");
    sent_home.push_back(amount);
    return send_home_answer;
  }
  const ItemCatalog& item_catalog() const override { return built_in_catalog(); }
  std::optional<MarketTerms> market_terms() override { return terms; }
  std::vector<BagItem> bag_items() override {
    calls.push_back("bag_items");
    return bags;
  }
  PurseAndPostBox purse_and_post_box() override { return purse; }
  // Scripted answers are used first in order, one per search; after that, every search gets the
  // fallback.
  MarketResult<SearchPage> search(const MarketQuery& q) override {
    calls.push_back("search");
    queries.push_back(q);
    if (search_answers.empty()) return search_fallback;
    // The front answer is copied before it is popped, because the reference would not survive
    // pop_front.
    auto a = search_answers.front();
    search_answers.pop_front();
    return a;
  }
  MarketResult<OwnListings> own_listings() override {
    calls.push_back("own_listings");
    return own_answer;
  }
  MarketResult<std::vector<DayPrice>> price_history(const ItemKey& k) override {
    calls.push_back("price_history");
    history_keys.push_back(k);
    return history_answer;
  }
  MarketResult<PostedListing> post_listing(const ListingRequest& r) override {
    calls.push_back("post_listing");
    posts.push_back(r);
    return post_answer;
  }
  MarketError buy_now(const ListingOffer& o) override {
    calls.push_back("buy_now");
    buys.push_back(o);
    return buy_answer;
  }
  MarketResult<void> place_bid(const ListingOffer& o) override {
    calls.push_back("place_bid");
    bids.push_back(o);
    return bid_answer;
  }
  MarketError cancel_listing(std::string_view id) override {
    calls.push_back("cancel_listing");
    cancels.emplace_back(id);
    return cancel_answer;
  }
  std::vector<LedgerEntry> ledger_entries() override { return ledger; }
};

// A stall around a FakeMarket the test scripts.
struct FakeStall {
  MarketStall stall;
  // The pointer stays valid only while stall.market still owns this FakeMarket.
  FakeMarket* fake = nullptr;
  FakeStall() {
    auto m = std::make_unique<FakeMarket>();
    fake = m.get();
    stall.market = std::move(m);
  }
};

// Small record makers.
inline TradeItem potion(std::uint32_t id, std::optional<std::uint16_t> count) {
  // Potions are form 3 and carry an optional stack count; gear pieces are form 0 with kind, rarity
  // and level instead.
  TradeItem t;
  t.form = 3;
  t.item_id = id;
  t.stack_count = count;
  return t;
}
inline TradeItem gear_piece(std::uint16_t kind, std::uint8_t rarity, std::uint8_t level) {
  TradeItem t;
  t.form = 0;
  t.gear_kind = kind;
  t.rarity = rarity;
  t.level = level;
  return t;
}
inline MarketListing listing(std::string id, TradeItem item, std::uint32_t buy_now, bool own = false,
                             std::string seller = "Marrow") {
  MarketListing l;
  l.listing_id = std::move(id);
  l.seller = std::move(seller);
  l.item = std::move(item);
  // The start price, next bid and buy-now price all start equal. The seller defaults to "Marrow"
  // and `own` to false, so other sellers' listings need no extra arguments.
  l.start_price = l.next_bid = l.buy_now_price = buy_now;
  l.own = own;
  return l;
}

}  // namespace brusk::app::trading_post::testing
