/*
 * Turns theme actions into changes of the ThemeStore. A fresh window state is seeded from the
 * current colours. A pending theme is copied into the colours and into any open pickers. Profile
 * edits write the profiles file only when the list really changed. Loading reads the colours
 * first, then the profile list, from one launcher folder.
 */
#include "shell/theme_store.h"

namespace brusk::shell {

ThemeWindowState new_theme_window_state(const ThemeStore& store) {
  ThemeWindowState s;
  s.backdrop_picker = color_pick::picker_from_rgb(color_pick::fraction_of(store.backdrop),
                                                  color_pick::fraction_of(color_pick::kLauncherBackdrop));
  s.dust_picker = color_pick::picker_from_rgb(color_pick::fraction_of(store.dust),
                                              color_pick::fraction_of(color_pick::kLauncherDust));
  return s;
}

void apply_pending_theme(ThemeStore& store, const std::optional<BackdropTheme>& pending) {
  // An empty pending theme means nothing was picked this frame, so the store is left untouched,
  // including its unsaved flag.
  if (!pending) return;
  store.backdrop = pending->backdrop;
  store.dust = pending->dust;
  // The colours are only marked here, not written; theme_window_frame writes them once no mouse
  // button is down, so dragging on a wheel does not write a file every frame.
  store.unsaved = true;
  // Pickers exist only while the window is open. Moving them keeps the wheels in step with a theme
  // chosen from a swatch, a profile or a pasted code.
  if (store.window) {
    color_pick::picker_set_rgb(store.window->backdrop_picker, color_pick::fraction_of(pending->backdrop));
    color_pick::picker_set_rgb(store.window->dust_picker, color_pick::fraction_of(pending->dust));
  }
}

std::string save_profile_as(ThemeStore& store, std::string_view typed_name, const BackdropTheme& theme) {
  auto saved = color_pick::add_or_replace_profile(store.profiles, typed_name, theme);
  // When the name and theme leave the list as it was, nothing is written; the returned status
  // comes from the list edit itself.
  if (saved.changed) (void)news::save_theme_profiles(store, store.profiles);  // a failed write is not shown
  return std::move(saved.status);
}

void rename_theme_profile(ThemeStore& store, std::size_t index, std::string_view edited) {
  if (color_pick::rename_profile(store.profiles, index, edited)) (void)news::save_theme_profiles(store, store.profiles);
}

void delete_theme_profile(ThemeStore& store, std::size_t index) {
  if (color_pick::delete_profile(store.profiles, index)) (void)news::save_theme_profiles(store, store.profiles);
}

void load_theme_store(ThemeStore& store, const std::filesystem::path& launcher_folder) {
  news::load_theme_colours(store, launcher_folder, color_pick::READY_BACKDROPS);
  store.profiles = news::read_theme_profiles(launcher_folder);
}

}  // namespace brusk::shell
