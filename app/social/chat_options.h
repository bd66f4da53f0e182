#pragma once
// The chat settings pop-up: sections My text, Reading and Window, one row per
// option with its control at the right (colour swatches, steppers, On/Off
// toggles, the background strength button), and the Window section's Copy
// and Clear buttons. Every edit goes straight into `ChatPrefs`; the panel
// reports that something changed so the chat window saves the file.
#include <cstdint>
#include <string>
#include <string_view>

#include "app/social/settings.h"
#include "look/emoji.h"
#include "look/kit.h"
#include "look/ui.h"

namespace brusk::app::social {

struct ChatOptionRow {
  std::string_view title;
  std::string_view hover;
  std::uint8_t kind;
  std::uint8_t section;
};
inline constexpr ChatOptionRow kChatOptionRows[] = {
    {"Name color", "Choose the local name color.", 0, 0},
    {"Message color", "Choose the local message color.", 1, 0},
    {"Message font", "Choose from fonts available in this host.", 2, 0},
    {"Message style", "Choose the local message style.", 3, 0},
    {"Text size", "Change chat text size.", 4, 1},
    {"Show time beside messages", "Show the time on each message.", 5, 1},
    {"Fade old messages", "Fade old messages in this view.", 6, 1},
    {"Time before fading", "Set how long messages stay visible before fading.", 7, 1},
    {"Hide swear words", "Show other players' swear words as ****. Only changes what you see.", 9, 1},
    {"Background strength", "Change the chat background's strength.", 8, 2},
};

struct Swatch {
  std::string_view label;
  std::string_view code;
};
inline constexpr Swatch kSwatches[] = {{"Default", ""},     {"Gold", "ffd166"},  {"Sky", "80cfff"},
                                       {"Mint", "8ee6b1"},  {"Rose", "ffadcc"},  {"Lilac", "ceb3ff"},
                                       {"Coral", "ffad91"}, {"Silver", "d8e2ed"}};

// 0 none, 1 copy the view's text, 2 clear the view's recent lines.
inline constexpr std::uint8_t kViewActionNone = 0;
inline constexpr std::uint8_t kViewActionCopy = 1;
inline constexpr std::uint8_t kViewActionClear = 2;

// The steppers' and the strength button's rules.
float stepped_font_size(float size, int step);
std::uint32_t stepped_fade_seconds(std::uint32_t seconds, int step);
std::string fade_seconds_text(std::uint32_t seconds);  // "45s", "3m 00s"
float cycled_opacity(float opacity);
std::string opacity_text(float opacity);  // "60%"

// One row's control; true when it changed the settings this frame.
bool chat_option_control(look::Area& ui, const look::LookKit& kit, const ChatOptionRow& row, ChatPrefs& prefs,
                         bool& changed);

// The whole panel; true when any control changed a setting.
bool chat_options_panel(look::Area& ui, const look::LookKit& kit, ChatPrefs& prefs, look::EmojiPictures& emoji,
                        std::uint8_t& section, std::uint8_t& action);

}  // namespace brusk::app::social
