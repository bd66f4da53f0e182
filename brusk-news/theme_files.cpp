/*
 * Loads and saves the launcher theme's small text files: the backdrop and dust colours, the named
 * profiles and the theme window's place. Reads go through size-capped file readers and fall back
 * to the caller's defaults, so nothing here fails loudly. Every write funnels through
 * write_launcher_file, which refuses links and writes via a sibling temporary file.
 * load_theme_colours must run before save_theme_colors or save_theme_profiles, because only it
 * sets backdrop_file, whose parent folder those two save into.
 */
#include "brusk-news/theme_files.h"

#include <charconv>
#include <cmath>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "brusk-basics/files.h"
#include "brusk-basics/text.h"
#include "brusk-color-pick/colour_picker.h"
#include "brusk-news/game_files.h"

namespace brusk::news {
namespace fs = std::filesystem;

namespace {

// Theme files are 7 bytes; anything far larger is not one.
constexpr std::size_t kThemeFileCap = 4096;
// Fifty profile lines are a few kilobytes; a file far past that is not ours.
constexpr std::size_t kProfilesFileCap = 1024 * 1024;

// True only for equal lengths whose bytes match once ASCII capitals are folded to lower case; any
// other byte, including each byte of a multi-byte UTF-8 letter, must match exactly.
bool same_ascii_letters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Parses the whole word as a float or gives nothing, so "12px", "nan" and "inf" are all refused.
std::optional<float> finite_number(std::string_view word) {
  // std::from_chars does not accept a leading plus, so one is dropped here; "++1" still fails and
  // a bare "+" leaves an empty word that fails.
  if (word.starts_with('+')) word.remove_prefix(1);
  float value = 0;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  // The end check rejects trailing characters and isfinite rejects the infinities and NaN that
  // from_chars can produce.
  if (ec != std::errc() || end != word.data() + word.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Splits on runs of ASCII white space with no empty words; empty or all-space text gives an empty
// list.
std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t at = 0;
  while (at < text.size()) {
    // ASCII white space separates the words of this file; the writer puts one space.
    at = text.find_first_not_of(" \t\n\r\v\f", at);
    if (at == std::string_view::npos) break;
    std::size_t end = text.find_first_of(" \t\n\r\v\f", at);
    if (end == std::string_view::npos) end = text.size();
    out.push_back(text.substr(at, end - at));
    at = end;
  }
  return out;
}

// A whole number for the file; out-of-range or broken positions write 0
// rather than something the reader would refuse.
long long whole(float value) {
  // Beyond 1e15 in size the value is written as 0, which keeps llround inside long long. Halves
  // round away from zero: 12.5 gives 13 and -12.5 gives -13.
  if (!std::isfinite(value) || std::fabs(value) > 1e15f) return 0;
  return std::llround(value);
}

// Every theme file is read through the 4096-byte cap, including the theme window file.
std::optional<std::string> read_theme_file(const fs::path& path) { return read_text_file(path, kThemeFileCap); }

}  // namespace

// Two hexadecimal digits per channel, for example r 255, g 0, b 16 gives "#ff0010".
std::string colour_file_text(Rgb colour) { return fmt::format("#{:02x}{:02x}{:02x}", colour.r, colour.g, colour.b); }

std::optional<Rgb> parse_colour_code(std::string_view text) {
  // The fractional colour from the picker's parser is turned into byte form; a failed parse stays
  // empty.
  return color_pick::parse_hex_colour(text).transform([](color_pick::RgbFraction c) { return color_pick::byte_form(c); });
}

std::optional<Rgb> read_backdrop_text(std::string_view text, std::span<const color_pick::ReadyBackdrop> ready) {
  const std::string_view trimmed = basics::trim_unicode_space(text);
  // Names are tried only on short texts, and a matching name wins over reading the same text as a
  // colour code.
  if (trimmed.size() < 16) {
    for (const color_pick::ReadyBackdrop& entry : ready) {
      if (same_ascii_letters(trimmed, entry.name)) return color_pick::backdrop_rgb(entry.wheel);
    }
  }
  // Anything that is not a ready-made name falls through to the colour code parser.
  return parse_colour_code(trimmed);
}

std::optional<Rgb> read_dust_text(std::string_view text) { return parse_colour_code(text); }

void load_theme_colours(ThemeColours& theme, const fs::path& launcher_folder,
                        std::span<const color_pick::ReadyBackdrop> ready) {
  // The path is set even when the file is missing, so a later save still knows where to write.
  theme.backdrop_file = launcher_folder / kBackdropFileName;
  if (auto text = read_theme_file(*theme.backdrop_file)) {
    if (auto colour = read_backdrop_text(*text, ready)) theme.backdrop = *colour;
  }
  if (auto text = read_theme_file(launcher_folder / kDustFileName)) {
    if (auto colour = read_dust_text(*text)) theme.dust = *colour;
  }
}

bool write_launcher_file(const fs::path& path, std::string_view bytes) {
  const fs::path folder = path.parent_path();
  // A bare file name has an empty parent, and then only the file itself is checked for a link.
  if (basics::is_link(path) || (!folder.empty() && basics::is_link(folder))) return false;
  return basics::write_file_atomically(path, basics::sibling_tmp_path(path), bytes).has_value();
}

void save_theme_colors(ThemeColours& theme) {
  // Cleared before any check, so a theme with no file path or a failed write also ends up marked
  // as saved.
  theme.unsaved = false;
  if (!theme.backdrop_file) return;
  const fs::path folder = theme.backdrop_file->parent_path();
  if (folder.empty()) return;
  std::error_code ec;
  // A failure to make the folder is ignored here and shows up as a failed write below.
  fs::create_directories(folder, ec);
  // Each file stands alone: a backdrop that cannot be written still lets the
  // dust be saved.
  (void)write_launcher_file(*theme.backdrop_file, colour_file_text(theme.backdrop));
  (void)write_launcher_file(folder / kDustFileName, colour_file_text(theme.dust));
}

std::vector<color_pick::ThemeProfile> read_theme_profiles(const fs::path& launcher_folder) {
  // Raw bytes: text that is not UTF-8 is not a profiles file at all.
  auto bytes = read_file_bytes(launcher_folder / kProfilesFileName, kProfilesFileCap);
  // A missing, oversized or unreadable file gives no profiles rather than an error.
  if (!bytes) return {};
  return color_pick::parse_theme_profiles(*bytes);
}

bool save_theme_profiles(const ThemeColours& theme, std::span<const color_pick::ThemeProfile> profiles) {
  if (!theme.backdrop_file) return false;
  const fs::path folder = theme.backdrop_file->parent_path();
  // The folder is the launcher folder, because load_theme_colours built backdrop_file inside it.
  if (folder.empty()) return false;
  std::error_code ec;
  fs::create_directories(folder, ec);
  return write_launcher_file(folder / kProfilesFileName, color_pick::theme_profiles_text(profiles));
}

std::string theme_window_text(const ThemeWindowPlace& place) {
  if (place.position_set) {
    // For example x 12.4, y -3.6, folded gives "12 -4 min\n".
    return fmt::format("{} {}{}\n", whole(place.x), whole(place.y), place.folded ? " min" : "");
  }
  // An unset, unfolded place writes an empty file, which parses back to the default place.
  return place.folded ? "min\n" : "";
}

ThemeWindowPlace parse_theme_window_text(std::string_view text) {
  const std::vector<std::string_view> list = words(text);
  ThemeWindowPlace place;
  // Only the exact lower-case word "min" on its own is the folded window with no position.
  if (list.size() == 1 && list[0] == "min") {
    place.folded = true;
    return place;
  }
  // A bad number in either of the first two words leaves no position at all, never half of one.
  if (list.size() >= 2) {
    auto x = finite_number(list[0]);
    auto y = finite_number(list[1]);
    if (x && y) {
      place.position_set = true;
      place.x = *x;
      place.y = *y;
    }
  }
  // Folded is read from the third word even when the position failed, so "a b min" is folded with
  // no position.
  place.folded = list.size() >= 3 && list[2] == "min";
  return place;
}

ThemeWindowPlace read_theme_window(const fs::path& launcher_folder) {
  auto text = read_theme_file(launcher_folder / kThemeWindowFileName);
  // An unreadable file gives the default place: no position and not folded.
  if (!text) return {};
  return parse_theme_window_text(*text);
}

bool save_theme_window(const fs::path& launcher_folder, const ThemeWindowPlace& place) {
  std::error_code ec;
  // As in the other saves, a folder that cannot be made surfaces as a false answer from the write.
  fs::create_directories(launcher_folder, ec);
  return write_launcher_file(launcher_folder / kThemeWindowFileName, theme_window_text(place));
}

}  // namespace brusk::news
