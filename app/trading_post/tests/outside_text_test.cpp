// Names from outside the program, 100,000 characters long, on the Trading
// Post: the market's item names, sellers and trading name, the player's
// bags and ledger, and shopping lists (imported ones among them). Every tab
// draws, and no draw list comes near the toolkit's vertex limit.
#include <gtest/gtest.h>
#include <imgui.h>

#include "app/trading_post/page.h"
#include "app/trading_post/tests/fake_market.h"
#include "app/trading_post/tests/page_driver.h"
#include "brusk-basics/testing/temp_folder.h"

namespace brusk::app::trading_post {
namespace {

using testing::FakeMarket;
using testing::PageDriver;

constexpr int kVertexLimit = 1 << 16;

TradeItem named(const std::string& name) {
  TradeItem t;
  t.form = 1;
  t.name = name;
  t.stack_count = 2;
  return t;
}

TEST(OutsideTexts, TradingPostNamesOfAHundredThousandCharactersDrawOnEveryTab) {
  std::string words;
  while (words.size() + 5 <= 100'000) words += "Qqqq ";
  for (const std::string& text : {std::string(100'000, 'Q'), words}) {
    basics::testing::TempDir t;
    PageDriver d;
    d.state.settings_folder = t.path;
    d.decision = {true, false};
    auto fake = std::make_unique<FakeMarket>();
    fake->live = true;
    fake->key = "acct";
    MarketTerms terms;
    terms.trading_name = text;
    terms.listing_limit = 10;
    terms.bidding_open = true;
    fake->terms = terms;
    fake->bags = {BagItem{text, named(text), 3}};
    MarketListing l = testing::listing("l1", named(text), 500, false, text);
    fake->search_fallback = SearchPage{{l, l}, false};
    MarketListing own = testing::listing("o1", named(text), 700, true, text);
    fake->own_answer = OwnListings{{own}, {l}};
    fake->ledger = {LedgerEntry{named(text), 1'700'000'000, 400, kSold}};
    d.state.market = MarketStall{};
    d.state.market->market = std::move(fake);
    stall_built(d.state);
    d.state.shopping.lists = {ShoppingList{text, {}, true, new_list_id()}};

    int most = 0;
    auto frames = [&](int n) {
      for (int i = 0; i < n; ++i) {
        d.frame();
        const ImDrawData* data = ImGui::GetDrawData();
        for (int k = 0; data && k < data->CmdListsCount; ++k) most = std::max(most, data->CmdLists[k]->VtxBuffer.Size);
      }
    };
    frames(3);
    d.click("Search");  // no words: everything the market has
    frames(3);
    ASSERT_FALSE(d.state.shopping.results.empty());
    // The import box with a pasted text of one long line.
    d.state.shopping.import_text = text;
    frames(3);
    EXPECT_EQ(d.state.shopping.import_text->size(), look::kShownTextLimit);
    d.state.shopping.import_text.reset();
    for (const char* tab : {"Selling", "Cancelling", "Ledger"}) {
      d.click(tab);
      frames(3);
    }
    EXPECT_LT(most, kVertexLimit / 2);
  }
}

}  // namespace
}  // namespace brusk::app::trading_post
