// Gamepad mapping with a fake pad: hysteresis, repeat timing, one Enter for
// A and Start, Tab without focus, scrolling and slots.
#include <gtest/gtest.h>

#include <deque>

#include "app/gamepad.h"

namespace brusk::app {
namespace {

using namespace std::chrono_literals;
using Clock = GamepadState::Clock;

// Each poll hands back the current reading, or nothing once reading is reset, so a test can unplug
// and replug the pad; polls counts how often gamepad_step actually asked.
struct FakePad final : PadSource {
  std::optional<PadReading> reading = PadReading{};
  int polls = 0;
  std::optional<PadReading> poll() override {
    ++polls;
    return reading;
  }
};

// A plain key event as gamepad_step reports it, with a zero wheel amount, so whole event lists can
// be compared.
PadEvent key(PadKey k, bool shift = false) { return PadEvent{PadEvent::Kind::Key, k, shift, 0}; }

// Scales -1..1 onto the stick's 16-bit range, e.g. 0.6 gives 19660 after truncation.
std::int16_t stick(float v) { return static_cast<std::int16_t>(v * 32767); }

// A stick direction presses somewhere between 0.45 and 0.6 but releases only below a level between
// 0.3 and 0.45, so wobbling around one threshold cannot send repeated presses; positive left_y
// counts as Up.
TEST(Gamepad, StickHysteresis) {
  GamepadState st;
  FakePad pad;
  Clock::time_point t{};
  pad.reading->left_y = stick(0.45f);  // from rest to 0.45: nothing
  EXPECT_TRUE(gamepad_step(st, pad, t, false).events.empty());
  pad.reading->left_y = stick(0.6f);
  EXPECT_EQ(gamepad_step(st, pad, t += 16ms, false).events, std::vector<PadEvent>{key(PadKey::Up)});
  pad.reading->left_y = stick(0.45f);  // back to 0.45: still held, no new press
  EXPECT_TRUE(gamepad_step(st, pad, t += 16ms, false).events.empty());
  EXPECT_EQ(st.held & pad::kUp, pad::kUp);
  pad.reading->left_y = stick(0.3f);
  gamepad_step(st, pad, t += 16ms, false);
  EXPECT_EQ(st.held & pad::kUp, 0);
  pad.reading->left_x = stick(-0.7f);
  EXPECT_EQ(gamepad_step(st, pad, t += 16ms, false).events, std::vector<PadEvent>{key(PadKey::Left)});
}

// A held direction sends its first repeat after a delay between 399 and 410 ms and then every 120
// ms; letting go clears the planned repeat time.
TEST(Gamepad, RepeatTiming) {
  GamepadState st;
  FakePad pad;
  Clock::time_point t{};
  pad.reading->buttons = pad::kDown;
  EXPECT_EQ(gamepad_step(st, pad, t, false).events.size(), 1u);
  EXPECT_TRUE(gamepad_step(st, pad, t + 399ms, false).events.empty());
  EXPECT_EQ(gamepad_step(st, pad, t + 410ms, false).events, std::vector<PadEvent>{key(PadKey::Down)});
  EXPECT_TRUE(gamepad_step(st, pad, t + 520ms, false).events.empty());
  EXPECT_EQ(gamepad_step(st, pad, t + 530ms, false).events.size(), 1u);  // 410 + 120
  pad.reading->buttons = 0;
  gamepad_step(st, pad, t + 560ms, false);
  EXPECT_FALSE(st.next_repeat);
}

// With nothing focused, the first press of a direction is turned into Tab so focus lands
// somewhere, and only the repeat sends the arrow itself.
TEST(Gamepad, TabWithoutFocusThenArrowsOnRepeat) {
  GamepadState st;
  FakePad pad;
  Clock::time_point t{};
  pad.reading->buttons = pad::kRight;
  EXPECT_EQ(gamepad_step(st, pad, t, true).events, std::vector<PadEvent>{key(PadKey::Tab)});
  EXPECT_EQ(gamepad_step(st, pad, t + 400ms, true).events, std::vector<PadEvent>{key(PadKey::Right)});
}

// A and Start pressed together give a single Enter, buttons still held send nothing new, and B,
// left shoulder and right shoulder give Escape, Shift+Tab and Tab in that order.
TEST(Gamepad, ButtonsGiveOneKeyEach) {
  GamepadState st;
  FakePad pad;
  Clock::time_point t{};
  pad.reading->buttons = pad::kA | pad::kStart;
  EXPECT_EQ(gamepad_step(st, pad, t, false).events, std::vector<PadEvent>{key(PadKey::Enter)});
  EXPECT_TRUE(gamepad_step(st, pad, t + 16ms, false).events.empty());  // held, not new
  pad.reading->buttons = pad::kB | pad::kLeftShoulder | pad::kRightShoulder;
  EXPECT_EQ(gamepad_step(st, pad, t + 32ms, false).events,
            (std::vector<PadEvent>{key(PadKey::Escape), key(PadKey::Tab, true), key(PadKey::Tab)}));
}

// 0.15 on the right stick is inside the dead zone; full deflection scrolls 900 per second, so 16
// ms gives 14.4, and a one-second gap is capped at 0.1 s, giving 90, with a repaint asked within
// 33 ms while scrolling.
TEST(Gamepad, RightStickScrolls) {
  GamepadState st;
  FakePad pad;
  Clock::time_point t{};
  pad.reading->right_y = stick(0.15f);
  gamepad_step(st, pad, t, false);
  EXPECT_TRUE(gamepad_step(st, pad, t += 16ms, false).events.empty());
  pad.reading->right_y = 32767;
  auto step = gamepad_step(st, pad, t += 16ms, false);
  ASSERT_EQ(step.events.size(), 1u);
  EXPECT_NEAR(step.events[0].wheel_y, 14.4f, 0.01f);
  step = gamepad_step(st, pad, t += 1s, false);  // a long pause counts as 0.1 s
  EXPECT_NEAR(step.events[0].wheel_y, 90.0f, 0.01f);
  EXPECT_EQ(step.repaint_within, 33ms);
}

// Without a pad it polls at most once a second (the 500 ms step does not poll); when the pad
// returns, held state starts clear so a held Up is a fresh press, and losing the pad again clears
// held and the repeat.
TEST(Gamepad, WithoutAPadItAsksOnceASecond) {
  GamepadState st;
  FakePad pad;
  pad.reading.reset();
  Clock::time_point t{};
  auto step = gamepad_step(st, pad, t, false);
  EXPECT_EQ(step.repaint_within, 1000ms);
  EXPECT_FALSE(st.connected);
  gamepad_step(st, pad, t + 500ms, false);
  EXPECT_EQ(pad.polls, 1);
  gamepad_step(st, pad, t + 1s, false);
  EXPECT_EQ(pad.polls, 2);
  // Plugged in while a direction was held before: held cleared, fresh press.
  pad.reading = PadReading{pad::kUp, 0, 0, 0};
  EXPECT_EQ(gamepad_step(st, pad, t + 2s, false).events, std::vector<PadEvent>{key(PadKey::Up)});
  pad.reading.reset();
  gamepad_step(st, pad, t + 2100ms, false);
  EXPECT_EQ(st.held, 0);
  EXPECT_FALSE(st.next_repeat);
}

}  // namespace
}  // namespace brusk::app
