// The market's result texts, prices for one, the closed market, the item
// catalog and the sample market's figures, paging, orders, price history and
// refusals with their purse, Post Box and ledger effects.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/trading_post/catalog.h"
#include "app/trading_post/market.h"
#include "app/trading_post/sample/sample_market.h"
#include "app/trading_post/tests/fake_market.h"

namespace brusk::app::trading_post {
namespace {

using testing::gear_piece;
using testing::potion;

TEST(MarketRecords, ErrorTexts) {
  // The table pins each market error code to its text: codes 0 and 1 share the busy text, and 3,
  // 14, 16, 40, 200 and 254 all fall to the same "The market said no." line, while 255 gives an
  // empty text.
  const std::pair<MarketError, std::string_view> cases[] = {
      {0, "The market is busy. Try again in a moment."},
      {1, "The market is busy. Try again in a moment."},
      {2, "The Trading Post could not check your sign-in. Try again in a moment."},
      {3, "The market said no."},
      {14, "The market said no."},
      {16, "The market said no."},
      {13, "The Trading Post is closed right now."},
      {15, "Collect your Post Box first: it's full or has something waiting over 30 days."},
      {18, "You don't have that many."},
      {19, "That listing has already ended or been bought."},
      {22, "You can't buy your own listing."},
      {24, "The price changed. Search again to see the new one."},
      {25, "Someone has bid on it, so it can't be cancelled."},
      {26, "That listing isn't yours."},
      {30, "You already have 10 listings up."},
      {32, "You've reached today's Gold limit for the market."},
      {38, "Not enough Gold in your purse at the market."},
      {39, "That is more than you may take home from your purse today."},
      {40, "The market said no."},
      {200, "The market said no."},
      {254, "The market said no."},
      {255, ""},
  };
  // The code is streamed as an int so a failing row names its code in the report.
  for (const auto& [code, text] : cases) EXPECT_EQ(market_error_text(code), text) << int(code);
}

// The whole price is divided by the stack count: 30 over 3 gives 10, and 52 over 5 gives 10.4,
// kept as 10.
TEST(MarketRecords, PriceForOneSharesTheWholePriceOverTheCount) {
  EXPECT_EQ(price_for_one(30, potion(1, 3)), 10u);
  EXPECT_EQ(price_for_one(52, potion(1, 5)), 10u);  // rounded down
  // A count of 0 or no count at all returns the whole price, so nothing is divided by zero.
  EXPECT_EQ(price_for_one(52, potion(1, 0)), 52u);
  EXPECT_EQ(price_for_one(52, potion(1, std::nullopt)), 52u);
}

// Every query and action on the closed market answers 13, the "closed right now" text above; lists
// come back empty, terms and key absent, and the purse 0.
TEST(MarketRecords, ClosedMarketRefusesEverything) {
  ClosedMarket m;
  EXPECT_FALSE(m.is_sample());
  EXPECT_FALSE(m.is_live());
  EXPECT_FALSE(m.settings_key());
  EXPECT_EQ(m.search({}).error(), 13);
  EXPECT_EQ(m.own_listings().error(), 13);
  EXPECT_EQ(m.price_history({}).error(), 13);
  EXPECT_EQ(m.post_listing({}).error(), 13);
  EXPECT_EQ(m.place_bid({}).error(), 13);
  EXPECT_EQ(m.keep_sale_gold().error(), 13);
  EXPECT_EQ(m.send_gold_home(5).error(), 13);
  EXPECT_EQ(m.buy_now({}), 13);
  EXPECT_EQ(m.cancel_listing("x"), 13);
  EXPECT_TRUE(m.bag_items().empty());
  EXPECT_TRUE(m.ledger_entries().empty());
  EXPECT_FALSE(m.market_terms());
  EXPECT_EQ(m.purse_and_post_box().purse, 0u);
  // The closed market's catalog knows no names, unlike built_in_catalog, whose name search below
  // finds 900101.
  EXPECT_EQ(m.item_catalog().item_name_of(potion(900101, 1)), "");
  EXPECT_TRUE(m.item_catalog().find_items_by_name("", false).empty());
}

// ---------------------------------------------------------------- catalog

TEST(ItemCatalog, NamesIconsAndCategories) {
  const ItemCatalog& c = built_in_catalog();
  struct Case {
    TradeItem item;
    std::string name;
    std::optional<std::string_view> icon;
    std::uint8_t category;
  };
  // An item of form 0 with no gear kind falls back to "Unknown gear" with no icon; an item of form
  // 1 that carries its own name shows that name with no icon and category 0.
  TradeItem no_kind;
  no_kind.form = 0;
  TradeItem named;
  named.form = 1;
  named.name = "Odd Trinket";
  // Gear kinds 100 and 114 sit just outside the named kinds 101 to 113 and read as unknown.
  // Unknown item ids keep the "A0110" icon, but their category still differs by id, as rows 900106
  // and 900108 show.
  const Case cases[] = {
      {gear_piece(101, 3, 10), "Emberforged Greatsword", "A0403", 0},
      {gear_piece(113, 0, 1), "Sunforged Maul", "A0237", 0},
      {gear_piece(100, 0, 1), "Unknown gear", std::nullopt, 0},
      {gear_piece(114, 0, 1), "Unknown gear", std::nullopt, 0},
      {no_kind, "Unknown gear", std::nullopt, 0},
      {potion(900102, 1), "Healing Draught", "A0360", 1},
      {potion(900106, 1), "Unknown item", "A0110", 4},
      {potion(900108, 1), "Unknown item", "A0110", 1},
      {potion(900110, 1), "Unknown item", "A0110", 1},
      {potion(900460, 1), "Unknown item", "A0110", 4},
      {potion(900461, 1), "Uncommon Class Tome", "A0281", 3},
      {potion(900431, 1), "Uncommon Hunter Tome", "A0281", 3},
      {potion(900484, 1), "Mythic Mage Tome", "A0281", 3},
      {potion(900514, 1), "Embersteel Ore", "material_ore", 2},
      {potion(900518, 1), "Unknown item", "A0110", 4},
      {potion(900510, 1), "Unknown item", "A0110", 4},
      {potion(900627, 1), "Gloomjaw", "fish", 2},
      {potion(71300, 1), "Oak Barrel", "A0110", 4},
      {potion(71348, 1), "Pioneer's Hound", "A0110", 4},
      {potion(71349, 1), "Unknown item", "A0110", 4},
      {potion(72100, 1), "Cat companion", "F02", 5},
      {potion(72101, 1), "Dog companion", "F02", 5},
      {named, "Odd Trinket", std::nullopt, 0},
  };
  // Name, icon and category are checked together for each row, labelled by the expected name.
  for (const auto& k : cases) {
    EXPECT_EQ(c.item_name_of(k.item), k.name) << k.name;
    EXPECT_EQ(c.item_icon_of(k.item), k.icon) << k.name;
    EXPECT_EQ(c.item_category(k.item), k.category) << k.name;
  }
}

TEST(ItemCatalog, NameSearch) {
  const ItemCatalog& c = built_in_catalog();
  // "ore" lies inside every ore's name, and inside "Revavorore Helm".
  auto ore = c.find_items_by_name("ore", false);
  // Gear kind 106 is found through its name, and each ore id through its own, since "ore" is
  // matched as part of a word.
  EXPECT_EQ(ore.gear_kinds, std::vector<std::uint16_t>{106});
  EXPECT_EQ(ore.item_ids, (std::vector<std::uint32_t>{900511, 900512, 900513, 900514, 900515, 900516, 900517}));
  // Exact mode trims the surrounding spaces and then needs the whole name.
  EXPECT_EQ(c.find_items_by_name("  Healing Draught ", true).item_ids, std::vector<std::uint32_t>{900102});
  // Non-exact words are split on spaces or tabs, and each must appear somewhere in the name, in
  // any order and any case, so "heal" matches "Healing" in both draughts.
  EXPECT_EQ(c.find_items_by_name("heal draught", false).item_ids, (std::vector<std::uint32_t>{900101, 900102}));
  EXPECT_EQ(c.find_items_by_name("DRAUGHT\theal", false).item_ids, (std::vector<std::uint32_t>{900101, 900102}));
  // Exact matching ignores case: "dog companion" finds "Dog companion".
  EXPECT_EQ(c.find_items_by_name("dog companion", true).item_ids, std::vector<std::uint32_t>{72101});
  // Later decorations and other classes' tomes are not searched.
  EXPECT_TRUE(c.find_items_by_name("pumpkin", false).empty());
  EXPECT_TRUE(c.find_items_by_name("paladin", false).empty());
  EXPECT_EQ(c.find_items_by_name("warrior tome", false).item_ids.size(), 4u);
  // Blank: everything not exact, nothing exact.
  auto all = c.find_items_by_name(" \t", false);
  EXPECT_EQ(all.gear_kinds.size(), 13u);
  EXPECT_EQ(all.item_ids.size(), 6u + 28u + 20u + 27u + 2u);
  // An empty exact query finds nothing.
  EXPECT_TRUE(c.find_items_by_name("", true).empty());
}

TEST(ItemCatalog, KeysRarityAndBagOrder) {
  // An absent rarity and a rarity of 0 make different keys, so a is found only when a itself is in
  // the list.
  ItemKey a{std::nullopt, 1, std::nullopt, std::nullopt, 3};
  ItemKey b = a;
  b.rarity = 0;  // present 0 is not absent
  EXPECT_TRUE(item_key_listed(a, std::vector<ItemKey>{b, a}));
  EXPECT_FALSE(item_key_listed(a, std::vector<ItemKey>{b}));
  EXPECT_FALSE(item_key_listed(a, {}));
  EXPECT_EQ(rarity_colour(2), (Rgb{76, 186, 255}));
  // Rarity 9 gets the same colour as rarity 4.
  EXPECT_EQ(rarity_colour(9), rarity_colour(4));
  EXPECT_EQ(rarity_name(7), "Legendary");

  // A favourite pet comes before gear; other stacks by category, stably.
  std::vector<BagItem> bags = {{std::nullopt, potion(72100, 1), 1},
                               {"g1", gear_piece(101, 1, 1), 1},
                               {std::nullopt, potion(900101, 2), 2},
                               {"g2", gear_piece(102, 1, 1), 1}};
  // Only the pet's key is a favourite, so sort_bags moves it ahead of the gear. The two gear
  // stacks keep their given order g1 then g2, and the potion comes last.
  const std::vector<ItemKey> favourites = {key_of(bags[0].item)};
  sort_bags(bags, built_in_catalog(), favourites);
  EXPECT_EQ(bags[0].item.item_id, 72100u);
  EXPECT_EQ(bags[1].stack_key, "g1");
  EXPECT_EQ(bags[2].stack_key, "g2");
  EXPECT_EQ(bags[3].item.item_id, 900101u);
}

// ---------------------------------------------------------------- sample market

MarketQuery everything() { return MarketQuery{}; }

TEST(SampleMarket, BuiltFigures) {
  SampleMarket m;
  // The sample is built with 85 listings, an 18,450 Gold purse, 3 Post Box items, 4 own listings,
  // 7 ledger rows and 11 bag stacks.
  EXPECT_EQ(m.listings.size(), 85u);
  EXPECT_EQ(m.purse_and_post_box().purse, 18450u);
  EXPECT_EQ(m.purse_and_post_box().post_box, 3u);
  EXPECT_EQ(m.market_terms()->own_listing_count, 4);
  EXPECT_EQ(m.ledger_entries().size(), 7u);
  EXPECT_EQ(m.bag_items().size(), 11u);
  // Listing 4 is the sample's only one with a bid; its next bid is 150 above the current 2,981.
  const MarketListing& bid = m.listings[4];
  EXPECT_EQ(bid.listing_id, "5a00000000000005");
  EXPECT_EQ(bid.item.gear_kind, 102);
  EXPECT_EQ(bid.item.rarity, 3);
  EXPECT_EQ(bid.item.level, 16);
  EXPECT_EQ(bid.start_price, 2981u);
  EXPECT_EQ(bid.current_bid, 2981u);
  EXPECT_EQ(bid.next_bid, 3131u);
  EXPECT_EQ(std::count_if(m.listings.begin(), m.listings.end(), [](const auto& l) { return l.current_bid != 0; }), 1);
  // Own listings end a set number of hours after the sample clock.
  const auto own = m.own_listings()->mine;
  ASSERT_EQ(own.size(), 4u);
  EXPECT_EQ(own[0].end_time, kSampleClock + 20 * 3600);
  EXPECT_EQ(m.usual_price(potion(900101, 1)), 66u);
  // The own listing at index 1 holds 20 of item 900102, and its usual price is the price for one
  // times 20.
  EXPECT_EQ(own[1].usual_price, m.usual_price(potion(900102, 1)) * 20);
}

TEST(SampleMarket, PagingOrdersAndFilters) {
  SampleMarket m;
  auto first = m.search(everything());
  ASSERT_TRUE(first);
  // Pages hold 50 listings: page 0 holds 50 with more to come, and page 1 holds the other 35 with
  // none after.
  EXPECT_EQ(first->listings.size(), 50u);
  EXPECT_TRUE(first->more);
  MarketQuery q = everything();
  q.page = 1;
  EXPECT_EQ(m.search(q)->listings.size(), 35u);
  EXPECT_FALSE(m.search(q)->more);
  q.page = 0;
  q.order = kNewestFirst;
  EXPECT_EQ(m.search(q)->listings.front().listing_id, "5a00000000000055");
  q.order = kCheapestForOne;
  auto cheap = m.search(q)->listings;
  // The cheapest-for-one order sorts ascending by buy_now_for_one.
  EXPECT_TRUE(std::is_sorted(cheap.begin(), cheap.end(),
                             [](const auto& a, const auto& b) { return buy_now_for_one(a) < buy_now_for_one(b); }));
  q.order = kRarestFirst;
  EXPECT_EQ(m.search(q)->listings.front().item.rarity, 4);

  MarketQuery helms = everything();
  helms.slot = 1;
  const auto helm_page = m.search(helms);
  // Every listing matched by the slot filter has a gear kind here, since the code dereferences it.
  for (const auto& l : helm_page->listings) EXPECT_EQ(gear_kind_info(*l.item.gear_kind)->slot, 1);
  MarketQuery mage = everything();
  mage.klass = 5;
  mage.page = 0;
  const auto mage_page = m.search(mage);
  for (const auto& l : mage_page->listings) {
    const auto k = gear_kind_info(*l.item.gear_kind)->klass;
    // With the class filter, kinds of class 0 pass as well as class 5.
    EXPECT_TRUE(k == 0 || k == 5);
  }
  MarketQuery potions = everything();
  potions.item_ids = {900102};
  // A lowest rarity of 4 still leaves all four potion listings, as the rarity filter leaves
  // non-gear alone.
  potions.lowest_rarity = 4;  // rarity binds gear only
  EXPECT_EQ(m.search(potions)->listings.size(), 4u);  // three sellers' and the player's own
  MarketQuery high = everything();
  high.form = 0;
  high.level_min = 50;
  const auto high_page = m.search(high);
  // Form 0 with level_min 50 keeps only listings whose level is at least 50.
  for (const auto& l : high_page->listings) EXPECT_GE(*l.item.level, 50);
}

TEST(SampleMarket, PriceHistory) {
  SampleMarket m;
  auto days = m.price_history(key_of(potion(900101, 10)));
  ASSERT_TRUE(days);
  // The history holds 14 days, newest first, counting down from day 20772 to 20759. The newest day
  // has zero in its four middle figures.
  ASSERT_EQ(days->size(), 14u);
  EXPECT_EQ((*days)[0], (DayPrice{20772, 0, 0, 0, 0, 2}));
  EXPECT_EQ((*days)[1], (DayPrice{20771, 52, 59, 70, 3, 6}));
  EXPECT_EQ((*days)[3], (DayPrice{20769, 63, 71, 85, 3, 5}));
  EXPECT_EQ(days->back().day, 20759u);
}

TEST(SampleMarket, PostingTakesDepositsAndStopsAtTheLimit) {
  SampleMarket m;
  auto post = [&](std::uint32_t start) {
    ListingRequest r;
    r.item_id = 900107;
    r.quantity = 1;
    r.start_price = start;
    r.buy_now_price = start;
    r.duration_hours = 12;
    return m.post_listing(r);
  };
  auto a = post(10);
  ASSERT_TRUE(a);
  // A start price of 10 takes a deposit of 1, and 100 takes 5; the purse drops by the deposit,
  // from 18,450 to 18,449.
  EXPECT_EQ(a->deposit, 1u);
  EXPECT_EQ(m.purse, 18449u);
  EXPECT_EQ(a->end_time, kSampleClock + 12 * 3600);
  EXPECT_EQ(m.ledger.front().outcome, kOnSale);
  EXPECT_EQ(m.ledger.front().item.stack_count, 1);
  // Bag stack 7 holds item 900107; posting one lowers both its quantity and its stack_count from
  // 20 to 19.
  EXPECT_EQ(m.bag[7].quantity, 19);
  EXPECT_EQ(m.bag[7].item.stack_count, 19);
  EXPECT_EQ(post(100)->deposit, 5u);
  // A 5 Gold deposit against a 3 Gold purse still posts, and the purse ends at 0 rather than
  // wrapping.
  m.purse = 3;
  ASSERT_TRUE(post(100));
  EXPECT_EQ(m.purse, 0u);
  ASSERT_TRUE(post(10));
  ASSERT_TRUE(post(10));
  // The 4 sample listings plus 6 posted here make 10, so the eleventh post is refused with 30.
  ASSERT_TRUE(post(10));  // ten up
  EXPECT_EQ(post(10).error(), 30);
}

TEST(SampleMarket, PostingRefusals) {
  SampleMarket m;
  ListingRequest none;
  // An empty request, an unknown stack key and a quantity above the item's stack all give 16.
  EXPECT_EQ(m.post_listing(none).error(), 16);
  ListingRequest wrong_key;
  wrong_key.stack_key = "nope";
  EXPECT_EQ(m.post_listing(wrong_key).error(), 16);
  ListingRequest too_many;
  too_many.item_id = 900103;
  too_many.quantity = 7;  // the stack holds 6
  EXPECT_EQ(m.post_listing(too_many).error(), 16);
  // A keyed stack asked for more than it holds is refused, not wrapped.
  ListingRequest keyed;
  keyed.stack_key = "7700000000000001";
  keyed.quantity = 2;
  // For a keyed stack, a quantity above its count gives 18 instead, and the bag keeps its 11
  // stacks.
  EXPECT_EQ(m.post_listing(keyed).error(), 18);
  EXPECT_EQ(m.bag.size(), 11u);
  // The whole keyed stack goes up with its own count.
  keyed.quantity.reset();
  keyed.start_price = keyed.buy_now_price = 500;
  ASSERT_TRUE(m.post_listing(keyed));
  EXPECT_EQ(m.bag.size(), 10u);
  EXPECT_EQ(m.listings.back().item.gear_kind, 101);
}

TEST(SampleMarket, BuyingAndCancelling) {
  SampleMarket m;
  const MarketListing own = m.own_listings()->mine.front();
  // Buying one's own listing gives 22. An offered price that differs from the listing's gives 24,
  // and a purse one Gold short gives 32.
  EXPECT_EQ(m.buy_now({own.listing_id, own.buy_now_price + 1}), 22);
  const MarketListing other = m.listings[0];
  EXPECT_EQ(m.buy_now({other.listing_id, other.buy_now_price + 1}), 24);
  m.purse = other.buy_now_price - 1;
  EXPECT_EQ(m.buy_now({other.listing_id, other.buy_now_price}), 32);
  m.purse = 18450;
  // A done purchase takes the price from the purse and adds one Post Box item, from 3 to 4.
  EXPECT_EQ(m.buy_now({other.listing_id, other.buy_now_price}), kMarketDone);
  EXPECT_EQ(m.purse, 18450u - other.buy_now_price);
  EXPECT_EQ(m.post_box, 4u);
  EXPECT_EQ(m.ledger.size(), 7u);  // no ledger row for a purchase
  // Buying the same listing again gives 19, and a bid on it gives 14.
  EXPECT_EQ(m.buy_now({other.listing_id, other.buy_now_price}), 19);
  EXPECT_EQ(m.place_bid({other.listing_id, 1}).error(), 14);

  // "5a00000000000005" is the bid listing checked above, not the player's own, so cancelling it
  // gives 26; an unknown id gives 19.
  EXPECT_EQ(m.cancel_listing("5a00000000000005"), 26);
  EXPECT_EQ(m.cancel_listing("nothing"), 19);
  EXPECT_EQ(m.cancel_listing(own.listing_id), kMarketDone);
  // Cancelling turns the listing's ledger row to kCancelled, returns the item to the Post Box (now
  // 5) and drops the own count to 3.
  EXPECT_EQ(m.ledger[0].outcome, kCancelled);
  EXPECT_EQ(m.ledger[1].outcome, kOnSale);
  EXPECT_EQ(m.post_box, 5u);
  EXPECT_EQ(m.market_terms()->own_listing_count, 3);
  // A bid on an own listing keeps it up.
  auto mine = std::find_if(m.listings.begin(), m.listings.end(), [](const auto& l) { return l.own; });
  ASSERT_NE(mine, m.listings.end());
  // Setting a bid by hand on an own listing makes its cancel answer 25.
  mine->current_bid = 5;
  EXPECT_EQ(m.cancel_listing(mine->listing_id), 25);
}

}  // namespace
}  // namespace brusk::app::trading_post
