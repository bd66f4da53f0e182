// Any bytes through the music catalog reader: a catalog or the reader's
// message with its place, never a crash. A catalog read twice reads the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "brusk-music/catalog.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto first = brusk::music::parse_music_catalog(bytes);
  if (!first && first.error().message().empty()) std::abort();
  auto second = brusk::music::parse_music_catalog(bytes);
  if (first.has_value() != second.has_value()) std::abort();
  if (first && (first->tracks != second->tracks || first->zones != second->zones)) std::abort();
  return 0;
}
