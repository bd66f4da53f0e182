#pragma once
// The theme's small files in the launcher folder: the two colour files
// (launcher-backdrop.txt, launcher-dust.txt), the named profiles
// (launcher-theme-profiles.txt) and the theme window's place
// (launcher-theme-window.txt). Each is written whole through a temporary file
// and a rename, so an interrupted write never loses the old file; a file or
// folder that is a link is refused and left as it is.
// Nothing here reports a failure to the player: a file that cannot be read
// leaves the default, a write that fails leaves the old file.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "brusk-color-pick/theme_colours.h"
#include "brusk-color-pick/theme_profiles.h"

namespace brusk::news {

using Rgb = color_pick::Rgb;

inline constexpr std::string_view kBackdropFileName = "launcher-backdrop.txt";
inline constexpr std::string_view kDustFileName = "launcher-dust.txt";
inline constexpr std::string_view kThemeWindowFileName = "launcher-theme-window.txt";
inline constexpr std::string_view kProfilesFileName = "launcher-theme-profiles.txt";

// The launcher's own theme: the Obsidian Gold backdrop, #423d32, and the
// dust colour #d5ad61.
inline constexpr Rgb kDefaultBackdrop = color_pick::kLauncherBackdrop;
inline constexpr Rgb kDefaultDust = color_pick::kLauncherDust;

// "#" and red, green, blue as two lower-case hexadecimal digits each: 7 bytes,
// no line end.
std::string colour_file_text(Rgb colour);

// A colour code: Unicode white space trimmed, one optional "#", then three
// digits (each doubled) or six; ASCII hexadecimal digits of either case.
std::optional<Rgb> parse_colour_code(std::string_view text);

// The theme part of the shell's state that these files fill and save.
struct ThemeColours {
  std::optional<std::filesystem::path> backdrop_file;  // none when the launcher folder is unknown
  Rgb backdrop = kDefaultBackdrop;
  Rgb dust = kDefaultDust;
  bool unsaved = false;
};

// The backdrop file's text: trimmed, a ready-made backdrop's name (shorter
// than 16 bytes, ASCII letters compared without case) or a colour code.
std::optional<Rgb> read_backdrop_text(std::string_view text, std::span<const color_pick::ReadyBackdrop> ready);
// The dust file's text: a colour code only.
std::optional<Rgb> read_dust_text(std::string_view text);

// Start-up: sets the backdrop file path in the launcher folder and reads both
// files over the colours already in `theme` (its defaults), which a missing,
// unreadable or unreadable-as-colour file leaves as they are.
void load_theme_colours(ThemeColours& theme, const std::filesystem::path& launcher_folder,
                        std::span<const color_pick::ReadyBackdrop> ready);

// Clears the unsaved flag, then (with a backdrop file path that has a folder)
// makes the folder and writes the backdrop file and the dust file beside it;
// the dust file is written even when the backdrop file could not be.
void save_theme_colors(ThemeColours& theme);

// The profiles file in the launcher folder: its good lines, at most 50; a
// missing, unreadable or non-UTF-8 file, or one over 1 MiB, gives none.
std::vector<color_pick::ThemeProfile> read_theme_profiles(const std::filesystem::path& launcher_folder);
// Writes the profiles file beside the backdrop file (its folder made first);
// nothing without a backdrop file path. False when the write failed.
bool save_theme_profiles(const ThemeColours& theme, std::span<const color_pick::ThemeProfile> profiles);

// The theme window's remembered place.
struct ThemeWindowPlace {
  bool position_set = false;
  float x = 0;  // relative to the screen's top-left
  float y = 0;
  bool folded = false;

  bool operator==(const ThemeWindowPlace&) const = default;
};

// "x y" rounded to whole numbers, " min" when folded, then a line end;
// "min" and a line end with no position but folded; else the empty text.
std::string theme_window_text(const ThemeWindowPlace& place);

// The first two words as x and y (finite decimal numbers, both or no
// position), a third word "min" for folded; "min" alone is the folded window
// with no position, as theme_window_text writes it.
ThemeWindowPlace parse_theme_window_text(std::string_view text);

// The file in the launcher folder; the default place when it cannot be read.
ThemeWindowPlace read_theme_window(const std::filesystem::path& launcher_folder);
// Writes it; false when the folder or file is a link or the write failed.
bool save_theme_window(const std::filesystem::path& launcher_folder, const ThemeWindowPlace& place);

// Writes a small launcher file whole (temporary file and rename). Refuses,
// leaving everything as it was, when the file or its folder is a link.
bool write_launcher_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace brusk::news
