#pragma once
// What a start holds while it runs: the game folders held open, the data
// pack opened, and the link-refusing join every game-folder path goes
// through. On Linux an open folder does not stop a rename or delete as it
// does on Windows; holding still pins the folders a start has checked to the
// ones it uses (links refused on the way down, every step opened without
// following one).
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "brusk-pack/pack_index.h"

namespace brusk::start {

// Joins a package path under the folder: the package path check's message
// unchanged, "linked game folders are not supported" for a linked folder,
// "linked package paths are not supported ('{}')" for a linked part.
std::expected<std::filesystem::path, std::string> join_refusing_links(const std::filesystem::path& folder,
                                                                      std::string_view relative);

enum class HoldAs : std::uint8_t { Folder, File };
// An open descriptor of the path, never through a link. Messages: "a game
// folder could not be held open", "a game folder could not be checked",
// "linked game folders are refused", "a game path has the wrong type".
std::expected<int, std::string> hold_path_open(const std::filesystem::path& path, HoldAs as);

// Descriptors held for the rest of a start; closed when it is destroyed.
class HeldHandles {
 public:
  HeldHandles() = default;
  HeldHandles(const HeldHandles&) = delete;
  HeldHandles& operator=(const HeldHandles&) = delete;
  ~HeldHandles();
  void add(int fd) { fds_.push_back(fd); }
  std::size_t size() const { return fds_.size(); }

 private:
  std::vector<int> fds_;
};

// Holds every folder from "/" down to `folder`. Refuses a path that is not
// absolute ("the game folder must be a normal local folder"), one with an
// unclear part ("the game folder's path is ambiguous") and one on a network
// file system ("network drives are not supported").
std::expected<void, std::string> pin_game_folders(HeldHandles& held, const std::filesystem::path& folder);

// The data check's view of the above.
class GameHolds final : public pack::StartHolds {
 public:
  explicit GameHolds(HeldHandles& held) : held_(held) {}
  std::expected<std::filesystem::path, std::string> join_refusing_links(const std::filesystem::path& folder,
                                                                       std::string_view relative) override;
  std::expected<void, std::string> pin_game_folders(const std::filesystem::path& folder) override;
  std::expected<int, std::string> hold_file_open(const std::filesystem::path& file) override;

 private:
  HeldHandles& held_;
};

}  // namespace brusk::start
