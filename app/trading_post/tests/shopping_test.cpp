// The Shopping tab's work besides drawing: market search into item rows,
// recents, sorting with the picks following their items, the price
// history load, list operations, import and export, and the buy panel's
// row updates.
#include <gtest/gtest.h>

#include "app/trading_post/sample/sample_market.h"
#include "app/trading_post/shopping/lists.h"
#include "app/trading_post/shopping/search.h"
#include "app/trading_post/tests/fake_market.h"

namespace brusk::app::trading_post {
namespace {

using testing::FakeMarket;
using testing::listing;
using testing::potion;

// Adds the Shopping tab's state to the fake stall, so each test starts with empty results, lists
// and recents.
struct ShoppingFixture : testing::FakeStall {
  ShoppingState shopping;
};

SearchFilter filter_words(std::string w) {
  SearchFilter f;
  f.words = std::move(w);
  return f;
}

TEST(MarketSearch, QueriesAndRows) {
  ShoppingFixture f;
  // Blank words ask for everything that matches the other fields.
  SearchFilter blank = filter_words("   ");
  blank.kind = 1;
  blank.slot = 3;
  blank.rarity = 2;
  blank.level_low = 5;
  blank.level_high = 9;
  // Per-unit price is the total divided by the count: "a" is 52/5 = 10, "c" is 16/2 = 8, and "d"
  // has no count and is taken as 9.
  f.fake->search_answers.push_back(SearchPage{{listing("a", potion(900101, 5), 52),          // 10 each
                                               listing("b", potion(71300, 1), 10),           // a decoration
                                               listing("c", potion(900101, 2), 16),          // 8 each
                                               listing("d", potion(900101, std::nullopt), 9),  // 9 each
                                               listing("e", potion(900102, 0), 11)},
                                              false});
  // A lowest price of 9 drops "c" at 8 each, but keeps "d" at exactly 9.
  blank.price_low = 9;
  // The last argument false means the search is not remembered, as the empty recents below show.
  run_market_search(f.shopping, f.stall, {&blank, 1}, false);
  ASSERT_EQ(f.fake->queries.size(), 1u);
  const MarketQuery& q = f.fake->queries[0];
  // Blank words send no ids, gear kinds or names, so the market answers by the other fields alone.
  EXPECT_TRUE(q.gear_kinds.empty() && q.item_ids.empty() && q.names.empty());
  EXPECT_EQ(q.form, 3);
  EXPECT_EQ(q.order, kCheapestForOne);
  EXPECT_EQ(q.slot, 3);
  EXPECT_EQ(q.lowest_rarity, 2);
  EXPECT_EQ(q.level_min, 5);
  EXPECT_EQ(q.level_max, 9);
  // The decoration is of another kind and "c" is under the lowest price.
  ASSERT_EQ(f.shopping.results.size(), 2u);
  const ItemResult& row = f.shopping.results[0];
  ASSERT_EQ(row.listings.size(), 2u);
  // Within a row, listings run cheapest per unit first: "d" at 9 comes before "a" at 10.
  EXPECT_EQ(row.listings[0].listing_id, "d");
  EXPECT_EQ(row.lowest, 9u);
  EXPECT_FALSE(row.item.stack_count);  // the bare name
  EXPECT_EQ(f.shopping.results[1].lowest, 11u);  // a count of 0 divides by 1
  EXPECT_EQ(f.stall.notice, "2 items found.");
  EXPECT_TRUE(f.shopping.searched);
  EXPECT_TRUE(f.shopping.recents.empty());
}

TEST(MarketSearch, FiltersThatNameNothingAndFailures) {
  ShoppingFixture f;
  const SearchFilter nothing = filter_words("zzzz"), draught = filter_words("healing draught");
  // The fallback answers every query with the same two listings of one item.
  f.fake->search_fallback = SearchPage{{listing("a", potion(900102, 1), 5), listing("b", potion(900102, 1), 5)}, false};
  const SearchFilter both[] = {nothing, draught, draught};
  run_market_search(f.shopping, f.stall, both, false);
  // Each filter that names an item runs its own query, repeats included. "zzzz" names nothing, so
  // it never reaches the market.
  EXPECT_EQ(f.fake->count("search"), 2);  // none for the words that name nothing
  ASSERT_EQ(f.shopping.results.size(), 1u);
  // The answers of both queries merge into one row without removing repeats: 2 queries × 2
  // listings.
  EXPECT_EQ(f.shopping.results[0].listings.size(), 4u);  // found twice, counted twice
  // The notice uses the singular for one item.
  EXPECT_EQ(f.stall.notice, "1 item found.");

  const SearchFilter just_nothing = filter_words("zzzz");
  run_market_search(f.shopping, f.stall, {&just_nothing, 1}, false);
  // A search that sends no query still sets the notice, with a count of 0.
  EXPECT_EQ(f.stall.notice, "0 items found.");

  // Error 13 brings the "closed" notice as an error. The results are emptied and the open row
  // closed.
  f.fake->search_answers = {std::unexpected(MarketError{13})};
  f.shopping.open_result = 0;
  run_market_search(f.shopping, f.stall, {&draught, 1}, true);
  EXPECT_EQ(f.stall.notice, "The Trading Post is closed right now.");
  EXPECT_TRUE(f.stall.notice_is_error);
  EXPECT_TRUE(f.shopping.results.empty());
  EXPECT_FALSE(f.shopping.open_result);
  // With the last argument true, the filter goes into the recents even though the search failed,
  // and last_search is set.
  EXPECT_EQ(f.shopping.recents.size(), 1u);  // remembered whatever the outcome
  EXPECT_EQ(f.shopping.last_search, draught);
}

TEST(MarketSearch, RecentsAndTheSearchBox) {
  ShoppingFixture f;
  // Twenty-one remembered searches overflow the cap of 20. The newest goes to the front and "w0"
  // falls off the back.
  for (int i = 0; i < 21; ++i) {
    const SearchFilter s = filter_words(std::string("w").append(std::to_string(i)));
    run_market_search(f.shopping, f.stall, {&s, 1}, true);
  }
  ASSERT_EQ(f.shopping.recents.size(), 20u);
  EXPECT_EQ(f.shopping.recents.front().words, "w20");
  EXPECT_EQ(f.shopping.recents.back().words, "w1");
  const SearchFilter third = f.shopping.recents[2];
  // Running a search already among the recents moves it to the front without adding a copy.
  run_market_search(f.shopping, f.stall, {&third, 1}, true);
  EXPECT_EQ(f.shopping.recents.size(), 20u);
  EXPECT_EQ(f.shopping.recents.front(), third);
  const SearchFilter two[] = {filter_words("x"), filter_words("y")};
  // A run of two filters at once remembers neither and leaves last_search on the earlier single
  // search.
  run_market_search(f.shopping, f.stall, two, true);
  EXPECT_EQ(f.shopping.recents.front(), third);
  EXPECT_EQ(f.shopping.last_search, third);

  // The box keeps the last search's other fields while its words match.
  SearchFilter extended = filter_words("helm");
  extended.kind = 0;
  extended.rarity = 3;
  extended.exact = true;
  f.shopping.last_search = extended;
  f.shopping.search_words = "helm";
  f.shopping.words_exact = false;
  // The typed words equal last_search's words, so its other fields carry over, while exact comes
  // from words_exact.
  SearchFilter box = current_search_filter(f.shopping);
  EXPECT_EQ(box.kind, 0);
  EXPECT_EQ(box.rarity, 3);
  EXPECT_FALSE(box.exact);  // the chip decides
  f.shopping.search_words = "helms";
  // Once the words differ, nothing carries over: the box gives a plain words-only filter.
  box = current_search_filter(f.shopping);
  EXPECT_EQ(box, filter_words("helms"));
}

TEST(MarketSearch, SortingKeepsThePicksOnTheirItems) {
  ShoppingFixture f;
  // The sample market supplies its own catalog and listings, so the sorting works on real item
  // names.
  f.stall.market = std::make_unique<SampleMarket>();
  const SearchFilter all = filter_words("draught");
  run_market_search(f.shopping, f.stall, {&all, 1}, false);
  ASSERT_EQ(f.shopping.results.size(), 2u);
  EXPECT_EQ(f.shopping.results[0].key.item_id, 900102u);  // the cheaper item first appeared first
  f.shopping.picked_result = 0;
  f.shopping.open_result = 0;
  const ItemCatalog& c = f.stall.market->item_catalog();
  // Column 0 sorts by name. The open row follows its item, and here stays at 0.
  click_results_header(f.shopping, c, 0);  // names: Healing before Minor
  EXPECT_EQ(f.shopping.results[0].key.item_id, 900102u);
  EXPECT_EQ(f.shopping.open_result, 0u);
  // A second click on the same column reverses the order. Both the picked and the open index
  // follow the item to 1.
  click_results_header(f.shopping, c, 0);  // descending
  EXPECT_EQ(f.shopping.results[0].key.item_id, 900101u);
  EXPECT_EQ(f.shopping.picked_result, 1u);
  EXPECT_EQ(f.shopping.open_result, 1u);
  // Changing column sorts ascending at once, and the open row follows its item back to 0.
  click_results_header(f.shopping, c, 2);  // cheapest first
  EXPECT_EQ(f.shopping.results_sort, (ResultsSort{2, true}));
  EXPECT_EQ(f.shopping.results[0].key.item_id, 900102u);
  EXPECT_EQ(f.shopping.open_result, 0u);

  // Only lowest, listing count and top level differ between a and b.
  ItemResult a, b;
  a.lowest = 5;
  b.lowest = 7;
  a.listings.resize(3);
  b.listings.resize(1);
  a.level_low = b.level_low = 4;
  a.level_high = 9;
  b.level_high = 8;
  // Column 2 orders by lowest: 5 comes before 7 ascending, and not descending.
  EXPECT_TRUE(item_result_order(a, b, c, 2, true));
  EXPECT_FALSE(item_result_order(a, b, c, 2, false));
  // Columns 1 and 4, and even 9, put b before a.
  EXPECT_TRUE(item_result_order(b, a, c, 1, true));
  EXPECT_TRUE(item_result_order(b, a, c, 4, true));
  EXPECT_TRUE(item_result_order(b, a, c, 9, true));
  // An item never orders before itself, as std::sort needs.
  EXPECT_FALSE(item_result_order(a, a, c, 3, true));
}

TEST(MarketSearch, ABuyTakesTheListingOutOfTheOpenRow) {
  ShoppingFixture f;
  // Row 0 is item 900102 with "x" at 4 each. Row 1 is item 900101 with 40, 52 and 60 for five,
  // which is 8, 10 and 12 each (52/5 rounds down).
  f.fake->search_fallback = SearchPage{{listing("x", potion(900102, 1), 4), listing("a", potion(900101, 5), 40),
                                        listing("b", potion(900101, 5), 52), listing("c", potion(900101, 5), 60)},
                                       false};
  const SearchFilter all = filter_words("draught");
  run_market_search(f.shopping, f.stall, {&all, 1}, false);
  ASSERT_EQ(f.shopping.results.size(), 2u);
  f.shopping.picked_result = 1;
  f.shopping.open_result = 1;
  f.shopping.picked_listing = 2;
  const auto typical = f.shopping.results[1].typical;
  // Taking "a" out raises the row's lowest to 10 from "b". The typical price is not recomputed,
  // and the picked listing goes back to 0.
  listing_gone(f.shopping, "a");
  ASSERT_EQ(f.shopping.results[1].listings.size(), 2u);
  EXPECT_EQ(f.shopping.results[1].lowest, 10u);
  EXPECT_EQ(f.shopping.results[1].typical, typical);
  EXPECT_EQ(f.shopping.picked_listing, 0u);
  // The open row's last listing takes the row and closes the panel.
  f.shopping.open_result = 0;
  f.shopping.picked_result = 1;
  // "x" is the only listing of open row 0, so the row is removed and the panel closes. The picked
  // index drops from 1 to 0 to stay on item 900101.
  listing_gone(f.shopping, "x");
  ASSERT_EQ(f.shopping.results.size(), 1u);
  EXPECT_FALSE(f.shopping.open_result);
  EXPECT_EQ(f.shopping.picked_result, 0u);  // still the same item
  EXPECT_EQ(f.shopping.results[0].key.item_id, 900101u);
}

TEST(MarketSearch, PriceHistoryLoads) {
  ShoppingFixture f;
  f.fake->history_answer = std::vector<DayPrice>{{20772, 1, 2, 3, 1, 1}};
  // The words resolve through the catalog to one item. Fire Bomb comes with a stack count of 1.
  const auto named = item_named_by(filter_words("fire bomb"), f.stall.market->item_catalog());
  ASSERT_TRUE(named);
  EXPECT_EQ(named->key.item_id, 900107u);
  EXPECT_EQ(named->item.stack_count, 1);
  // A successful load stores the item's name and the days of prices.
  load_price_history(f.shopping, f.stall, named->key, named->item);
  ASSERT_TRUE(f.shopping.price_history);
  EXPECT_EQ(f.shopping.price_history->item_name, "Fire Bomb");
  EXPECT_EQ(f.shopping.price_history->days.size(), 1u);
  // Gear wins when the words name both, with the search's rarity.
  SearchFilter staff = filter_words("staff");
  staff.rarity = 2;
  // "staff" names gear and an item. The gear wins, keyed with no item id and with the search's
  // rarity 2.
  const auto gear = item_named_by(staff, f.stall.market->item_catalog());
  ASSERT_TRUE(gear);
  EXPECT_EQ(gear->key, (ItemKey{std::nullopt, std::nullopt, 104, 2, 0}));
  EXPECT_EQ(gear->item.level, 1);
  EXPECT_EQ(gear->item.attribute_a, 0);
  EXPECT_FALSE(item_named_by(filter_words("zzz"), f.stall.market->item_catalog()));
  // A refusal keeps the open pop-up on the earlier item.
  f.fake->history_answer = std::unexpected(MarketError{13});
  load_price_history(f.shopping, f.stall, gear->key, gear->item);
  EXPECT_EQ(f.shopping.price_history->item_name, "Fire Bomb");
  EXPECT_TRUE(f.stall.notice_is_error);
}

TEST(ShoppingLists, AddMakeRenameDelete) {
  ShoppingFixture f;
  ShoppingState& s = f.shopping;
  // With no list, adding gives "Make a list first.". With the last argument true, nothing is said.
  add_to_picked_list(s, f.stall, filter_words("x"), false);
  EXPECT_EQ(f.stall.notice, "Make a list first.");
  f.stall.notice.reset();
  add_to_picked_list(s, f.stall, filter_words("x"), true);
  EXPECT_FALSE(f.stall.notice);

  s.lists_view = kRecentsView;
  // Making a list picks and opens it, and switches the column from the recents to the lists.
  make_list(s, f.stall, "Potions");
  make_list(s, f.stall, "Potions");  // names may repeat
  ASSERT_EQ(s.lists.size(), 2u);
  EXPECT_EQ(s.picked_list, 1u);
  EXPECT_TRUE(s.lists[1].open);
  EXPECT_EQ(s.lists_view, kListsView);
  // With the last argument false, the same filter is not added twice. With true, it is added
  // again.
  add_to_picked_list(s, f.stall, filter_words("x"), false);
  add_to_picked_list(s, f.stall, filter_words("x"), false);
  EXPECT_EQ(s.lists[1].searches.size(), 1u);
  EXPECT_EQ(f.stall.notice, "Added to \"Potions\".");
  add_to_picked_list(s, f.stall, filter_words("x"), true);
  EXPECT_EQ(s.lists[1].searches.size(), 2u);

  // Blank names give no name. Others are trimmed and cut to 40 characters.
  EXPECT_EQ(list_name_from("   "), std::nullopt);
  EXPECT_EQ(list_name_from("  " + std::string(50, 'a') + " "), std::string(40, 'a'));
  // "\xc3\xa9" counts as one character, so 39 'b' follow it: the cut counts code points, not
  // bytes.
  EXPECT_EQ(list_name_from(" \xc3\xa9" + std::string(45, 'b')), "\xc3\xa9" + std::string(39, 'b'));

  // A rename names its list by identity: a delete meanwhile never renames another.
  s.list_name_request = {ListNameKind::Rename, s.lists[1].id, "Potions"};
  delete_list(s, 0);
  apply_list_name(s, f.stall, "Brews");
  ASSERT_EQ(s.lists.size(), 1u);
  EXPECT_EQ(s.lists[0].name, "Brews");
  EXPECT_EQ(s.list_name_request.kind, ListNameKind::None);
  // This request's list is deleted before the name is applied, so the rename finds nothing and
  // "Other" keeps its name.
  s.list_name_request = {ListNameKind::Rename, s.lists[0].id, ""};
  make_list(s, f.stall, "Other");
  delete_list(s, 0);
  apply_list_name(s, f.stall, "Lost");
  ASSERT_EQ(s.lists.size(), 1u);
  EXPECT_EQ(s.lists[0].name, "Other");
  // Deleting the only list leaves the pick at 0.
  delete_list(s, 0);
  EXPECT_EQ(s.picked_list, 0u);
  EXPECT_TRUE(s.lists.empty());
}

TEST(ShoppingLists, ImportAndExport) {
  struct Case {
    const char* text;
    std::size_t lists_before;
    std::size_t made;
    std::vector<std::pair<std::string, std::size_t>> want;  // name and searches of every list after
  };
  // A "List:" header starts a list, even after leading spaces. The prefix is case-sensitive, so
  // "list: lower" is a search line. Lines before any header go into the existing list, or else
  // into a new "Imported" list. Blank lines and '\r' are skipped. A bare "List:" makes a list with
  // an empty name.
  const Case cases[] = {
      {"List: Before a run\nhealing draught | qty=10", 0, 1, {{"Before a run", 1}}},
      {"List: A\nx\ny\r\n\r\n  List:  B  \nz\n", 0, 2, {{"A", 2}, {"B", 1}}},
      {"x\ny", 1, 0, {{"Mine", 2}}},
      {"x\ny", 0, 1, {{"Imported", 2}}},
      {"list: lower\n", 0, 1, {{"Imported", 1}}},
      {"List:", 0, 1, {{"", 0}}},
      {"", 0, 0, {}},
      {"   \n\t\n", 1, 0, {{"Mine", 0}}},
  };
  for (const auto& c : cases) {
    std::vector<ShoppingList> lists;
    if (c.lists_before) lists.push_back({"Mine", {}, true, 1});
    EXPECT_EQ(import_into(lists, c.text), c.made) << c.text;
    ASSERT_EQ(lists.size(), c.want.size()) << c.text;
    for (std::size_t i = 0; i < lists.size(); ++i) {
      EXPECT_EQ(lists[i].name, c.want[i].first) << c.text;
      EXPECT_EQ(lists[i].searches.size(), c.want[i].second) << c.text;
      // Only the lists made by the import are checked, and they come in closed.
      if (i >= c.lists_before) {
        EXPECT_FALSE(lists[i].open);
      }
    }
  }
  std::vector<ShoppingList> long_name;
  // A header's name is cut to 40 characters, like a typed name.
  import_into(long_name, "List: " + std::string(50, 'n'));
  EXPECT_EQ(long_name[0].name, std::string(40, 'n'));

  ShoppingFixture f;
  // The notice counts the lists made, with 0 for empty text.
  import_lists(f.shopping, f.stall, "List: A\nList: B\n");
  EXPECT_EQ(f.stall.notice, "2 lists imported.");
  import_lists(f.shopping, f.stall, "");
  EXPECT_EQ(f.stall.notice, "0 lists imported.");

  SearchFilter qty = filter_words("healing draught");
  qty.qty = 10;
  // The export is a header line and then one line per search. The empty search is an empty line,
  // hence the closing "\n\n".
  EXPECT_EQ(export_list_text({"Before a run", {qty, {}}, true, 1}), "List: Before a run\nhealing draught | qty=10\n\n");
  EXPECT_EQ(export_list_text({"Empty", {}, true, 1}), "List: Empty\n");
  // What Export writes, Import reads back.
  std::vector<ShoppingList> again;
  // The qty written by export is read back by import into an equal filter.
  import_into(again, export_list_text({"Before a run", {qty}, true, 1}));
  EXPECT_EQ(again[0].searches[0], qty);

  std::vector<ItemResult> results(3);
  results[0].item = potion(900101, std::nullopt);
  results[0].lowest = 12;
  results[0].typical = 0;
  results[0].listings.resize(2);
  // The results export is tab-separated under a header. Items with no catalog match are "Unknown
  // item" with zeros, and "Up" is the row's listing count.
  EXPECT_EQ(export_results_text(results, built_in_catalog()),
            "Item\tLowest\tTypical\tUp\nMinor Healing Draught\t12\t0\t2\nUnknown item\t0\t0\t0\nUnknown item\t0\t0\t0\n");
}

}  // namespace
}  // namespace brusk::app::trading_post
