#pragma once
// Finding one of the launcher's own windows by its exact title, and asking
// for the blur behind it. A window made see-through (under a compositing
// manager, see look::ChildWindowOptions) asks the window manager to blur
// what shows through it; an opaque window has nothing to blur.
#include <string_view>

struct SDL_Window;

namespace brusk::app {

// The first of this process's windows whose title equals `title` exactly
// (letter case counts); null when there is none.
SDL_Window* find_window_by_title(std::string_view title);

// True once the window exists and the blur behind it is asked for (or not
// needed); the caller tries again each frame until then.
bool make_see_through(std::string_view title);

}  // namespace brusk::app
