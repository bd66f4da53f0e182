#pragma once
// The mini-game panel's input step: one frame's pointer and keyboard events
// turned into Circle game and Runner actions (presses, held inputs and their
// release, spin tracking, jumps, difficulty picks and the confirmation asked
// before "Bullshit"). Events are the window's, in points; the step reads no
// toolkit.
#include <cstdint>
#include <span>
#include <vector>

#include "minigames/geometry.h"
#include "minigames/panel_layout.h"

namespace brusk::minigames {

struct MiniGames;

enum class GameKey : std::uint8_t { Other, Enter, Space, Z, X, Escape };
enum class PointerButton : std::uint8_t { Primary, Secondary, Other };

struct PanelEvent {
  enum class Kind : std::uint8_t { KeyDown, KeyUp, PointerMoved, ButtonDown, ButtonUp, FocusLost };
  Kind kind = Kind::PointerMoved;
  GameKey key = GameKey::Other;
  bool repeat = false;
  PointerButton button = PointerButton::Primary;
  float x = 0, y = 0;

  static PanelEvent key_down(GameKey k, bool repeat = false) { return {Kind::KeyDown, k, repeat, {}, 0, 0}; }
  static PanelEvent key_up(GameKey k) { return {Kind::KeyUp, k, false, {}, 0, 0}; }
  static PanelEvent moved(float x, float y) { return {Kind::PointerMoved, {}, false, {}, x, y}; }
  static PanelEvent pressed(PointerButton b, float x, float y) { return {Kind::ButtonDown, {}, false, b, x, y}; }
  static PanelEvent released(PointerButton b, float x = 0, float y = 0) { return {Kind::ButtonUp, {}, false, b, x, y}; }
  static PanelEvent focus_lost() { return {Kind::FocusLost, {}, false, {}, 0, 0}; }
};

// The frame's facts the step needs besides the events.
struct PanelInputFrame {
  std::span<const PanelEvent> events;
  bool focused = true;
  bool primary_down = false;
  bool secondary_down = false;
  Box area;
  std::vector<Box> blockers;  // presses inside them are ignored
  bool inactive = false;      // paused, or a widget holds the keyboard
  bool closing = false;
};

// Held-input bits of the Circle game.
inline constexpr std::uint32_t kHeldPrimary = 1, kHeldSecondary = 2, kHeldZ = 4, kHeldX = 8;

// Runs the step; `confirm` lays out the confirmation for the current field.
void handle_panel_input(MiniGames& games, const PanelInputFrame& frame, const MeasureText& measure);

// The strip the panel shows this frame (the stored one with its fades).
std::optional<Header> current_strip(const MiniGames& games);

// Clears a held bit; settles the held slides when none is left.
void release_bit(MiniGames& games, std::uint32_t bit);
// Empties the held set (settling held slides when there were any).
void release_all(MiniGames& games);

}  // namespace brusk::minigames
