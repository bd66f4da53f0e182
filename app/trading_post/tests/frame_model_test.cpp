// The page state's frame work: building the market, the sample shopping
// data, the preview views, the reset when the sample switch flips, the
// first tab, tab changes and the Keep Gold button.
#include <gtest/gtest.h>

#include <fstream>

#include "app/trading_post/state.h"
#include "app/trading_post/tests/fake_market.h"
#include "brusk-basics/testing/temp_folder.h"

namespace brusk::app::trading_post {
namespace {

namespace fs = std::filesystem;
using basics::testing::TempDir;
using testing::FakeMarket;

// A fresh sample market gets three shopping lists, three recent searches, and a sample search
// whose "2 items found." notice is left showing. No settings file is read because the sample
// market has no key.
TEST(TradingPostFrame, SampleDataOnAFreshSampleMarket) {
  TradingPostState s = new_trading_post_state();
  EXPECT_FALSE(s.market);
  begin_frame(s, true);
  ASSERT_TRUE(s.market);
  EXPECT_TRUE(s.market->market->is_sample());
  ASSERT_EQ(s.shopping.lists.size(), 3u);
  EXPECT_EQ(s.shopping.lists[0].name, "Before a run");
  EXPECT_TRUE(s.shopping.lists[0].open);
  EXPECT_FALSE(s.shopping.lists[1].open);
  EXPECT_EQ(s.shopping.lists[0].searches[0].qty, 10);
  EXPECT_EQ(s.shopping.lists[1].searches[0].klass, 1);
  EXPECT_EQ(s.shopping.lists[2].searches[0].kind, 4);
  ASSERT_EQ(s.shopping.recents.size(), 3u);
  EXPECT_EQ(s.shopping.recents[2].kind, 5);
  EXPECT_EQ(s.shopping.search_words, "healing draught");
  ASSERT_FALSE(s.shopping.results.empty());
  EXPECT_EQ(s.shopping.picked_result, 0u);
  // The sample search is run but not remembered as the last search.
  EXPECT_FALSE(s.shopping.last_search);  // not remembered
  EXPECT_EQ(s.market->notice, "2 items found.");
  EXPECT_FALSE(s.settings_file);  // the sample has no key
  // Later frames change nothing.
  s.shopping.lists.clear();
  begin_frame(s, true);
  EXPECT_TRUE(s.shopping.lists.empty());
}

// Each preview view acts on the first frame and is then cleared. Buy searches "greatsword" and
// opens the first result and listing. More fills an extended search draft. History opens the price
// history and leaves the preview's tab in place.
TEST(TradingPostFrame, PreviewViews) {
  TradingPostState buy = preview_trading_post_state(kShopping, 0);
  begin_frame(buy, true);
  EXPECT_EQ(buy.shopping.search_words, "greatsword");
  EXPECT_EQ(buy.shopping.open_result, 0u);
  EXPECT_EQ(buy.shopping.picked_listing, 0u);
  EXPECT_FALSE(buy.preview_view);

  TradingPostState more = preview_trading_post_state(kShopping, 1);
  begin_frame(more, true);
  ASSERT_TRUE(more.shopping.extended_draft);
  const SearchFilter& d = *more.shopping.extended_draft;
  EXPECT_EQ(d.kind, 0);
  EXPECT_EQ(d.klass, 1);
  EXPECT_EQ(d.level_low, 20);
  EXPECT_EQ(d.level_high, 40);
  EXPECT_EQ(d.rarity, 3);
  EXPECT_EQ(d.price_high, 2500u);
  EXPECT_EQ(more.shopping.search_words, "healing draught");
  EXPECT_FALSE(more.shopping.results.empty());

  TradingPostState history = preview_trading_post_state(kSelling, 2);
  begin_frame(history, true);
  ASSERT_TRUE(history.shopping.price_history);
  EXPECT_EQ(history.shopping.price_history->item_name, "Healing Draught");
  EXPECT_EQ(history.tab, kSelling);

  // With the closed market there are no results: nothing opens.
  TradingPostState closed = preview_trading_post_state(kShopping, 2);
  begin_frame(closed, false);
  EXPECT_FALSE(closed.shopping.price_history);
  EXPECT_TRUE(closed.shopping.lists.empty());
}

// Flipping the switch on a market that is not live starts the whole state over. The open tab is
// kept, but everything else, favourites included, is reset and refilled with sample data. Flipping
// it back starts over again, this time without sample data.
TEST(TradingPostFrame, FlippingTheSampleSwitchStartsOver) {
  TradingPostState s = new_trading_post_state();
  begin_frame(s, false);
  EXPECT_FALSE(s.market->market->is_sample());
  s.tab = kSelling;
  s.market->notice = "old";
  s.selling.favourites.push_back({});
  begin_frame(s, true);
  EXPECT_TRUE(s.market->market->is_sample());
  EXPECT_EQ(s.tab, kSelling);
  EXPECT_TRUE(s.selling.favourites.empty());
  EXPECT_EQ(s.shopping.lists.size(), 3u);
  EXPECT_EQ(s.market->notice, "2 items found.");
  begin_frame(s, false);
  EXPECT_FALSE(s.market->market->is_sample());
  EXPECT_TRUE(s.shopping.lists.empty());
  // A live market stays whatever the switch says.
  auto live = std::make_unique<FakeMarket>();
  live->live = true;
  s.market->market = std::move(live);
  begin_frame(s, true);
  EXPECT_FALSE(s.market->market->is_sample());
}

// The settings file is found by the market's key: key "acct" reads acct.txt in settings_folder.
// Its lists replace the sample data, and its first_tab applies only when the page starts on
// Shopping with no preview view waiting.
TEST(TradingPostFrame, FirstTabFromTheSettingsFile) {
  TempDir t;
  fs::create_directories(t.path / "tp");
  std::ofstream(t.path / "tp" / "acct.txt") << "version=1\nfirst_tab=ledger\nlist=Mine\nterm=fire bomb\n";
  auto fresh = [&](std::uint8_t tab, std::optional<std::uint8_t> view) {
    TradingPostState s = preview_trading_post_state(tab, view);
    s.settings_folder = t.path / "tp";
    // The stall is built by hand and stall_built is called directly, so a keyed fake market stands
    // in for the market begin_frame would build.
    s.market = MarketStall{};
    auto m = std::make_unique<FakeMarket>();
    m->key = "acct";
    m->sample = true;
    s.market->market = std::move(m);
    stall_built(s);
    return s;
  };
  TradingPostState plain = fresh(kShopping, std::nullopt);
  EXPECT_EQ(plain.tab, kLedger);
  ASSERT_EQ(plain.shopping.lists.size(), 1u);  // the file's lists: no sample data
  EXPECT_EQ(plain.shopping.lists[0].name, "Mine");
  EXPECT_TRUE(plain.shopping.search_words.empty());
  EXPECT_EQ(fresh(kSelling, std::nullopt).tab, kSelling);       // only from Shopping
  EXPECT_EQ(fresh(kShopping, 1).tab, kShopping);                // a preview view waits
  // Without a key no file is read and the tab stays.
  TradingPostState none = new_trading_post_state();
  none.settings_folder = t.path / "tp";
  begin_frame(none, false);
  EXPECT_EQ(none.tab, kShopping);
  EXPECT_FALSE(none.settings_file);
}

// Clicking the tab that is already open only clears the notice and its error flag. Moving to
// another tab tells the market; Cancelling reloads the own listings each time it is entered, and
// Selling fetches the bags.
TEST(TradingPostFrame, TabChangesAndKeepGold) {
  TradingPostState s = new_trading_post_state();
  s.market = MarketStall{};
  auto m = std::make_unique<FakeMarket>();
  FakeMarket* fake = m.get();
  s.market->market = std::move(m);
  s.market->say("refused", true);
  change_tab(s, kShopping);  // the open tab: the notice goes, nothing else
  EXPECT_FALSE(s.market->notice);
  EXPECT_FALSE(s.market->notice_is_error);
  EXPECT_EQ(fake->count("tab_opened"), 0);
  change_tab(s, kCancelling);
  EXPECT_EQ(fake->count("tab_opened"), 1);
  EXPECT_EQ(fake->count("own_listings"), 1);
  change_tab(s, kSelling);
  EXPECT_EQ(fake->count("bag_items"), 1);
  change_tab(s, kCancelling);
  EXPECT_EQ(fake->count("own_listings"), 2);
  EXPECT_EQ(s.tab, kCancelling);
  // A refused reload stays on the notice line.
  fake->own_answer = std::unexpected(MarketError{13});
  change_tab(s, kLedger);
  change_tab(s, kCancelling);
  EXPECT_EQ(s.market->notice, "The Trading Post is closed right now.");

  // A successful keep reports the purse total it returns. Error 15 reports the full Post Box
  // message as an error.
  fake->keep_answer = 1234567;
  keep_sale_gold(*s.market);
  EXPECT_EQ(s.market->notice, "Kept. Your purse holds 1234567 Gold.");
  EXPECT_FALSE(s.market->notice_is_error);
  fake->keep_answer = std::unexpected(MarketError{15});
  keep_sale_gold(*s.market);
  EXPECT_EQ(s.market->notice, "Collect your Post Box first: it's full or has something waiting over 30 days.");
  EXPECT_TRUE(s.market->notice_is_error);
}

}  // namespace
}  // namespace brusk::app::trading_post
