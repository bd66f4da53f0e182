/*
 * Helpers for the market records. They reduce an item to its matching key, share a whole-listing
 * price over a stack, and give each market result code its player text. ClosedMarket uses the
 * empty item catalog.
 */
#include "app/trading_post/market.h"

#include "app/trading_post/catalog.h"

namespace brusk::app::trading_post {

// Stack count, level and both attributes are dropped, so items differing only in those match.
ItemKey key_of(const TradeItem& item) { return {item.name, item.item_id, item.gear_kind, item.rarity, item.form}; }

std::uint32_t price_for_one(std::uint32_t whole, const TradeItem& item) {
  // An absent or zero count counts as 1, which avoids dividing by zero. For example, 1000 Gold
  // over a stack of 3 gives 333.
  const std::uint32_t count = item.stack_count && *item.stack_count != 0 ? *item.stack_count : 1;
  return whole / count;
}

std::string_view market_error_text(MarketError code) {
  switch (code) {
    // Codes 0 and 1 share the busy text.
    case 0:
    case 1:
      return "The market is busy. Try again in a moment.";
    case 2:
      return "The Trading Post could not check your sign-in. Try again in a moment.";
    case 8:
      return "Your Trading Post account is frozen for now.";
    case 9:
      return "You owe the market Gold from an undone sale: trading waits until it is paid.";
    case 13:
      return "The Trading Post is closed right now.";
    case 15:
      return "Collect your Post Box first: it's full or has something waiting over 30 days.";
    case 17:
      return "That item is sworn to you and can't be traded.";
    case 18:
      return "You don't have that many.";
    case 19:
      return "That listing has already ended or been bought.";
    case 20:
      return "That bid is too low.";
    case 22:
      return "You can't buy your own listing.";
    case 24:
      return "The price changed. Search again to see the new one.";
    case 25:
      return "Someone has bid on it, so it can't be cancelled.";
    case 26:
      return "That listing isn't yours.";
    case 27:
      return "Pick a trading name first.";
    case 30:
      return "You already have 10 listings up.";
    case 32:
      return "You've reached today's Gold limit for the market.";
    case 34:
      return "That price is below the market's lowest.";
    case 35:
      return "That price is above the highest allowed for it.";
    case 38:
      return "Not enough Gold in your purse at the market.";
    case 39:
      return "That is more than you may take home from your purse today.";
    // kMarketDone (255) gives the empty text. Every code not listed falls through to the generic
    // refusal.
    case kMarketDone:
      return "";
    default:
      return "The market said no.";
  }
}

const ItemCatalog& ClosedMarket::item_catalog() const { return empty_catalog(); }

}  // namespace brusk::app::trading_post
