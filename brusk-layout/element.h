/*
 * Declares the data one element entry becomes, namely its id, parent, kind, classes, bindings and
 * the part it may use, together with the Patch values its with table keys by name, each Patch
 * field unset unless the entry gave it.
 */
#pragma once
// One element of a screen or part file, and the patches a `with` table makes
// to the elements of a used part.
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>


namespace brusk::layout {

// Each kind's position must match both word lists below, since element_kind_from_word turns a list
// index into the kind.
enum class ElementKind : std::uint8_t { Window, Panel, Box, Text, Image, Button, Toggle, Tabs, List, Divider };

inline constexpr std::string_view kElementKindWords[] = {"window", "panel", "box",  "text", "image",
                                                         "button", "toggle", "tabs", "list", "divider"};
inline constexpr std::string_view kElementKindNames[] = {"Window", "Panel", "Box",  "Text", "Image",
                                                         "Button", "Toggle", "Tabs", "List", "Divider"};

struct Patch {
  std::optional<ElementKind> kind;
  std::optional<std::vector<std::string>> class_list;
  std::optional<std::string> bind;
  std::optional<std::string> custom;
  std::optional<std::string> only;
  std::optional<std::string> note;

  bool operator==(const Patch&) const = default;
};

struct Element {
  std::string id;
  std::optional<std::string> parent;
  ElementKind kind = ElementKind::Panel;
  std::vector<std::string> class_list;
  std::optional<std::string> bind;
  std::optional<std::string> custom;
  std::optional<std::string> only;
  std::string note;
  std::optional<std::string> use;
  // std::less<> lets the map be searched by string_view without building a string.
  std::map<std::string, Patch, std::less<>> with;

  bool operator==(const Element&) const = default;
};

std::expected<ElementKind, std::string> element_kind_from_word(std::string_view word);

}  // namespace brusk::layout
