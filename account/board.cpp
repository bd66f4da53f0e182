/*
 * Reads, writes and holds the feature board. parse_board caps the text size, drops leading
 * byte-order marks and walks the document against two field tables. It refuses a version other
 * than 1, and more than the allowed number of distinct switches. board_json writes a board back
 * with keys in a fixed order. current_board and replace_board share one process-wide cell under a
 * reader-writer lock. While that cell is empty, current_board gives a default Board.
 */
#include "account/board.h"

#include <array>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <utility>

#include "account/wiping_text.h"
#include "brusk-basics/strict_json.h"

namespace brusk::account {
namespace {

using basics::JsonField;
using basics::JsonValue;

// Never destroyed: "live-board" may still swap it while the program ends.
struct BoardCell {
  std::shared_mutex lock;
  std::optional<Board> board;
};
BoardCell& board_cell() {
  static BoardCell* cell = new BoardCell;
  return *cell;
}

// The order of this table fixes the field indices the switch in parse_board relies on, with 0 for
// v through 6 for download_open; reordering it would send values to the wrong members.
constexpr std::array<JsonField, 7> kBoardFields{{{"v", true},
                                                 {"revision", false},
                                                 {"changed_at", false},
                                                 {"switches", false},
                                                 {"sign_up_open", false},
                                                 {"payments_open", false},
                                                 {"download_open", false}}};
constexpr std::array<JsonField, 2> kSwitchFields{{{"on", true}, {"staff_only", false}}};

}  // namespace

std::expected<Board, BoardError> parse_board(std::string_view text) {
  // The cap is checked on the raw text, so byte-order marks count toward it. Every leading mark is
  // then stripped, not only the first.
  if (text.size() > kBoardMaxBytes) return std::unexpected(BoardError{BoardError::Kind::TooLarge, {}, 0});
  while (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  // Keys outside the tables are skipped however often they stand, and a
  // switch name given again replaces the earlier entry; the record walk
  // refuses a key of the tables given twice.
  basics::JsonReadOptions options;
  options.repeated_keys = basics::RepeatedKeys::keep;
  auto document = basics::read_json_document(text, options);
  basics::JsonWalk walk(document);
  Board board;
  // An unreadable v becomes 0 through value_or, so it can never pass the version check as 1.
  std::uint64_t version = 1;
  std::size_t switch_count = 0;
  walk.record(
      walk.root(), "struct Board", kBoardFields,
      [&](std::size_t field, const JsonValue& v) {
        switch (field) {
          case 0: version = walk.unsigned_integer(v, UINT32_MAX, "u32").value_or(0); break;
          case 1: board.revision = walk.unsigned_integer(v, UINT64_MAX, "u64").value_or(0); break;
          case 2: board.changed_at = walk.unsigned_integer(v, UINT64_MAX, "u64").value_or(0); break;
          case 3:
            // A switches value that is not an object marks the walk failed, and that error is
            // returned after the walk.
            if (!v.is_object()) {
              walk.fail_type(v, "a map");
              break;
            }
            for (const auto& member : v.members) {
              Switch s;
              walk.record(
                  member.value, "struct Switch", kSwitchFields,
                  [&](std::size_t f, const JsonValue& sv) {
                    auto flag = walk.boolean(sv);
                    // Index 0 sets on and index 1 sets staff_only, so a switch without staff_only
                    // keeps the Switch default for it.
                    if (flag) (f == 0 ? s.on : s.staff_only) = *flag;
                  },
                  basics::UnknownKeys::skip);
              if (!walk.ok()) break;
              // Assigning by name lets a later entry with the same name replace the earlier one.
              board.switches[member.key] = s;
            }
            // Counting after the walk makes {"a":{...},"a":{...}} one switch toward
            // kBoardMaxSwitches.
            switch_count = board.switches.size();  // a repeated name is one switch
            break;
          case 4: board.sign_up_open = walk.boolean(v).value_or(false); break;
          case 5: board.payments_open = walk.boolean(v).value_or(false); break;
          case 6: board.download_open = walk.boolean(v).value_or(false); break;
        }
      },
      basics::UnknownKeys::skip);
  // A walk error takes precedence over the type, version and count checks below.
  if (auto error = walk.error()) return std::unexpected(BoardError{BoardError::Kind::Json, error->message(), 0});
  if (!walk.root().is_object()) {
    // A top-level value of another kind: worded by the walk when it reads one.
    return std::unexpected(BoardError{BoardError::Kind::Json, "invalid type, expected struct Board", 0});
  }
  // The version read is carried in the error, so v = 2 gives a Version error holding 2.
  if (version != 1) return std::unexpected(BoardError{BoardError::Kind::Version, {}, version});
  if (switch_count > kBoardMaxSwitches) return std::unexpected(BoardError{BoardError::Kind::TooManySwitches, {}, 0});
  board.v = 1;
  return board;
}

std::string board_json(const Board& board) {
  // Keys are written in a fixed order, and every switch writes both on and staff_only. Switches
  // follow the map's iteration order, and names are escaped by append_json_string.
  std::string out = "{\"v\":" + std::to_string(board.v) + ",\"revision\":" + std::to_string(board.revision) +
                    ",\"changed_at\":" + std::to_string(board.changed_at) + ",\"switches\":{";
  bool first = true;
  for (const auto& [name, s] : board.switches) {
    if (!first) out += ',';
    first = false;
    append_json_string(out, name);
    out += s.on ? ":{\"on\":true" : ":{\"on\":false";
    out += s.staff_only ? ",\"staff_only\":true}" : ",\"staff_only\":false}";
  }
  auto flag = [](bool b) { return b ? "true" : "false"; };
  out += std::string("},\"sign_up_open\":") + flag(board.sign_up_open) + ",\"payments_open\":" +
         flag(board.payments_open) + ",\"download_open\":" + flag(board.download_open) + "}";
  return out;
}

Board current_board() {
  auto& cell = board_cell();
  std::shared_lock guard(cell.lock);
  // Readers take a copy under the shared lock, so a later replace_board does not change a board
  // already handed out.
  return cell.board ? *cell.board : Board{};
}

void replace_board(Board board) {
  auto& cell = board_cell();
  // The old board is moved out under the lock but destroyed only when the function returns, after
  // the lock has been released.
  std::optional<Board> old;
  {
    std::unique_lock guard(cell.lock);
    old = std::exchange(cell.board, std::move(board));
  }
}

}  // namespace brusk::account
