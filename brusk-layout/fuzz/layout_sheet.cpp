// Any text through the sheet, selector and theme readers: a sheet or an
// error, never a crash; a sheet that reads gives its merged numbers.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "brusk-layout/load.h"
#include "brusk-layout/sheet.h"
#include "brusk-layout/theme.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brusk::layout;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto sheet = read_sheet(text)) (void)merged_sheet_vars(std::span<const Sheet>(&*sheet, 1));
  (void)parse_selector(text);
  (void)read_theme(text);
  return 0;
}
