// Journeys through the Trading Post in the real launcher window with real
// X input. A player signed in through the stand-in finds the page closed:
// greyed under its sign, taking no click. The sample market, which a
// Trading Post start screen opens, is then used as a person would: a
// search sent with Enter, a purchase from the buy panel, a stack put up for sale, the
// listing taken down again, and the Ledger's figures; then the price history
// and extended search pop-ups, a list named in its pop-up, the undercut scan
// with Cancel next undercut, the low-price question answered with Post it
// and with Escape, and a setting on the Ledger. Screenshots go to
// <build>/journeys/.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "app/tests/journey.h"

namespace brusk::app::journey {
namespace {

constexpr const char* kSearchField = "Item name, or leave empty for everything";

bool shows_prefix(const Frame& f, std::string_view prefix) {
  for (const auto& w : f.widgets)
    if (w.label.starts_with(prefix)) return true;
  return false;
}

// The label that starts with `prefix`, or "".
std::string label_starting(const Frame& f, std::string_view prefix) {
  for (const auto& w : f.widgets)
    if (w.label.starts_with(prefix)) return w.label;
  return {};
}

// The purse from the header's "Gold 1,234" figure.
std::optional<std::uint64_t> purse_of(const Frame& f) {
  const std::string figure = label_starting(f, "Gold ");
  if (figure.empty()) return std::nullopt;
  std::uint64_t n = 0;
  bool any = false;
  for (char c : figure.substr(5)) {
    if (c == ',') continue;
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + std::uint64_t(c - '0');
    any = true;
  }
  return any ? std::optional(n) : std::nullopt;
}

// The music player's card opens over the pages at the start and takes the
// clicks under it (the search field among them); a player minimises it into
// the top bar's music button.
constexpr const char* kMusicCardOpen = "Music player: minimise it into this button. Music keeps playing.";
constexpr const char* kMusicCardShut = "Music player: open it.";

void minimise_the_music_card(Journey& j) {
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find(kMusicCardOpen) || f.find(kMusicCardShut); }, 20s))
      << j.frame().labels();
  if (!j.frame().find(kMusicCardShut)) j.click(kMusicCardOpen);
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find(kMusicCardShut) && !f.find("Volume", "slider"); }, 10s))
      << j.frame().labels();
}

bool tab_open(const Frame& f, std::string_view tab) {
  const Widget* w = f.find(tab, "button");
  return f.page == 4 && w && w->selected;
}

// The Trading Post start screen opens the page on the sample market's
// Shopping tab; the music card is put away. The painted texts are
// recorded, a field's own among them.
Options sample_market() {
  Options preview;
  preview.args = {"-preview", "post:shopping"};
  preview.env["BRUSK_TEXT_RECORDS"] = "1";
  return preview;
}

void wait_for_the_sample_market(Journey& j) {
  ASSERT_TRUE(j.wait_until(
      [](const Frame& f) { return tab_open(f, "Shopping") && f.find(kSearchField) && purse_of(f).has_value(); }, 30s))
      << j.frame().labels();
  ASSERT_NO_FATAL_FAILURE(minimise_the_music_card(j));
}

TEST(TradingPostJourney, SignedInPlayerFindsItClosedAndItTakesNoClick) {
  const auto service = start_account_service();
  ASSERT_TRUE(service->running());
  Journey j(signed_out_against(*service));
  ASSERT_NO_FATAL_FAILURE(sign_in(j, {}, "Home"));

  j.click("Trading Post");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.page == 4 && f.find("Not yet open"); }, 10s))
      << j.frame().labels();
  ASSERT_NO_FATAL_FAILURE(minimise_the_music_card(j));
  j.move_to(20, 990);
  j.screenshot("closed");
  // The screen under the sign is the closed market's: its controls are
  // drawn but disabled, and it shows no sample data.
  const Frame closed = j.frame();
  ASSERT_NE(closed.find("Search", "button"), nullptr) << closed.labels();
  EXPECT_FALSE(closed.find("Search", "button")->enabled);
  EXPECT_FALSE(closed.find("Ledger", "button")->enabled);
  EXPECT_EQ(closed.find("Sample data"), nullptr);

  // Clicks go nowhere: no tab change, no search, no notice.
  j.click_at(closed.centre_of(*closed.find("Ledger", "button")).first,
             closed.centre_of(*closed.find("Ledger", "button")).second);
  j.click_at(closed.centre_of(*closed.find("Search", "button")).first,
             closed.centre_of(*closed.find("Search", "button")).second);
  EXPECT_FALSE(j.wait_until([](const Frame& f) { return tab_open(f, "Ledger") || shows_prefix(f, "Notice: ") ||
                                                        shows_prefix(f, "Refused: "); },
                            2s))
      << j.frame().labels();
  EXPECT_TRUE(tab_open(j.frame(), "Shopping"));
  // Hovering the page tells why.
  j.move_to(closed.centre_of(*closed.find("Not yet open")).first, closed.centre_of(*closed.find("Not yet open")).second + 120);
  j.screenshot("closed-hover");
}

TEST(TradingPostJourney, SearchBuySellCancelAndTheLedgerOnTheSampleMarket) {
  Journey j(sample_market());
  ASSERT_NO_FATAL_FAILURE(wait_for_the_sample_market(j));
  const std::uint64_t purse = *purse_of(j.frame());
  const std::string post_box = label_starting(j.frame(), "Post Box ");
  j.screenshot("shopping");

  // A search by name, sent with Enter. The box holds the sample lists' first search, "healing draught"; Enter
  // in the box sends it. (Typing is the sign-in journeys' part: taking
  // words back key by key loses presses on a busy test machine.)
  // A click on the open tab's own button clears the start's notice first.
  j.click("Shopping");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return !shows_prefix(f, "Notice: "); }, 10s)) << j.frame().labels();
  j.type_into(kSearchField, "");
  j.key("Return");
  ASSERT_TRUE(j.wait_until(
      [](const Frame& f) { return f.find("Notice: 2 items found.") && f.find("Healing Draught", "button"); }, 10s))
      << j.frame().labels();
  j.screenshot("searched");

  // The row opens the buy panel; Buy now pays from the purse into the Post Box.
  // Held as a person holds a click: a row of a scrolled list once dropped a
  // press held over a few frames.
  j.click_held("Healing Draught", 250ms);
  j.need("Buy now");
  j.screenshot("buy-panel");
  j.click("Buy now");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return shows_prefix(f, "Notice: Bought Healing Draught for "); }, 10s))
      << j.frame().labels();
  EXPECT_TRUE(j.wait_until(
      [&](const Frame& f) { return purse_of(f).value_or(purse) < purse && label_starting(f, "Post Box ") != post_box; },
      5s))
      << j.frame().labels();
  j.screenshot("bought");

  // Selling: the first stack is picked and priced; Post puts it up.
  j.click("Selling");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return tab_open(f, "Selling") && f.find("Post"); }, 10s))
      << j.frame().labels();
  const std::string listings_before = label_starting(j.frame(), "Listings ");
  j.screenshot("selling");
  j.click("Post");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return shows_prefix(f, "Notice: Listed "); }, 10s))
      << j.frame().labels();
  const std::string listed = label_starting(j.frame(), "Notice: Listed ");
  // "Notice: Listed <name> for ..."
  const std::string name = listed.substr(15, listed.find(" for ") - 15);
  ASSERT_FALSE(name.empty());
  EXPECT_TRUE(j.wait_until([&](const Frame& f) { return label_starting(f, "Listings ") != listings_before; }, 5s));
  j.screenshot("listed");

  // Cancelling: the new listing is among the player's own; Cancel takes it down.
  j.click("Cancelling");
  ASSERT_TRUE(j.wait_until([&](const Frame& f) { return tab_open(f, "Cancelling") && f.find("Mine: " + name); }, 10s))
      << j.frame().labels();
  j.click_held("Mine: " + name, 250ms);
  ASSERT_TRUE(j.wait_until(
      [&](const Frame& f) {
        const Widget* row = f.find("Mine: " + name);
        const Widget* cancel = f.find("Cancel " + name, "button");
        return row && row->selected && cancel && cancel->enabled;
      },
      10s))
      << j.frame().labels();
  j.screenshot("cancelling");
  j.click("Cancel " + name);
  ASSERT_TRUE(j.wait_until(
      [&](const Frame& f) { return f.find("Notice: " + name + " taken down. It waits in your Post Box."); }, 10s))
      << j.frame().labels();
  EXPECT_TRUE(j.wait_until([&](const Frame& f) { return label_starting(f, "Listings ") == listings_before; }, 5s));
  EXPECT_EQ(j.frame().find("Mine: " + name), nullptr);
  j.screenshot("taken-down");

  // The Ledger: the account's figures and the market's rules.
  j.click("Ledger");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return tab_open(f, "Ledger") && shows_prefix(f, "Market's cut: "); },
                           10s))
      << j.frame().labels();
  const Frame ledger = j.frame();
  EXPECT_TRUE(ledger.find("Gold: " + label_starting(ledger, "Gold ").substr(5))) << ledger.labels();
  EXPECT_TRUE(shows_prefix(ledger, "Listings: ")) << ledger.labels();
  j.screenshot("ledger");
}

TEST(TradingPostJourney, PopUpsTheUndercutScanTheLowPriceQuestionAndASetting) {
  Journey j(sample_market());
  ASSERT_NO_FATAL_FAILURE(wait_for_the_sample_market(j));

  // The picked row's price history, shut with its own Close.
  constexpr const char* kHistoryClose = "Close Price history: Healing Draught";
  j.click("Price history");
  j.need(kHistoryClose);
  j.screenshot("price-history");
  j.click(kHistoryClose);
  ASSERT_TRUE(j.wait_until([&](const Frame& f) { return !f.find(kHistoryClose) && f.find("Shopping", "button"); }, 10s))
      << j.frame().labels();

  // Extended search: it starts from the box's words; Reset clears them, and
  // it finds pets of any name.
  // (Pets is picked before Reset too, so that the reset shows.)
  auto kind_picked = [&](std::string_view kind) {
    return j.wait_until([&](const Frame& f) { const Widget* w = f.find(kind, "button"); return w && w->selected; }, 10s);
  };
  j.click("More");
  j.need("Extended search: Search");
  j.click("Pets");
  ASSERT_TRUE(kind_picked("Pets")) << j.frame().labels();
  j.click("Reset");
  ASSERT_TRUE(kind_picked("Any")) << j.frame().labels();
  j.click("Pets");
  ASSERT_TRUE(kind_picked("Pets")) << j.frame().labels();
  j.screenshot("extended-search");
  j.click("Extended search: Search");
  ASSERT_TRUE(j.wait_until(
      [](const Frame& f) { return f.find("Notice: 2 items found.") && !f.find("Extended search: Search"); }, 10s))
      << j.frame().labels();
  j.screenshot("pets-found");

  // A new list named in its pop-up takes the search.
  j.click("New list");
  j.type_into("List name", "Pets to buy");
  j.wait_for("the list's name typed", [](const Frame& f) { return field_shows(f, "List name", "Pets to buy"); });
  j.click("Make");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find("List: Pets to buy (0)") && !f.find("Make"); }, 10s))
      << j.frame().labels();
  j.click("Add to list");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find("List: Pets to buy (1)"); }, 10s)) << j.frame().labels();
  EXPECT_NE(j.frame().find("Notice: Added to \"Pets to buy\"."), nullptr) << j.frame().labels();
  j.screenshot("list-made");

  // The undercut scan finds the one listing others sell for less, and
  // Cancel next undercut takes it down.
  j.click("Cancelling");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return tab_open(f, "Cancelling") && f.find("Undercut scan"); }, 10s))
      << j.frame().labels();
  j.click("Undercut scan");
  ASSERT_TRUE(j.wait_until(
      [](const Frame& f) {
        const Widget* next = f.find("Cancel next undercut", "button");
        return f.find("Notice: Scan done: 1 of your listings is undercut.") && next && next->enabled;
      },
      10s))
      << j.frame().labels();
  j.screenshot("undercut-found");
  j.click("Cancel next undercut");
  ASSERT_TRUE(j.wait_until(
      [](const Frame& f) { return f.find("Notice: Healing Draught taken down. It waits in your Post Box."); }, 10s))
      << j.frame().labels();
  EXPECT_EQ(j.frame().find("Mine: Healing Draught"), nullptr);

  // A price under half the usual one asks first: Post it posts it.
  auto price_each = [&](std::string_view bag) {
    j.click(bag);
    ASSERT_TRUE(j.wait_until([&](const Frame& f) { const Widget* w = f.find(bag); return w && w->selected; }, 10s))
        << j.frame().labels();
    j.type_into("Buy now, each", "");
    j.key("ctrl+a");
    j.type("1");
    j.wait_for("the price typed", [](const Frame& f) { return field_shows(f, "Buy now, each", "1"); });
    j.click("Post");
    j.need("Post it");
  };
  j.click("Selling");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return tab_open(f, "Selling") && f.find("Bag: Minor Healing Draught"); },
                           10s))
      << j.frame().labels();
  ASSERT_NO_FATAL_FAILURE(price_each("Bag: Minor Healing Draught"));
  j.screenshot("low-price-question");
  j.click("Post it");
  ASSERT_TRUE(j.wait_until(
      [](const Frame& f) { return shows_prefix(f, "Notice: Listed Minor Healing Draught for 14 Gold") && !f.find("Post it"); },
      10s))
      << j.frame().labels();
  // Escape drops the question and posts nothing.
  const std::string listings = label_starting(j.frame(), "Listings ");
  ASSERT_NO_FATAL_FAILURE(price_each("Bag: Fire Bomb"));
  j.key("Escape");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return !f.find("Post it"); }, 10s)) << j.frame().labels();
  EXPECT_FALSE(shows_prefix(j.frame(), "Notice: Listed Fire Bomb")) << j.frame().labels();
  EXPECT_EQ(label_starting(j.frame(), "Listings "), listings);
  j.screenshot("question-dropped");

  // A setting: the page opens on Cancelling from now on.
  j.click("Ledger");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return tab_open(f, "Ledger") && f.find("Open on Cancelling"); }, 10s))
      << j.frame().labels();
  j.click("Open on Cancelling");
  ASSERT_TRUE(j.wait_until(
      [](const Frame& f) {
        const Widget* c = f.find("Open on Cancelling");
        const Widget* s = f.find("Open on Shopping");
        return c && c->selected && s && !s->selected;
      },
      10s))
      << j.frame().labels();
  j.screenshot("open-on-cancelling");
}

}  // namespace
}  // namespace brusk::app::journey
