#pragma once
// What the window asks of the X server directly, kept apart from the window
// code because the X headers' macros clash with ordinary names: where the
// pointer is now, and whether the window is covered by others.
#include <SDL.h>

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

}  // namespace brusk::look
