#pragma once
// What the classes page's 3D view answers when it is pressed.
#include <string_view>

namespace brusk::app {

// The engine tool that opens an ability in its own window comes only with a
// developer copy of the game, never with a player's.
inline constexpr std::string_view kViewNeedsDeveloperCopy =
    "The 3D view opens only with the game's developer tools, which your copy of the game does not have. Watch the "
    "ability in the preview here instead.";

}  // namespace brusk::app
