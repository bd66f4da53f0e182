#pragma once
// What changes the shopping lists and recent searches: adding a search to
// the picked list, making, renaming and deleting lists, importing exported
// lists, and remembering a search. Nothing here lets the lists grow past
// what the settings file can hold: such a change is refused with a notice
// and nothing is lost.
#include <optional>
#include <string>
#include <string_view>

#include "app/trading_post/shopping/shopping_state.h"
#include "app/trading_post/stall.h"

namespace brusk::app::trading_post {

inline constexpr std::string_view kListsTooBig =
    "That would make your lists too big to keep. Remove something first.";

// Whether the settings text of these lists and recents fits the file.
bool settings_fit(const TradingPostSettings& settings, const std::vector<ShoppingList>& lists,
                  const std::vector<SearchFilter>& recents);

// A typed list name: trimmed, not empty, its first 40 characters.
std::optional<std::string> list_name_from(std::string_view text);

// The tab's Add to list: appends unless an equal search is there already.
// The extended search's appends always and says nothing without a list.
void add_to_picked_list(ShoppingState& shopping, MarketStall& stall, const SearchFilter& search, bool from_extended);

// A new open list, picked, with the Lists view shown.
void make_list(ShoppingState& shopping, MarketStall& stall, std::string name);
// Renames the list with that id; nothing when it is gone.
void rename_list(ShoppingState& shopping, MarketStall& stall, std::uint64_t list_id, std::string name);
// Removes the list at the index; the picked index stays within the lists.
void delete_list(ShoppingState& shopping, std::size_t index);
// The list name pop-up's answer for its request.
void apply_list_name(ShoppingState& shopping, MarketStall& stall, std::string name);

// Appends the lists of exported text (a "List:" line, then one search a
// line) and says how many lists it made.
void import_lists(ShoppingState& shopping, MarketStall& stall, std::string_view text);
// The same over a plain list of lists; the number of lists made.
std::size_t import_into(std::vector<ShoppingList>& lists, std::string_view text);

// "List: <name>" and one search text a line.
std::string export_list_text(const ShoppingList& list);

// A remembered search leads the recents (no two equal, at most 20).
void remember_search(ShoppingState& shopping, const MarketStall& stall, const SearchFilter& search);

}  // namespace brusk::app::trading_post
