/*
 * Turns game controller input into toolkit key and wheel events. `SdlPads` reads the first
 * attached controller through SDL. `gamepad_step` compares it with the previous frame's held set,
 * which its state must keep between calls, to emit presses, repeats and scrolling plus a repaint
 * delay. `PadDelivery` writes the events into the toolkit for one frame.
 */
#include "app/gamepad.h"

#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <array>

namespace brusk::app {

namespace {

// Maps a raw axis to [-1, 1]; -32768 would give slightly below -1, hence the clamp.
float axis(std::int16_t v) { return std::clamp(static_cast<float>(v) / 32767.0f, -1.0f, 1.0f); }

PadEvent key(PadKey k, bool shift = false) { return PadEvent{PadEvent::Kind::Key, k, shift, 0}; }

// Any value other than the three named bits, including 0, is taken as Right.
PadKey arrow_of(std::uint16_t direction) {
  switch (direction) {
    case pad::kUp: return PadKey::Up;
    case pad::kDown: return PadKey::Down;
    case pad::kLeft: return PadKey::Left;
    default: return PadKey::Right;
  }
}

class SdlPads final : public PadSource {
 public:
  SdlPads() { ok_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0; }
  ~SdlPads() override {
    for (auto* c : open_)
      if (c != nullptr) SDL_GameControllerClose(c);
    if (ok_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  }
  std::optional<PadReading> poll() override {
    if (!ok_) return std::nullopt;
    SDL_GameControllerUpdate();
    int slot = 0;
    const int joysticks = SDL_NumJoysticks();
    // At most four controllers take slots, counted in joystick order; the first one attached is
    // read and the rest are not looked at this call.
    for (int i = 0; i < joysticks && slot < 4; ++i) {
      if (!SDL_IsGameController(i)) continue;
      SDL_GameController*& c = open_[slot++];
      if (c == nullptr || !SDL_GameControllerGetAttached(c)) {
        if (c != nullptr) SDL_GameControllerClose(c);
        c = SDL_GameControllerOpen(i);
      }
      if (c == nullptr || !SDL_GameControllerGetAttached(c)) continue;
      return read(c);
    }
    return std::nullopt;
  }

 private:
  static PadReading read(SDL_GameController* c) {
    struct Map {
      SDL_GameControllerButton button;
      std::uint16_t bit;
    };
    static constexpr Map maps[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, pad::kUp},          {SDL_CONTROLLER_BUTTON_DPAD_DOWN, pad::kDown},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, pad::kLeft},      {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, pad::kRight},
        {SDL_CONTROLLER_BUTTON_START, pad::kStart},         {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, pad::kLeftShoulder},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, pad::kRightShoulder}, {SDL_CONTROLLER_BUTTON_A, pad::kA},
        {SDL_CONTROLLER_BUTTON_B, pad::kB},
    };
    PadReading r;
    for (const auto& m : maps)
      if (SDL_GameControllerGetButton(c, m.button)) r.buttons |= m.bit;
    // The Y axes are flipped so up is positive; negating -32768 would overflow int16, so it is
    // clamped to 32767.
    auto negate = [](Sint16 v) { return static_cast<std::int16_t>(std::clamp(-static_cast<int>(v), -32768, 32767)); };
    r.left_x = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX);
    r.left_y = negate(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY));
    r.right_y = negate(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTY));
    return r;
  }
  bool ok_ = false;
  std::array<SDL_GameController*, 4> open_{};
};

}  // namespace

std::unique_ptr<PadSource> sdl_pad_source() { return std::make_unique<SdlPads>(); }

PadStep gamepad_step(GamepadState& st, PadSource& source, GamepadState::Clock::time_point now, bool nothing_focused) {
  using namespace std::chrono;
  PadStep out;
  double dt = 0;
  // Time since the previous call, capped at 0.1 s and never negative; the first call gives 0.
  if (st.last_call) dt = std::min(duration<double>(now - *st.last_call).count(), 0.1);
  dt = std::max(dt, 0.0);
  st.last_call = now;

  // While disconnected, SDL is polled at most once a second, and in between only a slow repaint is
  // asked for.
  if (!st.connected && st.next_poll && now < *st.next_poll) {
    out.repaint_within = milliseconds(1000);
    return out;
  }
  const auto reading = source.poll();
  // Losing the controller drops every held button and any repeat, so nothing stays pressed on
  // reconnect.
  if (!reading) {
    st.connected = false;
    st.held = 0;
    st.next_repeat.reset();
    st.repeat_direction = 0;
    st.next_poll = now + seconds(1);
    out.repaint_within = milliseconds(1000);
    return out;
  }
  st.connected = true;
  out.repaint_within = milliseconds(33);

  const float x = axis(reading->left_x), y = axis(reading->left_y), r = axis(reading->right_y);
  const std::uint16_t before = st.held;
  std::uint16_t held = reading->buttons;
  // A stick counts as a direction past 0.5 and, once held, stays held down to 0.35, so noise near
  // the edge does not chatter; for example 0.4 keeps Up held but does not start it.
  auto stick = [&](std::uint16_t bit, float v) {
    if (v > 0.5f || (v > 0.35f && (before & bit))) held |= bit;
  };
  stick(pad::kUp, y);
  stick(pad::kDown, -y);
  stick(pad::kRight, x);
  stick(pad::kLeft, -x);
  const std::uint16_t pressed = held & ~before;
  st.held = held;

  for (std::uint16_t dir : {pad::kUp, pad::kDown, pad::kLeft, pad::kRight}) {
    if (!(pressed & dir)) continue;
    // With nothing focused, a fresh direction press sends Tab to focus something; repeats always
    // send arrows.
    out.events.push_back(key(nothing_focused ? PadKey::Tab : arrow_of(dir)));
    st.repeat_direction = dir;
    // Holding a direction repeats it after 400 ms, then every 120 ms; the last direction pressed
    // is the one repeated.
    st.next_repeat = now + milliseconds(400);
  }
  if (st.next_repeat) {
    if (held & st.repeat_direction) {
      if (now >= *st.next_repeat) {
        out.events.push_back(key(arrow_of(st.repeat_direction)));
        st.next_repeat = now + milliseconds(120);
      }
    } else {
      st.next_repeat.reset();
      st.repeat_direction = 0;
    }
  }
  if (pressed & (pad::kA | pad::kStart)) out.events.push_back(key(PadKey::Enter));
  if (pressed & pad::kB) out.events.push_back(key(PadKey::Escape));
  if (pressed & pad::kLeftShoulder) out.events.push_back(key(PadKey::Tab, true));
  if (pressed & pad::kRightShoulder) out.events.push_back(key(PadKey::Tab));
  // The right stick scrolls past a 0.2 dead zone at up to 900 units a second, scaled by frame
  // time; for example full tilt over 33 ms gives about 29.7.
  if (std::abs(r) > 0.2f) {
    out.events.push_back(PadEvent{PadEvent::Kind::Wheel, PadKey::Enter, false, static_cast<float>(dt * r * 900.0)});
  }
  return out;
}

void PadDelivery::deliver(const std::vector<PadEvent>& events) {
  ImGuiIO& io = ImGui::GetIO();
  // Keys pressed by the last call are released first, so each event is held for one frame only.
  for (int k : release_next_) io.KeysDown[k] = false;
  release_next_.clear();
  if (shift_held_) {
    io.KeyShift = false;
    shift_held_ = false;
  }
  for (const auto& e : events) {
    if (e.kind == PadEvent::Kind::Wheel) {
      // A wheel step scrolls about five lines.
      const float line = std::max(ImGui::GetFontSize(), 1.0f);
      // Wheel amounts are divided by five font lines; for example 29.7 with a 13-pixel font adds
      // about 0.46.
      io.MouseWheel += e.wheel_y / (5.0f * line);
      continue;
    }
    int sc = SDL_SCANCODE_RETURN;
    switch (e.key) {
      case PadKey::Up: sc = SDL_SCANCODE_UP; break;
      case PadKey::Down: sc = SDL_SCANCODE_DOWN; break;
      case PadKey::Left: sc = SDL_SCANCODE_LEFT; break;
      case PadKey::Right: sc = SDL_SCANCODE_RIGHT; break;
      case PadKey::Enter: sc = SDL_SCANCODE_RETURN; break;
      case PadKey::Escape: sc = SDL_SCANCODE_ESCAPE; break;
      case PadKey::Tab: sc = SDL_SCANCODE_TAB; break;
    }
    // The toolkit sees keys as held per frame: down in this one, up in the
    // next.
    io.KeysDown[sc] = true;
    release_next_.push_back(sc);
    if (e.shift) {
      io.KeyShift = true;
      shift_held_ = true;
    }
  }
}

}  // namespace brusk::app
