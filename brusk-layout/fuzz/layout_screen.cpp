// Screens with their sheets and parts, and formulas. The input is a screen
// text, a zero byte, and the text every sheet, part and theme it names reads
// as; a screen that loads is laid out. The whole input is also read as one
// formula and worked out over a few numbers.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "brusk-layout/calc.h"
#include "brusk-layout/load.h"
#include "brusk-layout/solve.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brusk::layout;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = input.find('\0');
  const std::string screen_text(input.substr(0, cut));
  const std::string other_text(cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1));

  (void)read_screen_text(screen_text);
  const SourceReader reader = [&](std::string_view name) -> std::expected<std::string, std::string> {
    return name == "fuzz.screen" ? screen_text : other_text;
  };
  if (auto screen = load_screen("fuzz", reader)) {
    LayoutInputs inputs;
    inputs_number(inputs, "count", 3);
    (void)solve_screen(*screen, Room{0, 0, 1280, 760}, inputs);
  }

  if (auto formula = parse_formula(input)) {
    const NumberTable numbers{{"height", 760}, {"inset", 12}, {"width", 1280}};
    CalcTables tables = CalcTables::over(numbers);
    (void)evaluate_formula(*formula, tables);
  }
  return 0;
}
