#pragma once
// The features board: the service's switches for the launcher, one
// process-wide value behind a read-write lock.
#include <cstdint>
#include <expected>
#include <map>
#include <string>
#include <string_view>

namespace brusk::account {

struct Switch {
  bool on = false;
  bool staff_only = false;
  bool operator==(const Switch&) const = default;
};

struct Board {
  std::uint32_t v = 1;
  std::uint64_t revision = 0;
  std::uint64_t changed_at = 0;
  std::map<std::string, Switch> switches;  // ascending byte order of names
  bool sign_up_open = false;
  bool payments_open = false;
  bool download_open = false;
  bool operator==(const Board&) const = default;
};

struct BoardError {
  enum class Kind : std::uint8_t { TooLarge, Json, Version, TooManySwitches } kind = Kind::Json;
  std::string message;     // Json: the reader's message with its position
  std::uint64_t value = 0;  // Version: the value of `v`
  bool operator==(const BoardError&) const = default;
};

inline constexpr std::size_t kBoardMaxBytes = 65536;
inline constexpr std::size_t kBoardMaxSwitches = 128;

// Reads a features-board text (at most 65536 bytes; leading byte-order marks
// skipped).
std::expected<Board, BoardError> parse_board(std::string_view text);

// The compact written form of `features.json`.
std::string board_json(const Board& board);

// A copy of the process-wide board; the default board until one is stored.
Board current_board();
// Replaces the process-wide board whole (start-up load and "live-board").
void replace_board(Board board);

}  // namespace brusk::account
