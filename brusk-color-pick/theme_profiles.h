#pragma once
// Named theme profiles: their names, the rules of the list (at most 50, a
// save under an existing name replaces that profile's colours, ASCII letters
// compared without case), and the profiles file's text, one line per
// profile: the name, a tab, the share code and a line feed.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "brusk-color-pick/theme_colours.h"

namespace brusk::color_pick {

struct ThemeProfile {
  std::string name;  // 1 to 32 characters, no control character, trimmed
  BackdropTheme theme;

  bool operator==(const ThemeProfile&) const = default;
};

inline constexpr std::size_t kMostProfiles = 50;
inline constexpr std::size_t kLongestProfileName = 32;  // characters
inline constexpr std::string_view kTypeAName = "Type a name for the profile first.";

// Control characters (U+0000-U+001F, U+007F-U+009F) dropped, the first 32
// characters kept, white space trimmed; none when nothing is left or the
// text is not UTF-8.
std::optional<std::string> clean_profile_name(std::string_view text);

// The good lines of a profiles file in file order, at most 50. Text that is
// not UTF-8 gives none; bad lines are skipped.
std::vector<ThemeProfile> parse_theme_profiles(std::string_view file_text);

std::string theme_profiles_text(std::span<const ThemeProfile> profiles);

struct ProfileSave {
  bool changed = false;  // the list changed and should be written
  std::string status;    // the text the Theme window shows
};

// Adds a profile or replaces the colours of the first of the same name.
ProfileSave add_or_replace_profile(std::vector<ThemeProfile>& profiles, std::string_view typed_name,
                                   const BackdropTheme& theme);
// True when the profile was renamed (a name that cleans to nothing, or an
// index outside the list, changes nothing).
bool rename_profile(std::vector<ThemeProfile>& profiles, std::size_t index, std::string_view edited);
// True when the index was inside the list and its profile is gone.
bool delete_profile(std::vector<ThemeProfile>& profiles, std::size_t index);

}  // namespace brusk::color_pick
