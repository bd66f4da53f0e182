/*
 * Reads screen and part files from TOML text into a ScreenFile and checks the element tree they
 * describe. read_screen_text parses the text, hands each top-level key in file order to
 * read_top_key, then requires an id, limits the format and runs check_screen_tree, which
 * load_screen runs again after parts are expanded. apply_patch copies onto an element each field a
 * patch sets.
 */
#include "brusk-layout/screen.h"

#include <unordered_map>

#include <fmt/format.h>

#include "brusk-layout/node_readers.h"

namespace brusk::layout {
namespace {

// Only a TOML string passes; numbers and other values give a type fault placed at the node.
std::expected<std::string, ValueFault> read_string(const toml::node& node) {
  if (const auto* s = node.as_string()) return s->get();
  return std::unexpected(invalid_type(node, "a string"));
}

// Integers and floating values are both accepted and narrowed to float, so 3 and 3.0 read the
// same.
std::expected<float, ValueFault> read_f32(const toml::node& node) {
  if (const auto* i = node.as_integer()) return static_cast<float>(i->get());
  if (const auto* f = node.as_floating_point()) return static_cast<float>(f->get());
  return std::unexpected(invalid_type(node, "f32"));
}

// Stores one top-level value into file; keys not named here are ignored. has_id records that an id
// key was given, since an empty id string is still a given one.
std::optional<ValueFault> read_top_key(ScreenFile& file, bool& has_id, std::string_view key, const toml::node& value) {
  if (key == "format") {
    const auto* integer = value.as_integer();
    if (!integer) return invalid_type(value, "u32");
    const std::int64_t n = integer->get();
    // The format must fit a u32, so -1 and 4294967296 are refused.
    if (n < 0 || n > 4294967295LL)
      return ValueFault{fmt::format("invalid value: integer `{}`, expected u32", n), value.source()};
    file.format = static_cast<std::uint32_t>(n);
  } else if (key == "id") {
    auto text = read_string(value);
    if (!text) return text.error();
    file.id = std::move(*text);
    has_id = true;
  } else if (key == "note") {
    auto text = read_string(value);
    if (!text) return text.error();
    file.note = std::move(*text);
  } else if (key == "theme") {
    auto text = read_string(value);
    if (!text) return text.error();
    file.theme = std::move(*text);
  } else if (key == "sheets") {
    const auto* array = value.as_array();
    if (!array) return invalid_type(value, "a sequence");
    for (const auto& item : *array) {
      auto text = read_string(item);
      if (!text) return text.error();
      file.sheets.push_back(std::move(*text));
    }
  } else if (key == "design") {
    const auto* array = value.as_array();
    if (!array) return invalid_type(value, "an array of length 2");
    // Only the first two items are read; a longer array is accepted.
    if (array->size() < 2)
      return ValueFault{fmt::format("invalid length {}, expected an array of length 2", array->size()), value.source()};
    auto w = read_f32(*array->get(0));
    if (!w) return w.error();
    auto h = read_f32(*array->get(1));
    if (!h) return h.error();
    file.design = DesignSize{*w, *h};
  } else if (key == "element") {
    const auto* array = value.as_array();
    if (!array) return invalid_type(value, "a sequence");
    file.element.reserve(array->size());
    for (const auto& item : *array) {
      auto element = read_element(item);
      if (!element) return element.error();
      file.element.push_back(std::move(*element));
    }
  }
  return std::nullopt;
}

}  // namespace

std::expected<ScreenFile, std::string> read_screen_text(std::string_view text) {
  auto document = parse_toml_text(text);
  if (!document) return std::unexpected(std::move(document.error()));
  ScreenFile file;
  // A file without a format key reads as format 0, which passes the check below.
  file.format = 0;
  bool has_id = false;
  for (const auto& [key, value] : keys_in_file_order(*document)) {
    // The first faulty key stops the read; placed_text turns the fault's source position into a
    // message about this text.
    if (auto fault = read_top_key(file, has_id, key, *value)) return std::unexpected(placed_text(text, *fault));
  }
  if (!has_id) return std::unexpected(std::string("missing field `id`"));
  if (file.format > kLayoutFormat)
    return std::unexpected(
        fmt::format("screen {}: format {} is newer than this program reads ({})", file.id, file.format, kLayoutFormat));
  // Every accepted file is recorded at the current format.
  file.format = kLayoutFormat;
  if (auto fault = check_screen_tree(file)) return std::unexpected(std::move(*fault));
  return file;
}

// Ids must be present and unique, exactly one element may lack a parent, and every parent chain
// must reach that root.
std::optional<std::string> check_screen_tree(const ScreenFile& screen) {
  const auto& elements = screen.element;
  std::unordered_map<std::string_view, std::size_t> by_id;
  by_id.reserve(elements.size());
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const auto& e = elements[i];
    if (e.id.empty()) return fmt::format("screen {}: an element has no id", screen.id);
    if (!by_id.emplace(e.id, i).second) return fmt::format("screen {}: two elements are called {}", screen.id, e.id);
  }
  std::size_t roots = 0;
  for (const auto& e : elements)
    if (!e.parent) ++roots;
  if (roots != 1) return fmt::format("screen {}: {} elements have no parent (one root wanted)", screen.id, roots);
  for (const auto& start : elements) {
    if (!start.parent) continue;
    const Element* current = &start;
    std::size_t steps = 0;
    while (current->parent) {
      const auto found = by_id.find(*current->parent);
      if (found == by_id.end())
        return fmt::format("screen {}: {}'s parent {} is not in it", screen.id, current->id, *current->parent);
      current = &elements[found->second];
      // A chain with more steps than there are elements must revisit one, so it is reported as a
      // loop.
      if (++steps > elements.size()) return fmt::format("screen {}: {}'s parents loop", screen.id, start.id);
    }
  }
  return std::nullopt;
}

// Only fields the patch sets are changed; a class list is replaced whole, not merged.
void apply_patch(const Patch& patch, Element& element) {
  if (patch.kind) element.kind = *patch.kind;
  if (patch.class_list) element.class_list = *patch.class_list;
  if (patch.bind) element.bind = *patch.bind;
  if (patch.custom) element.custom = *patch.custom;
  if (patch.only) element.only = *patch.only;
  if (patch.note) element.note = *patch.note;
}

}  // namespace brusk::layout
