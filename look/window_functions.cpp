/*
 * Sets the Motif window-manager hints on an X11 window so that its manager offers only moving and
 * closing; on any other platform the window is left as it is.
 */
#include "look/window_functions.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace brusk::look {

void offer_only_move_and_close(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  Display* display = info.info.x11.display;
  // flags, functions, decorations, input mode, status
  constexpr long kFunctions = 1, kDecorations = 2;
  constexpr long kFunctionMove = 4, kFunctionClose = 32;
  constexpr long kDecorBorder = 2, kDecorTitle = 8, kDecorMenu = 16;
  // The flags field marks only the functions and decorations fields as meaningful, so the zeros
  // for input mode and status are ignored.
  long hints[5] = {kFunctions | kDecorations, kFunctionMove | kFunctionClose, kDecorBorder | kDecorTitle | kDecorMenu,
                   0, 0};
  const Atom motif = XInternAtom(display, "_MOTIF_WM_HINTS", False);
  // Format 32 with five items writes the whole record and replaces any earlier hints; the flush
  // sends the request now.
  XChangeProperty(display, info.info.x11.window, motif, motif, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(hints), 5);
  XFlush(display);
}

}  // namespace brusk::look
