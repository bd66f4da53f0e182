#pragma once
// Rectangles of the games' layout and input, in points: min and max corners.
// Kept free of the toolkit so the games' rules can be tested without one.
#include <algorithm>

namespace brusk::minigames {

struct Box {
  float min_x = 0, min_y = 0, max_x = 0, max_y = 0;

  float width() const { return max_x - min_x; }
  float height() const { return max_y - min_y; }
  float centre_x() const { return (min_x + max_x) / 2; }
  float centre_y() const { return (min_y + max_y) / 2; }
  // Edges count as inside.
  bool contains(float x, float y) const { return x >= min_x && x <= max_x && y >= min_y && y <= max_y; }
  bool contains(const Box& o) const { return o.min_x >= min_x && o.max_x <= max_x && o.min_y >= min_y && o.max_y <= max_y; }
  Box moved(float dx, float dy) const { return {min_x + dx, min_y + dy, max_x + dx, max_y + dy}; }
  Box grown(float d) const { return {min_x - d, min_y - d, max_x + d, max_y + d}; }
  Box united(const Box& o) const {
    return {std::min(min_x, o.min_x), std::min(min_y, o.min_y), std::max(max_x, o.max_x), std::max(max_y, o.max_y)};
  }
  // Touching edges count as overlap.
  bool overlaps(const Box& o) const { return min_x <= o.max_x && o.min_x <= max_x && min_y <= o.max_y && o.min_y <= max_y; }
  static Box from_size(float x, float y, float w, float h) { return {x, y, x + w, y + h}; }
  bool operator==(const Box&) const = default;
};

}  // namespace brusk::minigames
