/*
 * Works the Selling tab's state. Picking a bag stack searches the market for that item, keeps only
 * exact matches cheapest-first, loads its price history and fills the price fields with a
 * suggested price. form_values derives the listing's figures from the text fields each frame;
 * post_picked_item either submits or parks a PendingPost when the price looks too low, and
 * submit_listing reloads the bags and picks again after a post. The rest groups the bags for
 * display and applies the list's clicks; market calls go through stall.market, and failures from
 * search and post_listing are reported through stall.refuse.
 */
#include "app/trading_post/selling/selling.h"

#include <algorithm>
#include <array>
#include <limits>

#include <fmt/format.h>

#include "app/trading_post/text.h"
#include "brusk-basics/civil.h"

namespace brusk::app::trading_post {

namespace {

// The search run for one item: first page, cheapest for one first, any rarity and the full level
// range 1 to 60, narrowed by the item's gear kind and item id when it has them.
MarketQuery query_for_item(const TradeItem& item) {
  MarketQuery q;
  if (item.gear_kind) q.gear_kinds.push_back(*item.gear_kind);
  if (item.item_id) q.item_ids.push_back(*item.item_id);
  q.page = 0;
  q.order = kCheapestForOne;
  q.form = item.form == 0 ? 0 : 3;
  q.lowest_rarity = 0;
  q.level_min = 1;
  q.level_max = 60;
  return q;
}

}  // namespace

// The cut is the flat undercut or, with undercut_pct, that percentage of unit rounded down, and at
// least 1 Gold. E.g. 3% of 100 cuts 3, giving 97; 1% of 50 rounds to 0, becomes 1, giving 49.
std::uint32_t undercut_price(const TradingPostSettings& settings, std::uint32_t unit) {
  std::uint64_t cut = settings.undercut;
  if (settings.undercut_pct) cut = std::uint64_t(unit) * settings.undercut / 100;
  cut = std::max<std::uint64_t>(cut, 1);
  // Guards the unsigned subtraction: a cut as large as the unit gives 0, which the next line lifts
  // to 1, so a unit of 1 stays 1.
  const std::uint64_t price = cut >= unit ? 0 : unit - cut;
  return static_cast<std::uint32_t>(std::max<std::uint64_t>(price, 1));
}

std::uint32_t usual_for_one_of(const std::vector<MarketListing>& listings) {
  std::uint32_t usual = 0;
  // An empty list gives 0, which callers read as no usual price.
  for (const auto& l : listings) usual = std::max(usual, usual_for_one(l));
  return usual;
}

void pick_bag_item(SellingState& state, MarketStall& stall, std::size_t index) {
  if (index >= state.bags.size()) return;
  state.picked = index;
  const TradeItem item = state.bags[index].item;
  const std::uint16_t quantity = state.bags[index].quantity;
  // The duration resets to the settings' default on each pick, unless remembering is on and one
  // was already chosen.
  if (!stall.settings.remember_hours || state.listing_hours == 0) state.listing_hours = stall.settings.hours;
  state.quantity_text = std::to_string(quantity);

  Market& market = *stall.market;
  const ItemKey key = key_of(item);
  auto page = market.search(query_for_item(item));
  // Cleared before the search, so a failed search leaves no listings of the previously picked item
  // behind.
  state.current_listings.clear();
  if (!page) {
    stall.refuse(page.error());
  } else {
    // The search can return other items sharing the gear kind or id, so only listings whose key
    // equals the item's are kept.
    for (auto& l : page->listings)
      if (key_of(l.item) == key) state.current_listings.push_back(std::move(l));
    // A stable sort keeps the market's own order among listings at the same price for one.
    std::stable_sort(state.current_listings.begin(), state.current_listings.end(),
                     [](const MarketListing& a, const MarketListing& b) { return buy_now_for_one(a) < buy_now_for_one(b); });
  }
  auto days = market.price_history(key);
  // A failed history call leaves no history rather than the previous item's.
  if (days) state.day_prices = std::move(*days);
  else state.day_prices.reset();

  std::optional<std::uint32_t> cheapest;
  for (const auto& l : state.current_listings)
    if (!l.own) cheapest = std::min(cheapest.value_or(std::numeric_limits<std::uint32_t>::max()), buy_now_for_one(l));
  const std::uint32_t usual = usual_for_one_of(state.current_listings);

  std::uint32_t price = 0;
  // With another seller, the price goes just under their cheapest. Otherwise the usual price is
  // used; without one, the middle price of the first history day with any sales, else 1 Gold.
  if (cheapest) {
    price = undercut_price(stall.settings, *cheapest);
  } else {
    const DayPrice* sold_day = nullptr;
    if (state.day_prices)
      for (const auto& d : *state.day_prices)
        if (d.sold != 0) {
          sold_day = &d;
          break;
        }
    if (sold_day) price = usual != 0 ? usual : sold_day->middle;
    else price = usual != 0 ? usual : 1;
  }
  state.price_text = std::to_string(price);
  // The Start field is seeded with the same figure as the price.
  state.first_bid_text = state.price_text;
}

void refresh_bags(SellingState& state, MarketStall& stall) {
  // The picked stack is remembered by stack key and item id, since its index can change once the
  // bags are reloaded and sorted.
  std::optional<std::pair<std::optional<std::string>, std::optional<std::uint32_t>>> remembered;
  if (state.picked && *state.picked < state.bags.size())
    remembered.emplace(state.bags[*state.picked].stack_key, state.bags[*state.picked].item.item_id);
  state.bags = stall.market->bag_items();
  sort_bags(state.bags, stall.market->item_catalog(), state.favourites);
  std::optional<std::size_t> found;
  if (remembered)
    for (std::size_t i = 0; i < state.bags.size(); ++i)
      if (state.bags[i].stack_key == remembered->first && state.bags[i].item.item_id == remembered->second) {
        found = i;
        break;
      }
  // A stack that is still there stays picked without a new search, so its fields keep what the
  // player typed.
  if (found) {
    state.picked = found;
  } else {
    state.picked.reset();
    // Otherwise the first stack is picked and priced; empty bags leave nothing picked.
    if (!state.bags.empty()) pick_bag_item(state, stall, 0);
  }
  state.bags_loaded = true;
}

std::optional<std::uint32_t> field_number(std::string_view text) {
  // Values above the 32-bit range read as no number.
  auto n = read_unsigned(text, std::numeric_limits<std::uint32_t>::max());
  if (!n) return std::nullopt;
  return static_cast<std::uint32_t>(*n);
}

FormValues form_values(const SellingState& state, const BagItem& stack, bool show_start, bool bidding_open) {
  FormValues v;
  // Gear is always listed one at a time.
  if (stack.item.form == 0) {
    v.quantity = 1;
  } else {
    // The stack size capped at 20, but at least 1, so the clamp's bounds stay ordered even for an
    // empty stack.
    const std::uint32_t most = std::max<std::uint32_t>(1, std::min<std::uint32_t>(stack.quantity, kMostInOneListing));
    // Unreadable quantity text counts as 1.
    v.quantity = static_cast<std::uint16_t>(std::clamp<std::uint32_t>(field_number(state.quantity_text).value_or(1), 1, most));
  }
  v.price_for_one = field_number(state.price_text).value_or(0);
  v.first_bid = field_number(state.first_bid_text).value_or(0);
  // Multiplied in 64 bits and capped: 300,000,000 each times 20 saturates at 4,294,967,295.
  v.buy_now = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t(v.price_for_one) * v.quantity,
                                                                   std::numeric_limits<std::uint32_t>::max()));
  // A first bid counts only when the Start field is shown, bidding is open and the bid is not 0,
  // and never above the buy-now total.
  v.start_price = show_start && bidding_open && v.first_bid != 0 ? std::min(v.buy_now, v.first_bid) : v.buy_now;
  // Five percent of the start price, at least 1: a start of 4500 gives 225, one of 10 gives 1.
  v.deposit = std::max<std::uint32_t>(1, v.start_price / 20);
  // The market's 10% cut, rounded down: a buy-now of 4500 gives 4050, one of 9 gives 9.
  v.you_get = v.buy_now - v.buy_now / 10;
  return v;
}

void post_picked_item(SellingState& state, MarketStall& stall, const FormValues& form, const std::string& name) {
  // Nothing picked, or an index past the bags, posts nothing.
  if (!state.picked || *state.picked >= state.bags.size()) return;
  const BagItem& stack = state.bags[*state.picked];
  ListingRequest request;
  if (stack.stack_key) {
    request.stack_key = stack.stack_key;
    // A keyed stack put up in part says how many.
    if (form.quantity < stack.quantity) request.quantity = form.quantity;
  } else {
    // Stacks without a key are named by item id and always carry the quantity.
    request.item_id = stack.item.item_id;
    request.quantity = form.quantity;
  }
  request.start_price = form.start_price;
  request.buy_now_price = form.buy_now;
  request.duration_hours = state.listing_hours;
  const std::uint32_t usual = usual_for_one_of(state.current_listings);
  // Integer halving: with a usual price of 1000, 499 asks and 500 posts at once; a usual price of
  // 1 never asks.
  if (usual != 0 && stall.settings.confirm_low && form.price_for_one < usual / 2) {
    // The request and the item name are kept so the popup can post exactly this listing later.
    state.pending_post = PendingPost{
        std::move(request),
        fmt::format("{} for {} Gold each is under half its usual {} Gold. Post it anyway?", name,
                    basics::group_thousands(form.price_for_one), basics::group_thousands(usual)),
        name};
    return;
  }
  submit_listing(state, stall, request, name);
}

void submit_listing(SellingState& state, MarketStall& stall, const ListingRequest& request, const std::string& name) {
  auto posted = stall.market->post_listing(request);
  if (!posted) {
    stall.refuse(posted.error());
    return;
  }
  stall.say(fmt::format("Listed {} for {} Gold ({} Gold deposit).", name, basics::group_thousands(request.buy_now_price),
                        basics::group_thousands(posted->deposit)));
  // The old index is saved before the bags are replaced, since the posted stack may shrink or be
  // gone.
  const std::optional<std::size_t> old = state.picked;
  state.bags = stall.market->bag_items();
  state.picked.reset();
  state.bags_loaded = true;
  if (state.bags.empty()) return;
  // With select_next, the same index clamped to the last stack is picked, which lands on the
  // following stack when the posted one is gone; otherwise the first stack.
  const std::size_t at = old && stall.settings.select_next ? std::min(state.bags.size() - 1, *old) : 0;
  pick_bag_item(state, stall, at);
}

void price_from_listing(SellingState& state, const TradingPostSettings& settings, std::size_t row) {
  if (row >= state.current_listings.size()) return;
  const MarketListing& l = state.current_listings[row];
  const std::uint32_t unit = buy_now_for_one(l);
  // An own listing is copied at its price rather than undercut.
  const std::uint32_t price = l.own ? unit : undercut_price(settings, unit);
  state.price_text = std::to_string(price);
  state.first_bid_text = state.price_text;
}

void step_pick(SellingState& state, MarketStall& stall, int direction) {
  const std::size_t n = state.bags.size();
  if (n == 0) return;
  // No pick counts as position 0, and the modulo wraps both ways: with 5 stacks, Previous from 0
  // gives 4 and Skip from 4 gives 0.
  const std::size_t at = state.picked.value_or(0) % n;
  pick_bag_item(state, stall, direction > 0 ? (at + 1) % n : (at + n - 1) % n);
}

void choose_hours(SellingState& state, TradingPostSettings& settings, std::uint8_t hours) {
  state.listing_hours = hours;
  if (settings.remember_hours) settings.hours = hours;
}

std::vector<BagGroup> bag_groups(const std::vector<BagItem>& bags, const ItemCatalog& catalog,
                                 const std::vector<ItemKey>& favourites) {
  std::vector<BagGroup> groups;
  BagGroup fav{kFavouritesGroup, {}};
  std::array<BagGroup, kCategoryCount> by_category;
  for (std::uint8_t c = 0; c < kCategoryCount; ++c) by_category[c].tag = c;
  for (std::size_t i = 0; i < bags.size(); ++i) {
    // A favourite appears only under Favourites, not also under its category.
    if (item_key_listed(key_of(bags[i].item), favourites)) {
      fav.positions.push_back(i);
      continue;
    }
    const std::uint8_t c = catalog.item_category(bags[i].item);
    // A stack whose category is out of range appears in no group.
    if (c < kCategoryCount) by_category[c].positions.push_back(i);
  }
  // Favourites come first, then each non-empty category in tag order.
  if (!fav.positions.empty()) groups.push_back(std::move(fav));
  for (auto& g : by_category)
    if (!g.positions.empty()) groups.push_back(std::move(g));
  return groups;
}

std::string_view group_title(std::uint8_t tag) {
  return tag == kFavouritesGroup ? std::string_view("Favourites") : category_name(tag);
}

void toggle_group(SellingState& state, std::uint8_t tag) {
  // erase returns 0 when the group was open, so it is then folded; otherwise the erase itself has
  // opened it.
  if (!state.folded_groups.erase(tag)) state.folded_groups.insert(tag);
}

void toggle_favourite(SellingState& state, std::size_t position) {
  if (position >= state.bags.size()) return;
  const ItemKey key = key_of(state.bags[position].item);
  // Favourites are kept by item key, so every stack of the same item shares the mark.
  auto it = std::find(state.favourites.begin(), state.favourites.end(), key);
  if (it != state.favourites.end()) state.favourites.erase(it);
  else state.favourites.push_back(key);
}

// 36% of the tab width, held between 250 and 380: 800 gives 288, 600 gives 250, 1200 gives 380.
float bags_column_width(float w) { return std::clamp(w * 0.36f, 250.0f, 380.0f); }

}  // namespace brusk::app::trading_post
