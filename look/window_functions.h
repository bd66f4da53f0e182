#pragma once
// What the window manager offers for a window, kept apart from the window
// code because the X headers' macros clash with ordinary names.
#include <SDL.h>

namespace brusk::look {

// Asks the window manager to offer only moving and closing: no minimise or
// maximise button, no resizing edge (the Motif hints, which X window
// managers read). Does nothing when the window is not on X11.
void offer_only_move_and_close(SDL_Window* window);

}  // namespace brusk::look
