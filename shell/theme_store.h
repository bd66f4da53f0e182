#pragma once
// The theme's record in the shell's state: the current colours and the
// colour files' place (the landed ThemeColours), the named profiles, and the
// Theme window's own state while it is open. The window's body only fills a
// pending theme; the shell applies it after the body has returned.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "brusk-color-pick/colour_picker.h"
#include "brusk-color-pick/theme_colours.h"
#include "brusk-color-pick/theme_profiles.h"
#include "brusk-news/theme_files.h"

namespace brusk::shell {

using color_pick::BackdropTheme;
using color_pick::ColorPicker;

// What the Theme window keeps while it is open; made afresh on every open,
// so nothing typed survives a close.
struct ThemeWindowState {
  ColorPicker backdrop_picker;
  ColorPicker dust_picker;
  std::string profile_name;
  std::string paste_text;
  // The last decode of the paste text: a theme or the decoder's message.
  std::optional<std::variant<BackdropTheme, std::string>> paste_result;
  struct Status {
    std::string text;
    double at = 0;  // the toolkit's clock when it was set
  };
  std::optional<Status> status;
  struct Rename {
    std::size_t index = 0;
    std::string name;
  };
  std::optional<Rename> rename;
};

struct ThemeStore : news::ThemeColours {
  std::vector<color_pick::ThemeProfile> profiles;
  std::optional<ThemeWindowState> window;  // none while the window is closed

  BackdropTheme current() const { return {backdrop, dust}; }
};

// The window state of a fresh open: both pickers from the current colours,
// with the launcher's own colours as what their reset puts back.
ThemeWindowState new_theme_window_state(const ThemeStore& store);

// After the body: a filled pending theme becomes the current theme, the
// colours are marked unsaved and both pickers follow.
void apply_pending_theme(ThemeStore& store, const std::optional<BackdropTheme>& pending);

// Adds or replaces a profile and writes the profiles file when the list
// changed; gives the status text the window shows.
std::string save_profile_as(ThemeStore& store, std::string_view typed_name, const BackdropTheme& theme);
// Renames or deletes by index; the file is written only when the list changed.
void rename_theme_profile(ThemeStore& store, std::size_t index, std::string_view edited);
void delete_theme_profile(ThemeStore& store, std::size_t index);

// Reads the colour files and the profiles file of the launcher folder.
void load_theme_store(ThemeStore& store, const std::filesystem::path& launcher_folder);

}  // namespace brusk::shell
