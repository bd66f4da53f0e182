#pragma once
// Sheet files: named numbers, named formulas and style rules.
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "brusk-layout/calc.h"
#include "brusk-layout/element.h"

namespace brusk::layout {

enum class FlexDirection : std::uint8_t { Row, Column, RowReverse, ColumnReverse };
enum class FlexAlign : std::uint8_t { Start, End, Center, Stretch, Baseline };
enum class FlexJustify : std::uint8_t { Start, End, Center, Between, Around, Evenly };
enum class PositionMode : std::uint8_t { Relative, Absolute };

struct Sides {
  Length top, right, bottom, left;
  bool operator==(const Sides&) const = default;
};

// One optional value per style property; absent when no rule sets it.
struct StyleDecl {
  std::optional<Length> width, height, min_width, min_height, max_width, max_height;
  std::optional<float> aspect;
  std::optional<Sides> margin, padding, inset;
  std::optional<Length> gap;
  std::optional<FlexDirection> direction;
  std::optional<bool> wrap;
  std::optional<float> grow, shrink;
  std::optional<Length> basis;
  std::optional<FlexAlign> align, align_self;
  std::optional<FlexJustify> justify;
  std::optional<PositionMode> position;
  std::optional<std::int32_t> z;
  std::optional<bool> hidden;
  std::optional<std::string> fill, border_colour, text_colour, font;

  bool operator==(const StyleDecl&) const = default;
};

// The property names in the program's own order.
inline constexpr std::string_view kStyleProperties[] = {
    "width",  "height",    "min-width", "min-height", "max-width", "max-height",  "aspect",   "margin",    "padding",
    "inset",  "gap",       "direction", "wrap",       "grow",      "shrink",      "basis",    "align",     "align-self",
    "justify", "position", "z",         "hidden",     "fill",      "border-colour", "text-colour", "font"};

struct Selector {
  enum class Form : std::uint8_t { All, Kind, Class, Id };
  Form form = Form::All;
  ElementKind kind = ElementKind::Panel;  // for Kind
  std::string text;                       // for Class and Id
  bool operator==(const Selector&) const = default;
};

struct SheetRule {
  std::vector<Selector> selectors;
  std::string note;
  StyleDecl declarations;
};

struct Sheet {
  std::string id;
  std::string note;
  std::uint32_t format = 1;
  std::map<std::string, float, std::less<>> vars;
  std::vector<std::pair<std::string, std::string>> calcs;
  // The calcs' formulas, parsed when the sheet was read (one per calc); a
  // sheet made by hand may leave this empty.
  std::vector<Formula> calc_formulas;
  std::vector<SheetRule> rules;
};

// The newest sheet format this program reads.
inline constexpr std::uint32_t kLayoutSheetFormat = 1;

std::expected<Sheet, std::string> read_sheet(std::string_view text);
std::expected<Selector, std::string> parse_selector(std::string_view text);

// "[Id(\"row\"), Kind(Box)]": the selector list as rule messages show it.
std::string selectors_debug_text(const std::vector<Selector>& selectors);

}  // namespace brusk::layout
