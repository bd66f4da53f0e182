// Random bytes through the start plan reader and its checks.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "format/plan.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  auto plan = brusk::format::parse_start_plan(body);
  if (!plan && plan.error().empty()) __builtin_trap();
  return 0;
}
