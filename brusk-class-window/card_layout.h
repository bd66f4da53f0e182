#pragma once
// The built-in class card layout: where the hero clip, its outline, the gem
// and the frame's light sit on a class card, each class's colour and how
// fast its hero clip counts frames, read from one JSON text. The record is
// read whole or not at all.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace brusk::class_window {

// The five classes in their fixed order; the index is a class's number
// everywhere on the page.
inline constexpr std::array<std::string_view, 5> class_ids = {"warrior", "hunter", "rogue", "priest", "mage"};
inline constexpr std::array<std::string_view, 5> class_display_names = {"Warrior", "Hunter", "Rogue", "Priest",
                                                                        "Mage"};

struct Point {
  float x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

struct ClassCardLayout {
  std::vector<Point> frame_trace;  // fractions of the card, in the light's order
  std::array<Point, 4> gem{};      // fractions of the card
  float frame_rate = 0;            // playbackRate x sourceFps
  std::uint32_t loop_frames = 0;   // 0: not given
  std::array<std::uint8_t, 3> colour{};
};

struct ClassWindowLayout {
  float card_aspect = 0;  // width per height, finite and positive
  Point window_min, window_max;
  std::vector<Point> clip_polygon;  // fractions of the window
  Point background_position;
  float brightness = 1;
  std::vector<ClassCardLayout> classes;  // five, in class_ids order
};

// Reads a card layout text; none on any fault.
std::optional<ClassWindowLayout> read_card_layout(std::string_view text);

// The embedded card layout ("classes/card-layout.json") read by the rules
// above, and the process-wide record read once from it (null when absent).
inline constexpr std::string_view kCardLayoutFile = "classes/card-layout.json";
std::optional<ClassWindowLayout> read_class_window_layout();
const ClassWindowLayout* shared_class_window_layout();

}  // namespace brusk::class_window
