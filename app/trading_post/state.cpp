/*
 * Creates, rebuilds and carries the Trading Post's page state across frames. begin_frame builds
 * the stall on the first frame, or rebuilds everything when the sample choice changes on a market
 * that is not live, and stall_built then loads the saved settings, lists and recents. When the
 * market is the sample and no lists were loaded, it seeds example lists, recents and a first
 * search. It also applies a preview view once. The file also switches tabs and saves settings only
 * when they differ from the last snapshot.
 */
#include "app/trading_post/state.h"

#include <utility>

#include <fmt/format.h>

#include "app/trading_post/shopping/search.h"

namespace brusk::app::trading_post {

namespace {

SearchFilter words(std::string_view w) {
  SearchFilter f;
  f.words = std::string(w);
  return f;
}

// The sample's warrior search: gear for warriors of level 20 to 40, epic or better.
SearchFilter warrior_gear() {
  SearchFilter f;
  f.kind = 0;
  f.klass = 1;
  f.level_low = 20;
  f.level_high = 40;
  f.rarity = 3;
  return f;
}

// The sample's shopping lists and recents, and a first search to look at.
void put_in_sample_shopping(ShoppingState& shopping, MarketStall& stall) {
  SearchFilter draught = words("healing draught");
  draught.qty = 10;
  SearchFilter tonic = words("tonic");
  tonic.kind = 1;
  const SearchFilter warrior = warrior_gear();
  SearchFilter helm = words("helm");
  helm.slot = 1;
  helm.rarity = 2;
  SearchFilter homestead;
  homestead.kind = 4;
  SearchFilter pets;
  pets.kind = 5;
  shopping.lists = {
      {"Before a run", {draught, words("fire bomb"), tonic}, true, new_list_id()},
      {"Warrior upgrades", {warrior, helm}, false, new_list_id()},
      {"Homestead pieces", {homestead}, false, new_list_id()},
  };
  shopping.recents = {words("greatsword"), words("staff"), pets};
  shopping.search_words = "healing draught";
  const SearchFilter first = words("healing draught");
  // Not remembered, so the seeded recents keep their order and no last search is set. The first
  // row is picked but not opened, so the buy panel stays closed.
  run_market_search(shopping, stall, {&first, 1}, false);
  if (!shopping.results.empty()) shopping.picked_result = 0;
}

void act_on_preview(TradingPostState& state, PreviewView view) {
  ShoppingState& shopping = state.shopping;
  MarketStall& stall = *state.market;
  switch (view) {
    case PreviewView::Buy: {
      shopping.search_words = "greatsword";
      const SearchFilter f = words("greatsword");
      run_market_search(shopping, stall, {&f, 1}, false);
      // Opens the buy panel on the first result with its first listing picked, but only when the
      // search found something.
      if (!shopping.results.empty()) shopping.picked_result = shopping.open_result = shopping.picked_listing = 0;
      break;
    }
    case PreviewView::More: {
      SearchFilter f = warrior_gear();
      f.price_high = 2500;
      // Opens the extended search on the warrior filter with a 2500 price cap, without running it.
      shopping.extended_draft = f;
      break;
    }
    case PreviewView::History:
      // Uses the first result of the search already loaded. With no results, nothing opens.
      if (!shopping.results.empty())
        load_price_history(shopping, stall, shopping.results[0].key, shopping.results[0].item);
      break;
  }
}

}  // namespace

TradingPostState new_trading_post_state() { return {}; }

TradingPostState preview_trading_post_state(std::uint8_t tab, std::optional<std::uint8_t> view) {
  TradingPostState s = new_trading_post_state();
  // A tab past kLedger falls back to Shopping, and a view above 2 is ignored.
  s.tab = tab <= kLedger ? tab : std::uint8_t{kShopping};
  if (view && *view <= 2) s.preview_view = static_cast<PreviewView>(*view);
  return s;
}

void load_settings(TradingPostState& state) {
  // Cleared first, so a market with no settings key leaves no file and nothing is saved for it
  // later.
  state.settings_file.reset();
  MarketStall& stall = *state.market;
  const auto key = stall.market->settings_key();
  if (!key) return;
  // An empty settings folder means the default folder.
  const auto folder = state.settings_folder.empty() ? settings_folder() : state.settings_folder;
  state.settings_file =
      read_settings(*key, folder, stall.settings, state.shopping.lists, state.shopping.recents);
}

void begin_frame(TradingPostState& state, bool sample) {
  bool fresh = false;
  if (!state.market) {
    state.market = build_market(sample);
    fresh = true;
  } else if (!state.market->market->is_live() && sample != state.market->market->is_sample()) {
    const std::uint8_t tab = state.tab;
    auto folder = std::move(state.settings_folder);
    ArtCache art = std::move(state.art);
    state = new_trading_post_state();
    state.tab = tab;
    state.settings_folder = std::move(folder);
    state.art = std::move(art);
    state.market = build_market(sample);
    fresh = true;
  }
  if (fresh) stall_built(state);
}

void stall_built(TradingPostState& state) {
  load_settings(state);
  // The saved first tab applies only when no preview is waiting and the tab is still Shopping.
  if (!state.preview_view && state.tab == kShopping) state.tab = state.market->settings.first_tab;
  // Seeding happens only when loading found no lists, so saved lists always take precedence over
  // the sample's.
  if (state.market->market->is_sample() && state.shopping.lists.empty())
    put_in_sample_shopping(state.shopping, *state.market);
  // exchange clears the preview, so it is acted on only once.
  if (auto view = std::exchange(state.preview_view, std::nullopt)) act_on_preview(state, *view);
}

void change_tab(TradingPostState& state, std::uint8_t requested) {
  MarketStall& stall = *state.market;
  // The notice is cleared on every call, even when the tab does not change.
  stall.notice.reset();
  stall.notice_is_error = false;
  // Reloading the bags or own listings happens only when entering those tabs, not when staying on
  // them.
  if (requested != state.tab) stall.market->tab_opened();
  if (requested == kSelling && state.tab != kSelling) refresh_bags(state.selling, stall);
  if (requested == kCancelling && state.tab != kCancelling) reload_own_listings(state.cancelling, stall);
  state.tab = requested;
}

void release_pictures(TradingPostState& state) {
  state.art.clear();
  if (state.market) state.market->icon_cache.clear();
}

void keep_sale_gold(MarketStall& stall) {
  auto purse = stall.market->keep_sale_gold();
  if (purse) stall.say(fmt::format("Kept. Your purse holds {} Gold.", *purse));
  else stall.refuse(purse.error());
}

void save_settings_if_changed(TradingPostState& state) {
  // Nothing is saved without a file or a market, or when the file is foreign.
  if (!state.settings_file || state.settings_file->foreign || !state.market) return;
  SettingsFile& file = *state.settings_file;
  const TradingPostSettings& settings = state.market->settings;
  const auto& lists = state.shopping.lists;
  const auto& recents = state.shopping.recents;
  // The snapshot check avoids writing the text out again every frame.
  if (file.snapshot && snapshot_matches(*file.snapshot, settings, lists, recents)) return;
  // The snapshot is updated before the text checks, so an unchanged or oversized text is not built
  // again until the next change.
  file.snapshot = take_snapshot(settings, lists, recents);
  std::string text = write_settings_text(settings, lists, recents);
  // A text the reader would refuse is never written (list changes that
  // would pass the cap are refused before they happen).
  if (text == file.saved_text || text.size() > kSettingsFileCap) return;
  file.saved_text = std::move(text);
  // A failed write waits for the next change.
  (void)save_settings(file);
}

}  // namespace brusk::app::trading_post
