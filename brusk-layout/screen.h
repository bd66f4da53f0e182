#pragma once
// Screen and part files: one reader for both, the element tree check and the
// patch a `with` entry applies.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "brusk-layout/element.h"

namespace brusk::layout {

struct DesignSize {
  float width = 0;
  float height = 0;
  bool operator==(const DesignSize&) const = default;
};

struct ScreenFile {
  std::uint32_t format = 1;
  std::string id;
  std::string note;
  std::vector<std::string> sheets;
  std::optional<DesignSize> design;
  std::optional<std::string> theme;
  std::vector<Element> element;
};

// The newest file format this program reads.
inline constexpr std::uint32_t kLayoutFormat = 1;

std::expected<ScreenFile, std::string> read_screen_text(std::string_view text);

// Nothing, or the text of the tree's first fault.
std::optional<std::string> check_screen_tree(const ScreenFile& screen);

void apply_patch(const Patch& patch, Element& element);

}  // namespace brusk::layout
