#pragma once
// The game's data pack (".bruskpack"): its header and index, read to check
// that the pack is whole before a start. The entries' bytes are the game's.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "format/plan.h"

namespace brusk::pack {

struct PackEntry {
  std::string name;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;

  bool operator==(const PackEntry&) const = default;
};

struct DataPackIndex {
  std::vector<PackEntry> entries;
  // pack_name_key of a name -> the first entry with that key.
  std::unordered_map<std::string, std::size_t> by_key;
  bool is_format_2 = false;
};

enum class PackErrorKind : std::uint8_t { ReadFailed, BadMagic, BadFormat, Damaged, BadFlags };

struct PackError {
  PackErrorKind kind = PackErrorKind::Damaged;
  std::string text;         // the system's error, or what rule was broken
  std::uint32_t format = 0;  // for BadFormat

  bool operator==(const PackError&) const = default;
};

inline constexpr std::uint64_t pack_min_size = 32;
inline constexpr std::uint64_t pack_max_size = 536870912;
inline constexpr std::uint64_t pack_max_index = 67108864;

// Fills `out` with the bytes at `offset`, or answers the system's error
// (also when the file ends first).
using PackReader = std::function<std::expected<void, std::string>(std::uint64_t offset, std::span<std::uint8_t> out)>;


// Reads the header and the whole index through `read`.
std::expected<DataPackIndex, PackError> parse_pack_index(const PackReader& read, std::uint64_t file_size);
// Through an open file descriptor.
std::expected<DataPackIndex, PackError> parse_pack_index(int fd, std::uint64_t file_size);
// Over bytes in memory.
std::expected<DataPackIndex, PackError> parse_pack_index(std::span<const std::uint8_t> bytes);

// "/" becomes "\", ASCII letters lower case, other bytes as they are.
std::string pack_name_key(std::string_view name);

// What the data check needs of the game start: its link-refusing join, the
// holding of folders for the whole start (the start keeps the handles), and
// opening a file held against writes, moves and deletes.
class StartHolds {
 public:
  virtual ~StartHolds() = default;
  virtual std::expected<std::filesystem::path, std::string> join_refusing_links(const std::filesystem::path& folder,
                                                                               std::string_view relative) = 0;
  virtual std::expected<void, std::string> pin_game_folders(const std::filesystem::path& folder) = 0;
  // An open file descriptor that the caller closes.
  virtual std::expected<int, std::string> hold_file_open(const std::filesystem::path& file) = 0;
};

// Holds the game folder, the pack's folder and the plan's held folders, then
// checks the pack named by the plan. The answer on failure is one short
// message for the start to put into its own sentence.
std::expected<void, std::string> read_pack_index(StartHolds& holds, const std::filesystem::path& game_folder,
                                                 const format::StartPlan& plan);

}  // namespace brusk::pack
