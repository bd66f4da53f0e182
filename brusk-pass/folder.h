#pragma once
// The pass folder: the one channel between the launcher and the running game.
// Every file is a whole, small UTF-8 text, replaced whole through a temporary
// file and a rename, so a reader sees the old file or the new one, never a part.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "brusk-basics/io_error.h"
#include "brusk-pass/online.h"

namespace brusk::pass {

// Largest file of the pass folder.
inline constexpr std::size_t kPassFileCap = 4096;

// The folder this run uses: the launch option when given, else
// BRUSK_PASS_DIR when set and not empty, else `pass` under the user root;
// none without any of them.
std::optional<std::filesystem::path> resolve_pass_folder(
    const std::optional<std::filesystem::path>& option,
    const std::optional<std::filesystem::path>& user_root);

// The pass folder every reader and writer of this run uses: the process-wide
// folder start-up set (brusk-basics/user_folder.h, from resolve_pass_folder),
// else, in a process that never set one, BRUSK_PASS_DIR or `pass` under the
// user root; none when there is no user root.
std::optional<std::filesystem::path> pass_folder_path();

// The file's text; none when it does not exist; an error when it cannot be
// read, holds more than 4096 bytes ("too long for the pass folder") or is not
// UTF-8 ("not text").
std::expected<std::optional<std::string>, basics::IoError> read_pass_file(
    const std::filesystem::path& folder, std::string_view name);

// Writes the file whole through "." + name + "." + 32 random digits + ".tmp"
// and a rename; over 4096 bytes fails with "too long for the pass folder" and
// touches nothing. Makes the folder when it is missing, readable by the user
// only (0700). `mode`: the new file's permission bits; passes and other
// secrets are written with kSecretMode.
std::expected<void, basics::IoError> write_pass_file(const std::filesystem::path& folder,
                                                      std::string_view name, std::string_view bytes,
                                                      unsigned mode = 0644);

// The launcher's only way to write into the pass folder: refuses with
// "linked pass folder" when the folder, its parent or an existing file of that
// name is a link, then writes through write_pass_file.
std::expected<void, basics::IoError> write_pass_folder_file(const std::filesystem::path& folder,
                                                             std::string_view name,
                                                             std::string_view bytes, unsigned mode = 0644);

// The mode of the pass folder's secrets (play, lobby, trade, access and
// social passes, a hosted lobby's code): the user's alone, as the game runs
// as the same user.
inline constexpr unsigned kSecretMode = 0600;

// Makes the launcher's own pass folder readable by the user only: made with
// mode 0700 when missing, an existing folder of the user's brought down to
// 0700. A link is refused.
std::expected<void, basics::IoError> keep_pass_folder_private(const std::filesystem::path& folder);

// Deletes the file; a missing file is success.
std::expected<void, basics::IoError> remove_pass_file(const std::filesystem::path& folder,
                                                       std::string_view name);

// The key=value line rules: 1 to 4096 bytes ending in a newline, exactly one
// line per key in order, each value 1 to 64 bytes of letters, digits, "-",
// "." and "_". The values in key order, or none.
std::optional<std::vector<std::string>> read_pass_fields(std::string_view text,
                                                          std::span<const std::string_view> keys);

// Trims white space, upper-cases ASCII letters; 4 to 12 characters of A-Z and
// 0-9, or none.
std::optional<std::string> normalize_lobby_code(std::string_view text);

struct StartNumber {
  std::string start;                   // 32 lower-case hexadecimal digits
  std::vector<std::uint32_t> version;  // 1 to 4 numbers
  bool operator==(const StartNumber&) const = default;
};

enum class LobbyRole : std::uint8_t { Host, Guest };
std::string_view lobby_role_word(LobbyRole role);

struct LobbyRequest {
  std::uint64_t id = 0;
  std::string lobby;
  LobbyRole role = LobbyRole::Guest;
  bool operator==(const LobbyRequest&) const = default;
};

struct TradeRequest {
  std::uint64_t id = 0;
  std::string install;  // 64 lower-case hexadecimal digits
  bool operator==(const TradeRequest&) const = default;
};

struct RegrantRequest {
  std::uint64_t id = 0;
  bool operator==(const RegrantRequest&) const = default;
};

// Readers of the game-written files. The first two give none for a missing
// file or one that breaks a rule and an error when it cannot be read; the
// request readers drop read errors too.
std::expected<std::optional<OnlineState>, basics::IoError> read_online_state(
    const std::filesystem::path& folder);
std::expected<std::optional<StartNumber>, basics::IoError> read_start_number(
    const std::filesystem::path& folder);
std::optional<LobbyRequest> read_lobby_request(const std::filesystem::path& folder);
std::optional<TradeRequest> read_trade_request(const std::filesystem::path& folder);
std::optional<RegrantRequest> read_regrant_request(const std::filesystem::path& folder);

// The start of start-number.txt only when it differs from the last one
// handled; and the start alone, or none.
std::optional<StartNumber> read_new_start_number(const std::filesystem::path& folder,
                                                 std::optional<std::string_view> last_handled);
std::optional<std::string> start_number_or_none(const std::filesystem::path& folder);

// social-pass.txt follows the signed-in player's social pass: written when
// given a text (only the user may read it: it is a bearer pass), removed when
// given none. Links are refused like every other
// pass-folder write. The folder-less form uses the run's pass folder and does
// nothing before one is set.
std::expected<void, basics::IoError> write_social_pass(const std::filesystem::path& folder,
                                                        std::optional<std::string_view> pass);
std::expected<void, basics::IoError> write_social_pass(std::optional<std::string_view> pass);

// The names of the pass folder's files.
namespace files {
inline constexpr std::string_view kStartNumber = "start-number.txt";
inline constexpr std::string_view kLobbyRequest = "lobby-request.txt";
inline constexpr std::string_view kTradeRequest = "trade-request.txt";
inline constexpr std::string_view kRegrantRequest = "regrant-request.txt";
inline constexpr std::string_view kOnlineState = "online-state.txt";
inline constexpr std::string_view kPlayPass = "play-pass.txt";
inline constexpr std::string_view kLobbyPass = "lobby-pass.txt";
inline constexpr std::string_view kTradePass = "trade-pass.txt";
inline constexpr std::string_view kAccessPass = "access-pass.txt";
inline constexpr std::string_view kSocialPass = "social-pass.txt";
inline constexpr std::string_view kNotice = "notice.txt";
inline constexpr std::string_view kLauncherStatus = "launcher-status.txt";
inline constexpr std::string_view kHostedLobbyCode = "hosted-lobby-code.txt";
inline constexpr std::string_view kServerRecord = "server-record.txt";
inline constexpr std::string_view kHomeLinkSecret = "home-link-secret.txt";
inline constexpr std::string_view kFeatures = "features.json";
inline constexpr std::string_view kNews = "news.json";
}  // namespace files

// The pass-folder files that crash reports never pack.
std::span<const std::string_view> private_pass_files();

}  // namespace brusk::pass
