/*
 * An in-memory market with made-up data. The constructor fills its listings, ledger and bag from
 * fixed tables and price formulas. Search, own-listing and history queries read those collections.
 * Posting, buying and cancelling change listings, bag, ledger, purse and post_box directly.
 * Listing ids come from one counter as fixed-width hex, so later listings compare greater as
 * strings. `build_market` chooses between this market and a ClosedMarket.
 */
#include "app/trading_post/sample/sample_market.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "app/trading_post/catalog.h"
#include "app/trading_post/stall.h"

namespace brusk::app::trading_post {

namespace {

// Sellers are always picked by an index taken modulo 7.
constexpr std::array<std::string_view, 7> kSellers = {"Marrow", "Quillan", "Bettany", "Orrin",
                                                      "Fenwick", "Tamsin", "Corvel"};
constexpr std::string_view kYou = "You";
constexpr std::uint64_t kOwnListedAt = 1794736800;  // 2026-11-15 10:00 UTC

// Zero-padded to 16 hex digits so string order matches numeric order; base+3 under the listing
// base gives "5a00000000000003".
std::string hex_number(std::uint64_t base, std::uint64_t n) { return fmt::format("{:016x}", base + n); }

TradeItem gear(std::uint16_t kind, std::uint8_t rarity, std::uint8_t a, std::uint8_t b, std::uint8_t level) {
  TradeItem t;
  t.form = 0;
  t.gear_kind = kind;
  t.rarity = rarity;
  t.attribute_a = a;
  t.attribute_b = b;
  t.level = level;
  return t;
}

TradeItem by_id(std::uint32_t id, std::uint16_t count) {
  TradeItem t;
  t.form = 3;
  t.item_id = id;
  t.stack_count = count;
  return t;
}

// Three price bands. For example, 900101 leaves 6 modulo 7 and costs 66; 72100 costs 3000 and
// 72101 costs 3600; 71300 leaves 9 modulo 11 and costs 585.
std::uint32_t id_usual(std::uint32_t id) {
  if (id >= 900101 && id <= 900110 && id != 900106) return (id % 7) * 9 + 12;
  if (id == 72100 || id == 72101) return (id % 3) * 600 + 2400;
  return (id % 11) * 45 + 180;
}

// Rarity r weighs 3r²+1 (1 if missing) and the kind weighs (kind mod 7)·15+40. For rarity 2, kind
// 102 and level part 132: 13·100+132 = 1432.
std::uint32_t gear_usual(std::optional<std::uint8_t> rarity, std::optional<std::uint16_t> kind, std::uint32_t level_part) {
  const std::uint32_t r = rarity ? std::uint32_t(*rarity) * *rarity * 3 + 1 : 1;
  const std::uint32_t k = kind ? (*kind % 7) * 15 + 40 : 40;
  return r * k + level_part;
}

// A missing or zero stack count counts as one.
std::uint32_t count_of(const TradeItem& item) {
  return item.stack_count && *item.stack_count != 0 ? *item.stack_count : 1;
}

// The kind, id and name lists combine with OR: an item passes if any one of them names it, and
// when all three are empty they add no restriction. Slot and class filters need the kind's
// catalogue entry, and a class of 0 there fits any class. The rarity floor applies only to form-0
// items, with a missing rarity counted as 0. A missing level counts as 1.
bool matches(const MarketQuery& q, const TradeItem& item) {
  if (q.form != kAnyForm && item.form != q.form) return false;
  if (!q.gear_kinds.empty() || !q.item_ids.empty() || !q.names.empty()) {
    const bool kind = item.gear_kind && std::find(q.gear_kinds.begin(), q.gear_kinds.end(), *item.gear_kind) != q.gear_kinds.end();
    const bool id = item.item_id && std::find(q.item_ids.begin(), q.item_ids.end(), *item.item_id) != q.item_ids.end();
    const bool name = item.name && std::find(q.names.begin(), q.names.end(), *item.name) != q.names.end();
    if (!kind && !id && !name) return false;
  }
  const GearKind* g = item.gear_kind ? gear_kind_info(*item.gear_kind) : nullptr;
  if (q.slot && (!g || g->slot != *q.slot)) return false;
  if (q.klass && (!g || (g->klass != 0 && g->klass != *q.klass))) return false;
  if (item.form == 0 && item.rarity.value_or(0) < q.lowest_rarity) return false;
  const std::uint8_t level = item.level.value_or(1);
  return level >= q.level_min && level <= q.level_max;
}

}  // namespace

// An item's price grows by 6 per level; a key's uses a flat 120 in place of the level part.
std::uint32_t SampleMarket::usual_price(const TradeItem& item) {
  if (item.form != 0) return id_usual(item.item_id.value_or(0));
  return gear_usual(item.rarity, item.gear_kind, item.level ? std::uint32_t(*item.level) * 6 : 6);
}

std::uint32_t SampleMarket::usual_price(const ItemKey& key) {
  if (key.form != 0) return id_usual(key.item_id.value_or(0));
  return gear_usual(key.rarity, key.gear_kind, 120);
}

// Start price, next bid and buy-now all equal `price`, and the usual price is scaled by the stack
// count. An own listing ends (time_left·9+2) hours after the sample clock; for time_left 2 that is
// 20 hours.
void SampleMarket::add_sample_listing(const TradeItem& item, std::string seller, std::uint32_t price,
                                      std::uint8_t time_left, bool own) {
  MarketListing l;
  l.listing_id = hex_number(0x5A00000000000000ull, next_listing_number++);
  l.seller = std::move(seller);
  l.item = item;
  l.start_price = l.next_bid = l.buy_now_price = price;
  l.usual_price = usual_price(item) * count_of(item);
  l.own = own;
  l.time_left = time_left;
  if (own) l.end_time = kSampleClock + std::uint64_t((time_left * 9 + 2) % 256) * 3600;
  listings.push_back(std::move(l));
}

// Kinds 101 to 113 each get (w mod 3)+2 listings. Here b equals `gear_usual` with 6 per level, and
// the markup stays below b/3+1. For w=1, e=0: kind 102, rarity 1, level 10, b=460, price 471,
// seller index 1, time_left 1.
SampleMarket::SampleMarket() {
  // Gear of every kind, a few rarities and levels each.
  for (std::uint32_t w = 0; w <= 12; ++w) {
    const auto c = static_cast<std::uint16_t>(101 + w);
    for (std::uint32_t e = 0; e <= (w % 3) + 1; ++e) {
      const std::uint32_t f = w + e, g = f % 5;
      const auto level = static_cast<std::uint8_t>(std::min<std::uint32_t>(3 * e + 4 * w + 6, 60));
      const TradeItem item = gear(c, std::uint8_t(g), std::uint8_t(g >= 3 ? (w % 15) + 1 : 0),
                                  std::uint8_t(g == 4 ? f % 16 : 0), level);
      const std::uint32_t b = (3 * g * g + 1) * ((c % 7) * 15 + 40) + 6 * level;
      add_sample_listing(item, std::string(kSellers[f % 7]), b + ((37 * e + 11 * w) % (b / 3 + 1)),
                         std::uint8_t(f % 4), false);
    }
  }
  // Potions and bombs in stacks of 5, 10 and 20.
  constexpr std::array<std::uint32_t, 6> kPotions = {900101, 900102, 900103, 900104, 900105, 900107};
  constexpr std::array<std::uint16_t, 3> kCounts = {5, 10, 20};
  for (std::uint32_t j = 0; j < kPotions.size(); ++j)
    for (std::uint32_t k = 0; k < 3; ++k) {
      // Stack sizes rotate, so each potion comes in all three sizes; the price is (usual+3k) for
      // each unit in the stack.
      const std::uint16_t count = kCounts[(j + k) % 3];
      const TradeItem item = by_id(kPotions[j], count);
      add_sample_listing(item, std::string(kSellers[(2 * j + k) % 7]), (usual_price(item) + 3 * k) * count,
                         std::uint8_t((j + k) % 4), false);
    }
  for (std::uint32_t k = 0; k < 8; ++k) {
    const TradeItem item = by_id(71300 + k, 1);
    add_sample_listing(item, std::string(kSellers[(k + 3) % 7]), usual_price(item) + 20 * k, std::uint8_t(k % 4), false);
  }
  for (std::uint32_t id : {72100u, 72101u}) {
    const TradeItem item = by_id(id, 1);
    add_sample_listing(item, std::string(kSellers[id % 7]), usual_price(item), 3, false);
  }
  // Only the first rarity-3 listing gets a bid; its next bid is 5% plus 1 above, so a bid of 1000
  // makes the next 1051.
  for (MarketListing& l : listings)
    if (l.item.rarity == 3) {
      l.current_bid = l.start_price;
      l.next_bid = l.current_bid + l.current_bid / 20 + 1;
      break;
    }
  // The player's own four, each also on sale in the ledger.
  const std::pair<TradeItem, std::uint32_t> own[] = {
      {gear(102, 2, 0, 0, 22), 210},
      {by_id(900102, 20), 900},
      {gear(112, 3, 4, 0, 30), 1450},
      {by_id(71302, 1), 150},
  };
  // Each own listing gets time_left 2 and an on-sale ledger entry at the fixed listing time; the
  // three entries after these are settled outcomes.
  for (const auto& [item, price] : own) {
    add_sample_listing(item, std::string(kYou), price, 2, true);
    ledger.push_back({item, kOwnListedAt, price, kOnSale});
  }
  ledger.push_back({gear(106, 1, 0, 0, 14), 1794668400, 160, kSold});
  ledger.push_back({by_id(900101, 10), 1794582000, 140, kUnsold});
  ledger.push_back({gear(110, 1, 0, 0, 26), 1794495600, 320, kCancelled});

  auto key = [](std::uint64_t n) { return hex_number(0x7700000000000000ull, n); };
  // Gear stacks carry hex keys and quantity 1; stackable items have no key, and their quantity
  // matches their stack count.
  bag = {
      {key(1), gear(101, 3, 6, 0, 34), 1},
      {key(2), gear(106, 1, 0, 0, 14), 1},
      {key(3), gear(108, 2, 0, 0, 28), 1},
      {key(4), gear(111, 4, 9, 3, 41), 1},
      {key(5), gear(104, 0, 0, 0, 8), 1},
      {std::nullopt, by_id(900101, 14), 14},
      {std::nullopt, by_id(900103, 6), 6},
      {std::nullopt, by_id(900107, 20), 20},
      {std::nullopt, by_id(71300, 2), 2},
      {std::nullopt, by_id(71306, 1), 1},
      {std::nullopt, by_id(72101, 1), 1},
  };
  // Others selling the same gear a little dearer, at and above its level.
  std::uint32_t k = 0;
  // Each gear stack gets three rival listings at levels +0, +2 and +4 (capped at 255), priced
  // usual plus 0, 23 or 46, plus 7k. Each row of `steps` holds the level step, price step, seller
  // index and time_left.
  for (const BagItem& stack : std::vector<BagItem>(bag)) {
    if (stack.item.form != 0) continue;
    const std::uint32_t level = stack.item.level.value_or(1);
    const std::uint32_t steps[3][4] = {{0, 0, (k + 2) % 7, k % 4},
                                       {2, 23, (k + 3) % 7, (k + 1) % 4},
                                       {4, 46, (k + 4) % 7, (k % 4) ^ 2}};
    for (const auto& s : steps) {
      TradeItem item = stack.item;
      item.level = static_cast<std::uint8_t>(std::min<std::uint32_t>(level + s[0], 255));
      add_sample_listing(item, std::string(kSellers[s[2]]), usual_price(item) + s[1] + 7 * k, std::uint8_t(s[3]),
                         false);
    }
    ++k;
  }
}

const ItemCatalog& SampleMarket::item_catalog() const { return built_in_catalog(); }

// The own-listing count is recounted from the listings on every call, so posting and cancelling
// show up at once.
std::optional<MarketTerms> SampleMarket::market_terms() {
  MarketTerms t;
  t.trading_name = std::string(kYou);
  t.listing_limit = 10;
  t.own_listing_count = static_cast<std::uint8_t>(std::count_if(listings.begin(), listings.end(),
                                                                [](const MarketListing& l) { return l.own; }));
  t.bidding_open = false;
  t.deposit_percent = 5;
  t.market_cut_percent = 20;
  t.durations[0] = 12;
  t.durations[1] = 24;
  t.durations[2] = 48;
  t.gold_pay_in_left = 50000;
  t.market_state = 0;
  t.market_now = kSampleClock;
  return t;
}

// A stable sort keeps construction order among ties, and an unknown order leaves construction
// order as it is. Newest-first compares ids as strings, which works because they are fixed-width
// hex. Page n skips n·kSearchPageSize matches, and `more` is set when matches remain past this
// page.
MarketResult<SearchPage> SampleMarket::search(const MarketQuery& q) {
  std::vector<const MarketListing*> found;
  for (const auto& l : listings)
    if (matches(q, l.item)) found.push_back(&l);
  auto by = [&](auto key) {
    std::stable_sort(found.begin(), found.end(), [&](const MarketListing* a, const MarketListing* b) { return key(*a, *b); });
  };
  switch (q.order) {
    case kSoonestEnding:
      by([](const MarketListing& a, const MarketListing& b) { return a.time_left < b.time_left; });
      break;
    case kNewestFirst:
      by([](const MarketListing& a, const MarketListing& b) { return a.listing_id > b.listing_id; });
      break;
    case kCheapestForOne:
      by([](const MarketListing& a, const MarketListing& b) { return buy_now_for_one(a) < buy_now_for_one(b); });
      break;
    case kDearestForOne:
      by([](const MarketListing& a, const MarketListing& b) { return buy_now_for_one(a) > buy_now_for_one(b); });
      break;
    case kRarestFirst:
      by([](const MarketListing& a, const MarketListing& b) { return a.item.rarity.value_or(0) > b.item.rarity.value_or(0); });
      break;
    default:
      break;
  }
  SearchPage page;
  const std::size_t skip = std::size_t(q.page) * kSearchPageSize;
  for (std::size_t i = skip; i < found.size() && i < skip + kSearchPageSize; ++i) page.listings.push_back(*found[i]);
  page.more = found.size() > skip + kSearchPageSize;
  return page;
}

// A listing that is both own and bid on goes into both lists.
MarketResult<OwnListings> SampleMarket::own_listings() {
  OwnListings own;
  for (const auto& l : listings) {
    if (l.own) own.mine.push_back(l);
    if (l.own_bid) own.bidding.push_back(l);
  }
  return own;
}

// Covers 14 days back from the sample day; days with no sales carry no price figures. For p=66 and
// i=1: sold=3, m=66+(−3·66)/25=59, cheapest 52, highest 70, listed 6. The signed type lets the −4
// offset go below zero.
MarketResult<std::vector<DayPrice>> SampleMarket::price_history(const ItemKey& key) {
  const std::int64_t p = usual_price(key);
  std::vector<DayPrice> days;
  for (std::int64_t i = 0; i < 14; ++i) {
    DayPrice d;
    d.day = kSampleToday - static_cast<std::uint32_t>(i);
    d.sold = static_cast<std::uint32_t>((p + 3 * i) % 6);
    if (d.sold != 0) {
      const std::int64_t m = std::max<std::int64_t>(p + ((p + 7 * i) % 9 - 4) * p / 25, 1);
      d.middle = static_cast<std::uint32_t>(m);
      d.cheapest = static_cast<std::uint32_t>(m - m / 8);
      d.highest = static_cast<std::uint32_t>(m + m / 5);
    }
    d.listed = d.sold + 2 + static_cast<std::uint32_t>(i % 3);
    days.push_back(d);
  }
  return days;
}

// Refused once 10 own listings exist. A keyed request must match a stack key; an id request takes
// the first stack holding at least the quantity. A zero or too-large quantity is refused. A
// partial quantity shrinks the stack, removing it at zero, while no quantity lists the whole
// stack. The deposit is 5% of the start price with a minimum of 1, so a start of 300 costs 15 and
// a start of 10 costs 1. The purse stops at zero.
MarketResult<PostedListing> SampleMarket::post_listing(const ListingRequest& r) {
  const auto own = std::count_if(listings.begin(), listings.end(), [](const MarketListing& l) { return l.own; });
  if (own > 9) return std::unexpected(MarketError{30});
  const std::uint16_t wanted = r.quantity.value_or(1);
  auto stack = bag.end();
  if (r.stack_key) {
    stack = std::find_if(bag.begin(), bag.end(), [&](const BagItem& b) { return b.stack_key == r.stack_key; });
  } else if (r.item_id) {
    stack = std::find_if(bag.begin(), bag.end(),
                         [&](const BagItem& b) { return b.item.item_id == r.item_id && b.quantity >= wanted; });
  }
  if (stack == bag.end() || (r.quantity && *r.quantity == 0)) return std::unexpected(MarketError{16});
  // A keyed stack asked for more than it holds is refused, never wrapped.
  if (r.quantity && *r.quantity > stack->quantity) return std::unexpected(MarketError{18});
  TradeItem listed = stack->item;
  if (r.quantity) {
    stack->quantity = static_cast<std::uint16_t>(stack->quantity - *r.quantity);
    stack->item.stack_count = stack->quantity;
    listed.stack_count = *r.quantity;
    if (stack->quantity == 0) bag.erase(stack);
  } else {
    bag.erase(stack);
  }
  const std::uint32_t deposit = std::max<std::uint32_t>(r.start_price / 20, 1);
  purse = purse > deposit ? purse - deposit : 0;
  const std::uint32_t price = std::max(r.buy_now_price, r.start_price);
  // time_left is 2 for a 12-hour listing and 3 otherwise; the end time set below replaces the one
  // `add_sample_listing` gave.
  add_sample_listing(listed, std::string(kYou), price, r.duration_hours == 12 ? 2 : 3, true);
  MarketListing& l = listings.back();
  l.end_time = kSampleClock + std::uint64_t(r.duration_hours) * 3600;
  l.start_price = r.start_price;
  // Inserted at the front, so the ledger lists newest first.
  ledger.insert(ledger.begin(), LedgerEntry{listed, kSampleClock, price, kOnSale});
  return PostedListing{l.listing_id, *l.end_time, deposit};
}

// Checks in this order: the listing exists, is not the buyer's own, its price equals the offer
// exactly, and the purse covers it. The bought item then counts as one more Post Box item and the
// listing is removed.
MarketError SampleMarket::buy_now(const ListingOffer& offer) {
  auto it = std::find_if(listings.begin(), listings.end(),
                         [&](const MarketListing& l) { return l.listing_id == offer.listing_id; });
  if (it == listings.end()) return 19;
  if (it->own) return 22;
  if (it->buy_now_price != offer.gold) return 24;
  if (purse < it->buy_now_price) return 32;
  purse -= it->buy_now_price;
  ++post_box;
  listings.erase(it);
  return kMarketDone;
}

// A listing with a current bid cannot be cancelled. Only the first on-sale ledger entry for the
// same item is marked cancelled, and the item counts toward the Post Box.
MarketError SampleMarket::cancel_listing(std::string_view id) {
  auto it = std::find_if(listings.begin(), listings.end(), [&](const MarketListing& l) { return l.listing_id == id; });
  if (it == listings.end()) return 19;
  if (!it->own) return 26;
  if (it->current_bid != 0) return 25;
  const TradeItem item = it->item;
  listings.erase(it);
  for (LedgerEntry& e : ledger)
    if (e.outcome == kOnSale && e.item == item) {
      e.outcome = kCancelled;
      break;
    }
  ++post_box;
  return kMarketDone;
}

// The stall owns whichever market is built: sample data when asked for, otherwise the closed
// market.
MarketStall build_market(bool sample) {
  MarketStall stall;
  if (sample) stall.market = std::make_unique<SampleMarket>();
  else stall.market = std::make_unique<ClosedMarket>();
  return stall;
}

}  // namespace brusk::app::trading_post
