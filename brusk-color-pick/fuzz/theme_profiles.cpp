// The profiles file reader on any bytes: at most 50 profiles, each with a
// clean name, and writing them out reads back as the same list.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "brusk-color-pick/theme_profiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brusk::color_pick;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto profiles = parse_theme_profiles(text);
  if (profiles.size() > kMostProfiles) std::abort();
  for (const auto& p : profiles)
    if (clean_profile_name(p.name) != p.name) std::abort();
  if (parse_theme_profiles(theme_profiles_text(profiles)) != profiles) std::abort();
  return 0;
}
