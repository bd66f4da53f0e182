/*
 * Turns one frame's panel events into Circle game and Runner actions. handle_panel_input walks the
 * events in order: keys drive jumps and the Z and X held inputs, pointer moves update the Circle
 * cursor and spin tracking, and presses go through press, which either answers the open
 * confirmation box or is routed to the header strip's buttons or to the field. Held inputs are a
 * bit set in circle.held_buttons; release_bit and release_all settle held slides when the set
 * empties. Losing focus empties the held set and the Runner's jump buffer.
 */
#include "minigames/input.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "minigames/record.h"

namespace brusk::minigames {

namespace {

constexpr double kPi = std::numbers::pi;

// Maps a point to field fractions, the left or top edge giving 0 and the right or bottom giving 1:
// x = 150 in a field from 100 to 300 gives 0.25. A zero-size field divides by zero, and the
// pointer-move path filters such values with isfinite.
std::pair<double, double> to_field(const Box& field, float x, float y) {
  return {(double(x) - field.min_x) / (double(field.max_x) - field.min_x),
          (double(y) - field.min_y) / (double(field.max_y) - field.min_y)};
}

void track_spin(MiniGames& g, double qx, double qy) {
  CircleGame& c = g.circle;
  // The approach time for the difficulty, index capped at 3; a spin is live once its age passes
  // the approach and until its duration has run.
  const double approach = kLifetime[std::min<std::uint64_t>(c.difficulty, 3)];
  CircleTarget* spin = nullptr;
  for (CircleTarget& t : c.targets) {
    // Only the first live spin found is tracked.
    if (t.kind == TargetKind::Spin && t.age >= approach && t.age - approach < t.duration) {
      spin = &t;
      break;
    }
  }
  if (!spin || c.held_buttons == 0) {
    c.spin_tracking = false;
    return;
  }
  // The offset from the spin's centre, turned back into points by the field size.
  const double ox = (qx - spin->x) * c.field_w, oy = (qy - spin->y) * c.field_h;
  // Near the centre the angle jumps about, so tracking restarts; the dead zone is 12% of the
  // field's smaller side but at least 10 points, e.g. 24 points on a 200 by 300 field.
  if (std::hypot(ox, oy) < std::max(0.12 * std::min(c.field_w, c.field_h), 10.0)) {
    c.spin_tracking = false;
    return;
  }
  const double angle = std::atan2(oy, ox);
  if (c.spin_tracking) {
    // Wrapped into (-pi, pi], so crossing the atan2 seam from 3.1 to -3.1 counts as about +0.08,
    // not -6.2.
    double delta = angle - c.spin_angle;
    while (delta > kPi) delta -= 2 * kPi;
    while (delta <= -kPi) delta += 2 * kPi;
    // A jump of more than 1.6 radians in one move is not counted, but still resets the reference
    // angle below.
    if (std::abs(delta) <= 1.6) {
      // spin_allowance caps the total turn credited, and each counted radian spends it.
      delta = std::clamp(delta, -c.spin_allowance, c.spin_allowance);
      c.spin_allowance -= std::abs(delta);
      // spun is held within the needed amount plus two full turns either way.
      const double most = spin->spin_needed + 4 * kPi;
      spin->spun = std::clamp(spin->spun + delta, -most, most);
    }
  }
  c.spin_angle = angle;
  c.spin_tracking = true;
}

// On difficulty 0 only a primary press acts, as a tap; higher levels press a held button at the
// field point.
void field_press(MiniGames& g, PointerButton button, float x, float y) {
  if (!g.circle_on() || !g.layout) return;
  const auto [qx, qy] = to_field(g.layout->field, x, y);
  if (g.circle.difficulty == 0) {
    if (button == PointerButton::Primary) tap_field(g.circle, qx, qy);
    return;
  }
  const std::uint32_t bit = button == PointerButton::Primary ? kHeldPrimary : kHeldSecondary;
  release_bit(g, bit);  // a second press of a held button starts it again
  press_button(g.circle, bit, qx, qy);
}

// A difficulty the player chose for the Circle game: a level picked on the
// board gives way, and the board follows the game again.
void choose_circle_difficulty(MiniGames& g, std::uint64_t d) {
  const std::uint64_t before = g.circle.difficulty;
  set_difficulty(g.circle, d);
  if (g.circle.difficulty != before) g.level_picked = false;
}

// Group 0 holds the Circle game's levels and any other group the Runner's. Circle levels below 3
// apply at once; level 3 opens the confirmation box, only if it fits the field, and empties the
// held set so nothing stays pressed behind it.
void strip_press(MiniGames& g, const HeaderItem& item, const MeasureText& measure) {
  if (item.group == 0) {
    if (g.choice == GameChoice::RunnerOnly) return;
    const auto d = std::uint64_t(item.difficulty);
    if (d < 3) {
      choose_circle_difficulty(g, d);
    } else if (g.circle.difficulty != 3 && g.layout) {
      if (confirm_box_layout(g.layout->field, measure).valid) {
        g.confirm_open = true;
        release_all(g);
      }
    }
    return;
  }
  const auto d = std::uint64_t(item.difficulty);
  // A Runner change needs an active, open runner and a new level of 0 to 2; the obstacle timer is
  // then clamped to the new level.
  if (!g.runner_active || d > 2 || g.runner.closed || d == g.runner.difficulty) return;
  g.runner.difficulty = d;
  g.runner.obstacle_timer = clamp_obstacle_timer(g.runner.obstacle_timer, d);
}

void press(MiniGames& g, PointerButton button, float x, float y, const MeasureText& measure) {
  if (g.confirm_open) {
    if (button != PointerButton::Primary) return;
    // Only a primary press answers the box: Yes sets level 3, a press inside the box but on
    // neither button leaves it open, and No or any press outside closes it.
    const ConfirmBox box = g.layout ? confirm_box_layout(g.layout->field, measure) : ConfirmBox{};
    if (box.valid && box.yes.contains(x, y)) {
      choose_circle_difficulty(g, 3);
      g.confirm_open = false;
    } else if (!(box.valid && box.box.contains(x, y) && !box.no.contains(x, y))) {
      g.confirm_open = false;  // "No", or anywhere outside the box
    }
    return;
  }
  if (button == PointerButton::Primary) {
    const std::optional<Header> strip = current_strip(g);
    if (strip && strip->row.contains(x, y)) {
      for (const HeaderItem& item : strip->items) {
        // Only buttons of the games the current choice shows, lying wholly inside the layout key's
        // area, can be pressed; the first match wins.
        if (item.kind != HeaderItem::Kind::Button || !item.rect.contains(x, y)) continue;
        if (g.choice == GameChoice::RunnerOnly && item.group != 1) continue;
        if (g.choice == GameChoice::CircleOnly && item.group != 0) continue;
        if (g.layout_key && !g.layout_key->area.contains(item.rect)) continue;
        strip_press(g, item, measure);
        break;
      }
      return;  // a press in the strip never reaches the field
    }
    field_press(g, button, x, y);
  } else if (button == PointerButton::Secondary) {
    // A secondary press skips the strip and goes straight to the field.
    field_press(g, button, x, y);
  }
}

}  // namespace

// Held slides settle only on the change from some held to none, so clearing a bit of an already
// empty set does nothing.
void release_bit(MiniGames& g, std::uint32_t bit) {
  const bool had = g.circle.held_buttons != 0;
  g.circle.held_buttons &= ~bit;
  if (had && g.circle.held_buttons == 0) release_held_slides(g.circle);
}

void release_all(MiniGames& g) {
  if (g.circle.held_buttons == 0) return;
  g.circle.held_buttons = 0;
  release_held_slides(g.circle);
}

// With a layout key and exactly two further items the stored header is slid by the fades;
// otherwise it is given as stored.
std::optional<Header> current_strip(const MiniGames& g) {
  if (!g.layout || !g.layout->header) return std::nullopt;
  if (g.layout_key && g.layout->header->further.size() == 2)
    return slide_strip(*g.layout->header, g.layout_key->area, g.fade_runner_only, g.fade_circle_only);
  return g.layout->header;
}

void handle_panel_input(MiniGames& g, const PanelInputFrame& f, const MeasureText& measure) {
  const bool inactive = f.inactive;
  // Closing or inactive frames refuse jumps, pointer moves and presses; key-ups and button-ups are
  // never refused, so a held input can always end.
  const bool refused = f.closing || inactive;
  // Unfocused frames drop every held input and any buffered jump before the events run.
  if (!f.focused) {
    release_all(g);
    g.runner.jump_buffer = 0;
  }
  for (const PanelEvent& e : f.events) {
    switch (e.kind) {
      case PanelEvent::Kind::KeyDown:
        if (e.key == GameKey::Enter) {
          // Enter only dismisses the confirmation box, the same as No.
          if (g.confirm_open && !inactive) g.confirm_open = false;
        } else if (e.key == GameKey::Space) {
          if (!e.repeat && g.runner_active && f.focused && !refused && !g.runner.closed) runner_jump(g.runner);
        } else if (e.key == GameKey::Z || e.key == GameKey::X) {
          const std::uint32_t bit = e.key == GameKey::Z ? kHeldZ : kHeldX;
          // A Z or X press counts once: repeats and a bit already held are ignored, and it acts at
          // the stored cursor since keys carry no position.
          if (!e.repeat && !g.confirm_open && !f.closing && g.circle_on() && !inactive && f.focused &&
              !g.circle.stopped && g.circle.difficulty != 0 && !(g.circle.held_buttons & bit))
            press_button(g.circle, bit, g.circle.cursor_x, g.circle.cursor_y);
        }
        break;
      case PanelEvent::Kind::KeyUp:
        if (e.key == GameKey::Z) release_bit(g, kHeldZ);
        if (e.key == GameKey::X) release_bit(g, kHeldX);
        break;
      case PanelEvent::Kind::PointerMoved: {
        if (g.circle.difficulty == 0 || !g.circle_on() || refused || !g.layout) break;
        // Each move also checks the live button state, so a hold ends even if its button-up event
        // never arrived.
        if (!f.primary_down) release_bit(g, kHeldPrimary);
        if (!f.secondary_down) release_bit(g, kHeldSecondary);
        const auto [qx, qy] = to_field(g.layout->field, e.x, e.y);
        if (std::isfinite(qx) && std::isfinite(qy) && !g.circle.stopped) {
          g.circle.cursor_x = qx;
          g.circle.cursor_y = qy;
          // Spin tracking runs only from difficulty 2 upward.
          if (g.circle.difficulty >= 2) track_spin(g, qx, qy);
        }
        break;
      }
      case PanelEvent::Kind::ButtonUp:
        if (e.button == PointerButton::Primary) release_bit(g, kHeldPrimary);
        if (e.button == PointerButton::Secondary) release_bit(g, kHeldSecondary);
        break;
      case PanelEvent::Kind::ButtonDown: {
        // A press counts only with play open, inside the panel area and outside every blocker.
        if (!g.play_open || refused || !f.area.contains(e.x, e.y)) break;
        const bool blocked =
            std::any_of(f.blockers.begin(), f.blockers.end(), [&](const Box& b) { return b.contains(e.x, e.y); });
        if (!blocked) press(g, e.button, e.x, e.y, measure);
        break;
      }
      case PanelEvent::Kind::FocusLost:
        release_all(g);
        g.runner.jump_buffer = 0;
        break;
    }
  }
}

}  // namespace brusk::minigames
