#pragma once
// The Selling tab's record and what changes it besides drawing: picking a
// bag stack (which prices it just under the cheapest other seller),
// refreshing the bags, the listing form's figures, posting with the
// low-price confirmation, and the bag groups.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/trading_post/catalog.h"
#include "app/trading_post/stall.h"

namespace brusk::app::trading_post {

// A listing waiting for the low-price confirmation, with the name of the
// item it was raised for.
struct PendingPost {
  ListingRequest request;
  std::string message;
  std::string item_name;
};

enum PriceView : std::uint8_t { kCurrentPrices = 0, kPriceHistoryView = 1, kYourHistory = 2 };

struct SellingState {
  std::optional<std::size_t> picked;
  std::vector<BagItem> bags;
  std::string quantity_text;
  std::string price_text;      // "Buy now, each": for one
  std::string first_bid_text;  // "Start": the whole listing
  std::vector<ItemKey> favourites;
  std::vector<MarketListing> current_listings;  // cheapest for one first
  std::optional<std::vector<DayPrice>> day_prices;
  std::optional<PendingPost> pending_post;
  std::set<std::uint8_t> folded_groups;
  bool bags_loaded = false;
  std::uint8_t price_view = kCurrentPrices;
  std::uint8_t listing_hours = 0;  // 0: not chosen yet
};

inline constexpr std::uint16_t kMostInOneListing = 20;

// The price just under a price for one: never below 1 Gold.
std::uint32_t undercut_price(const TradingPostSettings& settings, std::uint32_t unit);

void pick_bag_item(SellingState& state, MarketStall& stall, std::size_t index);
void refresh_bags(SellingState& state, MarketStall& stall);

// The form's figures for this frame.
struct FormValues {
  std::uint16_t quantity = 1;
  std::uint32_t price_for_one = 0;
  std::uint32_t first_bid = 0;
  std::uint32_t buy_now = 0;  // the whole listing, saturating
  std::uint32_t start_price = 0;
  std::uint32_t deposit = 0;
  std::uint32_t you_get = 0;
};
// The number a form field answers: none unless an optional "+" and digits.
std::optional<std::uint32_t> field_number(std::string_view text);
FormValues form_values(const SellingState& state, const BagItem& stack, bool show_start, bool bidding_open);

// Posts the picked stack, or parks it for the low-price confirmation.
void post_picked_item(SellingState& state, MarketStall& stall, const FormValues& form, const std::string& name);
void submit_listing(SellingState& state, MarketStall& stall, const ListingRequest& request, const std::string& name);

// The highest usual price for one among the current listings (0 without).
std::uint32_t usual_for_one_of(const std::vector<MarketListing>& listings);
// A click on a Current prices row: its price for one, undercut unless own.
void price_from_listing(SellingState& state, const TradingPostSettings& settings, std::size_t row);
// Skip (+1) and Previous (-1) around the bag list.
void step_pick(SellingState& state, MarketStall& stall, int direction);
// A chosen duration; also the default with "Remember the last duration".
void choose_hours(SellingState& state, TradingPostSettings& settings, std::uint8_t hours);

// One group of the "Your bags" column: 255 Favourites, else a category.
struct BagGroup {
  std::uint8_t tag = 0;
  std::vector<std::size_t> positions;
};
inline constexpr std::uint8_t kFavouritesGroup = 255;
std::vector<BagGroup> bag_groups(const std::vector<BagItem>& bags, const ItemCatalog& catalog,
                                 const std::vector<ItemKey>& favourites);
std::string_view group_title(std::uint8_t tag);
// The answers of the group list applied: fold or open a group, mark or
// unmark a favourite, pick a stack.
void toggle_group(SellingState& state, std::uint8_t tag);
void toggle_favourite(SellingState& state, std::size_t position);

// The bags column's width for a tab of width w.
float bags_column_width(float w);

}  // namespace brusk::app::trading_post
