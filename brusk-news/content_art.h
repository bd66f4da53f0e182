#pragma once
// Game files by their game-relative name: from the game's sealed own content
// ("bin/own-content", listed by its art index) when the file type is one the
// game seals, else from the plain file under the add-on folders.
//
// The sealed containers, their cipher and the index texts belong to the
// sealed-file reader of the game start; this code reaches them only through
// the three operations of `SealedReader`, which start-up installs. Until one
// is installed no folder has an index, and every name is read as a plain
// file.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace brusk::news {

// One line of an index text: a content key and the sealed file holding it.
struct SealedArtEntry {
  std::string key;
  std::string file;
};

struct SealedReader {
  // The text of a named sealed text ("index", "art-index") of a folder.
  std::function<std::optional<std::string>(const std::filesystem::path& folder, std::string_view name)>
      read_sealed_text;
  // Adds the entries of an index text.
  std::function<void(std::string_view text, std::vector<SealedArtEntry>& entries)> read_sealed_art_index;
  // The content of a sealed file's bytes; none when they are not one.
  std::function<std::optional<std::string>(std::string_view file_bytes)> open_sealed_file;
  // The most bytes a sealed file holds beyond its content (header, names,
  // cipher padding): a file larger than the caller's cap plus this cannot
  // hold content within the cap, and is refused before it is read.
  std::size_t largest_overhead = 0;
};

struct ArtIndex {
  std::filesystem::path own_content_folder;
  std::unordered_map<std::string, std::string> files;  // lower-case content key -> sealed file name
};

// The own-content folder under a game folder.
std::filesystem::path own_content_folder(const std::filesystem::path& game_folder);

// "brusk-settings/AddOns/" and the name, every "\" turned into "/"; the
// index lists keys in lower case (ASCII letters).
std::string content_art_key(std::string_view name);

// True when the lower-cased key ends with a type the game seals.
bool is_sealed_type(std::string_view lower_key);

// One cache of art indexes by game folder (compared part by part); a folder
// without usable index texts is kept as none and not tried again.
class ArtIndexCache {
 public:
  explicit ArtIndexCache(SealedReader reader) : reader_(std::move(reader)) {}

  // The folder's index, read at most once. The lock is held while the index
  // texts are read, so a second caller for the folder waits for the result.
  std::shared_ptr<const ArtIndex> read_art_index(const std::filesystem::path& game_folder);

  // The bytes of the game file with the name (written with "\" or "/"), at
  // most `cap` bytes of content, or none.
  std::optional<std::string> load_content_art(const std::filesystem::path& game_folder, std::string_view name,
                                              std::size_t cap);

 private:
  SealedReader reader_;
  std::mutex lock_;
  std::map<std::filesystem::path, std::shared_ptr<const ArtIndex>> indexes_;
};

// Installs the sealed-file reader for the whole program and forgets every
// index read before (they were read without one).
void install_sealed_reader(SealedReader reader);

// The program-wide cache's forms of the two operations.
std::shared_ptr<const ArtIndex> read_art_index(const std::filesystem::path& game_folder);
std::optional<std::string> load_content_art(const std::filesystem::path& game_folder, std::string_view name,
                                            std::size_t cap);

}  // namespace brusk::news
