#pragma once
// Gamepad input: the first connected pad drives the launcher as a keyboard
// does. Directions move the focus, A and Start confirm, B cancels, the
// shoulders step through fields and the right stick scrolls.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace brusk::app {

// Button bits of a pad reading.
namespace pad {
inline constexpr std::uint16_t kUp = 0x0001, kDown = 0x0002, kLeft = 0x0004, kRight = 0x0008, kStart = 0x0010,
                               kLeftShoulder = 0x0100, kRightShoulder = 0x0200, kA = 0x1000, kB = 0x2000;
}

// One pad's state; sticks run from -32768 to 32767 with up positive.
struct PadReading {
  std::uint16_t buttons = 0;
  std::int16_t left_x = 0, left_y = 0, right_y = 0;
};

// Where readings come from: the first of pads 0 to 3 that answers.
class PadSource {
 public:
  virtual ~PadSource() = default;
  virtual std::optional<PadReading> poll() = 0;
};
// SDL game controllers (the first four), with the vertical axes turned so
// that up is positive.
std::unique_ptr<PadSource> sdl_pad_source();

struct GamepadState {
  using Clock = std::chrono::steady_clock;
  std::optional<Clock::time_point> next_poll;
  std::optional<Clock::time_point> last_call;
  std::uint16_t repeat_direction = 0;
  std::optional<Clock::time_point> next_repeat;
  std::uint16_t held = 0;
  bool connected = false;
};

enum class PadKey : std::uint8_t { Up, Down, Left, Right, Enter, Escape, Tab };
struct PadEvent {
  enum class Kind : std::uint8_t { Key, Wheel } kind = Kind::Key;
  PadKey key = PadKey::Enter;
  bool shift = false;
  float wheel_y = 0;  // points
  bool operator==(const PadEvent&) const = default;
};

struct PadStep {
  std::vector<PadEvent> events;
  std::chrono::milliseconds repaint_within{1000};
};

// One call per frame before the toolkit reads its input.
PadStep gamepad_step(GamepadState& state, PadSource& source, GamepadState::Clock::time_point now,
                     bool nothing_focused);

// Hands the events to the toolkit as key presses (released on the next
// call) and wheel movement. Needs the window's toolkit context current.
class PadDelivery {
 public:
  void deliver(const std::vector<PadEvent>& events);

 private:
  std::vector<int> release_next_;
  bool shift_held_ = false;
};

}  // namespace brusk::app
