#pragma once
// Finding one of the launcher's own windows by its exact title, and making
// it see-through. Linux compositors show a window's transparent pixels as
// they are, so there is nothing more to switch on once the window exists.
#include <string_view>

struct SDL_Window;

namespace brusk::app {

// The first of this process's windows whose title equals `title` exactly
// (letter case counts); null when there is none.
SDL_Window* find_window_by_title(std::string_view title);

// True once the window exists; the caller tries again each frame until then.
bool make_see_through(std::string_view title);

}  // namespace brusk::app
