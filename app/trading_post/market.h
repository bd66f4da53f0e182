#pragma once
// The Trading Post's one door to the game's market: the records that pass
// through it, its result codes with their texts, and the market that is
// closed to every request. Everything here is plain data and calls made on
// the interface thread inside a frame.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brusk::app::trading_post {

class ItemCatalog;

// One item as the market describes it. Form 0 is a gear piece (gear kind,
// rarity, level and two attributes), 1 and 2 an item known by its name
// alone, 3 an item by its id.
struct TradeItem {
  std::optional<std::string> name;
  std::optional<std::uint32_t> item_id;
  std::optional<std::uint16_t> gear_kind;
  std::optional<std::uint16_t> stack_count;
  std::optional<std::uint8_t> rarity;
  std::optional<std::uint8_t> attribute_a;
  std::optional<std::uint8_t> attribute_b;
  std::optional<std::uint8_t> level;
  std::uint8_t form = 3;
  bool operator==(const TradeItem&) const = default;
};

// The short identity of an item for matching: level, count and attributes
// play no part.
struct ItemKey {
  std::optional<std::string> name;
  std::optional<std::uint32_t> item_id;
  std::optional<std::uint16_t> gear_kind;
  std::optional<std::uint8_t> rarity;
  std::uint8_t form = 3;
  bool operator==(const ItemKey&) const = default;
};
ItemKey key_of(const TradeItem& item);

struct MarketListing {
  std::optional<std::uint64_t> end_time;
  std::string listing_id;
  std::string seller;
  TradeItem item;
  std::uint32_t start_price = 0;
  std::uint32_t current_bid = 0;  // 0: no bid
  std::uint32_t next_bid = 0;
  std::uint32_t buy_now_price = 0;  // the whole listing
  std::uint32_t usual_price = 0;    // the whole listing
  bool own = false;
  bool own_bid = false;
  std::uint8_t time_left = 0;  // 0 under 30 min, 1 under 2 h, 2 under 12 h, 3+ over 12 h
  bool operator==(const MarketListing&) const = default;
};

// A whole-listing price shared out over the item's stack count (absent or 0
// counting as 1), rounded down.
std::uint32_t price_for_one(std::uint32_t whole, const TradeItem& item);
inline std::uint32_t buy_now_for_one(const MarketListing& l) { return price_for_one(l.buy_now_price, l.item); }
inline std::uint32_t usual_for_one(const MarketListing& l) { return price_for_one(l.usual_price, l.item); }

struct BagItem {
  std::optional<std::string> stack_key;
  TradeItem item;
  std::uint16_t quantity = 0;
  bool operator==(const BagItem&) const = default;
};

enum LedgerOutcome : std::uint8_t { kOnSale = 0, kSold = 1, kUnsold = 2, kCancelled = 3 };
struct LedgerEntry {
  TradeItem item;
  std::uint64_t time = 0;
  std::uint32_t price = 0;
  std::uint8_t outcome = kOnSale;
  bool operator==(const LedgerEntry&) const = default;
};

struct DayPrice {
  std::uint32_t day = 0;  // days since 1970-01-01
  std::uint32_t cheapest = 0;
  std::uint32_t middle = 0;
  std::uint32_t highest = 0;
  std::uint32_t sold = 0;
  std::uint32_t listed = 0;
  bool operator==(const DayPrice&) const = default;
};

struct MarketTerms {
  std::optional<std::string> trading_name;
  std::uint8_t listing_limit = 0;
  std::uint8_t own_listing_count = 0;
  bool bidding_open = false;
  std::uint8_t deposit_percent = 0;
  std::uint8_t market_cut_percent = 0;
  std::uint8_t durations[3] = {0, 0, 0};
  std::uint32_t gold_pay_in_left = 0;
  std::uint8_t market_state = 0;  // 0 open, 1 trading paused, 2 closed
  std::uint64_t market_now = 0;
};

// Sort orders of a search.
enum SearchOrder : std::uint8_t {
  kSoonestEnding = 0,
  kNewestFirst = 1,
  kCheapestForOne = 2,
  kDearestForOne = 3,
  kRarestFirst = 4,
};
inline constexpr std::uint8_t kAnyForm = 255;

struct MarketQuery {
  std::vector<std::uint16_t> gear_kinds;
  std::vector<std::string> names;
  std::vector<std::uint32_t> item_ids;
  std::optional<std::uint8_t> slot;
  std::optional<std::uint8_t> klass;  // the class
  std::uint16_t page = 0;             // 50 listings a page
  std::uint8_t order = kSoonestEnding;
  std::uint8_t form = kAnyForm;
  std::uint8_t lowest_rarity = 0;
  std::uint8_t level_min = 1;
  std::uint8_t level_max = 60;
};
inline constexpr std::size_t kSearchPageSize = 50;

struct SearchPage {
  std::vector<MarketListing> listings;
  bool more = false;
};

struct OwnListings {
  std::vector<MarketListing> mine;
  std::vector<MarketListing> bidding;
};

struct ListingRequest {
  std::optional<std::string> stack_key;
  std::optional<std::uint32_t> item_id;
  std::optional<std::uint16_t> quantity;  // absent: the whole stack
  std::uint32_t start_price = 0;
  std::uint32_t buy_now_price = 0;
  std::uint8_t duration_hours = 24;
  bool operator==(const ListingRequest&) const = default;
};

struct PostedListing {
  std::string listing_id;
  std::uint64_t end_time = 0;
  std::uint32_t deposit = 0;
};

struct ListingOffer {
  std::string listing_id;
  std::uint32_t gold = 0;
};

struct PurseAndPostBox {
  std::uint64_t purse = 0;
  std::uint32_t post_box = 0;
};

// A market result code: 255 is done, every other value a refusal.
using MarketError = std::uint8_t;
inline constexpr MarketError kMarketDone = 255;
inline constexpr MarketError kMarketClosed = 13;
template <class T>
using MarketResult = std::expected<T, MarketError>;

// The player's text for a result code (the empty text for 255).
std::string_view market_error_text(MarketError code);

// The market. One object per page state; every call is synchronous and its
// answers are copies the caller keeps.
class Market {
 public:
  virtual ~Market() = default;
  virtual bool is_sample() const = 0;
  virtual bool is_live() const = 0;
  virtual void tab_opened() = 0;
  // The account key naming the per-account settings file; none: no file.
  virtual std::optional<std::string> settings_key() const = 0;
  virtual std::uint64_t sale_gold_waiting() = 0;
  // The purse afterwards.
  virtual MarketResult<std::uint64_t> keep_sale_gold() = 0;
  // How much more may go home today.
  virtual MarketResult<std::uint64_t> send_gold_home(std::uint32_t amount) = 0;
  // Lives as long as the market.
  virtual const ItemCatalog& item_catalog() const = 0;
  virtual std::optional<MarketTerms> market_terms() = 0;
  virtual std::vector<BagItem> bag_items() = 0;
  virtual PurseAndPostBox purse_and_post_box() = 0;
  virtual MarketResult<SearchPage> search(const MarketQuery& query) = 0;
  virtual MarketResult<OwnListings> own_listings() = 0;
  // Newest day first.
  virtual MarketResult<std::vector<DayPrice>> price_history(const ItemKey& key) = 0;
  virtual MarketResult<PostedListing> post_listing(const ListingRequest& request) = 0;
  virtual MarketError buy_now(const ListingOffer& offer) = 0;
  virtual MarketResult<void> place_bid(const ListingOffer& offer) = 0;
  virtual MarketError cancel_listing(std::string_view listing_id) = 0;
  // Newest first.
  virtual std::vector<LedgerEntry> ledger_entries() = 0;
};

// Refuses every request as closed and holds nothing.
class ClosedMarket final : public Market {
 public:
  bool is_sample() const override { return false; }
  bool is_live() const override { return false; }
  void tab_opened() override {}
  std::optional<std::string> settings_key() const override { return std::nullopt; }
  std::uint64_t sale_gold_waiting() override { return 0; }
  MarketResult<std::uint64_t> keep_sale_gold() override { return std::unexpected(kMarketClosed); }
  MarketResult<std::uint64_t> send_gold_home(std::uint32_t) override { return std::unexpected(kMarketClosed); }
  const ItemCatalog& item_catalog() const override;
  std::optional<MarketTerms> market_terms() override { return std::nullopt; }
  std::vector<BagItem> bag_items() override { return {}; }
  PurseAndPostBox purse_and_post_box() override { return {}; }
  MarketResult<SearchPage> search(const MarketQuery&) override { return std::unexpected(kMarketClosed); }
  MarketResult<OwnListings> own_listings() override { return std::unexpected(kMarketClosed); }
  MarketResult<std::vector<DayPrice>> price_history(const ItemKey&) override { return std::unexpected(kMarketClosed); }
  MarketResult<PostedListing> post_listing(const ListingRequest&) override { return std::unexpected(kMarketClosed); }
  MarketError buy_now(const ListingOffer&) override { return kMarketClosed; }
  MarketResult<void> place_bid(const ListingOffer&) override { return std::unexpected(kMarketClosed); }
  MarketError cancel_listing(std::string_view) override { return kMarketClosed; }
  std::vector<LedgerEntry> ledger_entries() override { return {}; }
};

}  // namespace brusk::app::trading_post
