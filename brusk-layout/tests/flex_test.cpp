// The flexbox engine against cases worked out by hand from the CSS Flexible
// Box Layout rules (flex-direction, wrapping, the flexible-lengths loop,
// alignment, auto margins, absolute positioning, aspect ratio).
#include <gtest/gtest.h>

#include <vector>

#include "brusk-layout/flex.h"

namespace brusk::layout::flex {
namespace {

using D = Dimension;

// A style with a fixed width and height in points. Every other field keeps Style's defaults.
Style leaf(float w, float h) {
  Style s;
  s.width = D::points(w);
  s.height = D::points(h);
  return s;
}

// Holds a built tree, its root and the children in insertion order, so at(i) reads the layout of
// the i-th child. at dereferences without a check, so it relies on compute_layout having
// succeeded.
struct Built {
  Tree tree;
  NodeId root = 0;
  std::vector<NodeId> kids;
  Layout at(std::size_t i) const { return *tree.layout(kids[i]); }
};

// A root of the given size and style with one level of children.
Built build(Style root, float w, float h, const std::vector<Style>& children) {
  Built b;
  // The root's own style size is forced to the available size passed to compute_layout, so w and h
  // both set the container size.
  root.width = D::points(w);
  root.height = D::points(h);
  b.root = b.tree.new_leaf(root);
  for (const auto& c : children) b.kids.push_back(b.tree.new_leaf(c));
  EXPECT_TRUE(b.tree.set_children(b.root, b.kids));
  EXPECT_TRUE(b.tree.compute_layout(b.root, w, h));
  return b;
}

// Compares each edge of a box within 1e-3, which absorbs float rounding such as the thirds of
// space-around.
void expect_box(const Layout& l, float x, float y, float w, float h, const char* what) {
  EXPECT_NEAR(l.x, x, 1e-3) << what;
  EXPECT_NEAR(l.y, y, 1e-3) << what;
  EXPECT_NEAR(l.width, w, 1e-3) << what;
  EXPECT_NEAR(l.height, h, 1e-3) << what;
}

TEST(FlexEngine, JustifyContentAlongARow) {
  struct Case {
    Justify justify;
    Direction direction;
    float x[3];
    const char* what;
  } cases[] = {
      {Justify::FlexStart, Direction::Row, {0, 50, 150}, "flex-start"},
      {Justify::Center, Direction::Row, {50, 100, 200}, "center"},
      {Justify::FlexEnd, Direction::Row, {100, 150, 250}, "flex-end"},
      {Justify::SpaceBetween, Direction::Row, {0, 100, 250}, "space-between"},
      {Justify::SpaceAround, Direction::Row, {50.0f / 3, 100, 700.0f / 3}, "space-around"},
      {Justify::SpaceEvenly, Direction::Row, {25, 100, 225}, "space-evenly"},
      {Justify::FlexStart, Direction::RowReverse, {250, 150, 100}, "row-reverse"},
      {Justify::FlexEnd, Direction::RowReverse, {150, 50, 0}, "row-reverse flex-end"},
      {Justify::SpaceBetween, Direction::RowReverse, {250, 100, 0}, "row-reverse space-between"},
  };
  for (const auto& c : cases) {
    Style root;
    root.justify_content = c.justify;
    root.direction = c.direction;
    Style a, b;
    a.width = D::points(50);
    b.width = D::points(100);
    auto built = build(root, 300, 100, {a, b, a});
    // The items are 50, 100 and 50 wide, which leaves 100 free in 300. Space-around gives each
    // item 100/3, half on each side: 16.67, then 16.67+50+33.33 = 100, then 233.33. Space-evenly
    // makes four gaps of 25. Row-reverse puts the first item at the right end, 300-50 = 250. All
    // heights are 100 because the items have none and stretch.
    for (int i = 0; i < 3; ++i) expect_box(built.at(i), c.x[i], 0, i == 1 ? 100 : 50, 100, c.what);
  }
}

TEST(FlexEngine, JustifyFallbacks) {
  Style root;
  root.justify_content = Justify::SpaceBetween;
  auto one = build(root, 300, 100, {leaf(50, 10)});
  expect_box(one.at(0), 0, 0, 50, 10, "space-between with one item starts");
  root.justify_content = Justify::SpaceAround;
  Style wide = leaf(400, 10);
  wide.shrink = 0;
  // shrink 0 keeps the 400-wide item from shrinking, so the free space is -100. Space-around then
  // centres the item at -100/2 = -50.
  auto over = build(root, 300, 100, {wide});
  expect_box(over.at(0), -50, 0, 400, 10, "space-around with negative room centres");
}

TEST(FlexEngine, ColumnReverseStandsFromTheFoot) {
  Style root;
  root.direction = Direction::ColumnReverse;
  Style a, b;
  a.height = D::points(50);
  b.height = D::points(100);
  auto built = build(root, 100, 300, {a, b, a});
  // The first item sits at the foot, 300-50 = 250. The second follows at 250-100 = 150 and the
  // third at 150-50 = 100. Widths are 100 by stretching.
  expect_box(built.at(0), 0, 250, 100, 50, "first lowest");
  expect_box(built.at(1), 0, 150, 100, 100, "second");
  expect_box(built.at(2), 0, 100, 100, 50, "third");
}

TEST(FlexEngine, GrowAndShrinkWithClamping) {
  auto grow = [](float g, float min = -1, float max = -1) {
    Style s;
    s.basis = D::points(0);
    s.grow = g;
    if (min >= 0) s.min_width = D::points(min);
    if (max >= 0) s.max_width = D::points(max);
    return s;
  };
  auto widths = [](const Built& b) {
    std::vector<float> out;
    for (std::size_t i = 0; i < b.kids.size(); ++i) out.push_back(b.at(i).width);
    return out;
  };
  // Basis 0 makes all 300 free, shared 1:2:3 as 50, 100 and 150. In the max case the even share of
  // 100 breaks the first item's max, so it freezes at 50 and the other two split 250. In the min
  // case a share of 100 is under the min of 200, so the first freezes at 200 and the others split
  // the last 100. Factors summing to 0.5 take 0.5 × 300 = 150 in all.
  EXPECT_EQ(widths(build(Style{}, 300, 10, {grow(1), grow(2), grow(3)})), (std::vector<float>{50, 100, 150}));
  // A max violation freezes the item at its max; the others share the rest.
  EXPECT_EQ(widths(build(Style{}, 300, 10, {grow(1, -1, 50), grow(1), grow(1)})), (std::vector<float>{50, 125, 125}));
  // A min violation likewise.
  EXPECT_EQ(widths(build(Style{}, 300, 10, {grow(1, 200), grow(1), grow(1)})), (std::vector<float>{200, 50, 50}));
  // Grow factors below 1 in total take only that share of the free space.
  EXPECT_EQ(widths(build(Style{}, 300, 10, {grow(0.25f), grow(0.25f)})), (std::vector<float>{75, 75}));

  // A fixed-width item with a shrink factor and equal padding in the second and fourth entries of
  // the sides.
  auto shrinker = [](float w, float shrink, float pad = 0) {
    Style s;
    s.width = D::points(w);
    s.shrink = shrink;
    s.padding = {D::points(0), D::points(pad), D::points(0), D::points(pad)};
    return s;
  };
  // Two 200-wide items overflow 300 by 100 and give up 50 each. With factors 1 and 3 the weights
  // are 200 and 600, so the 100 splits as 25 and 75, leaving 175 and 125.
  EXPECT_EQ(widths(build(Style{}, 300, 10, {shrinker(200, 1), shrinker(200, 1)})), (std::vector<float>{150, 150}));
  // Shrinking is weighted by the base size times the factor.
  EXPECT_EQ(widths(build(Style{}, 300, 10, {shrinker(200, 1), shrinker(200, 3)})), (std::vector<float>{175, 125}));
  // Weights of 100 and 300 split the overflow of 100 as 25 and 75. In the padding case each box's
  // floor is 20+20 = 40, so in a 50-wide container both stop at 40 and overflow together. shrink 0
  // keeps both items at 200.
  EXPECT_EQ(widths(build(Style{}, 300, 10, {shrinker(100, 1), shrinker(300, 1)})), (std::vector<float>{75, 225}));
  // A box never gets smaller than its padding.
  EXPECT_EQ(widths(build(Style{}, 50, 10, {shrinker(200, 1, 20), shrinker(200, 1, 20)})), (std::vector<float>{40, 40}));
  // shrink 0 keeps the size and overflows.
  EXPECT_EQ(widths(build(Style{}, 300, 10, {shrinker(200, 0), shrinker(200, 0)})), (std::vector<float>{200, 200}));
}

TEST(FlexEngine, AutomaticMinimumFromContent) {
  // A container item will not shrink below its content's min-content width;
  // a leaf with a specified width has no content and shrinks.
  Tree tree;
  Style root = leaf(100, 50);
  const NodeId r = tree.new_leaf(root);
  Style holder;
  const NodeId a = tree.new_leaf(holder);
  const NodeId inner = tree.new_leaf(leaf(80, 10));
  ASSERT_TRUE(tree.set_children(a, std::vector<NodeId>{inner}));
  const NodeId b = tree.new_leaf(leaf(80, 10));
  ASSERT_TRUE(tree.set_children(r, std::vector<NodeId>{a, b}));
  ASSERT_TRUE(tree.compute_layout(r, 100, 50));
  // a has no size of its own, so its minimum is its child's 80. That leaves b with all 60 of the
  // overflow: 100-80 = 20. a fills the height of 50 by stretching, while b keeps its fixed 10.
  expect_box(*tree.layout(a), 0, 0, 80, 50, "held at its content");
  expect_box(*tree.layout(b), 80, 0, 20, 10, "takes the shrinking");
}

TEST(FlexEngine, PercentagesPaddingAndMargins) {
  Style root;
  root.padding = {D::points(20), D::points(20), D::points(20), D::points(20)};
  Style half;
  half.width = D::percent(0.5f);
  half.basis = D::automatic();
  Style quarter;
  quarter.basis = D::percent(0.25f);
  auto built = build(root, 400, 200, {half, quarter});
  // The root's padding leaves a 360×160 content box at (20,20). half is 50% of 360 = 180.
  // quarter's basis is 25% of 360 = 90, placed at 20+180 = 200. Both stretch to 160.
  expect_box(built.at(0), 20, 20, 180, 160, "50% of the 360 inside, stretched across");
  expect_box(built.at(1), 200, 20, 90, 160, "basis 25% of 360");

  Style boxed = leaf(50, 10);
  boxed.margin = {D::points(10), D::points(10), D::points(10), D::points(10)};
  boxed.height = D::automatic();
  auto margins = build(Style{}, 300, 100, {boxed, leaf(20, 20)});
  // The auto height stretches to 100 less the top and bottom margins, which is 80. The next item
  // starts after 10+50+10 = 70.
  expect_box(margins.at(0), 10, 10, 50, 80, "margins inside the line; stretched less margins");
  expect_box(margins.at(1), 70, 0, 20, 20, "after the right margin");

  // Percent margins resolve against the container's width, also vertically.
  Style pm = leaf(10, 10);
  pm.margin = {D::percent(0.1f), D::points(0), D::points(0), D::percent(0.1f)};
  auto percent_margins = build(Style{}, 300, 100, {pm});
  // Top and left are the first and fourth entries here, so each takes 10% of the width 300, which
  // is 30.
  expect_box(percent_margins.at(0), 30, 30, 10, 10, "10% of 300 both ways");
}

TEST(FlexEngine, AutoMarginsTakeTheRoom) {
  Style last = leaf(50, 20);
  last.margin.left = D::automatic();
  auto pushed = build(Style{}, 300, 100, {leaf(50, 20), last});
  // The auto left margin absorbs all 200 of free space, which puts the item at 50+200 = 250.
  expect_box(pushed.at(1), 250, 0, 50, 20, "margin-left auto pushes to the end");

  Style centred = leaf(50, 20);
  centred.margin = {D::automatic(), D::automatic(), D::automatic(), D::automatic()};
  Style root;
  root.justify_content = Justify::FlexEnd;  // auto margins win over justify
  auto middle = build(root, 300, 100, {centred});
  // Four auto margins split the free space equally: (300-50)/2 = 125 across and (100-20)/2 = 40
  // down.
  expect_box(middle.at(0), 125, 40, 50, 20, "auto margins on all sides centre");
}

TEST(FlexEngine, GapsAndWrapping) {
  Style root;
  root.column_gap = root.row_gap = D::points(10);
  auto gaps = build(root, 300, 100, {leaf(50, 10), leaf(50, 10), leaf(50, 10)});
  // Each 50-wide item is followed by a gap of 10, which gives 60 and then 120.
  EXPECT_EQ(gaps.at(1).x, 60);
  EXPECT_EQ(gaps.at(2).x, 120);

  Style wrap;
  wrap.wrap = Wrap::Wrap;
  // Two 80-wide items fit in 200, but a third would need 240, so it wraps to a second line.
  auto lines = build(wrap, 200, 100, {leaf(80, 30), leaf(80, 30), leaf(80, 30)});
  // Two lines of 30, stretched by align-content to 50 each.
  expect_box(lines.at(0), 0, 0, 80, 30, "line 1");
  expect_box(lines.at(1), 80, 0, 80, 30, "line 1");
  expect_box(lines.at(2), 0, 50, 80, 30, "line 2");

  wrap.column_gap = wrap.row_gap = D::points(10);
  auto gapped = build(wrap, 200, 100, {leaf(80, 30), leaf(80, 30), leaf(80, 30)});
  expect_box(gapped.at(1), 90, 0, 80, 30, "gap across");
  expect_box(gapped.at(2), 0, 55, 80, 30, "lines 45 each and a gap of 10");

  wrap.align_content = AlignContent::FlexStart;
  wrap.align_items = Align::Stretch;
  Style stretchy;
  stretchy.width = D::points(80);
  auto packed = build(wrap, 200, 100, {stretchy, stretchy, stretchy});
  // Items without a height stretch to their line, and these lines have no content height, so each
  // line is 0 high. With align-content flex-start, the second line starts right after the gap of
  // 10.
  expect_box(packed.at(2), 0, 10, 80, 0, "no content: lines of 0 at the start");
}

TEST(FlexEngine, CrossAxisAlignment) {
  struct Case {
    Align items;
    std::optional<Align> self;
    float y;
    float h;
  } cases[] = {
      {Align::FlexStart, std::nullopt, 0, 20},
      {Align::Center, std::nullopt, 40, 20},
      {Align::FlexEnd, std::nullopt, 80, 20},
      {Align::Center, Align::FlexEnd, 80, 20},
      {Align::Stretch, std::nullopt, 0, 100},
  };
  for (const auto& c : cases) {
    Style root;
    root.align_items = c.items;
    Style item;
    item.width = D::points(30);
    // Heights are set except in the plain stretch case, where an item without a height fills the
    // cross size of 100. Center gives (100-20)/2 = 40 and flex-end gives 100-20 = 80. The fourth
    // case shows align-self overriding align-items.
    if (c.items != Align::Stretch || c.self) item.height = D::points(20);
    item.align_self = c.self;
    auto built = build(root, 300, 100, {item});
    expect_box(built.at(0), 0, c.y, 30, c.h, "align");
  }
  Style capped;
  capped.width = D::points(30);
  capped.max_height = D::points(60);
  // The default alignment stretches the item, but max-height caps it at 60.
  expect_box(build(Style{}, 300, 100, {capped}).at(0), 0, 0, 30, 60, "stretch stops at max-height");

  Style base;
  base.align_items = Align::Baseline;
  auto baseline = build(base, 300, 100, {leaf(10, 20), leaf(10, 40)});
  // With no text, each item's baseline is its bottom edge. The 20-high item therefore moves down
  // 20 so that it ends at 40, level with the other.
  expect_box(baseline.at(0), 0, 20, 10, 20, "bottoms line up without text");
  expect_box(baseline.at(1), 10, 0, 10, 40, "tallest at the top");
}

TEST(FlexEngine, AbsolutePositioning) {
  Style root;
  root.padding = {D::points(10), D::points(10), D::points(10), D::points(10)};
  root.justify_content = Justify::Center;
  root.align_items = Align::Center;
  Style placed = leaf(50, 40);
  placed.position = Position::Absolute;
  placed.inset.left = D::points(20);
  placed.inset.top = D::points(30);
  Style stretched;
  stretched.position = Position::Absolute;
  stretched.inset = {D::points(5), D::points(10), D::points(5), D::points(10)};
  Style from_end = leaf(50, 40);
  from_end.position = Position::Absolute;
  from_end.inset.right = D::percent(0.1f);
  from_end.inset.bottom = D::points(0);
  Style free = leaf(50, 40);
  free.position = Position::Absolute;
  auto built = build(root, 300, 200, {placed, stretched, from_end, free, leaf(20, 20)});
  // Left 20 and top 30 land at (20, 30), so the root's padding of 10 is not added.
  expect_box(built.at(0), 20, 30, 50, 40, "insets from the padding box's edge");
  // Insets on both sides set the size: 300-10-10 = 280 wide and 200-5-5 = 190 high. So the first
  // and third inset entries are top and bottom.
  expect_box(built.at(1), 10, 5, 280, 190, "both insets give the size");
  // Right is 10% of 300 = 30, so x = 300-30-50 = 220. Bottom 0 gives y = 200-40 = 160.
  expect_box(built.at(2), 220, 160, 50, 40, "right and bottom");
  // Without insets the item takes its static place, centred in the 280×180 content box:
  // 10+(280-50)/2 = 125 across and 10+(180-40)/2 = 80 down.
  expect_box(built.at(3), 125, 80, 50, 40, "static place: as the only item, centred");
  // The in-flow leaf is centred as if alone: 10+(280-20)/2 = 140 across and 10+(180-20)/2 = 90
  // down.
  expect_box(built.at(4), 140, 90, 20, 20, "the flow ignores absolute children");
}

TEST(FlexEngine, AspectRatioHiddenAndRelativeOffsets) {
  Style root;
  root.align_items = Align::FlexStart;
  Style by_width;
  by_width.width = D::points(50);
  by_width.aspect_ratio = 2.0f;
  Style by_height;
  by_height.height = D::points(40);
  by_height.aspect_ratio = 2.0f;
  Style hidden = leaf(70, 70);
  hidden.display = Display::None;
  Style shifted = leaf(10, 10);
  shifted.inset.left = D::points(5);
  shifted.inset.bottom = D::points(3);
  auto built = build(root, 300, 100, {by_width, by_height, hidden, shifted});
  // With align-items flex-start nothing stretches, so the ratio decides. A width of 50 / 2 gives a
  // height of 25, and a height of 40 × 2 gives a width of 80, placed at x 50.
  expect_box(built.at(0), 0, 0, 50, 25, "height from width");
  expect_box(built.at(1), 50, 0, 80, 40, "width from height");
  expect_box(built.at(2), 0, 0, 0, 0, "display none takes no room");
  // The hidden item adds nothing, so shifted would sit at 50+80 = 130. Left 5 moves it to 135, and
  // bottom 3 moves it up to -3.
  expect_box(built.at(3), 135, -3, 10, 10, "relative offsets");
}

TEST(FlexEngine, ContentSizedContainers) {
  Tree tree;
  Style root_style = leaf(300, 300);
  root_style.direction = Direction::Column;
  root_style.align_items = Align::FlexStart;
  const NodeId root = tree.new_leaf(root_style);
  const NodeId row = tree.new_leaf(Style{});
  const NodeId a = tree.new_leaf(leaf(40, 20));
  const NodeId b = tree.new_leaf(leaf(60, 30));
  Style column;
  column.direction = Direction::Column;
  column.padding = {D::points(5), D::points(5), D::points(5), D::points(5)};
  const NodeId col = tree.new_leaf(column);
  const NodeId c = tree.new_leaf(leaf(10, 10));
  const NodeId d = tree.new_leaf(leaf(30, 15));
  ASSERT_TRUE(tree.set_children(row, std::vector<NodeId>{a, b}));
  ASSERT_TRUE(tree.set_children(col, std::vector<NodeId>{c, d}));
  ASSERT_TRUE(tree.set_children(root, std::vector<NodeId>{row, col}));
  ASSERT_TRUE(tree.compute_layout(root, 300, 300));
  // row has no size of its own. It is 40+60 = 100 wide and as high as b, which is 30. flex-start
  // in the column root keeps it from stretching to 300.
  expect_box(*tree.layout(row), 0, 0, 100, 30, "a row as wide as its items, as high as the tallest");
  expect_box(*tree.layout(b), 40, 0, 60, 30, "second item");
  // The column stacks 10+15 = 25, plus 5+5 of padding, for a height of 35. Its widest item, 30,
  // plus padding makes it 40 wide. It starts below the row at 30, and d sits at 5 across and 5+10
  // = 15 down.
  expect_box(*tree.layout(col), 0, 30, 40, 35, "a column with padding around its items");
  expect_box(*tree.layout(d), 5, 15, 30, 15, "inside the padding");
}

TEST(FlexEngine, ColumnsWrapAndKeepTheirContent) {
  Style column;
  column.direction = Direction::Column;
  column.wrap = Wrap::Wrap;
  auto wrapped = build(column, 100, 100, {leaf(40, 60), leaf(40, 60), leaf(40, 60)});
  // Two 60-high items cannot fit in 100, so each item gets its own column line, 40 wide, at 0, 40
  // and 80. The third line runs past the container's 100.
  expect_box(wrapped.at(0), 0, 0, 40, 60, "first column line");
  expect_box(wrapped.at(1), 40, 0, 40, 60, "second column line");
  expect_box(wrapped.at(2), 80, 0, 40, 60, "third column line");

  // A column item with content keeps its content's height when the column
  // shrinks; a leaf beside it takes all the shrinking.
  Tree tree;
  Style root = leaf(100, 100);
  root.direction = Direction::Column;
  const NodeId r = tree.new_leaf(root);
  Style holder;
  holder.direction = Direction::Column;
  const NodeId a = tree.new_leaf(holder);
  const NodeId inner = tree.new_leaf(leaf(10, 80));
  Style tall;
  tall.height = D::points(80);
  const NodeId b = tree.new_leaf(tall);
  ASSERT_TRUE(tree.set_children(a, std::vector<NodeId>{inner}));
  ASSERT_TRUE(tree.set_children(r, std::vector<NodeId>{a, b}));
  ASSERT_TRUE(tree.compute_layout(r, 100, 100));
  // The items need 160 in 100. a keeps its content's 80, and b, a leaf with a fixed height,
  // shrinks by 60 to 20. Both stretch to 100 across, while inner keeps its width of 10.
  expect_box(*tree.layout(a), 0, 0, 100, 80, "held at its content");
  expect_box(*tree.layout(b), 0, 80, 100, 20, "shrunk");
  expect_box(*tree.layout(inner), 0, 0, 10, 80, "inside");
}

TEST(FlexEngine, RefusesBadTrees) {
  Tree tree;
  const NodeId a = tree.new_leaf(Style{});
  const NodeId b = tree.new_leaf(Style{});
  // A child id that the test never received from new_leaf is refused, and so is a node given as
  // its own child.
  EXPECT_FALSE(tree.set_children(a, std::vector<NodeId>{7}));
  EXPECT_FALSE(tree.set_children(a, std::vector<NodeId>{a}));
  ASSERT_TRUE(tree.set_children(a, std::vector<NodeId>{b}));
  // A two-node cycle passes set_children and is only caught when the layout is computed.
  ASSERT_TRUE(tree.set_children(b, std::vector<NodeId>{a}));
  EXPECT_FALSE(tree.compute_layout(a, 10, 10));
  EXPECT_FALSE(tree.layout(9));
  EXPECT_FALSE(tree.compute_layout(b, std::numeric_limits<float>::infinity(), 10));
}

}  // namespace
}  // namespace brusk::layout::flex
