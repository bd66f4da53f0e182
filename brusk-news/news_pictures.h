#pragma once
// Which file a news item's picture name may be read from, and the picture
// cache the Home cards, posts and the Patch Notes plaque share. A news
// picture name comes from the service or the game's news file, so it may
// never reach outside the game folder's allowed files nor the network, and it
// never shares a cache entry with a built-in picture of the same name.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "brusk-news/game_files.h"

namespace brusk::news {

inline constexpr std::size_t kNewsPictureCap = 8 * 1024 * 1024;

// The file a picture name names, or none for a refused name:
//  - "art:" and a relative path with "/" between its parts ending in ".png"
//    (compared without case): the game folder joined with the parts;
//  - a bare file name: "data/news/<name>" under the game folder.
// Web addresses, "." and "..", and names holding "/", ":", "\" or NUL
// outside the art form are refused.
std::optional<std::filesystem::path> news_picture_path(const std::filesystem::path& game_folder,
                                                       std::string_view name);

// The texture name a decoded news picture gets: "news-" and the whole name.
std::string news_texture_name(std::string_view name);

enum class PictureSource : std::uint8_t { builtin, news };

struct PictureKey {
  PictureSource source = PictureSource::builtin;
  std::string name;  // the whole name as written

  bool operator==(const PictureKey&) const = default;
};

struct PictureKeyHash {
  std::size_t operator()(const PictureKey& key) const {
    return std::hash<std::string>{}(key.name) ^ (static_cast<std::size_t>(key.source) * 0x9E3779B97F4A7C15ull);
  }
};

inline PictureKey builtin_picture_key(std::string_view name) { return {PictureSource::builtin, std::string(name)}; }
inline PictureKey news_picture_key(std::string_view name) { return {PictureSource::news, std::string(name)}; }

// Name to optional texture, filled once per name for the window's life; a
// picture that could not be had is kept as none so it is tried only once.
// `Texture` is a copyable handle; a lookup answers a new copy.
template <class Texture>
class PictureCache {
 public:
  // Decodes picture bytes into a texture with the given texture name.
  using Decode = std::function<std::optional<Texture>(std::string_view texture_name, std::string_view bytes)>;
  using Make = std::function<std::optional<Texture>()>;

  // A news item's picture. Without a game folder or a name, and for a refused
  // name, none and nothing kept. A hit costs one lookup and no file access.
  std::optional<Texture> news_picture(const std::optional<std::filesystem::path>& game_folder,
                                      const std::optional<std::string>& name, const Decode& decode) {
    if (!game_folder || !name || name->empty()) return std::nullopt;
    // Only names that passed the rules are ever kept, so a hit needs no check.
    PictureKey key = news_picture_key(*name);
    if (auto it = entries_.find(key); it != entries_.end()) return it->second;
    auto path = news_picture_path(*game_folder, *name);
    if (!path) return std::nullopt;
    std::optional<Texture> made;
    if (auto bytes = read_file_bytes(*path, kNewsPictureCap)) made = decode(news_texture_name(*name), *bytes);
    return entries_.emplace(std::move(key), std::move(made)).first->second;
  }

  // A built-in picture, made once under its own name.
  std::optional<Texture> builtin_picture(std::string_view name, const Make& make) {
    PictureKey key = builtin_picture_key(name);
    if (auto it = entries_.find(key); it != entries_.end()) return it->second;
    return entries_.emplace(std::move(key), make()).first->second;
  }

  bool contains(const PictureKey& key) const { return entries_.contains(key); }
  std::size_t size() const { return entries_.size(); }
  // Drops every entry (and with it every texture handle the cache holds).
  void clear() { entries_.clear(); }

 private:
  std::unordered_map<PictureKey, std::optional<Texture>, PictureKeyHash> entries_;
};

}  // namespace brusk::news
