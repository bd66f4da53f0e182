/*
 * Maps a news picture name to one file under the game folder and names its texture. An "art:" name
 * is split by art_parts into checked parts joined under the game folder; any other name must be a
 * bare file name under data/news.
 */
#include "brusk-news/news_pictures.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <vector>

namespace brusk::news {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kArtPrefix = "art:";
constexpr std::string_view kWebPrefix = "https://";

// Lowers case with ICU's root locale so the ".png" test matches any case, such as "A.PNG".
std::string lower_case(std::string_view text) {
  std::string out;
  icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())))
      .toLower(icu::Locale::getRoot())
      .toUTF8String(out);
  return out;
}

// The parts of an art path, or none when the path is not one.
std::optional<std::vector<std::string_view>> art_parts(std::string_view path) {
  const std::string lower = lower_case(path);
  if (lower.size() < 4 || lower.size() > 200 || !lower.ends_with(".png")) return std::nullopt;
  if (path.starts_with('/')) return std::nullopt;
  // The explicit length 3 keeps the NUL in the set; the literal alone would end before it.
  if (path.find_first_of(std::string_view(":\\\0", 3)) != std::string_view::npos) return std::nullopt;
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = path.find('/', start);
    const std::string_view part = path.substr(start, end == std::string_view::npos ? end : end - start);
    // Empty parts refuse doubled slashes, as in "a//b.png".
    if (part.empty() || part == "." || part == "..") return std::nullopt;
    parts.push_back(part);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return parts;
}

}  // namespace

std::optional<fs::path> news_picture_path(const fs::path& game_folder, std::string_view name) {
  if (name.empty()) return std::nullopt;
  // A bare "art:" skips this branch and is refused below for its colon.
  if (name.starts_with(kArtPrefix) && name.size() > kArtPrefix.size()) {
    if (auto parts = art_parts(name.substr(kArtPrefix.size()))) {
      fs::path path = game_folder;
      for (std::string_view part : *parts) path /= fs::path(part);
      return path;
    }
  }
  // A refused art name falls through here, where its ":" refuses it.
  if (name.size() >= kWebPrefix.size() && name.starts_with(kWebPrefix)) return std::nullopt;
  if (name.find_first_of(std::string_view("/:\\\0", 4)) != std::string_view::npos) return std::nullopt;
  if (name == "." || name == "..") return std::nullopt;
  return game_folder / "data" / "news" / fs::path(name);
}

std::string news_texture_name(std::string_view name) {
  std::string texture = "news-";
  texture += name;
  return texture;
}

}  // namespace brusk::news
