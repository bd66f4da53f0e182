// The one-line text form of a search: what is written, what every odd line
// reads as, the round trip, and the sentence for the player.
#include <gtest/gtest.h>

#include "app/trading_post/search_text.h"

namespace brusk::app::trading_post {
namespace {

// (A one-letter text is set as a string: g++ 12 at -O3 takes assigning
// a one-letter literal for an overlapping copy, GCC bug 105651.)
using namespace std::string_literals;

// Starts from a default filter and applies one change, so each case states only the fields it
// sets; comparing whole filters then also checks that every other field stayed at its default.
SearchFilter with(std::function<void(SearchFilter&)> change) {
  SearchFilter f;
  change(f);
  return f;
}

// Field order in the written line is fixed: words, then kind, slot, class, level, rarity, price,
// qty. An empty filter writes nothing, and a filter with no words still starts with an empty words
// part before the first bar. Bars in the words become blanks ("a|b " gives "a b "), and a trailing
// blank is kept when writing.
TEST(SearchText, Writing) {
  EXPECT_EQ(search_to_text({}), "");
  EXPECT_EQ(search_to_text(with([](auto& f) { f.exact = true; })), " | exact");
  EXPECT_EQ(search_to_text(with([](auto& f) {
              f.words = "healing draught";
              f.qty = 10;
            })),
            "healing draught | qty=10");
  EXPECT_EQ(search_to_text(with([](auto& f) { f.words = "a|b "; })), "a b ");
  EXPECT_EQ(search_to_text(with([](auto& f) {
              f.words = "helm";
              f.kind = 0;
              f.slot = 1;
              f.klass = 2;
              f.level_low = 20;
              f.level_high = 40;
              f.rarity = 3;
              f.price_low = 0;
              f.price_high = 2500;
            })),
            "helm | kind=gear | slot=1 | class=2 | level=20-40 | rarity=3 | price=0-2500");
}

// The cases pin down the reader's rules. Blanks are trimmed around whole parts, but a blank beside
// "=" drops a qty. A qty of 0 or below is dropped, 25 clamps to 20, and "+7" reads as 7. Rarity 9
// clamps to 4. Kind names match only in lower case. A later bad repeat of a key clears that field.
// Level and price need both ends, and level allows blanks around its numbers. A price end past 32
// bits drops the price, and "price=100-0" leaves the high end at its default.
TEST(SearchText, ReadingOddLines) {
  struct Case {
    const char* line;
    SearchFilter want;
  };
  // "exact" counts by its key alone, so "exact=no" still sets it. Empty parts and unknown keys are
  // skipped.
  const Case cases[] = {
      {"", {}},
      {"  words  |  qty=5  ", with([](auto& f) {
         f.words = "words";
         f.qty = 5;
       })},
      {"x | qty =5", with([](auto& f) { f.words = "x"s; })},
      {"x | qty= 5", with([](auto& f) { f.words = "x"s; })},
      {"x | qty=0", with([](auto& f) { f.words = "x"s; })},
      {"x | qty=25", with([](auto& f) {
         f.words = "x"s;
         f.qty = 20;
       })},
      {"x | qty=-3", with([](auto& f) { f.words = "x"s; })},
      {"x | qty=+7", with([](auto& f) {
         f.words = "x"s;
         f.qty = 7;
       })},
      {"| rarity=9", with([](auto& f) { f.rarity = 4; })},
      {"| rarity=", {}},
      {"| kind=Gear", {}},
      {"| kind=pets", with([](auto& f) { f.kind = 5; })},
      {"| kind=pets | kind=nope", {}},
      {"| slot=3 | slot=z", {}},
      {"| slot=200", with([](auto& f) { f.slot = 200; })},
      {"| class=256", {}},
      {"| level=70-5", with([](auto& f) {
         f.level_low = 70;
         f.level_high = 5;
       })},
      {"| level=5", {}},
      {"| level=5-", {}},
      {"| level= 5 - 9 ", with([](auto& f) {
         f.level_low = 5;
         f.level_high = 9;
       })},
      {"| price=-500", {}},
      {"| price=100", {}},
      {"| price=100-0", with([](auto& f) { f.price_low = 100; })},
      {"| price=1-4294967296", {}},
      {"| exact=no", with([](auto& f) { f.exact = true; })},
      {"| EXACT", {}},
      {"|||  | unknown=1 |", {}},
  };
  // Each failure message names its input line.
  for (const auto& c : cases) EXPECT_EQ(parse_search_text(c.line), c.want) << c.line;
}

// Reversed ranges (level 60-1, price 4294967295-1) and a price with only a high end must survive
// writing and reading unchanged.
TEST(SearchText, RoundTrip) {
  std::vector<SearchFilter> searches = {
      {},
      with([](auto& f) { f.exact = true; }),
      with([](auto& f) {
        f.words = "Healing Draught";
        f.qty = 20;
        f.kind = 1;
      }),
      with([](auto& f) {
        f.words = "ring mail";
        f.kind = 0;
        f.slot = 7;
        f.klass = 5;
        f.level_low = 60;
        f.level_high = 1;
        f.rarity = 4;
        f.price_low = 4294967295u;
        f.price_high = 1;
      }),
      with([](auto& f) { f.price_high = 25000; }),
  };
  for (const auto& s : searches) EXPECT_EQ(parse_search_text(search_to_text(s)), s) << search_to_text(s);
  // What does not survive: bars and blanks at the ends of the words.
  EXPECT_EQ(parse_search_text(search_to_text(with([](auto& f) { f.words = " a|b "; }))).words, "a b");
}

// Gold figures get thousands commas. A price shows as "up to", "from" or a range, depending on
// which ends are set. Parts follow the order words, kind, slot, class, level, rarity, price, qty.
// An out-of-range rarity 9 is still named Legendary.
TEST(SearchText, Sentences) {
  EXPECT_EQ(describe_search({}), "Everything");
  EXPECT_EQ(describe_search(with([](auto& f) { f.price_high = 25000; })), "Everything, up to 25,000 Gold");
  EXPECT_EQ(describe_search(with([](auto& f) { f.price_low = 1500; })), "Everything, from 1,500 Gold");
  EXPECT_EQ(describe_search(with([](auto& f) {
              f.price_low = 1000;
              f.price_high = 2000;
            })),
            "Everything, 1,000-2,000 Gold");
  EXPECT_EQ(describe_search(with([](auto& f) {
              f.words = "healing draught";
              f.exact = true;
              f.kind = 1;
              f.rarity = 2;
              f.price_high = 1500;
              f.qty = 10;
            })),
            "Exactly \"healing draught\", Potions and bombs, Rare or better, up to 1,500 Gold, buy 10");
  EXPECT_EQ(describe_search(with([](auto& f) {
              f.kind = 0;
              f.slot = 1;
              f.klass = 1;
              f.level_low = 20;
              f.level_high = 40;
              f.rarity = 9;
            })),
            "Everything, Gear, slot Head, for Warrior, level 20-40, Legendary or better");
  // Codes outside the tables are not named.
  EXPECT_EQ(describe_search(with([](auto& f) {
              f.slot = 200;
              f.klass = 6;
            })),
            "Everything");
}

}  // namespace
}  // namespace brusk::app::trading_post
