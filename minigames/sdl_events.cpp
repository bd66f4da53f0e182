/*
 * Turns a batch of SDL events, in order, into the panel's input events. Only key presses and
 * releases, mouse moves and buttons, and focus loss are kept; every other event is dropped.
 */
#include "minigames/sdl_events.h"

namespace brusk::minigames {

namespace {

// Keypad Enter maps like Return; every key outside the five mapped ones becomes Other.
GameKey key_of(SDL_Keycode k) {
  switch (k) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return GameKey::Enter;
    case SDLK_SPACE: return GameKey::Space;
    case SDLK_z: return GameKey::Z;
    case SDLK_x: return GameKey::X;
    case SDLK_ESCAPE: return GameKey::Escape;
    default: return GameKey::Other;
  }
}

PointerButton button_of(Uint8 b) {
  return b == SDL_BUTTON_LEFT ? PointerButton::Primary : b == SDL_BUTTON_RIGHT ? PointerButton::Secondary : PointerButton::Other;
}

}  // namespace

std::vector<PanelEvent> panel_events(std::span<const SDL_Event> events, float zoom) {
  // A zoom of zero or below counts as 1, so positions are never divided by zero; zoom 2 maps x 300
  // to 150.
  const float z = zoom > 0 ? zoom : 1;
  std::vector<PanelEvent> out;
  for (const SDL_Event& e : events) {
    switch (e.type) {
      // The repeat flag is kept, so readers can tell held-key repeats from first presses.
      case SDL_KEYDOWN: out.push_back(PanelEvent::key_down(key_of(e.key.keysym.sym), e.key.repeat != 0)); break;
      case SDL_KEYUP: out.push_back(PanelEvent::key_up(key_of(e.key.keysym.sym))); break;
      case SDL_MOUSEMOTION: out.push_back(PanelEvent::moved(float(e.motion.x) / z, float(e.motion.y) / z)); break;
      case SDL_MOUSEBUTTONDOWN:
        out.push_back(PanelEvent::pressed(button_of(e.button.button), float(e.button.x) / z, float(e.button.y) / z));
        break;
      case SDL_MOUSEBUTTONUP:
        out.push_back(PanelEvent::released(button_of(e.button.button), float(e.button.x) / z, float(e.button.y) / z));
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) out.push_back(PanelEvent::focus_lost());
        break;
      default: break;
    }
  }
  return out;
}

}  // namespace brusk::minigames
