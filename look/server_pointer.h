#pragma once
// The pointer as the display server has it now, kept apart from the
// window code because the X headers' macros clash with ordinary names.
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

}  // namespace brusk::look
