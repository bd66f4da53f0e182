/*
 * Asks the X server directly, through the display connection SDL holds for the window, where the
 * pointer is on screen and whether its primary button is down.
 */
#include "look/server_pointer.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace brusk::look {

std::optional<ServerPointer> x_server_pointer(SDL_Window* window) {
  SDL_SysWMinfo info;
  // SDL_GetWindowWMInfo needs the version filled in first.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
  Display* display = info.info.x11.display;
  ::Window root = 0, child = 0;
  int rx = 0, ry = 0, wx = 0, wy = 0;
  unsigned int mask = 0;
  // Queried against the root window, so rx and ry are screen coordinates.
  if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rx, &ry, &wx, &wy, &mask))
    return std::nullopt;
  return ServerPointer{rx, ry, (mask & Button1Mask) != 0};
}

}  // namespace brusk::look
