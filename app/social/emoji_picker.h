#pragma once
// The Emoji button of the message row and the picker it opens: search,
// thirteen category tabs, a grid of at most 800 emoji, and up to 120
// favourites kept with the chat settings (right-click toggles one).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/social/social_state.h"
#include "brusk-chat-ui/emoji.h"
#include "look/emoji.h"
#include "look/kit.h"
#include "look/ui.h"

namespace brusk::app::social {

struct EmojiTab {
  std::string_view label;
  std::string_view icon;
};
inline constexpr EmojiTab kEmojiTabs[] = {
    {"All", "1f5c2"},           {"Favorites", "2b50"},        {"Smileys & Emotion", "1f600"},
    {"People & Body", "1f44b"}, {"Component", "1f9b0"},       {"Animals & Nature", "1f43e"},
    {"Food & Drink", "1f354"},  {"Travel & Places", "2708"},  {"Activities", "26bd"},
    {"Objects", "1f4a1"},       {"Symbols", "1f523"},         {"Flags", "1f6a9"},
    {"Other", "1f9e9"}};
inline constexpr std::size_t kMostEmojiCells = 800;

// The results the picker shows for its state: favourites (on their tab,
// searched in their own order) or the table by category.
std::vector<const chat_ui::EmojiEntry*> emoji_picker_results(const EmojiPickerState& state,
                                                             const std::vector<std::string>& favourites);
// A right-click on an emoji: a favourite is removed; another is added while
// fewer than 120 are kept. True when the list changed.
bool toggle_emoji_favourite(std::vector<std::string>& favourites, std::string_view code);

struct EmojiButton {
  look::Response response;
  bool clicked = false;
};
// The "Emoji" button at the cursor (selected while the picker is open).
EmojiButton emoji_button(look::Area& ui, const look::LookKit& kit, look::EmojiPictures& emoji, bool open);

struct PickerResult {
  std::optional<std::string> picked;  // the emoji's code
  bool favourites_changed = false;
};
PickerResult emoji_picker(look::Area& ui, const look::LookKit& kit, EmojiPickerState& state,
                          look::EmojiPictures& emoji, ChatPrefs& prefs);

}  // namespace brusk::app::social
