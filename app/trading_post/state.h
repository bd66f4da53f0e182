#pragma once
// Everything the Trading Post page keeps between frames, and the work of a
// frame that is not drawing: building the market, loading and saving the
// settings, the sample shopping data, the preview view, tab changes and the
// Keep Gold button's outcome.
#include <cstdint>
#include <filesystem>
#include <optional>

#include "app/trading_post/cancelling/cancelling.h"
#include "app/trading_post/selling/selling.h"
#include "app/trading_post/settings.h"
#include "app/trading_post/shopping/shopping_state.h"
#include "app/trading_post/stall.h"

namespace brusk::app::trading_post {

// A start-up preview's one-shot request.
enum class PreviewView : std::uint8_t { Buy = 0, More = 1, History = 2 };

struct TradingPostState {
  ShoppingState shopping;
  SellingState selling;
  CancellingState cancelling;
  std::optional<SettingsFile> settings_file;
  std::optional<MarketStall> market;
  std::uint8_t tab = kShopping;
  std::optional<PreviewView> preview_view;
  // Where the settings files lie; the launcher folder's "trading-post" when
  // empty (tests give their own).
  std::filesystem::path settings_folder;
  // The page's embedded art, decoded once while the page state lives.
  ArtCache art;
};

TradingPostState new_trading_post_state();
TradingPostState preview_trading_post_state(std::uint8_t tab, std::optional<std::uint8_t> view);

// The start of every frame: builds the market (or starts the whole state
// over, keeping the open tab, when the sample switch flips on a market that
// is not live), then on a fresh market loads the settings, takes the first
// tab, puts in the sample shopping data and acts on the preview view.
void begin_frame(TradingPostState& state, bool sample);

// A tab button click: the notice clears; a new tab is told to the market
// and Selling refreshes the bags, Cancelling reloads the listings.
void change_tab(TradingPostState& state, std::uint8_t requested);

// Hands back the page's art and icon pictures while it is not shown; they
// are decoded again when it is. The market, the tabs and the lists stay.
void release_pictures(TradingPostState& state);

// The header's Keep Gold button.
void keep_sale_gold(MarketStall& stall);

// The end of every frame: writes the settings file once for each change.
void save_settings_if_changed(TradingPostState& state);

// Reads the settings file for the market's key (none: no file).
void load_settings(TradingPostState& state);
// What follows a fresh stall: the settings load, the first tab, the sample
// shopping data and the preview view.
void stall_built(TradingPostState& state);

}  // namespace brusk::app::trading_post
