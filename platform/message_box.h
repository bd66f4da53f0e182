#pragma once
// The fatal message box and the tools' message box: the text always goes
// to standard error; an SDL message box is shown as well when a display is
// available.
#include <cstddef>
#include <string>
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

// The text broken at spaces into lines of at most `width` characters (a
// longer word stands alone on its line); its own line breaks stay. SDL's
// boxes on X11 do not wrap, and a long sentence ran off the screen.
std::string message_box_lines(std::string_view text, std::size_t width = 72);

// False without a display, and with SDL_VIDEODRIVER "dummy" or "offscreen".
bool message_box_display_available();

}  // namespace brusk::platform
