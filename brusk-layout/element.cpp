/*
 * Reads elements and their patches from parsed TOML nodes, taking either a table keyed by field
 * name or an array whose items fill the fields by position. Each field has a small reader that
 * returns the value or a ValueFault carrying the node's source place; store moves a good value
 * into its slot and passes a fault up, and the first fault ends the whole read. The Field and
 * PatchField enums index the key lists, so their order must match those lists and the positional
 * array order.
 */
#include "brusk-layout/element.h"

#include <fmt/format.h>

#include "brusk-layout/node_readers.h"

namespace brusk::layout {
namespace {

std::expected<std::string, ValueFault> read_string(const toml::node& node) {
  if (const auto* s = node.as_string()) return s->get();
  return std::unexpected(invalid_type(node, "a string"));
}

// Takes the kind as a plain word or as a one-key table whose key is the word; the value under that
// key is not read.
std::expected<ElementKind, ValueFault> read_kind(const toml::node& node) {
  if (const auto* s = node.as_string()) {
    auto kind = element_kind_from_word(s->get());
    if (!kind) return std::unexpected(ValueFault{kind.error(), node.source()});
    return *kind;
  }
  // The table form of an enumerated value: { box = {} }.
  if (const auto* t = node.as_table()) {
    if (t->size() != 1) return std::unexpected(ValueFault{"wanted exactly 1 element, more than 1 element", node.source()});
    auto kind = element_kind_from_word(t->begin()->first.str());
    if (!kind) return std::unexpected(ValueFault{kind.error(), node.source()});
    return *kind;
  }
  return std::unexpected(ValueFault{"wanted string or table", node.source()});
}

// Every item must be a string; the first that is not fails the whole list.
std::expected<std::vector<std::string>, ValueFault> read_classes(const toml::node& node) {
  const auto* array = node.as_array();
  if (!array) return std::unexpected(invalid_type(node, "a sequence"));
  std::vector<std::string> out;
  out.reserve(array->size());
  for (const auto& item : *array) {
    auto text = read_string(item);
    if (!text) return std::unexpected(text.error());
    out.push_back(std::move(*text));
  }
  return out;
}

// Reads each entry as a patch in file order; the first bad patch fails the whole table.
std::expected<std::map<std::string, Patch, std::less<>>, ValueFault> read_with(const toml::node& node) {
  const auto* table = node.as_table();
  if (!table) return std::unexpected(invalid_type(node, "a map"));
  std::map<std::string, Patch, std::less<>> out;
  for (const auto& [key, value] : keys_in_file_order(*table)) {
    auto patch = read_element_patch(*value);
    if (!patch) return std::unexpected(patch.error());
    out.emplace(std::string(key), std::move(*patch));
  }
  return out;
}

// Puts a value that was read into its slot, or gives the reader's fault.
template <class Slot, class Read>
std::optional<ValueFault> store(Slot& slot, Read read) {
  // On a fault the slot keeps the value it had.
  if (!read) return read.error();
  slot = std::move(*read);
  return std::nullopt;
}

// Same order as kFieldKeys and as the items of the array form; change them together.
enum class Field { Id, Parent, Kind, Class, Bind, Custom, Only, Note, Use, With };
constexpr std::string_view kFieldKeys[] = {"id", "parent", "kind", "class", "bind", "custom", "only", "note", "use", "with"};

std::optional<ValueFault> read_field(Element& e, Field field, const toml::node& value) {
  switch (field) {
    case Field::Id: return store(e.id, read_string(value));
    case Field::Parent: return store(e.parent, read_string(value));
    case Field::Kind: return store(e.kind, read_kind(value));
    case Field::Class: return store(e.class_list, read_classes(value));
    case Field::Bind: return store(e.bind, read_string(value));
    case Field::Custom: return store(e.custom, read_string(value));
    case Field::Only: return store(e.only, read_string(value));
    case Field::Note: return store(e.note, read_string(value));
    case Field::Use: return store(e.use, read_string(value));
    case Field::With: return store(e.with, read_with(value));
  }
  return std::nullopt;
}

enum class PatchField { Kind, Class, Bind, Custom, Only, Note };
constexpr std::string_view kPatchKeys[] = {"kind", "class", "bind", "custom", "only", "note"};

std::optional<ValueFault> read_patch_field(Patch& p, PatchField field, const toml::node& value) {
  switch (field) {
    case PatchField::Kind: return store(p.kind, read_kind(value));
    case PatchField::Class: return store(p.class_list, read_classes(value));
    case PatchField::Bind: return store(p.bind, read_string(value));
    case PatchField::Custom: return store(p.custom, read_string(value));
    case PatchField::Only: return store(p.only, read_string(value));
    case PatchField::Note: return store(p.note, read_string(value));
  }
  return std::nullopt;
}

}  // namespace

// The index of the matching word is cast to ElementKind, which holds only while kElementKindWords
// follows the enum's order; an unknown word yields a message listing every word, e.g. "unknown
// variant `card`, expected one of `window`, `panel`, ...".
std::expected<ElementKind, std::string> element_kind_from_word(std::string_view word) {
  for (std::size_t i = 0; i < std::size(kElementKindWords); ++i)
    if (kElementKindWords[i] == word) return static_cast<ElementKind>(i);
  std::string expected = "one of ";
  for (std::size_t i = 0; i < std::size(kElementKindWords); ++i) {
    if (i > 0) expected += ", ";
    expected += fmt::format("`{}`", kElementKindWords[i]);
  }
  return std::unexpected(fmt::format("unknown variant `{}`, expected {}", word, expected));
}

std::expected<Element, ValueFault> read_element(const toml::node& value) {
  Element e;
  if (const auto* array = value.as_array()) {
    // An empty array is refused but a short one is not: items fill id, parent, kind, class, bind,
    // custom, only, note, use, with in turn, items past the tenth are ignored and missing fields
    // keep their defaults.
    if (array->empty())
      return std::unexpected(ValueFault{"invalid length 0, expected struct Element with 10 elements", value.source()});
    for (std::size_t i = 0; i < array->size() && i < std::size(kFieldKeys); ++i)
      if (auto fault = read_field(e, static_cast<Field>(i), *array->get(i))) return std::unexpected(*fault);
    return e;
  }
  const auto* table = value.as_table();
  if (!table) return std::unexpected(invalid_type(value, "struct Element"));
  bool seen[std::size(kFieldKeys)] = {};
  // Keys that name no field are skipped without a fault.
  for (const auto& [key, node] : keys_in_file_order(*table)) {
    for (std::size_t i = 0; i < std::size(kFieldKeys); ++i) {
      if (kFieldKeys[i] != key) continue;
      if (seen[i]) return std::unexpected(ValueFault{fmt::format("duplicate field `{}`", key), node->source()});
      seen[i] = true;
      if (auto fault = read_field(e, static_cast<Field>(i), *node)) return std::unexpected(*fault);
    }
  }
  // Only the table form requires id; seen[0] is the id key because Field::Id comes first.
  if (!seen[0]) return std::unexpected(ValueFault{"missing field `id`", value.source()});
  return e;
}

std::expected<Patch, ValueFault> read_element_patch(const toml::node& value) {
  Patch p;
  if (const auto* array = value.as_array()) {
    // Unlike read_element, an empty array is accepted and gives a patch with nothing set.
    for (std::size_t i = 0; i < array->size() && i < std::size(kPatchKeys); ++i)
      if (auto fault = read_patch_field(p, static_cast<PatchField>(i), *array->get(i))) return std::unexpected(*fault);
    return p;
  }
  const auto* table = value.as_table();
  if (!table) return std::unexpected(invalid_type(value, "struct Patch"));
  bool seen[std::size(kPatchKeys)] = {};
  for (const auto& [key, node] : keys_in_file_order(*table)) {
    for (std::size_t i = 0; i < std::size(kPatchKeys); ++i) {
      if (kPatchKeys[i] != key) continue;
      if (seen[i]) return std::unexpected(ValueFault{fmt::format("duplicate field `{}`", key), node->source()});
      seen[i] = true;
      if (auto fault = read_patch_field(p, static_cast<PatchField>(i), *node)) return std::unexpected(*fault);
    }
  }
  // No field is required, so a table with no known keys gives an empty patch.
  return p;
}

}  // namespace brusk::layout
