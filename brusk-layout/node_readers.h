#pragma once
// Readers of single TOML values of the layout files. Kept apart from the
// record headers so that code which only looks layouts up never includes
// the TOML reader.
#include <expected>
#include <string>
#include <string_view>

#include "brusk-layout/calc.h"
#include "brusk-layout/element.h"
#include "brusk-layout/sheet.h"
#include "brusk-layout/toml_text.h"

namespace brusk::layout {

// Reads one item of a file's element list: a table, an inline table, or an
// array giving the fields by position.
std::expected<Element, ValueFault> read_element(const toml::node& value);
std::expected<Patch, ValueFault> read_element_patch(const toml::node& value);

std::expected<Length, std::string> read_length(const toml::node& value);
std::expected<Sides, std::string> parse_sides(const toml::node& value);
std::expected<FlexAlign, std::string> parse_align(std::string_view property, const toml::node& value);
std::expected<std::string, std::string> parse_colour_text(std::string_view property, const toml::node& value);

}  // namespace brusk::layout
