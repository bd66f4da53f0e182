// The Selling tab's work: the undercut rule, pricing a picked stack, the
// bag refresh, the form's figures, posting with the low-price
// confirmation, the pick after posting, and the bag groups.
#include <gtest/gtest.h>

#include "app/trading_post/sample/sample_market.h"
#include "app/trading_post/selling/selling.h"
#include "app/trading_post/tests/fake_market.h"

namespace brusk::app::trading_post {
namespace {

using testing::FakeMarket;
using testing::gear_piece;
using testing::listing;
using testing::potion;

// Each test gets the fake stall (its stall and fake market) plus a fresh Selling tab state.
struct Fixture : testing::FakeStall {
  SellingState selling;
};

// The cases fit this rule. A fixed cut is subtracted with a floor of 1 Gold. A percent cut is
// rounded down and made at least 1: 10 % of 5 is 0.5, which becomes 0, then 1, leaving 4. At 99 %
// of 4,294,967,295 the cut rounds down to 4,252,017,622, leaving 42,949,673.
TEST(SellingPricing, Undercut) {
  struct Case {
    std::uint32_t undercut;
    bool pct;
    std::uint32_t unit;
    std::uint32_t want;
  };
  const Case cases[] = {
      {10, false, 5, 1},    // a cut past the price stops at 1 Gold
      {10, true, 5, 4},     // 10 % of 5 rounds to 0, then 1
      {10, true, 100, 90},  // another seller at 100 with 10 %
      {5, true, 0, 1},
      {99, true, 4'294'967'295u, 42'949'673},  // the product needs 64 bits
      {9'999'999, false, 4'294'967'295u, 4'284'967'296u},
  };
  for (const auto& c : cases) {
    TradingPostSettings s;
    s.undercut = c.undercut;
    s.undercut_pct = c.pct;
    EXPECT_EQ(undercut_price(s, c.unit), c.want) << c.undercut << " " << c.unit;
  }
}

// Per-one prices drive the pick. "other" is 30 for 3, so 10 each, and undercut by 1 gives 9. A
// lone own listing yields its usual price for one, 60/3 = 20, without undercutting. A count of 0
// counts as one, so 7 - 1 = 6. With no listings the price comes from the sold history day (42
// here), else 1. Quantity text is the whole stack (35), the first bid copies the price, and the
// duration is 24 hours.
TEST(SellingPricing, PickingPricesTheStack) {
  struct Case {
    const char* name;
    std::vector<MarketListing> listings;
    std::vector<DayPrice> days;
    std::uint32_t want;
  };
  MarketListing own = listing("own", potion(900101, 3), 30, true);
  own.usual_price = 60;  // 20 for one
  MarketListing other = listing("other", potion(900101, 3), 30);  // 10 for one
  MarketListing zero = listing("zero", potion(900101, 0), 7);      // counts as one
  MarketListing someone_else = listing("x", potion(900102, 1), 1);  // another item
  const Case cases[] = {
      {"nobody, no sales", {}, {}, 1},
      {"nobody, a sold day with usual 0", {}, {{1, 0, 0, 0, 0, 1}, {2, 40, 42, 50, 3, 4}}, 42},
      {"only own listings", {own}, {}, 20},
      {"another seller", {own, other}, {}, 9},
      {"a count of 0", {zero}, {}, 6},
      {"other items are not counted", {someone_else}, {}, 1},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.stall.settings.undercut = 1;
    f.stall.settings.undercut_pct = false;
    f.selling.bags = {{std::nullopt, potion(900101, 35), 35}};
    f.fake->search_answers.push_back(SearchPage{c.listings, false});
    f.fake->history_answer = c.days;
    pick_bag_item(f.selling, f.stall, 0);
    EXPECT_EQ(f.selling.price_text, std::to_string(c.want)) << c.name;
    EXPECT_EQ(f.selling.first_bid_text, f.selling.price_text) << c.name;
    EXPECT_EQ(f.selling.quantity_text, "35") << c.name;
    EXPECT_EQ(f.selling.listing_hours, 24) << c.name;
    // The search asks only for the picked item: by item id with form 3 for a potion, and by gear
    // kind with form 0 for gear.
    const MarketQuery& q = f.fake->queries.back();
    EXPECT_EQ(q.item_ids, std::vector<std::uint32_t>{900101}) << c.name;
    EXPECT_EQ(q.form, 3) << c.name;
  }
  // A refused search: an error notice and no listings; a refused history is quiet.
  Fixture f;
  f.selling.bags = {{"g", gear_piece(101, 2, 30), 1}};
  f.fake->search_answers.push_back(std::unexpected(MarketError{13}));
  f.fake->history_answer = std::unexpected(MarketError{13});
  pick_bag_item(f.selling, f.stall, 0);
  EXPECT_TRUE(f.stall.notice_is_error);
  EXPECT_TRUE(f.selling.current_listings.empty());
  EXPECT_FALSE(f.selling.day_prices);
  EXPECT_EQ(f.fake->queries.back().form, 0);
  EXPECT_EQ(f.fake->queries.back().gear_kinds, std::vector<std::uint16_t>{101});
  pick_bag_item(f.selling, f.stall, 5);  // past the end: nothing
  EXPECT_EQ(f.selling.picked, 0u);
}

// All three comparable sample gear listings count, whatever their level. The asking price is the
// first listing's buy-now for one, after the undercut, and 14 history days come back.
TEST(SellingPricing, SampleGearIsUndercutAndPiecesOfAnyLevelCount) {
  MarketStall stall = build_market(true);
  SellingState s;
  refresh_bags(s, stall);
  ASSERT_EQ(s.picked, 0u);
  EXPECT_EQ(s.bags[0].item.gear_kind, 101);
  ASSERT_EQ(s.current_listings.size(), 3u);  // the three comparable listings, all levels
  const std::uint32_t cheapest = buy_now_for_one(s.current_listings[0]);
  EXPECT_EQ(s.price_text, std::to_string(undercut_price(stall.settings, cheapest)));
  ASSERT_TRUE(s.day_prices);
  EXPECT_EQ(s.day_prices->size(), 14u);
}

// Expected figures per case: quantity, price for one, typed first bid, buy-now, start price,
// deposit, you get. Quantity is clamped to 1..min(stack, 20); gear is always 1, and 0, empty or a
// stack of 0 give 1. Buy-now is quantity × price. The start price is the first bid only when the
// start box shows and bidding is open, else buy-now. The deposits fit 5 % of the start price
// rounded down, at least 1 (99 → 4, 10 → 1). "You get" fits buy-now minus a tenth rounded down (45
// → 41).
TEST(SellingForm, Figures) {
  struct Case {
    const char* name;
    BagItem stack;
    std::string qty, price, bid;
    bool show_start, bidding;
    FormValues want;
  };
  const BagItem gear{"k", gear_piece(101, 1, 5), 1};
  const BagItem seven{std::nullopt, potion(900101, 7), 7};
  const BagItem many{std::nullopt, potion(900101, 35), 35};
  const Case cases[] = {
      {"gear is always one", gear, "9", "99", "", false, false, {1, 99, 0, 99, 99, 4, 90}},
      {"a stack of 7 with 30 typed", seven, "30", "10", "", false, false, {7, 10, 0, 70, 70, 3, 63}},
      {"zero typed", seven, "0", "10", "", false, false, {1, 10, 0, 10, 10, 1, 9}},
      {"empty", seven, "", "10", "", false, false, {1, 10, 0, 10, 10, 1, 9}},
      {"at most 20", many, "35", "3", "", false, false, {20, 3, 0, 60, 60, 3, 54}},
      {"start box while bidding is closed", seven, "1", "45", "19", true, false, {1, 45, 19, 45, 45, 2, 41}},
      {"start box while bidding is open", seven, "1", "45", "19", true, true, {1, 45, 19, 45, 19, 1, 41}},
      {"not a number", seven, "1", "12a", "", false, false, {1, 0, 0, 0, 0, 1, 0}},
      {"saturates", many, "20", "9999999", "", false, false, {20, 9'999'999, 0, 199'999'980, 199'999'980, 9'999'999, 179'999'982}},
      {"a stack of 0", {std::nullopt, potion(1, 0), 0}, "5", "4", "", false, false, {1, 4, 0, 4, 4, 1, 4}},
  };
  for (const auto& c : cases) {
    SellingState s;
    s.quantity_text = c.qty;
    s.price_text = c.price;
    s.first_bid_text = c.bid;
    const FormValues v = form_values(s, c.stack, c.show_start, c.bidding);
    EXPECT_EQ(v.quantity, c.want.quantity) << c.name;
    EXPECT_EQ(v.price_for_one, c.want.price_for_one) << c.name;
    EXPECT_EQ(v.buy_now, c.want.buy_now) << c.name;
    EXPECT_EQ(v.start_price, c.want.start_price) << c.name;
    EXPECT_EQ(v.deposit, c.want.deposit) << c.name;
    EXPECT_EQ(v.you_get, c.want.you_get) << c.name;
  }
  // 20 × 4,294,967,295 saturates at the 32-bit maximum instead of wrapping.
  SellingState s;
  s.price_text = "4294967295";
  s.quantity_text = "20";
  EXPECT_EQ(form_values(s, many, false, false).buy_now, 4'294'967'295u);
  // Field numbers accept a leading "+" and leading zeros. A lone sign or a value past 32 bits
  // gives no number.
  EXPECT_EQ(field_number("+12"), 12u);
  EXPECT_EQ(field_number("00012"), 12u);
  EXPECT_EQ(field_number("+"), std::nullopt);
  EXPECT_EQ(field_number("-"), std::nullopt);
  EXPECT_EQ(field_number("4294967296"), std::nullopt);
}

// The stall sends a stack key for keyed stacks and an item id otherwise. The posts recorded by the
// fake show the duration defaulting to 24 hours and the notice reporting total and deposit.
TEST(SellingPosting, RequestsConfirmationAndTheNextPick) {
  Fixture f;
  f.fake->bags = {{"k1", gear_piece(101, 1, 5), 1},
                  {"k2", potion(900101, 14), 14},
                  {std::nullopt, potion(900103, 6), 6}};
  refresh_bags(f.selling, f.stall);
  // A keyed stack put up in part says how many; a whole one does not.
  f.selling.picked = 1;
  // The seven values run quantity, price for one, first bid, buy-now, start price, deposit, you
  // get.
  FormValues form{5, 10, 0, 50, 50, 2, 45};
  post_picked_item(f.selling, f.stall, form, "Minor Healing Draught");
  ASSERT_EQ(f.fake->posts.size(), 1u);
  EXPECT_EQ(f.fake->posts[0].stack_key, "k2");
  EXPECT_EQ(f.fake->posts[0].quantity, 5);
  EXPECT_FALSE(f.fake->posts[0].item_id);
  EXPECT_EQ(f.fake->posts[0].duration_hours, 24);
  EXPECT_EQ(f.stall.notice, "Listed Minor Healing Draught for 50 Gold (1 Gold deposit).");
  f.selling.picked = 1;
  form.quantity = 14;
  post_picked_item(f.selling, f.stall, form, "Minor Healing Draught");
  EXPECT_FALSE(f.fake->posts[1].quantity);
  // A stack named by its id always says how many.
  f.selling.picked = 2;
  form.quantity = 6;
  post_picked_item(f.selling, f.stall, form, "Swiftness Tonic");
  EXPECT_EQ(f.fake->posts[2].item_id, 900103u);
  EXPECT_EQ(f.fake->posts[2].quantity, 6);

  // With select_next the stack now at the old place is picked (the last).
  f.fake->bags.pop_back();
  f.selling.picked = 2;
  post_picked_item(f.selling, f.stall, form, "Swiftness Tonic");
  EXPECT_EQ(f.selling.picked, 1u);
  f.stall.settings.select_next = false;
  f.selling.picked = 1;
  post_picked_item(f.selling, f.stall, form, "x");
  EXPECT_EQ(f.selling.picked, 0u);

  // A refused post changes nothing in the record.
  f.fake->post_answer = std::unexpected(MarketError{30});
  const auto bags = f.selling.bags;
  post_picked_item(f.selling, f.stall, form, "x");
  EXPECT_EQ(f.stall.notice, "You already have 10 listings up.");
  EXPECT_EQ(f.selling.bags, bags);
}

// Half of the usual 2,501 rounds down to 1,250: a price of 1,249 waits for confirmation, while
// 1,250 posts at once. The confirmation keeps the name passed in for the message.
TEST(SellingPosting, LowPriceWaitsForConfirmation) {
  Fixture f;
  MarketListing usual = listing("u", potion(900101, 1), 3000);
  usual.usual_price = 2501;
  f.fake->bags = {{std::nullopt, potion(900101, 4), 4}, {std::nullopt, potion(900103, 2), 2}};
  f.fake->search_fallback = SearchPage{{usual}, false};
  refresh_bags(f.selling, f.stall);
  FormValues form{1, 1249, 0, 1249, 1249, 62, 1125};
  post_picked_item(f.selling, f.stall, form, "Minor Healing Draught");
  EXPECT_TRUE(f.fake->posts.empty());
  ASSERT_TRUE(f.selling.pending_post);
  EXPECT_EQ(f.selling.pending_post->message,
            "Minor Healing Draught for 1,249 Gold each is under half its usual 2,501 Gold. Post it anyway?");
  EXPECT_EQ(f.selling.pending_post->item_name, "Minor Healing Draught");
  // Half or more posts at once; so does a low price with the check off.
  form.price_for_one = 1250;
  // The pending post is cleared before posting again.
  f.selling.pending_post.reset();
  post_picked_item(f.selling, f.stall, form, "Minor Healing Draught");
  EXPECT_EQ(f.fake->posts.size(), 1u);
  f.stall.settings.confirm_low = false;
  form.price_for_one = 1;
  post_picked_item(f.selling, f.stall, form, "Minor Healing Draught");
  EXPECT_EQ(f.fake->posts.size(), 2u);
  // No listings, no usual price: a low price posts at once.
  f.stall.settings.confirm_low = true;
  // With no current listings there is no usual price to compare against.
  f.selling.current_listings.clear();
  post_picked_item(f.selling, f.stall, form, "x");
  EXPECT_EQ(f.fake->posts.size(), 3u);
}

// Refreshing puts gear first and keeps the pick on the same stack, so the typed price survives. If
// that stack is gone, the pick falls to 0 and the form is refilled.
TEST(SellingBags, RefreshGroupsAndSteps) {
  Fixture f;
  f.fake->bags = {{std::nullopt, potion(72101, 1), 1},
                  {"g", gear_piece(101, 1, 5), 1},
                  {std::nullopt, potion(900101, 2), 2},
                  {std::nullopt, potion(900514, 3), 3}};
  refresh_bags(f.selling, f.stall);
  EXPECT_EQ(f.selling.bags[0].stack_key, "g");  // gear first
  EXPECT_EQ(f.selling.picked, 0u);
  f.selling.price_text = "777";
  f.selling.picked = 1;  // the potion
  refresh_bags(f.selling, f.stall);
  EXPECT_EQ(f.selling.bags[*f.selling.picked].item.item_id, 900101u);
  EXPECT_EQ(f.selling.price_text, "777");  // the same stack keeps the form
  f.fake->bags.erase(f.fake->bags.begin() + 2);  // the potion is gone
  refresh_bags(f.selling, f.stall);
  EXPECT_EQ(f.selling.picked, 0u);
  EXPECT_NE(f.selling.price_text, "777");

  toggle_favourite(f.selling, 2);  // the pet
  // A favourite is pulled into the favourites group, placed first, and removed from its own group.
  // When the favourite is removed, the pet's group 5 comes back last.
  auto groups = bag_groups(f.selling.bags, built_in_catalog(), f.selling.favourites);
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].tag, kFavouritesGroup);
  EXPECT_EQ(groups[0].positions, std::vector<std::size_t>{2});
  EXPECT_EQ(groups[1].tag, 0);
  EXPECT_EQ(groups[2].tag, 2);
  EXPECT_EQ(group_title(groups[2].tag), "Materials");
  toggle_favourite(f.selling, 2);
  groups = bag_groups(f.selling.bags, built_in_catalog(), f.selling.favourites);
  EXPECT_EQ(groups.back().tag, 5);
  toggle_group(f.selling, 0);
  EXPECT_TRUE(f.selling.folded_groups.contains(0));
  toggle_group(f.selling, 0);
  EXPECT_FALSE(f.selling.folded_groups.contains(0));

  // With three bags, stepping wraps both ways: 2 + 1 goes to 0, and 0 - 1 goes to 2.
  f.selling.picked = 2;
  step_pick(f.selling, f.stall, 1);
  EXPECT_EQ(f.selling.picked, 0u);
  step_pick(f.selling, f.stall, -1);
  EXPECT_EQ(f.selling.picked, 2u);

  // Durations: remembered as the default only with the setting on.
  choose_hours(f.selling, f.stall.settings, 48);
  EXPECT_EQ(f.stall.settings.hours, 48);
  f.stall.settings.remember_hours = false;
  choose_hours(f.selling, f.stall.settings, 12);
  EXPECT_EQ(f.stall.settings.hours, 48);
  EXPECT_EQ(f.selling.listing_hours, 12);

  // A Current prices row: its own price for an own listing, else undercut.
  MarketListing mine = listing("m", potion(900101, 1), 77, true);
  MarketListing theirs = listing("t", potion(900101, 2), 200);
  f.selling.current_listings = {mine, theirs};
  f.stall.settings.undercut = 10;
  // The own row gives its own 77. The other row is 200 for 2, so 100 each, minus the fixed 10,
  // gives 90 for both price and first bid.
  price_from_listing(f.selling, f.stall.settings, 0);
  EXPECT_EQ(f.selling.price_text, "77");
  price_from_listing(f.selling, f.stall.settings, 1);
  EXPECT_EQ(f.selling.price_text, "90");
  EXPECT_EQ(f.selling.first_bid_text, "90");

  // The widths fit 36 % of the space clamped to 250..380: 900 gives 324, 600 gives 250, 2000 gives
  // 380.
  EXPECT_EQ(bags_column_width(600), 250);
  EXPECT_EQ(bags_column_width(2000), 380);
  EXPECT_FLOAT_EQ(bags_column_width(900), 324);
}

}  // namespace
}  // namespace brusk::app::trading_post
