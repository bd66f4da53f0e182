/*
 * Lays out a tree of styled nodes as nested flex containers and writes each node's position and
 * border-box size into its layout. Tree keeps nodes in one vector and each parent's children as a
 * contiguous run in a shared child vector. compute_layout validates the root, the space and the
 * tree shape, then hands both vectors to an Engine. The Engine sizes the root and recursively runs
 * compute on every container. compute serves two purposes: it either only measures a node (perform
 * false, result through out) or also places its children (perform true). Per-container working
 * data lives in items_ and lines_, which act as stacks: each call pushes its own entries and
 * truncates back to where it started.
 */
#include "brusk-layout/flex.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

namespace brusk::layout::flex {
namespace {

// NaN marks an unknown or auto size throughout; every test goes through defined() because NaN
// compares unequal even to itself.
constexpr float kUndefined = std::numeric_limits<float>::quiet_NaN();
// Line-breaking limit when nothing bounds the main axis, so no item ever starts a new line.
constexpr float kInfinity = std::numeric_limits<float>::infinity();

bool defined(float v) { return !std::isnan(v); }
// Used for margins, padding and gaps, where an unresolved length counts as nothing.
float or_zero(float v) { return defined(v) ? v : 0.0f; }

// Percent values are fractions of the basis: 0.5 of a basis of 200 gives 100. A percent of an
// unknown basis and Auto both give NaN.
float resolve(Dimension d, float basis) {
  switch (d.unit) {
    case Unit::Points: return d.value;
    case Unit::Percent: return defined(basis) ? d.value * basis : kUndefined;
    case Unit::Auto: return kUndefined;
  }
  // Reached only for a unit value outside the enum.
  return kUndefined;
}

// Limits a size by a max and then a min (the min wins, as in CSS).
float clamp_size(float v, float min, float max) {
  // NaN limits are skipped; with min 80 and max 60, a size of 50 becomes 60 and then 80.
  if (defined(max) && v > max) v = max;
  if (defined(min) && v < min) v = min;
  return v;
}

// Kind of room on one axis: a definite amount in value, or a request for the min- or max-content
// size, where value is ignored.
enum class Space : std::uint8_t { Definite, MinContent, MaxContent };
struct Avail {
  Space kind = Space::MaxContent;
  float value = 0;
};
// Negative room is clamped to zero.
Avail definite(float v) { return {Space::Definite, std::max(0.0f, v)}; }
// Removes margins or padding from definite room; content-sized requests pass through unchanged.
Avail less(Avail a, float by) { return a.kind == Space::Definite ? definite(a.value - by) : a; }

// Edge indices: top, right, bottom, left. Axis 0 is x, 1 is y.
int start_edge(int axis) { return axis == 0 ? 3 : 0; }
int end_edge(int axis) { return axis == 0 ? 1 : 2; }

// Every edge, vertical ones included, resolves against the one basis given, which callers pass as
// a width. Auto and unresolvable percentages become 0 in out. When autos is given, it records
// which edges were auto so auto margins can later absorb free space.
void resolve_edges(const Edges& e, float basis, float out[4], bool autos[4]) {
  const Dimension* d[4] = {&e.top, &e.right, &e.bottom, &e.left};
  for (int i = 0; i < 4; ++i) {
    out[i] = or_zero(resolve(*d[i], basis));
    if (autos) autos[i] = d[i]->unit == Unit::Auto;
  }
}

// Working state for one child of the container being computed, filled in stages by compute: styled
// values, then base and hypothetical main sizes, then the flexed target, then cross sizes.
// Two-element arrays are indexed by axis, four-element arrays by edge.
struct Item {
  NodeId id = 0;
  const Style* style = nullptr;
  // True only when the child has no children at all; a leaf's content size is taken to be its
  // padding.
  bool leaf = true;
  Align align = Align::Stretch;
  float margin[4] = {};
  bool margin_auto[4] = {};
  float size[2] = {};  // the style's size, resolved; NaN when auto
  // Resolved min and max sizes per axis; NaN when none applies.
  float min[2] = {};
  float max[2] = {};
  // Padding totals per axis, the floor for every size the item gets.
  float pad_sum[2] = {};
  // Flex base size as a border box; inner_basis is the same minus main-axis padding and weights
  // shrinking.
  float basis = 0;
  float inner_basis = 0;
  // Floor used while flexing: the styled min, or else the automatic minimum.
  float min_main = 0;
  float hypo_main = 0;
  // Main size after flexing; placement uses it as the item's main size.
  float target = 0;
  bool frozen = false;
  // Also used as per-round scratch inside resolve_flexible_lengths, then recomputed after flexing.
  float hypo_cross = 0;
  // Used cross size, after stretching.
  float cross = 0;
  float cross_offset = 0;

  // Auto margins count as 0 here, since resolve_edges stored them as 0.
  float outer_margin(int axis) const { return margin[start_edge(axis)] + margin[end_edge(axis)]; }
};

// Half-open range [begin, end) of indexes into the container's items, the line's cross size, and
// its cross offset from the content-box start.
struct Line {
  std::uint32_t begin = 0;
  std::uint32_t end = 0;
  float cross = 0;
  float offset = 0;
};

class Engine {
 public:
  // Entries alive at once belong to the children of distinct nodes on the current call path.
  // Reserving one slot per node therefore keeps the raw items and lines pointers in compute valid
  // across nested pushes.
  Engine(std::vector<Tree::Node>& nodes, const std::vector<NodeId>& children) : nodes_(nodes), children_(children) {
    items_.reserve(nodes.size() + 1);
    lines_.reserve(nodes.size() + 1);
  }

  // Sizes the root without a parent container: an unknown width or height fills the available
  // space minus margins. For example, width 800 with 10-point side margins gives 780. Aspect ratio
  // can fill the other axis first.
  void layout_root(NodeId root, float width, float height) {
    Tree::Node& node = nodes_[root];
    const Style& s = node.style;
    if (s.display == Display::None) {
      hide(root);
      return;
    }
    const float parent[2] = {width, height};
    float margin[4];
    resolve_edges(s.margin, width, margin, nullptr);
    float known[2] = {resolve(s.width, width), resolve(s.height, height)};
    if (s.aspect_ratio && *s.aspect_ratio > 0) {
      if (defined(known[0]) && !defined(known[1])) known[1] = known[0] / *s.aspect_ratio;
      else if (defined(known[1]) && !defined(known[0])) known[0] = known[1] * *s.aspect_ratio;
    }
    if (!defined(known[0])) known[0] = width - margin[1] - margin[3];
    if (!defined(known[1])) known[1] = height - margin[0] - margin[2];
    float pad[4];
    resolve_edges(s.padding, width, pad, nullptr);
    // Clamp to min/max, then never below padding, matching how compute sizes every other node.
    known[0] = std::max(clamp_size(known[0], resolve(s.min_width, width), resolve(s.max_width, width)), pad[1] + pad[3]);
    known[1] = std::max(clamp_size(known[1], resolve(s.min_height, height), resolve(s.max_height, height)), pad[0] + pad[2]);
    const Avail avail[2] = {definite(known[0]), definite(known[1])};
    // The root sits at its left and top margins.
    node.layout = {margin[3], margin[0], known[0], known[1]};
    // Both sizes are passed as known, so compute keeps them and only places children.
    compute(root, known, parent, avail, true);
  }

 private:
  // The run starts at first_child in the shared child vector and holds child_count ids.
  std::span<const NodeId> kids(NodeId id) const {
    const auto& n = nodes_[id];
    return {children_.data() + n.first_child, n.child_count};
  }

  // A child is in the flow unless it is display none or absolutely positioned.
  bool has_flow_children(NodeId id) const {
    for (const NodeId child : kids(id)) {
      const Style& s = nodes_[child].style;
      if (s.display != Display::None && s.position != Position::Absolute) return true;
    }
    return false;
  }

  // Zeroes the layout of the node and its whole subtree.
  void hide(NodeId id) {
    nodes_[id].layout = {};
    for (const NodeId child : kids(id)) hide(child);
  }

  // Sizes the node (border box) and, when `perform` is set, places its
  // children. `known` holds sizes the caller has fixed (NaN when not),
  // `parent` the containing block for percentages.
  void compute(NodeId id, float known_in[2], const float parent[2], const Avail avail_in[2], bool perform,
               float* out = nullptr) {
    // The node's padding and min/max percentages resolve against the parent sizes the caller
    // passes.
    const Style& s = nodes_[id].style;
    float pad[4];
    resolve_edges(s.padding, parent[0], pad, nullptr);
    const float pad_sum[2] = {pad[1] + pad[3], pad[0] + pad[2]};
    const float min[2] = {resolve(s.min_width, parent[0]), resolve(s.min_height, parent[1])};
    const float max[2] = {resolve(s.max_width, parent[0]), resolve(s.max_height, parent[1])};
    float known[2] = {known_in[0], known_in[1]};
    for (int a = 0; a < 2; ++a) {
      // Sizes fixed by the caller win over the style; styled sizes are clamped and kept at least
      // as large as the padding.
      if (defined(known[a])) continue;
      const float styled = resolve(a == 0 ? s.width : s.height, parent[a]);
      if (defined(styled)) known[a] = std::max(clamp_size(styled, min[a], max[a]), pad_sum[a]);
    }
    // Ratio is width over height: width 120 with ratio 2 gives height 60.
    if (s.aspect_ratio && *s.aspect_ratio > 0) {
      const float r = *s.aspect_ratio;
      if (defined(known[0]) && !defined(known[1])) known[1] = std::max(clamp_size(known[0] / r, min[1], max[1]), pad_sum[1]);
      else if (defined(known[1]) && !defined(known[0])) known[0] = std::max(clamp_size(known[1] * r, min[0], max[0]), pad_sum[0]);
    }

    const bool is_row = s.direction == Direction::Row || s.direction == Direction::RowReverse;
    const bool reverse = s.direction == Direction::RowReverse || s.direction == Direction::ColumnReverse;
    // m indexes the main axis and c the cross axis: 0 for x, 1 for y.
    const int m = is_row ? 0 : 1;
    const int c = 1 - m;

    // A childless node is its known size or its clamped padding, e.g. 16 wide for 8-point side
    // padding. It returns before pushing any items.
    if (kids(id).empty()) {
      if (out) {
        for (int a = 0; a < 2; ++a)
          out[a] = defined(known[a]) ? known[a] : std::max(clamp_size(pad_sum[a], min[a], max[a]), pad_sum[a]);
      }
      return;
    }

    float inner_known[2];
    Avail avail[2];
    for (int a = 0; a < 2; ++a) {
      // Inner sizes are content-box sizes. Children get definite room when this node's size is
      // known; otherwise they get the caller's room, capped by max and reduced by padding.
      inner_known[a] = defined(known[a]) ? std::max(0.0f, known[a] - pad_sum[a]) : kUndefined;
      if (defined(known[a])) {
        avail[a] = definite(inner_known[a]);
      } else {
        Avail outer = avail_in[a];
        if (outer.kind == Space::Definite && defined(max[a])) outer.value = std::min(outer.value, max[a]);
        avail[a] = less(outer, pad_sum[a]);
      }
    }
    // Column gap resolves against the inner width and row gap against the inner height; unknown
    // bases give 0.
    const float gap[2] = {or_zero(resolve(s.column_gap, inner_known[0])), or_zero(resolve(s.row_gap, inner_known[1]))};

    // Flex items: the children in the flow.
    const std::size_t base = items_.size();
    for (const NodeId child : kids(id)) {
      const Style& cs = nodes_[child].style;
      if (cs.display == Display::None) {
        // Hidden children have their layout cleared only when placing, so measuring passes leave
        // layouts untouched.
        if (perform) hide(child);
        continue;
      }
      // Absolute children are not flex items; place_absolute_children handles them after the flow.
      if (cs.position == Position::Absolute) continue;
      Item& it = items_.emplace_back();
      it.id = child;
      it.style = &cs;
      it.leaf = !has_flow_children(child) && kids(child).empty();
      // align_self, when set, overrides the container's align_items.
      it.align = cs.align_self.value_or(s.align_items);
      // Child margins and padding resolve against this container's inner width; if that is
      // unknown, percentages give 0.
      resolve_edges(cs.margin, inner_known[0], it.margin, it.margin_auto);
      float child_pad[4];
      resolve_edges(cs.padding, inner_known[0], child_pad, nullptr);
      it.pad_sum[0] = child_pad[1] + child_pad[3];
      it.pad_sum[1] = child_pad[0] + child_pad[2];
      it.size[0] = resolve(cs.width, inner_known[0]);
      it.size[1] = resolve(cs.height, inner_known[1]);
      it.min[0] = resolve(cs.min_width, inner_known[0]);
      it.min[1] = resolve(cs.min_height, inner_known[1]);
      it.max[0] = resolve(cs.max_width, inner_known[0]);
      it.max[1] = resolve(cs.max_height, inner_known[1]);
      if (cs.aspect_ratio && *cs.aspect_ratio > 0) {
        if (defined(it.size[0]) && !defined(it.size[1])) it.size[1] = it.size[0] / *cs.aspect_ratio;
        else if (defined(it.size[1]) && !defined(it.size[0])) it.size[0] = it.size[1] * *cs.aspect_ratio;
      }
      for (int a = 0; a < 2; ++a)
        if (defined(it.size[a])) it.size[a] = std::max(clamp_size(it.size[a], it.min[a], it.max[a]), it.pad_sum[a]);
    }
    const std::size_t count = items_.size() - base;
    Item* items = items_.data() + base;

    // Flex base sizes and hypothetical main sizes.
    for (std::size_t i = 0; i < count; ++i) {
      Item& it = items[i];
      const Style& cs = *it.style;
      // Base size order: the basis style, then the styled main size, then the aspect ratio applied
      // to the measuring cross size. After that, a leaf uses its padding, and any other item is
      // measured at max-content.
      float basis = resolve(cs.basis, inner_known[m]);
      if (!defined(basis)) basis = it.size[m];
      // The cross size an item is measured at: its own, or the line's when
      // it will be stretched in a container of definite cross size.
      float measure_cross = it.size[c];
      // Stretched items are measured at the line's cross size only in single-line containers with
      // a definite cross size and no auto cross margins. For example, inner cross 100 with margins
      // 5 and 5 gives 90.
      if (!defined(measure_cross) && it.align == Align::Stretch && s.wrap == Wrap::NoWrap && defined(inner_known[c]) &&
          !it.margin_auto[start_edge(c)] && !it.margin_auto[end_edge(c)])
        measure_cross = std::max(clamp_size(inner_known[c] - it.outer_margin(c), it.min[c], it.max[c]), it.pad_sum[c]);
      if (!defined(basis) && defined(measure_cross) && cs.aspect_ratio && *cs.aspect_ratio > 0)
        basis = m == 0 ? measure_cross * *cs.aspect_ratio : measure_cross / *cs.aspect_ratio;
      if (!defined(basis)) {
        if (it.leaf) {
          basis = it.pad_sum[m];
        } else {
          float ck[2];
          ck[m] = kUndefined;
          ck[c] = measure_cross;
          Avail ca[2];
          ca[m] = less(avail[m], it.outer_margin(m));
          ca[c] = less(avail[c], it.outer_margin(c));
          float size[2];
          // Measuring only: the recursion fills size and leaves layouts alone, with percentages
          // resolving against this container's inner sizes.
          compute(it.id, ck, inner_known, ca, false, size);
          basis = size[m];
        }
      }
      it.basis = std::max(basis, it.pad_sum[m]);
      it.inner_basis = it.basis - it.pad_sum[m];

      float min_main = it.min[m];
      if (!defined(min_main)) {
        // The automatic minimum: the content's min-content size, no larger
        // than a specified size or the max.
        float content = it.pad_sum[m];
        if (!it.leaf) {
          float ck[2];
          ck[m] = kUndefined;
          ck[c] = measure_cross;
          Avail ca[2];
          // Asks the child for its min-content size along this container's main axis.
          ca[m] = {Space::MinContent, 0};
          ca[c] = less(avail[c], it.outer_margin(c));
          float size[2];
          compute(it.id, ck, inner_known, ca, false, size);
          content = size[m];
        } else if (defined(measure_cross) && cs.aspect_ratio && *cs.aspect_ratio > 0) {
          content = m == 0 ? measure_cross * *cs.aspect_ratio : measure_cross / *cs.aspect_ratio;
        }
        if (defined(it.size[m])) content = std::min(content, it.size[m]);
        if (defined(it.max[m])) content = std::min(content, it.max[m]);
        min_main = content;
      }
      it.min_main = std::max(min_main, it.pad_sum[m]);
      // The base size clamped by min_main and max, where min wins: base 50, min 80, max 60 gives
      // 80.
      it.hypo_main = std::max(clamp_size(it.basis, it.min_main, it.max[m]), it.pad_sum[m]);
    }

    // Lines.
    const std::size_t line_base = lines_.size();
    if (count > 0) {
      // Only wrapping containers get a finite limit. That is the inner main size, or else definite
      // room. Min-content room puts every item on its own line, and max-content room keeps one
      // line.
      float limit = kInfinity;
      bool each_alone = false;
      if (s.wrap == Wrap::Wrap) {
        if (defined(inner_known[m])) limit = inner_known[m];
        else if (avail[m].kind == Space::Definite) limit = avail[m].value;
        else if (avail[m].kind == Space::MinContent) each_alone = true;
      }
      Line line{static_cast<std::uint32_t>(0), 0, 0, 0};
      float used = 0;
      for (std::size_t i = 0; i < count; ++i) {
        const float outer = items[i].hypo_main + items[i].outer_margin(m);
        const bool first = i == line.begin;
        // The first item of a line always stays, even if it alone exceeds the limit. With limit
        // 100, gap 10 and outer sizes 40, 40, 40, the running total goes 40, then 90, then 140, so
        // the third item starts a new line.
        if (!first && (each_alone || used + gap[m] + outer > limit)) {
          line.end = static_cast<std::uint32_t>(i);
          lines_.push_back(line);
          line.begin = static_cast<std::uint32_t>(i);
          used = 0;
        }
        used += (i == line.begin ? 0 : gap[m]) + outer;
      }
      line.end = static_cast<std::uint32_t>(count);
      lines_.push_back(line);
    }
    const std::size_t line_count = lines_.size() - line_base;
    Line* lines = lines_.data() + line_base;

    // The container's main size.
    float main_size = known[m];
    // An unknown main size is the widest line's outer hypothetical sizes plus gaps and padding,
    // clamped, and not below the padding.
    if (!defined(main_size)) {
      float content = 0;
      for (std::size_t l = 0; l < line_count; ++l) {
        float sum = 0;
        for (std::uint32_t i = lines[l].begin; i < lines[l].end; ++i)
          sum += items[i].hypo_main + items[i].outer_margin(m) + (i == lines[l].begin ? 0 : gap[m]);
        content = std::max(content, sum);
      }
      main_size = std::max(clamp_size(content + pad_sum[m], min[m], max[m]), pad_sum[m]);
    }
    const float inner_main = std::max(0.0f, main_size - pad_sum[m]);

    // Each line flexes independently against the same inner main size.
    for (std::size_t l = 0; l < line_count; ++l) resolve_flexible_lengths(items, lines[l], inner_main, gap[m], m);

    // Hypothetical cross sizes.
    for (std::size_t i = 0; i < count; ++i) {
      Item& it = items[i];
      const Style& cs = *it.style;
      float cross = it.size[c];
      // Unknown cross size: from the aspect ratio and the flexed target, else padding for a leaf,
      // else a measurement with the main size fixed at the target.
      if (!defined(cross)) {
        if (cs.aspect_ratio && *cs.aspect_ratio > 0) {
          // In a row the cross axis is height, so height = target / ratio; in a column, width =
          // target × ratio.
          cross = m == 0 ? it.target / *cs.aspect_ratio : it.target * *cs.aspect_ratio;
        } else if (it.leaf) {
          cross = it.pad_sum[c];
        } else {
          float ck[2];
          ck[m] = it.target;
          ck[c] = kUndefined;
          Avail ca[2];
          ca[m] = definite(it.target);
          ca[c] = less(avail[c], it.outer_margin(c));
          float size[2];
          compute(it.id, ck, inner_known, ca, false, size);
          cross = size[c];
        }
      }
      it.hypo_cross = std::max(clamp_size(cross, it.min[c], it.max[c]), it.pad_sum[c]);
    }

    // Line cross sizes.
    const bool single_line = s.wrap == Wrap::NoWrap;
    for (std::size_t l = 0; l < line_count; ++l) {
      Line& line = lines[l];
      // A single-line container with a definite cross size gives its line exactly that size.
      if (single_line && defined(inner_known[c])) {
        line.cross = inner_known[c];
        continue;
      }
      float largest = 0, above = 0, below = 0;
      for (std::uint32_t i = line.begin; i < line.end; ++i) {
        const Item& it = items[i];
        // In rows, baseline items are aligned at their bottom margin edge. The line must fit the
        // tallest top margin plus size and the tallest bottom margin. For example, items of 30
        // (top 5, bottom 2) and 40 (top 0, bottom 4) need max(35, 40) + max(2, 4) = 44.
        const bool baseline = is_row && it.align == Align::Baseline && !it.margin_auto[0] && !it.margin_auto[2];
        if (baseline) {
          above = std::max(above, it.margin[0] + it.hypo_cross);
          below = std::max(below, it.margin[2]);
        } else {
          largest = std::max(largest, it.hypo_cross + it.outer_margin(c));
        }
      }
      line.cross = std::max(largest, above + below);
      if (single_line) {
        // Container min and max are border-box sizes, so padding is taken off before clamping the
        // line.
        const float inner_min = defined(min[c]) ? min[c] - pad_sum[c] : kUndefined;
        const float inner_max = defined(max[c]) ? max[c] - pad_sum[c] : kUndefined;
        line.cross = std::max(0.0f, clamp_size(line.cross, inner_min, inner_max));
      }
    }

    // The container's cross size.
    float cross_size = known[c];
    // An unknown cross size is the sum of line cross sizes and gaps plus padding, clamped.
    if (!defined(cross_size)) {
      float content = 0;
      for (std::size_t l = 0; l < line_count; ++l) content += lines[l].cross + (l == 0 ? 0 : gap[c]);
      cross_size = std::max(clamp_size(content + pad_sum[c], min[c], max[c]), pad_sum[c]);
    }
    const float inner_cross = std::max(0.0f, cross_size - pad_sum[c]);

    // Spare cross room among the lines (align-content).
    {
      float used = 0;
      for (std::size_t l = 0; l < line_count; ++l) used += lines[l].cross + (l == 0 ? 0 : gap[c]);
      // Free may be negative. Stretch only hands out positive room, while FlexEnd and Center shift
      // lines by negative room too.
      const float free = inner_cross - used;
      float start = 0, between = 0;
      if (line_count > 0) {
        switch (s.align_content) {
          case AlignContent::Stretch:
            if (free > 0)
              for (std::size_t l = 0; l < line_count; ++l) lines[l].cross += free / static_cast<float>(line_count);
            break;
          case AlignContent::FlexStart: break;
          case AlignContent::FlexEnd: start = free; break;
          case AlignContent::Center: start = free / 2; break;
          case AlignContent::SpaceBetween:
            // With one line, SpaceBetween leaves it at the start.
            if (free > 0 && line_count > 1) between = free / static_cast<float>(line_count - 1);
            break;
          case AlignContent::SpaceAround:
            if (free > 0) {
              between = free / static_cast<float>(line_count);
              start = between / 2;
            } else {
              start = free / 2;
            }
            break;
          case AlignContent::SpaceEvenly:
            if (free > 0) {
              // Example: free 60 across three lines gives 15 before each line and 15 after the
              // last.
              between = free / static_cast<float>(line_count + 1);
              start = between;
            } else {
              start = free / 2;
            }
            break;
        }
      }
      float offset = start;
      for (std::size_t l = 0; l < line_count; ++l) {
        lines[l].offset = offset;
        // Offsets step by each line's cross size plus the gap and the extra spacing.
        offset += lines[l].cross + gap[c] + between;
      }
    }

    // Used cross sizes.
    for (std::size_t l = 0; l < line_count; ++l) {
      for (std::uint32_t i = lines[l].begin; i < lines[l].end; ++i) {
        Item& it = items[i];
        // Stretched items fill the line minus their cross margins, clamped: a line of 50 with
        // margins 5 and 5 gives 40. Others keep their hypothetical cross size.
        if (it.align == Align::Stretch && !defined(it.size[c]) && !it.margin_auto[start_edge(c)] &&
            !it.margin_auto[end_edge(c)])
          it.cross = std::max(clamp_size(lines[l].cross - it.outer_margin(c), it.min[c], it.max[c]), it.pad_sum[c]);
        else
          it.cross = it.hypo_cross;
      }
    }

    // The measured border-box size is reported in measuring and placing passes alike.
    if (out) {
      out[m] = main_size;
      out[c] = cross_size;
    }
    // A measuring pass pops this call's items and lines and returns without writing any layout.
    if (!perform) {
      items_.resize(base);
      lines_.resize(line_base);
      return;
    }

    float inner[2];
    inner[m] = inner_main;
    inner[c] = inner_cross;
    // Border-box size by x and y, the containing block for absolute children.
    const float size_here[2] = {m == 0 ? main_size : cross_size, m == 0 ? cross_size : main_size};

    // place_line recurses into compute for each item, which pushes and pops above this call's
    // entries.
    for (std::size_t l = 0; l < line_count; ++l) place_line(items, lines[l], s, pad, inner, gap[m], m, reverse, is_row);

    // Popped before absolute children, which need no items or lines.
    items_.resize(base);
    lines_.resize(line_base);

    place_absolute_children(id, s, pad, size_here, inner, m, reverse);
  }

  // Decides between growing and shrinking by comparing the line's outer hypothetical sizes plus
  // gaps with the inner main size. Inflexible items are frozen at their hypothetical size. Each
  // round shares the remaining free space among unfrozen items, clamps them, and freezes some,
  // until nothing is clamped or all are frozen.
  void resolve_flexible_lengths(Item* items, const Line& line, float inner_main, float gap, int m) {
    const std::uint32_t n = line.end - line.begin;
    float used = 0;
    for (std::uint32_t i = line.begin; i < line.end; ++i) used += items[i].hypo_main + items[i].outer_margin(m);
    used += gap * static_cast<float>(n > 0 ? n - 1 : 0);
    // An exact fit takes the shrinking path with no free space.
    const bool growing = used < inner_main;

    for (std::uint32_t i = line.begin; i < line.end; ++i) {
      Item& it = items[i];
      const float factor = growing ? it.style->grow : it.style->shrink;
      // Frozen from the start: items with factor 0, growing items whose max already cut them below
      // their base, and shrinking items whose min already raised them above it.
      it.frozen = factor == 0 || (growing && it.basis > it.hypo_main) || (!growing && it.basis < it.hypo_main);
      it.target = it.frozen ? it.hypo_main : it.basis;
    }
    // Free space counts frozen items at their target and unfrozen ones at their base size.
    auto free_space = [&] {
      float taken = gap * static_cast<float>(n > 0 ? n - 1 : 0);
      for (std::uint32_t i = line.begin; i < line.end; ++i)
        taken += (items[i].frozen ? items[i].target : items[i].basis) + items[i].outer_margin(m);
      return inner_main - taken;
    };
    const float initial_free = free_space();

    // Every round that finds a violation freezes at least one item, so n + 1 rounds are enough.
    for (std::uint32_t round = 0; round <= n; ++round) {
      bool all_frozen = true;
      float factors = 0, scaled = 0;
      for (std::uint32_t i = line.begin; i < line.end; ++i) {
        const Item& it = items[i];
        if (it.frozen) continue;
        all_frozen = false;
        factors += growing ? it.style->grow : it.style->shrink;
        // Scaled shrink factors weight shrinking by content size, so larger items give up more.
        scaled += it.inner_basis * it.style->shrink;
      }
      if (all_frozen) break;
      float remaining = free_space();
      // Factors summing below 1 use only that fraction of the initial free space: free 100 with
      // one item of grow 0.5 hands out 50.
      if (factors < 1) {
        const float share = initial_free * factors;
        if (std::fabs(share) < std::fabs(remaining)) remaining = share;
      }
      for (std::uint32_t i = line.begin; i < line.end; ++i) {
        Item& it = items[i];
        if (it.frozen) continue;
        if (growing) {
          // Growth is shared by grow factor: 90 split between factors 1 and 2 gives +30 and +60.
          it.target = factors > 0 ? it.basis + remaining * (it.style->grow / factors) : it.basis;
        } else {
          // Shrinking is shared by scaled factor: -60 over inner bases 100 and 200 with shrink 1
          // gives -20 and -40.
          const float mine = it.inner_basis * it.style->shrink;
          it.target = scaled > 0 ? it.basis - std::fabs(remaining) * (mine / scaled) : it.basis;
          // Positive space during shrinking leaves the item at its base size.
          if (remaining > 0) it.target = it.basis;
        }
      }
      // A positive total means min limits raised items, and a negative total means max limits cut
      // them.
      float violation = 0;
      for (std::uint32_t i = line.begin; i < line.end; ++i) {
        Item& it = items[i];
        if (it.frozen) continue;
        const float clamped = std::max(clamp_size(it.target, it.min_main, it.max[m]), it.pad_sum[m]);
        violation += clamped - it.target;
        it.hypo_cross = clamped;  // scratch: the clamped size of this round
      }
      for (std::uint32_t i = line.begin; i < line.end; ++i) {
        Item& it = items[i];
        if (it.frozen) continue;
        const float clamped = it.hypo_cross;
        // With no net violation all items freeze. Otherwise only the items clamped in the
        // direction of the net violation freeze, and the rest are redistributed next round.
        const bool freeze = violation == 0 || (violation > 0 && clamped > it.target) || (violation < 0 && clamped < it.target);
        it.target = clamped;
        if (freeze) it.frozen = true;
      }
      if (violation == 0) break;
    }
  }

  // Positions each item of one line on both axes, writes its layout and recurses to place its
  // children.
  void place_line(Item* items, const Line& line, const Style& s, const float pad[4], const float inner[2], float gap,
                  int m, bool reverse, bool is_row) {
    const int c = 1 - m;
    const std::uint32_t n = line.end - line.begin;
    float used = gap * static_cast<float>(n > 0 ? n - 1 : 0);
    int auto_margins = 0;
    for (std::uint32_t i = line.begin; i < line.end; ++i) {
      const Item& it = items[i];
      used += it.target + it.outer_margin(m);
      auto_margins += (it.margin_auto[start_edge(m)] ? 1 : 0) + (it.margin_auto[end_edge(m)] ? 1 : 0);
    }
    float free = inner[m] - used;
    float auto_share = 0;
    // Auto main-axis margins share positive free space equally and leave nothing for
    // justify-content: 60 over three auto margins gives 20 each.
    if (auto_margins > 0 && free > 0) {
      auto_share = free / static_cast<float>(auto_margins);
      free = 0;
    }
    float start = 0, between = 0;
    // With negative free space, FlexEnd, Center, SpaceAround and SpaceEvenly shift items toward
    // the start, while SpaceBetween stays at the start.
    switch (s.justify_content) {
      case Justify::FlexStart: break;
      case Justify::FlexEnd: start = free; break;
      case Justify::Center: start = free / 2; break;
      case Justify::SpaceBetween:
        if (free > 0 && n > 1) between = free / static_cast<float>(n - 1);
        break;
      case Justify::SpaceAround:
        if (free > 0) {
          between = free / static_cast<float>(n);
          start = between / 2;
        } else {
          start = free / 2;
        }
        break;
      case Justify::SpaceEvenly:
        if (free > 0) {
          between = free / static_cast<float>(n + 1);
          start = between;
        } else {
          start = free / 2;
        }
        break;
    }

    // Baselines of the line, for items aligned by them.
    float max_above = 0;
    // Bottom margin edges of baseline items line up with the lowest top margin plus used cross
    // size in the line.
    if (is_row)
      for (std::uint32_t i = line.begin; i < line.end; ++i)
        if (items[i].align == Align::Baseline) max_above = std::max(max_above, items[i].margin[0] + items[i].cross);

    const int main_start = start_edge(m), main_end = end_edge(m);
    const int cross_start = start_edge(c), cross_end = end_edge(c);
    float cursor = start;
    for (std::uint32_t i = line.begin; i < line.end; ++i) {
      Item& it = items[i];
      // Margins on the side the line starts from, and on the far side.
      const int lead = reverse ? main_end : main_start;
      const int trail = reverse ? main_start : main_end;
      const float lead_margin = it.margin_auto[lead] ? auto_share : it.margin[lead];
      const float trail_margin = it.margin_auto[trail] ? auto_share : it.margin[trail];
      const float logical = cursor + lead_margin;
      cursor = logical + it.target + trail_margin + gap + between;
      // A reversed position is mirrored within the inner size: inner 300, logical 10, target 50
      // gives 240, plus start padding.
      const float main_pos = pad[main_start] + (reverse ? inner[m] - logical - it.target : logical);

      // Cross axis.
      const float outer_cross = it.cross + it.outer_margin(c);
      const float cross_free = line.cross - outer_cross;
      float cross_margin_start = it.margin[cross_start];
      const bool auto_start = it.margin_auto[cross_start], auto_end = it.margin_auto[cross_end];
      float offset;
      // Auto cross margins take positive free cross room, centering the item when both are auto;
      // otherwise the start margin is kept as is.
      if (auto_start || auto_end) {
        if (cross_free > 0) {
          if (auto_start && auto_end) cross_margin_start = cross_free / 2;
          else if (auto_start) cross_margin_start = cross_free;
        }
        offset = cross_margin_start;
      } else {
        switch (it.align) {
          case Align::FlexEnd: offset = cross_free + cross_margin_start; break;
          case Align::Center: offset = cross_free / 2 + cross_margin_start; break;
          case Align::Baseline:
            // Baseline offset puts the item's bottom edge at the shared baseline.
            offset = is_row ? max_above - it.cross : cross_margin_start;
            break;
          default: offset = cross_margin_start; break;
        }
      }
      const float cross_pos = pad[cross_start] + line.offset + offset;

      float pos[2], size[2];
      pos[m] = main_pos;
      pos[c] = cross_pos;
      size[m] = it.target;
      size[c] = it.cross;
      // Relative offsets from the insets.
      const Style& cs = *it.style;
      // Insets resolve against the container's inner size. Left wins over right and top over
      // bottom, and they shift only the position, not the size.
      const float left = resolve(cs.inset.left, inner[0]), right = resolve(cs.inset.right, inner[0]);
      const float top = resolve(cs.inset.top, inner[1]), bottom = resolve(cs.inset.bottom, inner[1]);
      if (defined(left)) pos[0] += left;
      else if (defined(right)) pos[0] -= right;
      if (defined(top)) pos[1] += top;
      else if (defined(bottom)) pos[1] -= bottom;

      // Both sizes are passed as known, so the child keeps the size set here and places its own
      // children.
      nodes_[it.id].layout = {pos[0], pos[1], size[0], size[1]};
      const Avail avail[2] = {definite(size[0]), definite(size[1])};
      compute(it.id, size, inner, avail, true);
    }
  }

  // Absolute children use the container's border box as the containing block. Insets, sizes and
  // min/max resolve against its width or height, and margins and padding against its width.
  void place_absolute_children(NodeId id, const Style& s, const float pad[4], const float box[2], const float inner[2],
                               int m, bool reverse) {
    for (const NodeId child : kids(id)) {
      const Style& cs = nodes_[child].style;
      if (cs.display == Display::None || cs.position != Position::Absolute) continue;
      float margin[4];
      resolve_edges(cs.margin, box[0], margin, nullptr);
      float child_pad[4];
      resolve_edges(cs.padding, box[0], child_pad, nullptr);
      const float pad_sum[2] = {child_pad[1] + child_pad[3], child_pad[0] + child_pad[2]};
      const float inset[4] = {resolve(cs.inset.top, box[1]), resolve(cs.inset.right, box[0]),
                              resolve(cs.inset.bottom, box[1]), resolve(cs.inset.left, box[0])};
      const float min[2] = {resolve(cs.min_width, box[0]), resolve(cs.min_height, box[1])};
      const float max[2] = {resolve(cs.max_width, box[0]), resolve(cs.max_height, box[1])};
      float size[2] = {resolve(cs.width, box[0]), resolve(cs.height, box[1])};
      for (int a = 0; a < 2; ++a) {
        // Two insets and no size stretch the child between them: box 400 with left 10 and right 30
        // gives 360.
        const float lo = inset[start_edge(a)], hi = inset[end_edge(a)];
        if (!defined(size[a]) && defined(lo) && defined(hi))
          size[a] = box[a] - lo - hi - margin[start_edge(a)] - margin[end_edge(a)];
      }
      if (cs.aspect_ratio && *cs.aspect_ratio > 0) {
        if (defined(size[0]) && !defined(size[1])) size[1] = size[0] / *cs.aspect_ratio;
        else if (defined(size[1]) && !defined(size[0])) size[0] = size[1] * *cs.aspect_ratio;
      }
      for (int a = 0; a < 2; ++a)
        if (defined(size[a])) size[a] = std::max(clamp_size(size[a], min[a], max[a]), pad_sum[a]);
      // Any size still unknown is measured, with room equal to the box minus insets (missing ones
      // as 0) and margins.
      if (!defined(size[0]) || !defined(size[1])) {
        Avail avail[2];
        for (int a = 0; a < 2; ++a) {
          const float lo = or_zero(inset[start_edge(a)]), hi = or_zero(inset[end_edge(a)]);
          avail[a] = definite(box[a] - lo - hi - margin[start_edge(a)] - margin[end_edge(a)]);
        }
        float measured[2];
        compute(child, size, box, avail, false, measured);
        for (int a = 0; a < 2; ++a)
          if (!defined(size[a])) size[a] = std::max(clamp_size(measured[a], min[a], max[a]), pad_sum[a]);
      }

      float pos[2];
      for (int a = 0; a < 2; ++a) {
        const float lo = inset[start_edge(a)], hi = inset[end_edge(a)];
        const float m_lo = margin[start_edge(a)], m_hi = margin[end_edge(a)];
        // The start inset wins. An end inset alone places the far margin edge at that distance
        // from the box's end.
        if (defined(lo)) {
          pos[a] = lo + m_lo;
        } else if (defined(hi)) {
          pos[a] = box[a] - hi - m_hi - size[a];
        } else {
          // The static position: where it would stand as the only item.
          const float free = inner[a] - size[a] - m_lo - m_hi;
          float offset = 0;
          if (a == m) {
            switch (s.justify_content) {
              case Justify::FlexEnd: offset = free; break;
              case Justify::Center:
              case Justify::SpaceAround:
              // A lone item is centered by SpaceAround and SpaceEvenly alike.
              case Justify::SpaceEvenly: offset = free / 2; break;
              default: break;
            }
            // Only the main axis mirrors for reverse directions.
            pos[a] = pad[start_edge(a)] + (reverse ? inner[a] - offset - size[a] - m_hi : offset + m_lo);
          } else {
            switch (cs.align_self.value_or(s.align_items)) {
              case Align::FlexEnd: offset = free; break;
              case Align::Center: offset = free / 2; break;
              default: break;
            }
            pos[a] = pad[start_edge(a)] + offset + m_lo;
          }
        }
      }
      nodes_[child].layout = {pos[0], pos[1], size[0], size[1]};
      const Avail avail[2] = {definite(size[0]), definite(size[1])};
      // Laid out only after the flow children, so it never affects their sizes.
      compute(child, size, box, avail, true);
    }
  }

  // Layouts are written in place into the tree's nodes.
  std::vector<Tree::Node>& nodes_;
  const std::vector<NodeId>& children_;
  // Stacks shared by all nested compute calls.
  std::vector<Item> items_;
  std::vector<Line> lines_;
};

}  // namespace

void Tree::reserve(std::size_t nodes) {
  nodes_.reserve(nodes);
  // One child slot per node.
  children_.reserve(nodes);
}

NodeId Tree::new_leaf(const Style& style) {
  // A new node has no children and an empty layout; its id is its index.
  nodes_.push_back(Node{style, 0, 0, {}});
  return static_cast<NodeId>(nodes_.size() - 1);
}

std::expected<void, std::string> Tree::set_children(NodeId parent, std::span<const NodeId> children) {
  // Checks ranges and self-parenting only; duplicates and cycles are caught by compute_layout.
  if (parent >= nodes_.size()) return std::unexpected(fmt::format("flex: node {} is not in this tree", parent));
  for (const NodeId child : children) {
    if (child >= nodes_.size()) return std::unexpected(fmt::format("flex: node {} is not in this tree", child));
    if (child == parent) return std::unexpected(fmt::format("flex: node {} cannot hold itself", child));
  }
  // The run's start is read before inserting. Calling again for the same parent appends a new run
  // and repoints to it.
  nodes_[parent].first_child = static_cast<std::uint32_t>(children_.size());
  nodes_[parent].child_count = static_cast<std::uint32_t>(children.size());
  children_.insert(children_.end(), children.begin(), children.end());
  return {};
}

std::expected<void, std::string> Tree::compute_layout(NodeId root, float available_width, float available_height) {
  if (root >= nodes_.size()) return std::unexpected(fmt::format("flex: node {} is not in this tree", root));
  // NaN and infinite space are refused, since the root needs a definite size.
  if (!std::isfinite(available_width) || !std::isfinite(available_height))
    return std::unexpected(
        fmt::format("flex: the available space {} x {} is not a definite size", available_width, available_height));
  // A node listed under two parents, or under its own subtree, would make the
  // walk loop; refuse such trees before laying them out.
  std::vector<std::uint8_t> seen(nodes_.size(), 0);
  // Depth-first walk from the root only, so nodes not reachable from it are never checked or laid
  // out.
  std::vector<NodeId> stack{root};
  seen[root] = 1;
  while (!stack.empty()) {
    const NodeId id = stack.back();
    stack.pop_back();
    const Node& n = nodes_[id];
    for (std::uint32_t i = 0; i < n.child_count; ++i) {
      const NodeId child = children_[n.first_child + i];
      // This also catches a cycle back to the root, since the root is marked seen up front.
      // Nothing is laid out when the check fails.
      if (seen[child]) return std::unexpected(fmt::format("flex: node {} is reached twice", child));
      seen[child] = 1;
      stack.push_back(child);
    }
  }
  // A fresh engine per call, holding references to this tree's vectors.
  Engine engine(nodes_, children_);
  engine.layout_root(root, available_width, available_height);
  return {};
}

std::expected<Layout, std::string> Tree::layout(NodeId node) const {
  if (node >= nodes_.size()) return std::unexpected(fmt::format("flex: node {} is not in this tree", node));
  // Returns the layout from the last computation; a node never reached keeps its earlier or empty
  // layout.
  return nodes_[node].layout;
}

}  // namespace brusk::layout::flex
