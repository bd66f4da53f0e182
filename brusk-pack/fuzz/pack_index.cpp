// Random bytes through the data pack index reader.
#include <cstddef>
#include <cstdint>
#include <span>

#include "brusk-pack/pack_index.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto index = brusk::pack::parse_pack_index(std::span<const std::uint8_t>(data, size));
  if (index && index->by_key.size() > index->entries.size()) __builtin_trap();
  return 0;
}
