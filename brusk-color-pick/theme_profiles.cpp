/*
 * Cleans profile names, reads and writes the profiles file, and edits the list in memory. Every
 * name that enters the list, whether from the file, a save or a rename, goes through
 * clean_profile_name. Stored names therefore hold no control character, tab or line feed, which
 * keeps the file at one line per profile. Saves match names with ASCII letters folded, while the
 * file reader keeps duplicates as it finds them.
 */
#include "brusk-color-pick/theme_profiles.h"

#include <fmt/format.h>

#include "brusk-basics/text.h"
#include "brusk-color-pick/theme_code.h"

namespace brusk::color_pick {

namespace {

// The next scalar of valid UTF-8 and its length in bytes.
std::pair<char32_t, std::size_t> next_scalar(std::string_view text, std::size_t at) {
  // Called only on text already checked as valid UTF-8, so the lead byte alone gives the length
  // and the continuation bytes are there.
  const auto b0 = std::uint8_t(text[at]);
  if (b0 < 0x80) return {b0, 1};
  const std::size_t n = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : 2;
  // Keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three and 0x07 for four.
  char32_t c = b0 & (0x7F >> n);
  for (std::size_t i = 1; i < n; ++i) c = (c << 6) | (std::uint8_t(text[at + i]) & 0x3F);
  return {c, n};
}

bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

}  // namespace

std::optional<std::string> clean_profile_name(std::string_view text) {
  if (!basics::is_valid_utf8(text)) return std::nullopt;
  std::string kept;
  std::size_t count = 0, at = 0;
  // Only characters that are not control characters are counted, and the loop stops at 32 of them,
  // so the rest of the text is never read.
  while (at < text.size() && count < kLongestProfileName) {
    const auto [c, n] = next_scalar(text, at);
    if (!is_control(c)) {
      kept.append(text.substr(at, n));
      ++count;
    }
    at += n;
  }
  // Trimming comes after the cut, so a name can end up shorter than 32 characters.
  const std::string_view trimmed = basics::trim_unicode_space(kept);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

std::vector<ThemeProfile> parse_theme_profiles(std::string_view file_text) {
  std::vector<ThemeProfile> out;
  // One invalid byte anywhere gives an empty list, not just the loss of that line.
  if (!basics::is_valid_utf8(file_text)) return out;
  std::size_t start = 0;
  while (start < file_text.size() && out.size() < kMostProfiles) {
    const std::size_t end = file_text.find('\n', start);
    std::string_view line = file_text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // A CR before an LF is dropped, so CR LF line ends read the same as LF.
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    start = end == std::string_view::npos ? file_text.size() : end + 1;
    // The first tab splits the name from the code, so any later tab stays in the text given to the
    // decoder.
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) continue;
    auto name = clean_profile_name(line.substr(0, tab));
    if (!name) continue;
    // Codes without a dust piece take the launcher's dust.
    auto theme = decode_theme_code(line.substr(tab + 1), kLauncherDust);
    if (!theme) continue;
    out.push_back({std::move(*name), *theme});
  }
  return out;
}

std::string theme_profiles_text(std::span<const ThemeProfile> profiles) {
  std::string out;
  for (const ThemeProfile& p : profiles) {
    out += p.name;
    out += '\t';
    out += encode_theme_code(p.theme.backdrop, p.theme.dust);
    out += '\n';
  }
  return out;
}

ProfileSave add_or_replace_profile(std::vector<ThemeProfile>& profiles, std::string_view typed_name,
                                   const BackdropTheme& theme) {
  auto name = clean_profile_name(typed_name);
  if (!name) return {false, std::string(kTypeAName)};
  bool found = false;
  for (ThemeProfile& p : profiles) {
    // Only the first profile whose name matches is updated.
    if (same_name(p.name, *name)) {
      p.theme = theme;  // the stored name keeps its own capitals
      found = true;
      break;
    }
  }
  if (!found) {
    if (profiles.size() >= kMostProfiles)
      return {false, fmt::format("Up to {} profiles: delete one first.", kMostProfiles)};
    profiles.push_back({*name, theme});
  }
  // The status shows the cleaned typed name, not the stored one.
  return {true, fmt::format("Saved \"{}\".", *name)};
}

bool rename_profile(std::vector<ThemeProfile>& profiles, std::size_t index, std::string_view edited) {
  auto name = clean_profile_name(edited);
  // A name that cleans to nothing and an index outside the list both leave the list as it was.
  if (!name || index >= profiles.size()) return false;
  profiles[index].name = std::move(*name);
  return true;
}

bool delete_profile(std::vector<ThemeProfile>& profiles, std::size_t index) {
  if (index >= profiles.size()) return false;
  profiles.erase(profiles.begin() + std::ptrdiff_t(index));
  return true;
}

}  // namespace brusk::color_pick
