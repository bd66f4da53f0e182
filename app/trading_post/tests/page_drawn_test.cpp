// The Trading Post page drawn frame by frame with a scripted pointer and
// keys, without a window: searching and buying, selling with the low-price
// question, the undercut scan, the Ledger's figures and settings, Keep Gold
// and sending Gold home on a live market, and the closed page.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#include <fmt/format.h>

#include "app/trading_post/page.h"
#include "app/trading_post/sample/sample_market.h"
#include "app/trading_post/tests/fake_market.h"
#include "app/trading_post/tests/page_driver.h"
#include "brusk-basics/civil.h"
#include "brusk-basics/testing/temp_folder.h"

namespace brusk::app::trading_post {
namespace {

using testing::FakeMarket;
using testing::PageDriver;

SampleMarket& sample_of(PageDriver& d) { return static_cast<SampleMarket&>(*d.state.market->market); }

TEST(TradingPostPage, SearchAndBuy) {
  PageDriver d;
  d.frames(3);
  ASSERT_TRUE(d.state.market);
  EXPECT_NE(d.widget("Sample data"), nullptr);
  // The sample opens on its "healing draught" search.
  EXPECT_NE(d.widget("Healing Draught"), nullptr);

  d.click("Item name, or leave empty for everything", look::WidgetRole::TextEdit);
  for (int i = 0; i < 20; ++i) d.press(42);  // empty the box
  d.type("bomb");
  d.press(testing::kEnterKey);
  EXPECT_EQ(d.state.shopping.search_words, "bomb");
  EXPECT_EQ(d.notice(), "1 item found.");
  ASSERT_EQ(d.state.shopping.recents.front().words, "bomb");

  const std::uint64_t purse = sample_of(d).purse;
  d.click("Fire Bomb");
  ASSERT_EQ(d.state.shopping.open_result, 0u);
  EXPECT_EQ(d.state.shopping.picked_listing, 0u);
  const MarketListing first = d.state.shopping.results[0].listings[0];
  d.frames(2);
  ASSERT_NE(d.widget("Buy now"), nullptr);
  EXPECT_TRUE(d.widget("Buy now")->enabled);
  EXPECT_FALSE(d.widget("Bid")->enabled);  // the sample is buy-now only
  d.click("Buy now");
  EXPECT_EQ(sample_of(d).purse, purse - first.buy_now_price);
  EXPECT_EQ(d.notice(), fmt::format("Bought Fire Bomb for {} Gold. It waits in your Post Box.",
                                    basics::group_thousands(first.buy_now_price)));
  EXPECT_EQ(d.state.shopping.results[0].listings.size(), 2u);

  // A double click on a listing buys it; Escape closes the panel.
  d.frames(2);
  const auto* row = [&]() -> const look::WidgetRecord* {
    for (const auto& r : d.ctx->widgets())
      if (r.label.starts_with(d.state.shopping.results[0].listings[1].seller + " ")) return &r;
    return nullptr;
  }();
  ASSERT_NE(row, nullptr);
  const std::string row_label = row->label;
  d.double_click(row_label);
  EXPECT_EQ(d.state.shopping.results[0].listings.size(), 1u);
  d.press(testing::kEscapeKey);
  EXPECT_FALSE(d.state.shopping.open_result);

  // A header click sorts; the pick follows its item.
  d.click("Item name, or leave empty for everything", look::WidgetRole::TextEdit);
  for (int i = 0; i < 20; ++i) d.press(42);
  d.type("draught");
  d.click("Search");
  ASSERT_EQ(d.state.shopping.results.size(), 2u);
  d.click("Minor Healing Draught");
  const std::size_t picked = *d.state.shopping.picked_result;
  d.press(testing::kEscapeKey);
  d.click("Up column");
  ASSERT_TRUE(d.state.shopping.results_sort);
  EXPECT_EQ(d.state.shopping.results[*d.state.shopping.picked_result].key.item_id, 900101u);
  (void)picked;
}

TEST(TradingPostPage, ExtendedSearchListsAndImport) {
  PageDriver d;
  d.frames(3);
  d.click("More");
  ASSERT_TRUE(d.state.shopping.extended_draft);
  d.click_last("Pets");
  EXPECT_EQ(d.state.shopping.extended_draft->kind, 5);
  d.click("Epic or better");
  EXPECT_EQ(d.state.shopping.extended_draft->rarity, 3);
  d.click("Reset");
  EXPECT_EQ(*d.state.shopping.extended_draft, SearchFilter{});
  d.click_last("Pets");
  d.click("Extended search: Search");
  EXPECT_FALSE(d.state.shopping.extended_draft);
  EXPECT_EQ(d.state.shopping.results.size(), 2u);  // cat and dog
  EXPECT_EQ(d.state.shopping.last_search->kind, 5);

  // New list, then the search added to it.
  d.click("New list");
  d.click("List name", look::WidgetRole::TextEdit);
  d.type("Pets to buy");
  d.click("Make");
  ASSERT_EQ(d.state.shopping.lists.back().name, "Pets to buy");
  EXPECT_EQ(d.state.shopping.picked_list, d.state.shopping.lists.size() - 1);
  d.click("Add to list");
  EXPECT_EQ(d.notice(), "Added to \"Pets to buy\".");
  EXPECT_EQ(d.state.shopping.lists.back().searches.size(), 1u);

  // Export and Import round trip through the pop-up.
  d.click("Export");
  const std::string copied = ImGui::GetClipboardText();
  EXPECT_EQ(copied, "List: Pets to buy\n | kind=pets\n");
  d.click("Import");
  ASSERT_TRUE(d.state.shopping.import_text);
  *d.state.shopping.import_text = copied;
  d.click("Import lists: Import");
  EXPECT_EQ(d.notice(), "1 list imported.");
  EXPECT_FALSE(d.state.shopping.import_text);
  EXPECT_EQ(d.state.shopping.lists.back().searches[0].kind, 5);

  // Recents search again with a click.
  d.click("Recents");
  d.click("Recent: Everything, Pets");
  EXPECT_EQ(d.state.shopping.results.size(), 2u);
}

// What a focused number field shows: the stored value, made afresh every
// frame, not the text typed.
std::string focused_field_text() {
  const ImGuiInputTextState* s = ImGui::GetInputTextState(ImGui::GetActiveID());
  if (!s) return "(no field has the keyboard)";
  return std::string(s->TextA.Data, std::size_t(s->CurLenA));
}

TEST(TradingPostPage, NumberFieldsShowTheStoredValueWhileTyping) {
  PageDriver d;
  d.frames(3);
  d.click("More");
  ASSERT_TRUE(d.state.shopping.extended_draft);
  d.click("Lowest level", look::WidgetRole::TextEdit);
  // Cleared, the lowest level is 1 again, and shows so at once.
  d.press(42);
  d.frame();
  EXPECT_EQ(d.state.shopping.extended_draft->level_low, 1);
  EXPECT_EQ(focused_field_text(), "1");
  // Typed on past the highest level, it shows the level kept.
  d.type("5");
  EXPECT_EQ(d.state.shopping.extended_draft->level_low, 15);
  EXPECT_EQ(focused_field_text(), "15");
  d.type("0");
  d.frame();
  EXPECT_EQ(d.state.shopping.extended_draft->level_low, 60);
  EXPECT_EQ(focused_field_text(), "60");
  // How many: above 20 becomes 20; emptied, 1.
  d.click("How many", look::WidgetRole::TextEdit);
  d.type("99");
  d.frame();
  EXPECT_EQ(d.state.shopping.extended_draft->qty, 20);
  EXPECT_EQ(focused_field_text(), "20");
  d.press(42);
  EXPECT_EQ(d.state.shopping.extended_draft->qty, 2);
  d.press(42);
  d.frame();
  EXPECT_EQ(d.state.shopping.extended_draft->qty, 1);
  EXPECT_EQ(focused_field_text(), "1");

  // The Ledger's Undercut by: an edit that leaves no digits keeps the value,
  // and the field shows it again.
  PageDriver l;
  l.frames(2);
  l.click("Ledger");
  const std::uint32_t undercut = l.state.market->settings.undercut;
  l.click("Undercut by", look::WidgetRole::TextEdit);
  for (int i = 0; i < 4; ++i) l.press(42);
  l.frame();
  EXPECT_EQ(l.state.market->settings.undercut, undercut);
  EXPECT_EQ(focused_field_text(), std::to_string(undercut));
}

// The extended search's seven kind chips stand on one line inside the
// pop-up.
TEST(TradingPostPage, KindChipsStandOnOneLine) {
  PageDriver d;
  d.frames(3);
  d.click("More");
  d.frames(2);
  const auto* close = d.widget("Close Extended search");
  ASSERT_NE(close, nullptr);
  std::optional<float> top;
  float right = 0;
  for (const char* kind : {"Any", "Gear", "Potions and bombs", "Materials", "Ability Tomes", "Decorations", "Pets"}) {
    const auto* chip = d.widget(kind, look::WidgetRole::Button, true);
    ASSERT_NE(chip, nullptr) << kind;
    if (!top) top = chip->rect.min.y;
    EXPECT_FLOAT_EQ(chip->rect.min.y, *top) << kind;
    EXPECT_GT(chip->rect.min.x, right) << kind;
    right = chip->rect.max.x;
  }
  EXPECT_LE(right, close->rect.max.x);  // inside the pop-up's body
}

TEST(TradingPostPage, SellingAndTheLowPriceQuestion) {
  PageDriver d;
  d.frames(2);
  d.click("Selling");
  ASSERT_EQ(d.state.tab, kSelling);
  ASSERT_EQ(d.state.selling.picked, 0u);
  EXPECT_EQ(d.state.selling.price_text, "2455");
  d.click("Post");
  EXPECT_EQ(d.notice(), "Listed Emberforged Greatsword for 2,455 Gold (122 Gold deposit).");
  EXPECT_EQ(sample_of(d).bag.size(), 10u);
  // The next stack is picked.
  ASSERT_TRUE(d.state.selling.picked);
  EXPECT_EQ(d.state.selling.bags[*d.state.selling.picked].item.gear_kind, 106);

  // A price far under the usual one asks first.
  d.click("Bag: Minor Healing Draught");
  ASSERT_FALSE(d.state.selling.current_listings.empty());
  d.state.selling.price_text = "1";
  d.click("Post");
  ASSERT_TRUE(d.state.selling.pending_post);
  d.frames(2);
  ASSERT_NE(d.widget("Post it"), nullptr);
  // Picking another stack meanwhile does not change what is posted.
  d.click("Bag: Fire Bomb");
  d.click("Post it");
  EXPECT_FALSE(d.state.selling.pending_post);
  EXPECT_TRUE(d.notice().starts_with("Listed Minor Healing Draught for 14 Gold")) << d.notice();
  EXPECT_EQ(sample_of(d).listings.back().item.item_id, 900101u);

  d.click("Bag: Fire Bomb");
  d.state.selling.price_text = "1";
  d.click("Post");
  ASSERT_TRUE(d.state.selling.pending_post);
  d.press(testing::kEscapeKey);
  EXPECT_FALSE(d.state.selling.pending_post);
  EXPECT_NE(sample_of(d).listings.back().item.item_id, 900107u);

  // A right click makes a favourite; the group list shows it first.
  d.right_click("Bag: Fire Bomb");
  EXPECT_EQ(d.state.selling.favourites.size(), 1u);
  d.frames(2);
  EXPECT_NE(d.widget("Group: Favourites (1)"), nullptr);
  // Folding a group hides its cards until it is opened again.
  d.click("Group: Decorations (2)");
  d.frames(2);
  EXPECT_EQ(d.widget("Bag: Oak Barrel"), nullptr);
  d.click("Group: Decorations (2)");
  d.frames(2);
  EXPECT_NE(d.widget("Bag: Oak Barrel"), nullptr);
}

TEST(TradingPostPage, UndercutScanAndCancelNext) {
  PageDriver d;
  d.frames(2);
  d.click("Cancelling");
  ASSERT_EQ(d.state.cancelling.listings.size(), 4u);
  d.frames(2);
  EXPECT_FALSE(d.widget("Cancel next undercut")->enabled);
  d.click("Undercut scan");
  EXPECT_EQ(d.notice(), "Scan done: 1 of your listings is undercut.");
  d.frames(2);
  ASSERT_TRUE(d.widget("Cancel next undercut")->enabled);
  d.click("Cancel next undercut");
  EXPECT_EQ(d.notice(), "Healing Draught taken down. It waits in your Post Box.");
  EXPECT_EQ(d.state.cancelling.listings.size(), 3u);
  EXPECT_EQ(sample_of(d).post_box, 4u);
  // A row's own Cancel takes its listing down, and only that one.
  d.click("Cancel Band of the Lantern");
  EXPECT_EQ(d.notice(), "Band of the Lantern taken down. It waits in your Post Box.");
  EXPECT_EQ(d.state.cancelling.listings.size(), 2u);
  d.frames(2);
  EXPECT_EQ(d.widget("Mine: Band of the Lantern"), nullptr);
  EXPECT_NE(d.widget("Mine: Gatewarden Blade"), nullptr);
  // The filter narrows the rows.
  d.click("Part of a name", look::WidgetRole::TextEdit);
  d.type("crate");
  d.frames(2);
  EXPECT_NE(d.widget("Mine: Wooden Crate"), nullptr);
  EXPECT_EQ(d.widget("Mine: Gatewarden Blade"), nullptr);
}

TEST(TradingPostPage, LedgerFiguresAndSettings) {
  PageDriver d;
  d.frames(2);
  d.click("Ledger");
  d.frames(2);
  EXPECT_NE(d.widget("Gold: 18,450"), nullptr);
  EXPECT_NE(d.widget("Listings: 4 of 10"), nullptr);
  EXPECT_NE(d.widget("Market's cut: 20% of the price"), nullptr);
  EXPECT_NE(d.widget("Lists: Before a run, Warrior upgrades, Homestead pieces"), nullptr);
  EXPECT_EQ(d.widget("Send"), nullptr);  // not a live market

  const std::string before = write_settings_text(d.state.market->settings, d.state.shopping.lists, d.state.shopping.recents);
  d.click("Show the start price box");
  EXPECT_TRUE(d.state.market->settings.show_start);
  d.click("Gold", look::WidgetRole::Button);
  EXPECT_FALSE(d.state.market->settings.undercut_pct);
  d.click("48 h");
  d.click("Open on Ledger");
  EXPECT_EQ(d.state.market->settings.hours, 48);
  EXPECT_EQ(d.state.market->settings.first_tab, kLedger);
  const std::string after = write_settings_text(d.state.market->settings, d.state.shopping.lists, d.state.shopping.recents);
  EXPECT_NE(before, after);
  EXPECT_NE(after.find("show_start=1\nlist_search_on_open=1"), std::string::npos);
  EXPECT_NE(after.find("undercut_pct=0\n"), std::string::npos);
  EXPECT_NE(after.find("first_tab=Ledger\n"), std::string::npos);
}

TEST(TradingPostPage, KeepGoldAndSendHomeOnALiveMarket) {
  basics::testing::TempDir t;
  PageDriver d;
  d.state.settings_folder = t.path;
  d.decision = {true, false};
  auto fake = std::make_unique<FakeMarket>();
  FakeMarket* market = fake.get();
  fake->live = true;
  fake->key = "acct";
  fake->waiting = 1500;
  fake->keep_answer = 20000;
  fake->purse = {500, 2};
  fake->send_home_answer = 8500;
  MarketTerms terms;
  terms.listing_limit = 10;
  fake->terms = terms;
  d.state.market = MarketStall{};
  d.state.market->market = std::move(fake);
  stall_built(d.state);
  d.frames(2);
  d.click("Keep 1500 Gold");
  EXPECT_EQ(d.notice(), "Kept. Your purse holds 20000 Gold.");
  EXPECT_EQ(market->count("keep_sale_gold"), 1);

  d.click("Ledger");
  d.click("Send");
  EXPECT_EQ(d.notice(), "Type an amount your purse holds.");
  EXPECT_TRUE(d.state.market->notice_is_error);
  d.click("Take Gold home", look::WidgetRole::TextEdit);
  d.type("50x1");
  d.click("Send");
  EXPECT_EQ(d.notice(), "Type an amount your purse holds.");  // 501 is more than the purse
  d.click("Take Gold home", look::WidgetRole::TextEdit);
  for (int i = 0; i < 4; ++i) d.press(42);
  d.type("500");
  d.click("Send");
  ASSERT_EQ(market->sent_home, std::vector<std::uint32_t>{500});
  EXPECT_EQ(d.notice(), "500 Gold waits in your Post Box: collect it into your bank in the world. 8,500 more may go home today.");

  // The settings file of the live market's key is written once the settings change.
  d.click("Show the start price box");
  d.frames(1);
  std::ifstream in(t.path / "acct.txt");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("show_start=1\n"), std::string::npos);
}

TEST(TradingPostPage, ClosedPageIsGreyAndTakesNoClick) {
  PageDriver d;
  d.decision = {false, false};
  d.frames(3);
  ASSERT_TRUE(d.state.market);
  EXPECT_FALSE(d.state.market->market->is_sample());
  // Every vertex the disabled screen draws is grey.
  d.time += 1.0 / 60;
  d.ctx->begin_headless_frame(d.time, {-1, -1}, false);
  int checked = 0;
  {
    shell::ChildRegion child("page", d.page);
    look::Area area(*d.ctx);
    const GreyMark mark = closed_screen(d.state, area, d.kit, d.page);
    auto all_grey = [&](ImDrawList* list, int from) {
      for (int i = from; i < list->VtxBuffer.Size; ++i, ++checked) {
        const ImU32 c = list->VtxBuffer[i].col;
        ASSERT_EQ(c & 0xFF, (c >> 8) & 0xFF);
        ASSERT_EQ(c & 0xFF, (c >> 16) & 0xFF);
        ASSERT_LE(c & 0xFF, c >> 24);
      }
    };
    all_grey(ImGui::GetWindowDrawList(), mark.vertices);
    for (ImGuiWindow* w : GImGui->Windows)
      if (w->Active && w->BeginOrderWithinContext >= mark.windows && w != ImGui::GetCurrentWindow()) all_grey(w->DrawList, 0);
    paint_sign(area, d.kit, d.page);
  }
  d.ctx->end_frame();
  EXPECT_GT(checked, 100);
  // Clicks on the tab strip change nothing.
  d.frames(2);
  const auto* selling = d.widget("Selling");
  ASSERT_NE(selling, nullptr);
  EXPECT_FALSE(selling->enabled);
  d.click("Selling");
  EXPECT_EQ(d.state.tab, kShopping);
  // A dev claim arriving opens the page on the sample market, same tab.
  d.decision = decide_page(pass::DisplayRole::Dev, false, false, false);
  d.frames(2);
  EXPECT_TRUE(d.state.market->market->is_sample());
}

// The sign's face colours are linear light, drawn sRGB-encoded: the inset
// picture's tint and the plain fill without it.
TEST(TradingPostPage, SignFaceColoursAreEncodedFromLinear) {
  PageDriver d;
  d.frames(1);
  auto face_colours = [&](const look::LookKit& kit) {
    std::vector<ImU32> colours;
    d.time += 1.0 / 60;
    d.ctx->begin_headless_frame(d.time, {-1, -1}, false);
    {
      shell::ChildRegion child("sign", d.page);
      look::Area area(*d.ctx);
      ImDrawList* list = ImGui::GetWindowDrawList();
      const int from = list->VtxBuffer.Size;
      paint_sign(area, kit, d.page);
      for (int i = from; i < list->VtxBuffer.Size; ++i) colours.push_back(list->VtxBuffer[i].col);
    }
    d.ctx->end_frame();
    return colours;
  };
  auto holds = [](const std::vector<ImU32>& colours, look::Color32 c) {
    return std::find(colours.begin(), colours.end(), c.packed()) != colours.end();
  };
  ASSERT_TRUE(d.kit.inset);
  const auto tinted = face_colours(d.kit);
  EXPECT_TRUE(holds(tinted, look::Color32::rgb(228, 225, 221)));
  EXPECT_FALSE(holds(tinted, look::Color32::rgb(197, 193, 185)));
  look::LookKit plain = d.kit;
  plain.inset = nullptr;
  const auto filled = face_colours(plain);
  EXPECT_TRUE(holds(filled, look::Color32::rgb(56, 48, 39)));
  EXPECT_FALSE(holds(filled, look::Color32::rgb(10, 8, 5)));
}

TEST(TradingPostPage, DecisionsAndTheSign) {
  using pass::DisplayRole;
  struct Case {
    std::optional<DisplayRole> role;
    bool developer, preview, live;
    PageDecision want;
  };
  const Case cases[] = {
      {std::nullopt, true, false, false, {true, true}},
      {DisplayRole::Gm, false, false, false, {false, false}},
      {DisplayRole::Gm, true, false, false, {false, false}},
      {DisplayRole::Dev, false, false, false, {true, true}},
      {std::nullopt, false, true, false, {true, true}},
      {std::nullopt, false, false, true, {true, false}},
      {DisplayRole::None, false, false, false, {false, false}},
  };
  for (const auto& c : cases) {
    const PageDecision d = decide_page(c.role, c.developer, c.preview, c.live);
    EXPECT_EQ(d.open, c.want.open);
    EXPECT_EQ(d.sample, c.want.sample);
  }
  auto wide = sign_size(900, 600);
  ASSERT_TRUE(wide);
  EXPECT_FLOAT_EQ(wide->width, 675);
  EXPECT_FLOAT_EQ(wide->text, 36.45f);
  auto short_page = sign_size(900, 60);
  ASSERT_TRUE(short_page);
  const float tilt = 7.0f * 3.14159265f / 180.0f;
  EXPECT_NEAR(short_page->height * std::cos(tilt) + short_page->width * std::sin(tilt), 0.92f * 60, 0.01f);
  EXPECT_NEAR(short_page->text / short_page->width, 0.054f, 1e-4f);
  EXPECT_FALSE(sign_size(10.6f, 600));
  EXPECT_TRUE(sign_size(10.8f, 600));
  // Grey keeps alpha and stays within it; the luminance is weighted.
  EXPECT_EQ(grey_colour(0xFF0000FFu, 0.6f), 0xFF2E2E2Eu);
  EXPECT_EQ(grey_colour(0x40FFFFFFu, 1.0f), 0x40404040u);
  EXPECT_EQ(grey_colour(0x00FFFFFFu, 0.45f), 0x00000000u);
}

}  // namespace
}  // namespace brusk::app::trading_post
