#pragma once
// What a program hands a solve: numbers it measured or chose, ids of
// elements to leave out, and how often to repeat an element.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brusk::layout {

struct LayoutInputs {
  std::vector<std::pair<std::string, float>> numbers;
  std::vector<std::string> left_out;
  std::vector<std::pair<std::string, std::uint32_t>> counts;

  bool operator==(const LayoutInputs&) const = default;
};

LayoutInputs& inputs_number(LayoutInputs& inputs, std::string_view name, float value);
LayoutInputs& inputs_flag(LayoutInputs& inputs, std::string_view id);
LayoutInputs& inputs_count(LayoutInputs& inputs, std::string_view id, std::uint32_t count);
LayoutInputs inputs_number(LayoutInputs&& inputs, std::string_view name, float value);
LayoutInputs inputs_flag(LayoutInputs&& inputs, std::string_view id);
LayoutInputs inputs_count(LayoutInputs&& inputs, std::string_view id, std::uint32_t count);

}  // namespace brusk::layout
