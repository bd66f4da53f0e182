/*
 * Loads game art by name. The sealed own-content folder is used when the name's type is one the
 * game seals and a folder index exists; otherwise the plain file under the add-on folders is read.
 * ArtIndexCache reads each game folder's index texts once through its SealedReader and keeps the
 * result, even when it is none, keyed by a normalised folder path. The program-wide cache sits
 * behind a mutex: install_sealed_reader replaces it whole, and the free functions take a
 * shared_ptr copy under the lock before calling into it.
 */
#include "brusk-news/content_art.h"

#include <algorithm>
#include <limits>

#include "brusk-news/game_files.h"

namespace brusk::news {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSealedTypes[] = {".tga", ".png", ".webp", ".blp", ".jpg", ".jpeg", ".wav",
                                             ".ogg", ".mp3", ".gltf", ".glb", ".bin", ".m2"};

// Only ASCII A to Z are lowered; other bytes, including UTF-8 sequences, pass through unchanged.
std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// A sealed file is named by the index; it must be a file of the own-content
// folder itself, never a path that leads elsewhere.
bool is_plain_file_name(std::string_view name) {
  // The explicit length 3 keeps the NUL byte in the set, which a plain string literal would end
  // at.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

// Game folders are compared part by part: "a/./b/" is the folder "a/b".
fs::path folder_key(const fs::path& folder) {
  fs::path key;
  bool first = true;
  for (const fs::path& part : folder) {
    // The first part is kept as it is, while later empty parts from trailing separators and later
    // "." parts are dropped.
    if (!first && (part.empty() || part == ".")) continue;
    key /= part;
    first = false;
  }
  return key;
}

std::mutex& program_lock() {
  static std::mutex lock;
  return lock;
}

std::shared_ptr<ArtIndexCache>& program_cache_slot() {
  // The first cache has a reader with no operations, so no index is read until one is installed.
  static std::shared_ptr<ArtIndexCache> cache = std::make_shared<ArtIndexCache>(SealedReader{});
  return cache;
}

std::shared_ptr<ArtIndexCache> program_cache() {
  std::lock_guard guard(program_lock());
  return program_cache_slot();
}

}  // namespace

fs::path own_content_folder(const fs::path& game_folder) { return game_folder / "bin" / "own-content"; }

std::string content_art_key(std::string_view name) {
  std::string key = "brusk-settings/AddOns/";
  key += name;
  std::replace(key.begin(), key.end(), '\\', '/');
  return key;
}

bool is_sealed_type(std::string_view lower_key) {
  return std::any_of(std::begin(kSealedTypes), std::end(kSealedTypes),
                     [&](std::string_view type) { return lower_key.ends_with(type); });
}

std::shared_ptr<const ArtIndex> ArtIndexCache::read_art_index(const fs::path& game_folder) {
  const fs::path key = folder_key(game_folder);
  std::lock_guard guard(lock_);
  if (auto it = indexes_.find(key); it != indexes_.end()) return it->second;

  const fs::path folder = own_content_folder(key);
  std::vector<SealedArtEntry> entries;
  // Both index texts feed one entry list, and a missing text is passed on as empty.
  if (reader_.read_sealed_text && reader_.read_sealed_art_index) {
    for (std::string_view name : {std::string_view("index"), std::string_view("art-index")}) {
      auto text = reader_.read_sealed_text(folder, name);
      reader_.read_sealed_art_index(text ? *text : std::string_view(), entries);
    }
  }
  std::shared_ptr<const ArtIndex> index;
  if (!entries.empty()) {
    auto made = std::make_shared<ArtIndex>();
    made->own_content_folder = folder;
    // A later entry with the same lower-cased key replaces an earlier one, so "art-index"
    // overrides "index".
    for (SealedArtEntry& entry : entries) made->files.insert_or_assign(ascii_lower(entry.key), std::move(entry.file));
    index = std::move(made);
  }
  // A null result is stored too, so a folder without entries isn't read again.
  indexes_.emplace(key, index);
  return index;
}

std::optional<std::string> ArtIndexCache::load_content_art(const fs::path& game_folder, std::string_view name,
                                                           std::size_t cap) {
  const std::string lower_key = ascii_lower(content_art_key(name));
  if (auto index = read_art_index(game_folder); index && is_sealed_type(lower_key)) {
    auto it = index->files.find(lower_key);
    // A sealed-type name on an indexed folder returns none here rather than falling back to a
    // plain file.
    if (it == index->files.end() || !is_plain_file_name(it->second) || !reader_.open_sealed_file) return std::nullopt;
    // The addition saturates at the size_t maximum instead of wrapping when cap is near it.
    const std::size_t file_cap = cap > std::numeric_limits<std::size_t>::max() - reader_.largest_overhead
                                     ? std::numeric_limits<std::size_t>::max()
                                     : cap + reader_.largest_overhead;
    auto bytes = read_file_bytes(index->own_content_folder / it->second, file_cap);
    if (!bytes) return std::nullopt;
    auto content = reader_.open_sealed_file(*bytes);
    // The opened content is held to cap itself; the raw file was allowed the extra overhead.
    if (!content || content->size() > cap) return std::nullopt;
    return content;
  }
  auto path = join_content_path(game_folder, name);
  if (!path) return std::nullopt;
  return read_file_bytes(*path, cap);
}

void install_sealed_reader(SealedReader reader) {
  // The new cache is built before the lock is taken.
  auto cache = std::make_shared<ArtIndexCache>(std::move(reader));
  std::lock_guard guard(program_lock());
  program_cache_slot() = std::move(cache);
}

std::shared_ptr<const ArtIndex> read_art_index(const fs::path& game_folder) {
  return program_cache()->read_art_index(game_folder);
}

std::optional<std::string> load_content_art(const fs::path& game_folder, std::string_view name, std::size_t cap) {
  return program_cache()->load_content_art(game_folder, name, cap);
}

}  // namespace brusk::news
