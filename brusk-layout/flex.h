#pragma once
// A CSS Flexible Box Layout engine for trees of element boxes: no text, no
// measured content, no rounding. Sizes are border-box sizes; borders are 0.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace brusk::layout::flex {

enum class Unit : std::uint8_t { Auto, Points, Percent };

struct Dimension {
  Unit unit = Unit::Auto;
  float value = 0;  // points, or a fraction (0.5 for 50%)
  static constexpr Dimension automatic() { return {}; }
  static constexpr Dimension points(float v) { return {Unit::Points, v}; }
  static constexpr Dimension percent(float fraction) { return {Unit::Percent, fraction}; }
  bool operator==(const Dimension&) const = default;
};

enum class Display : std::uint8_t { Flex, None };
enum class Position : std::uint8_t { Relative, Absolute };
enum class Direction : std::uint8_t { Row, Column, RowReverse, ColumnReverse };
enum class Wrap : std::uint8_t { NoWrap, Wrap };
enum class Align : std::uint8_t { FlexStart, FlexEnd, Center, Stretch, Baseline };
enum class Justify : std::uint8_t { FlexStart, FlexEnd, Center, SpaceBetween, SpaceAround, SpaceEvenly };
enum class AlignContent : std::uint8_t { Stretch, FlexStart, FlexEnd, Center, SpaceBetween, SpaceAround, SpaceEvenly };

// Edges in the order top, right, bottom, left.
struct Edges {
  Dimension top, right, bottom, left;
};

// CSS initial values throughout.
struct Style {
  Display display = Display::Flex;
  Position position = Position::Relative;
  Direction direction = Direction::Row;
  Wrap wrap = Wrap::NoWrap;
  float grow = 0;
  float shrink = 1;
  Dimension basis;
  Dimension width, height;
  Dimension min_width, min_height;  // auto: the automatic minimum size
  Dimension max_width, max_height;  // auto: no limit
  std::optional<float> aspect_ratio;  // width per height
  Edges margin{Dimension::points(0), Dimension::points(0), Dimension::points(0), Dimension::points(0)};
  Edges padding{Dimension::points(0), Dimension::points(0), Dimension::points(0), Dimension::points(0)};
  Edges inset;
  Dimension column_gap = Dimension::points(0);
  Dimension row_gap = Dimension::points(0);
  Align align_items = Align::Stretch;
  std::optional<Align> align_self;
  Justify justify_content = Justify::FlexStart;
  AlignContent align_content = AlignContent::Stretch;
};

using NodeId = std::uint32_t;

// Where a node ended up, relative to its parent's top-left corner.
struct Layout {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
};

class Tree {
 public:
  Tree() = default;
  void reserve(std::size_t nodes);

  NodeId new_leaf(const Style& style);
  std::expected<void, std::string> set_children(NodeId parent, std::span<const NodeId> children);
  // Lays the tree under `root` out in a definite available width and height.
  std::expected<void, std::string> compute_layout(NodeId root, float available_width, float available_height);
  std::expected<Layout, std::string> layout(NodeId node) const;

  std::size_t size() const { return nodes_.size(); }

  struct Node {
    Style style;
    std::uint32_t first_child = 0;
    std::uint32_t child_count = 0;
    Layout layout;
  };

 private:
  std::vector<Node> nodes_;
  std::vector<NodeId> children_;
};

}  // namespace brusk::layout::flex
