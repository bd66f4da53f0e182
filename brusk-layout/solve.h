#pragma once
// The solve: a screen's element tree, styled by its sheets' rules and sized
// by its numbers, laid out as flexbox into one rectangle per element copy.
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "brusk-layout/calc.h"
#include "brusk-layout/flex.h"
#include "brusk-layout/inputs.h"
#include "brusk-layout/load.h"
#include "brusk-layout/screen.h"
#include "brusk-layout/sheet.h"

namespace brusk::layout {

struct LaidOutEntry {
  std::string id;
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
  std::uint32_t copy = 0;
  std::int32_t z = 0;
};

// Parents before their children, in the room's coordinates, not rounded;
// with the solve's final number table.
struct LaidOut {
  std::vector<LaidOutEntry> entries;
  NumberTable numbers;

  // The first entry of an id (the element itself or its copy 0), or of an id
  // and copy number; null when there is none.
  const LaidOutEntry* find(std::string_view id) const;
  const LaidOutEntry* find(std::string_view id, std::uint32_t copy) const;
};

std::expected<LaidOut, std::string> solve_flex(const ScreenFile& screen, std::span<const Sheet> sheets, const Room& room,
                                               const LayoutInputs& inputs);
std::expected<LaidOut, std::string> solve_screen(const Screen& screen, const Room& room, const LayoutInputs& inputs);

// The flexbox settings of one computed style (not the root's overrides).
flex::Style flex_style(const StyleDecl& style, const NumberTable& numbers);
flex::Edges resolve_sides(const Sides& sides, const NumberTable& numbers);

}  // namespace brusk::layout
