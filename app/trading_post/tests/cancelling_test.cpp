// The Cancelling tab's work: loading the own listings, the name filter,
// the undercut scan and its next target, taking listings down, the totals
// and the time left.
#include <gtest/gtest.h>

#include "app/trading_post/cancelling/cancelling.h"
#include "app/trading_post/sample/sample_market.h"
#include "app/trading_post/tests/fake_market.h"

namespace brusk::app::trading_post {
namespace {

using testing::FakeMarket;
using testing::gear_piece;
using testing::listing;
using testing::potion;

// Each test or table case builds its own Fixture, so scripted answers and recorded calls never
// carry over from one case to the next.
struct Fixture : testing::FakeStall {
  CancellingState cancelling;
};

// The own listing is 2 potions for 7 Gold. The table shows an undercut only when at least `ahead`
// cheaper listings of the same item come from others, with 0 treated as 1: two cheaper listings
// satisfy ahead 1 and 2 but not ahead 3. Ten Gold for 3 counts as equal to the own listing, not
// cheaper. cheapest_other is the cheapest of those listings per unit, for example 1 from the
// 1-for-1 listing.
TEST(UndercutScan, CheaperOthersMakeAnUndercut) {
  struct Case {
    const char* name;
    std::uint8_t ahead;
    std::vector<MarketListing> others;
    UndercutStatus want;
    std::uint32_t cheapest;
  };
  // Mine: 2 for 7 Gold, 3 for one.
  const Case cases[] = {
      {"nobody", 1, {}, UndercutStatus::Cheapest, 0},
      {"equal is not cheaper", 1, {listing("o1", potion(900101, 3), 10)}, UndercutStatus::Cheapest, 0},
      {"2 for one is cheaper", 1, {listing("o1", potion(900101, 4), 10)}, UndercutStatus::Undercut, 2},
      {"ahead 0 counts as 1", 0, {listing("o1", potion(900101, 4), 10)}, UndercutStatus::Undercut, 2},
      {"ahead 3 with two cheaper", 3,
       {listing("o1", potion(900101, 4), 10), listing("o2", potion(900101, 1), 1)}, UndercutStatus::Cheapest, 0},
      {"ahead 2 with two cheaper", 2,
       {listing("o1", potion(900101, 4), 10), listing("o2", potion(900101, 1), 1)}, UndercutStatus::Undercut, 1},
      {"another item does not count", 1, {listing("o1", potion(900102, 4), 4)}, UndercutStatus::Cheapest, 0},
      {"my own other listing does not count", 1, {listing("o1", potion(900101, 4), 4, true)},
       UndercutStatus::Cheapest, 0},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.stall.settings.ahead = c.ahead;
    f.cancelling.listings = {listing("mine", potion(900101, 2), 7, true)};
    // Setting only the fallback means every search the scan makes returns this case's listings,
    // however many searches it sends.
    f.fake->search_fallback = SearchPage{c.others, false};
    undercut_scan(f.cancelling, f.stall);
    // The scan stores exactly one result per own listing, keyed by listing id.
    ASSERT_EQ(f.cancelling.scan_results.size(), 1u) << c.name;
    EXPECT_EQ(f.cancelling.scan_results["mine"].status, c.want) << c.name;
    // cheapest_other is only meaningful for an undercut, so it is checked only in that case.
    if (c.want == UndercutStatus::Undercut) {
      EXPECT_EQ(f.cancelling.scan_results["mine"].cheapest_other, c.cheapest) << c.name;
    }
  }
}

// The two own potions share item 900101 and take one search between them; the gear piece takes a
// second search.
TEST(UndercutScan, OneSearchPerItemGearAndTargets) {
  Fixture f;
  MarketListing bid = listing("bid", potion(900101, 1), 50, true);
  bid.current_bid = 50;
  f.cancelling.listings = {bid, listing("p2", potion(900101, 1), 40, true), listing("g", gear_piece(101, 2, 30), 500, true)};
  // Level 44 against the own piece's 30 still matches, because the gear search goes by form and
  // kind, not by level.
  MarketListing cheaper_gear = listing("o", gear_piece(101, 2, 44), 100);  // another level, the same item
  f.fake->search_answers = {SearchPage{{listing("o1", potion(900101, 1), 10)}, false}, SearchPage{{cheaper_gear}, false}};
  // With no scan results yet there is no target.
  EXPECT_FALSE(next_undercut_target(f.cancelling));
  undercut_scan(f.cancelling, f.stall);
  EXPECT_EQ(f.fake->count("search"), 2);
  EXPECT_EQ(f.fake->queries[1].form, 0);
  EXPECT_EQ(f.fake->queries[1].gear_kinds, std::vector<std::uint16_t>{101});
  EXPECT_EQ(f.cancelling.scan_results["g"].status, UndercutStatus::Undercut);
  // All three are undercut: the bid listing (50) and p2 (40) by the potion at 10, and g (500) by
  // the gear at 100.
  EXPECT_EQ(f.stall.notice, "Scan done: 3 of your listings are undercut.");
  // The listing with a bid is never the target.
  EXPECT_EQ(next_undercut_target(f.cancelling), "p2");

  // With scan_gear off only the potion search runs. The gear piece is left NotScanned. The one
  // answer at 45 undercuts the bid listing (50) but not p2 (40), so the notice uses the singular
  // wording.
  f.stall.settings.scan_gear = false;
  f.fake->search_answers = {SearchPage{{listing("o1", potion(900101, 1), 45)}, false}};
  undercut_scan(f.cancelling, f.stall);
  EXPECT_EQ(f.cancelling.scan_results["g"].status, UndercutStatus::NotScanned);
  EXPECT_EQ(f.cancelling.scan_results["p2"].status, UndercutStatus::Cheapest);
  EXPECT_EQ(f.stall.notice, "Scan done: 1 of your listings is undercut.");
  EXPECT_FALSE(next_undercut_target(f.cancelling));  // only the one with a bid

  // A refused search finds nothing; the scan still ends with its notice.
  f.fake->search_answers = {std::unexpected(MarketError{0})};
  f.fake->search_fallback = std::unexpected(MarketError{0});
  f.stall.settings.scan_gear = true;
  undercut_scan(f.cancelling, f.stall);
  EXPECT_EQ(f.stall.notice, "Scan done: 0 of your listings are undercut.");
  EXPECT_FALSE(f.stall.notice_is_error);
}

// The own_answer here is what reload_own_listings loads. "gone" is a scan result with no matching
// listing.
TEST(Cancelling, LoadTakeDownAndTotals) {
  Fixture f;
  f.fake->own_answer = OwnListings{{listing("a", potion(900102, 20), 900, true), listing("b", potion(71302, 1), 150, true)}, {}};
  reload_own_listings(f.cancelling, f.stall);
  EXPECT_TRUE(f.cancelling.loaded);
  ASSERT_EQ(f.cancelling.listings.size(), 2u);
  f.cancelling.scan_results["a"] = {UndercutStatus::Undercut, 1};
  f.cancelling.scan_results["gone"] = {UndercutStatus::Cheapest, 0};

  // Cancel code 19 leaves both the listings and the scan results exactly as they were.
  f.fake->cancel_answer = 19;
  take_down_listing(f.cancelling, f.stall, "a");
  EXPECT_EQ(f.stall.notice, "That listing has already ended or been bought.");
  EXPECT_EQ(f.cancelling.listings.size(), 2u);
  EXPECT_EQ(f.cancelling.scan_results.size(), 2u);

  // After a successful cancel the listings are reloaded from own_answer, so only "b" remains. All
  // scan results are cleared, including the unrelated "gone" entry.
  f.fake->cancel_answer = kMarketDone;
  f.fake->own_answer = OwnListings{{listing("b", potion(71302, 1), 150, true)}, {}};
  take_down_listing(f.cancelling, f.stall, "a");
  EXPECT_EQ(f.stall.notice, "Healing Draught taken down. It waits in your Post Box.");
  EXPECT_FALSE(f.stall.notice_is_error);
  ASSERT_EQ(f.cancelling.listings.size(), 1u);
  EXPECT_TRUE(f.cancelling.scan_results.empty());

  // Without market terms the listing limit is 10. on_sale adds up the buy-now prices, giving 150.
  auto totals = cancelling_totals(f.cancelling, std::nullopt);
  EXPECT_EQ(totals.count, 1u);
  EXPECT_EQ(totals.limit, 10u);
  EXPECT_EQ(totals.on_sale, 150u);
  // Three prices at the 32-bit maximum add up to more than 32 bits can hold.
  f.cancelling.listings.assign(3, listing("x", potion(1, 1), 4'294'967'295u, true));
  MarketTerms terms;
  terms.listing_limit = 12;
  // The terms' listing_limit replaces the default 10.
  totals = cancelling_totals(f.cancelling, terms);
  EXPECT_EQ(totals.on_sale, 3ull * 4'294'967'295u);  // added up in 64 bits
  EXPECT_EQ(totals.limit, 12u);

  // A take-down whose reload is refused ends with the reload's notice and no table.
  f.fake->own_answer = std::unexpected(MarketError{13});
  // The cancel still succeeds (kMarketDone), but the reload that follows fails with error 13, so
  // the table ends empty.
  take_down_listing(f.cancelling, f.stall, "x");
  EXPECT_EQ(f.stall.notice, "The Trading Post is closed right now.");
  EXPECT_TRUE(f.cancelling.listings.empty());
}

// The filter ignores case and surrounding spaces. It matches one run of characters anywhere in the
// item's name, and the run may span the space between words, as "g dr" does. shown_rows returns
// indexes into listings; the gear piece never matches.
TEST(Cancelling, FilterAndTimeLeft) {
  CancellingState s;
  s.listings = {listing("a", potion(900102, 1), 1), listing("b", potion(900101, 1), 1),
                listing("c", gear_piece(106, 1, 1), 1)};
  const ItemCatalog& c = built_in_catalog();
  EXPECT_EQ(shown_rows(s, c).size(), 3u);
  s.filter_text = "  HEALING ";
  EXPECT_EQ(shown_rows(s, c), (std::vector<std::size_t>{0, 1}));
  s.filter_text = "draught healing";  // one run of characters, in order
  EXPECT_TRUE(shown_rows(s, c).empty());
  s.filter_text = "g dr";
  EXPECT_EQ(shown_rows(s, c), (std::vector<std::size_t>{0, 1}));

  MarketListing l = listing("t", potion(1, 1), 1);
  // With end_time left as listing() sets it, time_left code 7 reads "Over 12 h".
  l.time_left = 7;
  EXPECT_EQ(time_left_cell(l, 1000), "Over 12 h");
  // The current time is 1000. An end already past shows 0 min. Leftover seconds are dropped: 3599
  // s is 59 min, and 7384 s is 2 h 3 min.
  const std::pair<std::uint64_t, const char*> cases[] = {
      {500, "0 min"}, {1000 + 3599, "59 min"}, {1000 + 3600, "1 h 0 min"}, {1000 + 7384, "2 h 3 min"}};
  for (const auto& [end, want] : cases) {
    l.end_time = end;
    EXPECT_EQ(time_left_cell(l, 1000), want);
  }
}

// End to end on the sample market: it holds 4 own listings, the scan yields a target, and taking
// that target down removes both its row and its scan result.
TEST(Cancelling, SampleMarketListingsComeDown) {
  MarketStall stall = build_market(true);
  CancellingState s;
  reload_own_listings(s, stall);
  ASSERT_EQ(s.listings.size(), 4u);
  undercut_scan(s, stall);
  const auto target = next_undercut_target(s);
  ASSERT_TRUE(target);
  take_down_listing(s, stall, *target);
  EXPECT_EQ(s.listings.size(), 3u);
  EXPECT_FALSE(stall.notice_is_error);
  EXPECT_EQ(s.scan_results.count(*target), 0u);
}

}  // namespace
}  // namespace brusk::app::trading_post
