/*
 * Changes the shopping lists and recent searches held in ShoppingState without letting the
 * settings text grow past kSettingsFileCap. Every change to the lists runs through change_lists,
 * which copies the lists, applies the change, renders the whole settings text through
 * settings_fit, and puts the copy back with a notice when it would not fit. remember_search makes
 * the same check on a copy of the recents. The picked list is addressed by index, a rename by list
 * id.
 */
#include "app/trading_post/shopping/lists.h"

#include <algorithm>

#include <fmt/format.h>

#include "app/trading_post/text.h"

namespace brusk::app::trading_post {

bool settings_fit(const TradingPostSettings& settings, const std::vector<ShoppingList>& lists,
                  const std::vector<SearchFilter>& recents) {
  // The whole text is rendered on each check, so its cost grows with every list and recent search.
  return write_settings_text(settings, lists, recents).size() <= kSettingsFileCap;
}

namespace {

// Runs a change of the lists; undoes it and says why when the lists would
// no longer fit the settings file.
template <class Change>
bool change_lists(ShoppingState& shopping, MarketStall& stall, Change&& change) {
  // Only the lists are restored on refusal; each change passed here alters only the lists.
  std::vector<ShoppingList> before = shopping.lists;
  change();
  if (settings_fit(stall.settings, shopping.lists, shopping.recents)) return true;
  shopping.lists = std::move(before);
  stall.say(std::string(kListsTooBig), true);
  return false;
}

}  // namespace

std::optional<std::string> list_name_from(std::string_view text) {
  const std::string_view t = trim(text);
  // Text that is only whitespace gives no name.
  if (t.empty()) return std::nullopt;
  return first_characters(t, kListNameLength);
}

void add_to_picked_list(ShoppingState& shopping, MarketStall& stall, const SearchFilter& search, bool from_extended) {
  // An index past the end means there is no list to add to.
  if (shopping.picked_list >= shopping.lists.size()) {
    if (!from_extended) stall.say("Make a list first.", true);
    return;
  }
  ShoppingList& list = shopping.lists[shopping.picked_list];
  const bool there = std::find(list.searches.begin(), list.searches.end(), search) != list.searches.end();
  // From the tab, a duplicate is reported as added without a second copy; from the extended search
  // it is appended again.
  if (there && !from_extended) {
    stall.say(fmt::format("Added to \"{}\".", list.name));
    return;
  }
  // The index is kept because a refused change replaces the lists wholesale, leaving the reference
  // above pointing at discarded storage.
  const std::size_t at = shopping.picked_list;
  if (change_lists(shopping, stall, [&] { shopping.lists[at].searches.push_back(search); }))
    stall.say(fmt::format("Added to \"{}\".", shopping.lists[at].name));
}

void make_list(ShoppingState& shopping, MarketStall& stall, std::string name) {
  // The list is picked and the Lists view shown only when it fits.
  if (!change_lists(shopping, stall,
                    [&] { shopping.lists.push_back({std::move(name), {}, true, new_list_id()}); }))
    return;
  shopping.picked_list = shopping.lists.size() - 1;
  shopping.lists_view = kListsView;
}

void rename_list(ShoppingState& shopping, MarketStall& stall, std::uint64_t list_id, std::string name) {
  // Found by id, so a rename asked for before a deletion cannot land on whichever list has moved
  // into that index.
  auto it = std::find_if(shopping.lists.begin(), shopping.lists.end(),
                         [&](const ShoppingList& l) { return l.id == list_id; });
  if (it == shopping.lists.end()) return;
  const auto at = static_cast<std::size_t>(it - shopping.lists.begin());
  change_lists(shopping, stall, [&] { shopping.lists[at].name = std::move(name); });
}

void delete_list(ShoppingState& shopping, std::size_t index) {
  if (index >= shopping.lists.size()) return;
  shopping.lists.erase(shopping.lists.begin() + static_cast<std::ptrdiff_t>(index));
  // With three lists and picked 2, deleting any one leaves picked 1; with none left it is 0, which
  // add_to_picked_list reads as no list.
  shopping.picked_list = shopping.lists.empty() ? 0 : std::min(shopping.picked_list, shopping.lists.size() - 1);
}

void apply_list_name(ShoppingState& shopping, MarketStall& stall, std::string name) {
  // The request is copied first because it is cleared afterwards whatever its kind or outcome.
  const ListNameRequest request = shopping.list_name_request;
  if (request.kind == ListNameKind::Rename) rename_list(shopping, stall, request.list_id, std::move(name));
  else if (request.kind == ListNameKind::New) make_list(shopping, stall, std::move(name));
  shopping.list_name_request = {};
}

std::size_t import_into(std::vector<ShoppingList>& lists, std::string_view text) {
  std::size_t made = 0;
  std::size_t pos = 0;
  while (true) {
    const auto end = text.find('\n', pos);
    // Trimming also removes a carriage return left before the line feed; blank lines are skipped.
    const std::string_view line = trim(text.substr(pos, end == std::string_view::npos ? end : end - pos));
    if (line.starts_with("List:")) {
      lists.push_back({first_characters(trim(line.substr(5)), kListNameLength), {}, false, new_list_id()});
      ++made;
    } else if (!line.empty()) {
      // Searches before any "List:" line go to the player's last list.
      if (lists.empty()) {
        // Made only when there is no list at all, and counted as a made list.
        lists.push_back({"Imported", {}, false, new_list_id()});
        ++made;
      }
      lists.back().searches.push_back(parse_search_text(line));
    }
    if (end == std::string_view::npos) break;
    pos = end + 1;
  }
  // Searches added to an existing last list do not raise the count.
  return made;
}

void import_lists(ShoppingState& shopping, MarketStall& stall, std::string_view text) {
  std::size_t made = 0;
  // The import is all or nothing: if the result would not fit, every list it added is undone.
  if (change_lists(shopping, stall, [&] { made = import_into(shopping.lists, text); }))
    stall.say(fmt::format("{} {} imported.", made, made == 1 ? "list" : "lists"));
}

std::string export_list_text(const ShoppingList& list) {
  // Matches the "List:" line format that import_into reads back.
  std::string out = fmt::format("List: {}\n", list.name);
  for (const auto& s : list.searches) {
    out += search_to_text(s);
    out += '\n';
  }
  return out;
}

void remember_search(ShoppingState& shopping, const MarketStall& stall, const SearchFilter& search) {
  // Built on a copy, so a search that would not fit leaves the recents as they were.
  std::vector<SearchFilter> recents = shopping.recents;
  // Removing the equal search first moves it to the front: remembering B in [A, B, C] gives [B, A,
  // C].
  std::erase(recents, search);
  recents.insert(recents.begin(), search);
  if (recents.size() > kMostRecents) recents.resize(kMostRecents);
  // A search too long to keep in the file is searched but not remembered.
  if (settings_fit(stall.settings, shopping.lists, recents)) shopping.recents = std::move(recents);
}

}  // namespace brusk::app::trading_post
