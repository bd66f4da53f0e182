/*
 * Reads style sheet TOML into a Sheet: its id and format, the var numbers, the calc formulas and
 * the rule list, where each rule pairs one or more selectors with style declarations. Property
 * values go through small readers that each fill one optional slot of a StyleDecl or return a
 * message, which read_sheet wraps with the sheet id and rule number. Selectors, sides, alignments
 * and colours are also read here for other readers. The first fault anywhere ends the read with no
 * sheet.
 */
#include "brusk-layout/sheet.h"

#include <charconv>

#include <fmt/format.h>

#include "brusk-layout/node_readers.h"

namespace brusk::layout {
namespace {

std::string f32_plain_text(float value) {
  char buffer[128];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  return std::string(buffer, result.ptr);
}

// A string equal to the i-th word gives the enumerator with value i, so each word list must follow
// its enum's order; anything else gives a message listing all the words.
template <typename Enum, std::size_t N>
std::expected<Enum, std::string> read_keyword(std::string_view property, const toml::node& value,
                                              const std::string_view (&words)[N]) {
  if (const auto* s = value.as_string()) {
    for (std::size_t i = 0; i < N; ++i)
      if (words[i] == s->get()) return static_cast<Enum>(i);
  }
  return std::unexpected(fmt::format("{} {} is not one of {}", property, toml_notation(value),
                                     fmt::join(std::begin(words), std::end(words), ", ")));
}

// The position of each word here is the enumerator value read_keyword casts to.
constexpr std::string_view kDirections[] = {"row", "column", "row-reverse", "column-reverse"};
constexpr std::string_view kAligns[] = {"start", "end", "center", "stretch", "baseline"};
constexpr std::string_view kJustifies[] = {"start", "end", "center", "between", "around", "evenly"};
constexpr std::string_view kPositions[] = {"relative", "absolute"};

// Integers and floating values are both accepted and narrowed to float.
std::expected<float, std::string> read_number(std::string_view property, const toml::node& value) {
  if (const auto* i = value.as_integer()) return static_cast<float>(i->get());
  if (const auto* f = value.as_floating_point()) return static_cast<float>(f->get());
  return std::unexpected(fmt::format("{}: {} is not a number", property, toml_notation(value)));
}

std::expected<bool, std::string> read_flag(std::string_view property, const toml::node& value) {
  if (const auto* b = value.as_boolean()) return b->get();
  return std::unexpected(fmt::format("{}: {} is not true or false", property, toml_notation(value)));
}

// Only a trimmed "$name" reference is taken; a lone "$" or a plain font name is refused.
std::expected<std::string, std::string> read_font(std::string_view property, const toml::node& value) {
  if (const auto* s = value.as_string()) {
    const auto text = trim_unicode(s->get());
    if (text.size() > 1 && text.front() == '$') return std::string(text);
  }
  return std::unexpected(fmt::format("{}: {} is not a theme font ($name)", property, toml_notation(value)));
}

// Reads one property into the declaration, or gives the property's message.
std::optional<std::string> read_property(StyleDecl& d, std::string_view key, const toml::node& value) {
  // Each helper reads value into one slot of d and leaves the slot untouched when the read fails.
  auto length_into = [&](std::optional<Length>& slot) -> std::optional<std::string> {
    auto length = read_length(value);
    if (!length) return length.error();
    slot = std::move(*length);
    return std::nullopt;
  };
  auto sides_into = [&](std::optional<Sides>& slot) -> std::optional<std::string> {
    auto sides = parse_sides(value);
    if (!sides) return sides.error();
    slot = std::move(*sides);
    return std::nullopt;
  };
  auto number_into = [&](std::optional<float>& slot) -> std::optional<std::string> {
    auto number = read_number(key, value);
    if (!number) return number.error();
    slot = *number;
    return std::nullopt;
  };
  auto flag_into = [&](std::optional<bool>& slot) -> std::optional<std::string> {
    auto flag = read_flag(key, value);
    if (!flag) return flag.error();
    slot = *flag;
    return std::nullopt;
  };
  auto colour_into = [&](std::optional<std::string>& slot) -> std::optional<std::string> {
    auto colour = parse_colour_text(key, value);
    if (!colour) return colour.error();
    slot = std::move(*colour);
    return std::nullopt;
  };
  // The slot's optional value type picks the enum read_keyword produces.
  auto keyword_into = [&](auto& slot, const auto& words) -> std::optional<std::string> {
    using Enum = typename std::remove_reference_t<decltype(slot)>::value_type;
    auto word = read_keyword<Enum>(key, value, words);
    if (!word) return word.error();
    slot = *word;
    return std::nullopt;
  };

  // Keys are matched exactly, the first match returns, and an unknown key falls through to a
  // message naming every known property.
  if (key == "width") return length_into(d.width);
  if (key == "height") return length_into(d.height);
  if (key == "min-width") return length_into(d.min_width);
  if (key == "min-height") return length_into(d.min_height);
  if (key == "max-width") return length_into(d.max_width);
  if (key == "max-height") return length_into(d.max_height);
  if (key == "aspect") return number_into(d.aspect);
  if (key == "margin") return sides_into(d.margin);
  if (key == "padding") return sides_into(d.padding);
  if (key == "inset") return sides_into(d.inset);
  if (key == "gap") return length_into(d.gap);
  if (key == "direction") return keyword_into(d.direction, kDirections);
  // wrap is read as a boolean, not a keyword.
  if (key == "wrap") return flag_into(d.wrap);
  if (key == "grow") return number_into(d.grow);
  if (key == "shrink") return number_into(d.shrink);
  if (key == "basis") return length_into(d.basis);
  if (key == "align") return keyword_into(d.align, kAligns);
  if (key == "align-self") return keyword_into(d.align_self, kAligns);
  if (key == "justify") return keyword_into(d.justify, kJustifies);
  if (key == "position") return keyword_into(d.position, kPositions);
  if (key == "z") {
    // Only a TOML integer is taken; 1.0 is refused.
    const auto* i = value.as_integer();
    if (!i) return fmt::format("z: {} is not a whole number", toml_notation(value));
    // Out-of-range values keep their low 32 bits.
    d.z = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(i->get())));
    return std::nullopt;
  }
  if (key == "hidden") return flag_into(d.hidden);
  if (key == "fill") return colour_into(d.fill);
  if (key == "border-colour") return colour_into(d.border_colour);
  if (key == "text-colour") return colour_into(d.text_colour);
  // A font, unlike a colour, must be a $name reference.
  if (key == "font") {
    auto font = read_font(key, value);
    if (!font) return font.error();
    d.font = std::move(*font);
    return std::nullopt;
  }
  return fmt::format("{} is not a style property ({})", key,
                     fmt::join(std::begin(kStyleProperties), std::end(kStyleProperties), ", "));
}

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

// After trimming, "*" selects all, "#x" an id and ".x" a class, taking the rest of the text;
// otherwise the text must be an element kind word, whose index in the word list is the kind. Empty
// text is refused.
std::expected<Selector, std::string> parse_selector(std::string_view text) {
  text = trim_unicode(text);
  if (text == "*") return Selector{};
  if (text.starts_with('#')) return Selector{Selector::Form::Id, ElementKind::Panel, std::string(text.substr(1))};
  if (text.starts_with('.')) return Selector{Selector::Form::Class, ElementKind::Panel, std::string(text.substr(1))};
  if (!text.empty()) {
    for (std::size_t i = 0; i < std::size(kElementKindWords); ++i)
      if (kElementKindWords[i] == text) return Selector{Selector::Form::Kind, static_cast<ElementKind>(i), {}};
  }
  return std::unexpected(fmt::format("{} is not a selector (*, a kind, .class or #id)", text));
}

// A single length sets all four sides; an array follows top, right, bottom, left with missing
// sides mirrored, so [4, 8] gives 4, 8, 4, 8 and [4, 8, 2] gives 4, 8, 2, 8. An empty array or one
// longer than four fails.
std::expected<Sides, std::string> parse_sides(const toml::node& value) {
  const auto* array = value.as_array();
  if (!array) {
    auto one = read_length(value);
    if (!one) return std::unexpected(std::move(one.error()));
    return Sides{*one, *one, *one, *one};
  }
  std::vector<Length> lengths;
  for (const auto& item : *array) {
    auto length = read_length(item);
    if (!length) return std::unexpected(std::move(length.error()));
    lengths.push_back(std::move(*length));
  }
  switch (lengths.size()) {
    case 1: return Sides{lengths[0], lengths[0], lengths[0], lengths[0]};
    case 2: return Sides{lengths[0], lengths[1], lengths[0], lengths[1]};
    case 3: return Sides{lengths[0], lengths[1], lengths[2], lengths[1]};
    case 4: return Sides{lengths[0], lengths[1], lengths[2], lengths[3]};
    default: return std::unexpected(fmt::format("{} sides (1 to 4 wanted)", lengths.size()));
  }
}

std::expected<FlexAlign, std::string> parse_align(std::string_view property, const toml::node& value) {
  return read_keyword<FlexAlign>(property, value, kAligns);
}

// Accepts a trimmed "$token" longer than its sign, or "#" followed by exactly six or eight hex
// digits; the trimmed text is returned as it is, not converted.
std::expected<std::string, std::string> parse_colour_text(std::string_view property, const toml::node& value) {
  const auto* s = value.as_string();
  if (!s) return std::unexpected(fmt::format("{}: {} is not a $token or #colour", property, toml_notation(value)));
  const auto text = trim_unicode(s->get());
  if (text.size() > 1 && text.front() == '$') return std::string(text);
  if (text.starts_with('#') && (text.size() == 7 || text.size() == 9)) {
    bool hex = true;
    for (const char c : text.substr(1)) hex = hex && is_hex(c);
    if (hex) return std::string(text);
  }
  return std::unexpected(fmt::format("{}: {} is not a $token or #colour", property, text));
}

// Gives a bracketed, comma-separated list naming each selector's form with its kind or text, used
// in rule error messages.
std::string selectors_debug_text(const std::vector<Selector>& selectors) {
  std::string out = "[";
  for (std::size_t i = 0; i < selectors.size(); ++i) {
    if (i > 0) out += ", ";
    const auto& s = selectors[i];
    switch (s.form) {
      case Selector::Form::All: out += "All"; break;
      case Selector::Form::Kind: out += fmt::format("Kind({})", kElementKindNames[static_cast<int>(s.kind)]); break;
      case Selector::Form::Class: out += fmt::format("Class({})", debug_quoted(s.text)); break;
      case Selector::Form::Id: out += fmt::format("Id({})", debug_quoted(s.text)); break;
    }
  }
  return out + "]";
}

std::expected<Sheet, std::string> read_sheet(std::string_view text) {
  auto document = parse_toml_text(text);
  if (!document) return std::unexpected(std::move(document.error()));
  const toml::table& top = *document;
  Sheet sheet;
  // id, format and note are read only when they have the expected TOML type; a value of another
  // type is passed over.
  if (const auto* id = top.get_as<std::string>("id")) sheet.id = id->get();
  std::int64_t format = 0;
  // A negative format counts as 0.
  if (const auto* f = top.get_as<std::int64_t>("format")) format = f->get() < 0 ? 0 : f->get();
  // Out-of-range values keep their low 32 bits.
  const auto format32 = static_cast<std::uint32_t>(static_cast<std::uint64_t>(format));
  if (format32 > kLayoutSheetFormat)
    return std::unexpected(
        fmt::format("sheet {}: format {} is newer than this program reads ({})", sheet.id, format32, kLayoutSheetFormat));
  // Every accepted sheet is recorded at the current format.
  sheet.format = kLayoutSheetFormat;

  if (const auto* vars = top.get_as<toml::table>("var")) {
    for (const auto& [name, value] : *vars) {
      // Numbers of either TOML type are kept as float; any other value fails the sheet.
      if (const auto* i = value.as_integer()) sheet.vars.emplace(std::string(name.str()), static_cast<float>(i->get()));
      else if (const auto* f = value.as_floating_point())
        sheet.vars.emplace(std::string(name.str()), static_cast<float>(f->get()));
      else
        return std::unexpected(
            fmt::format("sheet {}: var {} = {} is not a number", sheet.id, name.str(), toml_notation(value)));
    }
  }
  if (const auto* calcs = top.get_as<toml::table>("calc")) {
    for (const auto& [name, value] : *calcs) {
      std::string formula;
      // A numeric calc is turned into formula text, so 12 is parsed as the formula "12"; other
      // types fail.
      if (const auto* s = value.as_string()) formula = s->get();
      else if (const auto* i = value.as_integer()) formula = f32_plain_text(static_cast<float>(i->get()));
      else if (const auto* f = value.as_floating_point()) formula = f32_plain_text(static_cast<float>(f->get()));
      else
        return std::unexpected(
            fmt::format("sheet {}: calc {} = {} is not a formula", sheet.id, name.str(), toml_notation(value)));
      // Parsed here so a bad formula fails the sheet at load; text and parsed form are pushed in
      // step, so calcs[i] belongs to calc_formulas[i].
      auto parsed = parse_formula(formula);
      if (!parsed) return std::unexpected(fmt::format("sheet {}: calc {}: {}", sheet.id, name.str(), parsed.error()));
      sheet.calcs.emplace_back(std::string(name.str()), std::move(formula));
      sheet.calc_formulas.push_back(std::move(*parsed));
    }
  }
  if (const auto* rules = top.get_as<toml::array>("rule")) {
    // Rules are counted from 1 in messages.
    std::size_t number = 0;
    for (const auto& item : *rules) {
      ++number;
      const auto* table = item.as_table();
      if (!table) return std::unexpected(fmt::format("sheet {}: rule {} is not a table", sheet.id, number));
      const auto* select = table->get_as<std::string>("select");
      if (!select) return std::unexpected(fmt::format("sheet {}: rule {} has no select", sheet.id, number));
      SheetRule rule;
      std::string_view rest = select->get();
      // select is split at commas and each piece trimmed by parse_selector, so "#nav, .item" gives
      // an id and a class selector; an empty piece, as after a trailing comma, fails the sheet.
      while (true) {
        const auto comma = rest.find(',');
        auto selector = parse_selector(rest.substr(0, comma));
        if (!selector) return std::unexpected(fmt::format("sheet {}: rule {}: {}", sheet.id, number, selector.error()));
        rule.selectors.push_back(std::move(*selector));
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
      }
      if (const auto* note = table->get_as<std::string>("note")) rule.note = note->get();
      // Every key besides select and note is a style property; the first bad one fails the sheet,
      // naming the rule's selectors.
      for (const auto& [key, value] : *table) {
        if (key == "select" || key == "note") continue;
        if (auto message = read_property(rule.declarations, key.str(), value))
          return std::unexpected(fmt::format("sheet {}: rule {} ({}): {}", sheet.id, number,
                                             selectors_debug_text(rule.selectors), *message));
      }
      sheet.rules.push_back(std::move(rule));
    }
  }
  if (const auto* note = top.get_as<std::string>("note")) sheet.note = note->get();
  return sheet;
}

}  // namespace brusk::layout
