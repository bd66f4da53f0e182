/*
 * Builders that append one entry to a LayoutInputs and hand the same object back, so calls chain;
 * every call appends, so a name or id given twice appears twice.
 */
#include "brusk-layout/inputs.h"

namespace brusk::layout {

LayoutInputs& inputs_number(LayoutInputs& inputs, std::string_view name, float value) {
  inputs.numbers.emplace_back(std::string(name), value);
  return inputs;
}

LayoutInputs& inputs_flag(LayoutInputs& inputs, std::string_view id) {
  inputs.left_out.emplace_back(id);
  return inputs;
}

LayoutInputs& inputs_count(LayoutInputs& inputs, std::string_view id, std::uint32_t count) {
  inputs.counts.emplace_back(std::string(id), count);
  return inputs;
}

// Fills the temporary through the reference overload, then moves it into the returned value.
LayoutInputs inputs_number(LayoutInputs&& inputs, std::string_view name, float value) {
  return std::move(inputs_number(inputs, name, value));
}

LayoutInputs inputs_flag(LayoutInputs&& inputs, std::string_view id) { return std::move(inputs_flag(inputs, id)); }

LayoutInputs inputs_count(LayoutInputs&& inputs, std::string_view id, std::uint32_t count) {
  return std::move(inputs_count(inputs, id, count));
}

}  // namespace brusk::layout
