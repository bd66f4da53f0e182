/*
 * Looks up a window of this process by exact title and, if it has an alpha channel, asks the X11
 * window manager to blur behind it.
 */
#include "app/see_through.h"

#include <SDL.h>

#include <cstring>

#include "look/x11.h"

namespace brusk::app {

SDL_Window* find_window_by_title(std::string_view title) {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return nullptr;
  // Window ids are handed out in creation order and stay small.
  for (Uint32 id = 1; id < 4096; ++id) {
    SDL_Window* w = SDL_GetWindowFromID(id);
    if (w == nullptr) continue;
    const char* t = SDL_GetWindowTitle(w);
    if (t == nullptr || *t == '\0') continue;
    if (std::strlen(t) == title.size() && std::memcmp(t, title.data(), title.size()) == 0) return w;
  }
  return nullptr;
}

bool make_see_through(std::string_view title) {
  SDL_Window* window = find_window_by_title(title);
  if (window == nullptr) return false;
  // A window without alpha counts as done, so the caller stops retrying.
  if (!look::x_window_has_alpha(window)) return true;
  return look::x_ask_blur_behind(window);
}

}  // namespace brusk::app
