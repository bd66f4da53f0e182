/*
 * Lays out one screen as a flexbox tree and returns one rectangle per built element copy.
 * solve_flex picks the root, works out the number table and indexes each element's children in
 * list order. build_flex_node then walks depth first from the root: it computes each element's
 * style through the cascade, converts it to flex::Style and adds a node and a NodeRecord. Records
 * are therefore in pre-order, with parents before children. After compute_layout, the records
 * become entries in that same order, and each child's position is made absolute by adding its
 * already placed parent's position.
 */
#include "brusk-layout/solve.h"

#include <algorithm>

#include <fmt/format.h>

#include "brusk-layout/cascade.h"

namespace brusk::layout {
namespace {

// A percent is divided by 100, so 50% becomes 0.5. A name missing from the table gives auto, not
// an error.
flex::Dimension to_dimension(const Length& length, const NumberTable& numbers) {
  switch (length.kind) {
    case LengthKind::Points: return flex::Dimension::points(length.value);
    case LengthKind::Percent: return flex::Dimension::percent(length.value / 100.0f);
    case LengthKind::Auto: return flex::Dimension::automatic();
    case LengthKind::Name: {
      const auto found = numbers.find(length.name);
      if (found == numbers.end()) return flex::Dimension::automatic();
      return flex::Dimension::points(found->second);
    }
  }
  // Reached only when kind holds a value outside the enum.
  return flex::Dimension::automatic();
}

// Padding and gap have no auto: it and a missing name give 0.
flex::Dimension to_spacing(const Length& length, const NumberTable& numbers) {
  const auto d = to_dimension(length, numbers);
  return d.unit == flex::Unit::Auto ? flex::Dimension::points(0) : d;
}

// Start and End become FlexStart and FlexEnd, so this maps case by case instead of casting. An
// out-of-range value falls back to Stretch.
flex::Align to_align(FlexAlign a) {
  switch (a) {
    case FlexAlign::Start: return flex::Align::FlexStart;
    case FlexAlign::End: return flex::Align::FlexEnd;
    case FlexAlign::Center: return flex::Align::Center;
    case FlexAlign::Stretch: return flex::Align::Stretch;
    case FlexAlign::Baseline: return flex::Align::Baseline;
  }
  return flex::Align::Stretch;
}

// Each field points into d's own optionals, so the result is only usable while d is alive and
// unchanged.
StyleRefs refs_of(const StyleDecl& d) {
  StyleRefs r;
  if (d.width) r.width = &*d.width;
  if (d.height) r.height = &*d.height;
  if (d.min_width) r.min_width = &*d.min_width;
  if (d.min_height) r.min_height = &*d.min_height;
  if (d.max_width) r.max_width = &*d.max_width;
  if (d.max_height) r.max_height = &*d.max_height;
  if (d.aspect) r.aspect = &*d.aspect;
  if (d.margin) r.margin = &*d.margin;
  if (d.padding) r.padding = &*d.padding;
  if (d.inset) r.inset = &*d.inset;
  if (d.gap) r.gap = &*d.gap;
  if (d.direction) r.direction = &*d.direction;
  if (d.wrap) r.wrap = &*d.wrap;
  if (d.grow) r.grow = &*d.grow;
  if (d.shrink) r.shrink = &*d.shrink;
  if (d.basis) r.basis = &*d.basis;
  if (d.align) r.align = &*d.align;
  if (d.align_self) r.align_self = &*d.align_self;
  if (d.justify) r.justify = &*d.justify;
  if (d.position) r.position = &*d.position;
  if (d.z) r.z = &*d.z;
  if (d.hidden) r.hidden = &*d.hidden;
  if (d.fill) r.fill = &*d.fill;
  if (d.border_colour) r.border_colour = &*d.border_colour;
  if (d.text_colour) r.text_colour = &*d.text_colour;
  if (d.font) r.font = &*d.font;
  return r;
}

// Column is the default, so an element with no direction rule stacks its children vertically.
// Margin and inset keep auto through resolve_sides, while padding and gap use to_spacing.
// Direction and justify are cast, so their enum orders must match flex::Direction and
// flex::Justify. z is not a flex setting; it is carried in the records instead.
flex::Style flex_style_of(const StyleRefs& d, const NumberTable& numbers) {
  flex::Style s;
  s.direction = flex::Direction::Column;
  if (d.width) s.width = to_dimension(*d.width, numbers);
  if (d.height) s.height = to_dimension(*d.height, numbers);
  if (d.min_width) s.min_width = to_dimension(*d.min_width, numbers);
  if (d.min_height) s.min_height = to_dimension(*d.min_height, numbers);
  if (d.max_width) s.max_width = to_dimension(*d.max_width, numbers);
  if (d.max_height) s.max_height = to_dimension(*d.max_height, numbers);
  if (d.aspect) s.aspect_ratio = *d.aspect;
  if (d.margin) s.margin = resolve_sides(*d.margin, numbers);
  if (d.padding)
    s.padding = {to_spacing(d.padding->top, numbers), to_spacing(d.padding->right, numbers),
                 to_spacing(d.padding->bottom, numbers), to_spacing(d.padding->left, numbers)};
  if (d.inset) s.inset = resolve_sides(*d.inset, numbers);
  if (d.gap) s.column_gap = s.row_gap = to_spacing(*d.gap, numbers);
  if (d.direction) s.direction = static_cast<flex::Direction>(*d.direction);
  if (d.wrap) s.wrap = *d.wrap ? flex::Wrap::Wrap : flex::Wrap::NoWrap;
  if (d.grow) s.grow = *d.grow;
  if (d.shrink) s.shrink = *d.shrink;
  if (d.basis) s.basis = to_dimension(*d.basis, numbers);
  if (d.align) s.align_items = to_align(*d.align);
  if (d.align_self) s.align_self = to_align(*d.align_self);
  if (d.justify) s.justify_content = static_cast<flex::Justify>(*d.justify);
  if (d.position) s.position = *d.position == PositionMode::Absolute ? flex::Position::Absolute : flex::Position::Relative;
  if (d.hidden) s.display = *d.hidden ? flex::Display::None : flex::Display::Flex;
  return s;
}

// parent is the index of the parent's record, not an element index.
struct NodeRecord {
  bool has_parent = false;
  std::uint32_t parent = 0;
  const std::string* id = nullptr;
  flex::NodeId node = 0;
  std::uint32_t copy = 0;
  std::int32_t z = 0;
};

// Shared by the whole recursive build; tree and records grow as nodes are made.
struct SolveContext {
  const ScreenFile& screen;
  std::span<const Sheet> sheets;
  const NumberTable& numbers;
  const LayoutInputs& inputs;
  flex::Tree tree;
  std::vector<NodeRecord> records;
  // Each element's children in list order: children[first[i] .. first[i + 1]).
  std::vector<std::uint32_t> first;
  std::vector<std::uint32_t> children;
};

// An element's `only` is a note for the other programs that read the
// files: the launcher lays out every element it is not told to leave out.
bool left_out(const SolveContext& ctx, const Element& e) {
  // Matching is by id, so every element sharing a listed id is left out, along with all its
  // children.
  for (const auto& id : ctx.inputs.left_out)
    if (id == e.id) return true;
  return false;
}

// root_room is given only for the root. It forces the root to the room's size, relative position,
// no inset and zero margin, whatever its rules say.
std::expected<flex::NodeId, std::string> build_flex_node(SolveContext& ctx, std::uint32_t index, std::uint32_t copy,
                                                         std::optional<std::uint32_t> parent, const Room* root_room) {
  const Element& element = ctx.screen.element[index];
  const StyleRefs style = compute_style_refs(element, ctx.sheets);
  flex::Style settings = flex_style_of(style, ctx.numbers);
  if (root_room) {
    settings.width = flex::Dimension::points(root_room->width);
    settings.height = flex::Dimension::points(root_room->height);
    settings.position = flex::Position::Relative;
    settings.inset = {};
    settings.margin = {flex::Dimension::points(0), flex::Dimension::points(0), flex::Dimension::points(0),
                       flex::Dimension::points(0)};
  }
  const flex::NodeId node = ctx.tree.new_leaf(settings);
  // This node's record index, which its children store as their parent.
  const auto place = static_cast<std::uint32_t>(ctx.records.size());
  ctx.records.push_back({parent.has_value(), parent.value_or(0), &element.id, node, copy, style.z ? *style.z : 0});
  // A custom element is built as a leaf; its listed children are never built.
  if (element.custom) return node;

  // Up to 16 child nodes stay in the array. On the 17th, the first 16 are copied into spilled and
  // all later ones are appended there, so spilled then holds the full list.
  flex::NodeId inline_nodes[16];
  std::vector<flex::NodeId> spilled;
  std::size_t built = 0;
  auto add = [&](flex::NodeId n) {
    if (built < std::size(inline_nodes)) inline_nodes[built] = n;
    else {
      if (spilled.empty()) spilled.assign(inline_nodes, inline_nodes + built);
      spilled.push_back(n);
    }
    ++built;
  };
  for (std::uint32_t k = ctx.first[index]; k < ctx.first[index + 1]; ++k) {
    const std::uint32_t child = ctx.children[k];
    const Element& c = ctx.screen.element[child];
    if (left_out(ctx, c)) continue;
    // counts is scanned from the back, so the last entry for an id wins: {row,2},{row,3} gives 3
    // copies. A counted child numbers its copies 0..count-1, and a count of 0 builds none. An
    // uncounted child is built once and keeps the parent's copy number.
    std::optional<std::uint32_t> count;
    for (auto it = ctx.inputs.counts.rbegin(); it != ctx.inputs.counts.rend(); ++it)
      if (it->first == c.id) {
        count = it->second;
        break;
      }
    const std::uint32_t copies = count.value_or(1);
    for (std::uint32_t n = 0; n < copies; ++n) {
      auto made = build_flex_node(ctx, child, count ? n : copy, place, nullptr);
      // A failure anywhere below returns at once; records already pushed stay, but the solve
      // fails.
      if (!made) return made;
      add(*made);
    }
  }
  if (built > 0) {
    const std::span<const flex::NodeId> list =
        built <= std::size(inline_nodes) ? std::span<const flex::NodeId>(inline_nodes, built) : std::span(spilled);
    if (auto set = ctx.tree.set_children(node, list); !set) return std::unexpected(std::move(set.error()));
  }
  return node;
}

}  // namespace

// Linear scan; entries are in pre-order, so this returns the earliest-built match.
const LaidOutEntry* LaidOut::find(std::string_view id) const {
  for (const auto& e : entries)
    if (e.id == id) return &e;
  return nullptr;
}

const LaidOutEntry* LaidOut::find(std::string_view id, std::uint32_t copy) const {
  for (const auto& e : entries)
    if (e.id == id && e.copy == copy) return &e;
  return nullptr;
}

// Unlike padding, auto and unknown names stay auto here.
flex::Edges resolve_sides(const Sides& sides, const NumberTable& numbers) {
  return {to_dimension(sides.top, numbers), to_dimension(sides.right, numbers), to_dimension(sides.bottom, numbers),
          to_dimension(sides.left, numbers)};
}

flex::Style flex_style(const StyleDecl& d, const NumberTable& numbers) { return flex_style_of(refs_of(d), numbers); }

std::expected<LaidOut, std::string> solve_flex(const ScreenFile& screen, std::span<const Sheet> sheets, const Room& room,
                                               const LayoutInputs& inputs) {
  // Only the first parentless element is built; any other parentless element is ignored.
  const auto root = std::find_if(screen.element.begin(), screen.element.end(), [](const Element& e) { return !e.parent; });
  if (root == screen.element.end()) return std::unexpected(fmt::format("screen {}: no root", screen.id));
  auto numbers = work_out_numbers(sheets, room, inputs.numbers);
  if (!numbers) return std::unexpected(fmt::format("screen {}: {}", screen.id, numbers.error()));

  SolveContext ctx{screen, sheets, *numbers, inputs, {}, {}, {}, {}};
  const auto n = static_cast<std::uint32_t>(screen.element.size());
  // At least 16 slots are reserved, even for a small screen.
  ctx.tree.reserve(std::max<std::size_t>(16, n));
  ctx.records.reserve(std::max<std::size_t>(16, n));
  // The parent of each element: the first element of the parent's id.
  std::vector<std::pair<std::string_view, std::uint32_t>> by_id;
  by_id.reserve(n);
  for (std::uint32_t i = 0; i < n; ++i) by_id.emplace_back(screen.element[i].id, i);
  // The sort is stable, so equal ids keep list order and lower_bound finds the earliest element
  // with that id.
  std::stable_sort(by_id.begin(), by_id.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  constexpr std::uint32_t kNone = 0xFFFFFFFF;
  std::vector<std::uint32_t> parent_of(n, kNone);
  ctx.first.assign(n + 1, 0);
  for (std::uint32_t i = 0; i < n; ++i) {
    const auto& parent = screen.element[i].parent;
    if (!parent) continue;
    const auto it = std::lower_bound(by_id.begin(), by_id.end(), std::string_view(*parent),
                                     [](const auto& e, std::string_view id) { return e.first < id; });
    // An element whose parent id names no element is never attached, so it is never built.
    if (it == by_id.end() || it->first != *parent) continue;
    parent_of[i] = it->second;
    // This counts children into first[p + 1]. The prefix sum below turns the counts into offsets:
    // counts [0,2,1,0] become [0,2,3,3], so element 0's children sit at 0..2 and element 1's at
    // 2..3.
    ++ctx.first[it->second + 1];
  }
  for (std::uint32_t i = 0; i < n; ++i) ctx.first[i + 1] += ctx.first[i];
  ctx.children.resize(ctx.first[n]);
  // fill is each parent's next free slot. Walking i upward places children in list order.
  std::vector<std::uint32_t> fill(ctx.first.begin(), ctx.first.end() - 1);
  for (std::uint32_t i = 0; i < n; ++i)
    if (parent_of[i] != kNone) ctx.children[fill[parent_of[i]]++] = i;

  const auto root_index = static_cast<std::uint32_t>(root - screen.element.begin());
  auto root_node = build_flex_node(ctx, root_index, 0, std::nullopt, &room);
  if (!root_node) return std::unexpected(std::move(root_node.error()));
  if (auto computed = ctx.tree.compute_layout(*root_node, room.width, room.height); !computed)
    return std::unexpected(std::move(computed.error()));

  LaidOut out;
  out.entries.reserve(ctx.records.size());
  // The parent's record index is the same as its entry index and was pushed earlier. The root
  // keeps room.x and room.y, and a child adds its box offset to its parent's absolute position.
  for (const auto& record : ctx.records) {
    auto box = ctx.tree.layout(record.node);
    if (!box) return std::unexpected(std::move(box.error()));
    LaidOutEntry entry{*record.id, room.x, room.y, box->width, box->height, record.copy, record.z};
    if (record.has_parent) {
      const LaidOutEntry& parent = out.entries[record.parent];
      entry.x = parent.x + box->x;
      entry.y = parent.y + box->y;
    }
    out.entries.push_back(std::move(entry));
  }
  out.numbers = std::move(*numbers);
  return out;
}

// Solves the screen's resolved file against the screen's own sheets.
std::expected<LaidOut, std::string> solve_screen(const Screen& screen, const Room& room, const LayoutInputs& inputs) {
  return solve_flex(screen.resolved, screen.sheets, room, inputs);
}

}  // namespace brusk::layout
