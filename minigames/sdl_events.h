#pragma once
// The window's SDL events as the games read them, in points.
#include <SDL.h>

#include <span>
#include <vector>

#include "minigames/input.h"

namespace brusk::minigames {

// Keys, pointer moves and buttons, and the loss of the window's focus;
// positions divided by the window's zoom (window units to points).
std::vector<PanelEvent> panel_events(std::span<const SDL_Event> events, float zoom);

}  // namespace brusk::minigames
