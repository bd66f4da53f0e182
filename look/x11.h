#pragma once
// What the window asks of the X server directly, kept apart from the window
// code because the X headers' macros clash with ordinary names: where the
// pointer is now, whether the window is covered by others, and how a further
// window of the program is shown beside the first.
#include <SDL.h>

#include <functional>
#include <optional>

namespace brusk::look {

struct ServerPointer {
  int x = 0, y = 0;  // on the screen, pixels
  bool primary = false;
};

// Asks the X server where the pointer is. SDL's own global query answers
// from a cache that XInput raw events refresh, and pointers that do not
// send those (XTest on a virtual display) leave it stale; a window moved by
// a stale pointer runs away. None when the window is not on X11.
std::optional<ServerPointer> x_server_pointer(SDL_Window* window);

// Asks the X server to report when the window becomes fully covered or
// visible again (through SDL's window-system events, which this enables).
void watch_x_visibility(SDL_Window* window);
// For one of SDL's window-system events: true when it says the window is
// now fully covered, false when it is at least partly visible, none when
// it says neither.
std::optional<bool> x_fully_covered(const SDL_Event& event, SDL_Window* window);

// Whether a compositing manager draws the screen the window is on (it owns
// the screen's _NET_WM_CM_Sn selection). False off X11.
bool x_compositing_manager(SDL_Window* window);
// The id of the screen's 32-bit visual with an alpha channel, for a window
// whose unpainted pixels show what lies behind it; none off X11 or when the
// screen has no such visual.
std::optional<unsigned long> x_alpha_visual(SDL_Window* window);
// Whether the window was made on such a visual.
bool x_window_has_alpha(SDL_Window* window);
// Marks `window` as belonging to `owner` (WM_TRANSIENT_FOR), so the window
// manager keeps it above its owner.
void x_keep_above_owner(SDL_Window* window, SDL_Window* owner);
// Shows a hidden window without giving it the keyboard: it asks the window
// manager not to focus it (_NET_WM_USER_TIME 0) and maps it. False off X11
// (the caller shows it the ordinary way).
bool x_show_without_focus(SDL_Window* window);
// Runs `work` (which talks to the display through the window's connection)
// and waits for the display's answer: false when it reported an error, which
// is caught instead of ending the program. Off X11 it just runs it.
bool x_runs_without_error(SDL_Window* window, const std::function<void()>& work);
// Asks the window manager to blur what lies behind the whole window
// (_KDE_NET_WM_BLUR_BEHIND_REGION with no rectangles: all of it). KWin and
// compositors that read the property blur; others leave it. True once the
// property is set.
bool x_ask_blur_behind(SDL_Window* window);

}  // namespace brusk::look
