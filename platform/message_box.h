#pragma once
// The fatal message box and the tools' message box: the text always goes
// to standard error; an SDL message box is shown as well when a display is
// available.
#include <string_view>

namespace brusk::platform {

inline constexpr const char* kProductTitle = "Kalum Brusk Thandrels";

// Captioned with the product title, error icon, no owner window. Returns when
// the player closes it.
void show_fatal_error(std::string_view text);

// The icon of a tool's message box.
enum class MessageLevel : int { Information = 0, Warning = 1, Error = 2 };

// "{caption}: {text}" on standard error, then a box with the caption, the
// text, an OK button and the level's icon, no owner window. Returns when the
// player closes it (at once without a display).
void show_tool_message(MessageLevel level, std::string_view caption, std::string_view text);

// False without a display, and with SDL_VIDEODRIVER "dummy" or "offscreen".
bool message_box_display_available();

}  // namespace brusk::platform
