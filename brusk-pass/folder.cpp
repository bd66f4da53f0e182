/*
 * Reads and writes the small text files of the pass folder. Every reader goes through
 * read_pass_file, which caps the size and checks UTF-8. The key=value readers then run
 * read_pass_fields with a fixed key list, check each value's own shape and build a record. Writers
 * check the size cap, make the folder at 0700 when it is missing and hand a hidden, randomly named
 * temporary to basics::write_file_atomically; write_pass_folder_file refuses links first. A
 * missing file is never an error for the readers or for remove_pass_file, and a file that breaks a
 * rule reads as none.
 */
#include "brusk-pass/folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "brusk-basics/files.h"
#include "brusk-basics/text.h"
#include "brusk-basics/user_folder.h"
#include "brusk-pass/text.h"

namespace brusk::pass {
namespace fs = std::filesystem;
using basics::IoError;

namespace {

// One message for both the read and the write refusal, so callers see the same text on either side
// of the 4096-byte cap.
constexpr std::string_view kTooLong = "too long for the pass folder";

// Allowed value bytes keep '=', spaces, newlines and every non-ASCII byte out, so a value can
// never split or span a line.
bool is_value_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_';
}

// Turns both a read error and a missing file into none, so the request readers cannot tell a
// broken folder from an empty one.
std::optional<std::vector<std::string>> read_fields_of(const fs::path& folder, std::string_view name,
                                                       std::span<const std::string_view> keys) {
  auto text = read_pass_file(folder, name);
  if (!text || !*text) return std::nullopt;
  return read_pass_fields(**text, keys);
}

// Parses a decimal byte with an optional leading '+': "+3" gives 3, "256" fails once v reaches
// 256, and "", "+" or "-1" give none. Checking after each digit keeps v at or below 2559, so it
// cannot overflow.
std::optional<std::uint8_t> parse_attempt(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  unsigned v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + unsigned(c - '0');
    if (v > 255) return std::nullopt;
  }
  return static_cast<std::uint8_t>(v);
}

}  // namespace

std::optional<fs::path> resolve_pass_folder(const std::optional<fs::path>& option,
                                            const std::optional<fs::path>& user_root) {
  // An empty option counts as not given and falls through to the environment.
  if (option && !option->empty()) return option;
  // An empty BRUSK_PASS_DIR is skipped in the same way.
  if (const char* env = std::getenv("BRUSK_PASS_DIR"); env && *env) return fs::path(env);
  if (user_root) return *user_root / "pass";
  return std::nullopt;
}

std::optional<fs::path> pass_folder_path() {
  // A folder from basics::process_pass_folder is used as it is; only without one are the
  // environment and the user root consulted, with no launch option.
  if (auto folder = basics::process_pass_folder()) return folder;
  return resolve_pass_folder(std::nullopt, basics::user_root_folder());
}

std::expected<std::optional<std::string>, IoError> read_pass_file(const fs::path& folder,
                                                                  std::string_view name) {
  const fs::path path = folder / name;
  // O_CLOEXEC keeps the descriptor out of any child process started while the file is open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // Only a missing file is an empty result; any other open failure, such as permission denied,
    // is an error.
    if (errno == ENOENT) return std::optional<std::string>{};
    return std::unexpected(IoError::last());
  }
  // One byte past the cap is read, so an oversized file is caught without reading all of it: a
  // 5000-byte file fills 4097 bytes, got exceeds 4096 and the read is refused.
  std::string out(kPassFileCap + 1, '\0');
  std::size_t got = 0;
  while (got < out.size()) {
    const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
    if (n < 0) {
      // An interrupted read is retried.
      if (errno == EINTR) continue;
      if (errno == EPIPE) break;
      // The error is captured before close so that close cannot change errno.
      const IoError e = IoError::last();
      ::close(fd);
      return std::unexpected(e);
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (got > kPassFileCap) return std::unexpected(IoError::own(std::string(kTooLong)));
  // Drops the zero padding beyond the bytes actually read.
  out.resize(got);
  // An empty file passes and is returned as an empty string, not as none.
  if (!basics::is_valid_utf8(out)) return std::unexpected(IoError::own("not text"));
  return std::optional<std::string>(std::move(out));
}

std::expected<void, IoError> write_pass_file(const fs::path& folder, std::string_view name,
                                             std::string_view bytes, unsigned mode) {
  // Checked first, so a write that would fail never creates the folder.
  if (bytes.size() > kPassFileCap) return std::unexpected(IoError::own(std::string(kTooLong)));
  std::error_code ec;
  if (!fs::exists(folder, ec)) {
    // The folder holds passes: made for the user alone.
    if (const fs::path parent = folder.parent_path(); !parent.empty()) fs::create_directories(parent, ec);
    if (ec) return std::unexpected(IoError::from_errno(ec.value()));
    // EEXIST is accepted because another process may make the folder between the exists check and
    // mkdir.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::unexpected(IoError::last());
  }
  // (Appended: "." + a string makes g++ 12 at -O3 warn falsely, GCC bug 105329.)
  const fs::path temporary = folder / std::string(".").append(name).append(".").append(random_hex32()).append(".tmp");
  // The temporary sits in the target's own folder, and its random hex part keeps concurrent
  // writers of the same name apart.
  return basics::write_file_atomically(folder / name, temporary, bytes, mode);
}

std::expected<void, IoError> write_pass_folder_file(const fs::path& folder, std::string_view name,
                                                    std::string_view bytes, unsigned mode) {
  const fs::path parent = folder.parent_path();
  // Example: for folder /home/u/.brusk/pass and name play-pass.txt, the tests cover .brusk, pass
  // and pass/play-pass.txt; links higher up are not examined.
  if (basics::is_link(folder) || (!parent.empty() && basics::is_link(parent)) ||
      basics::is_link(folder / name))
    return std::unexpected(IoError::own("linked pass folder"));
  return write_pass_file(folder, name, bytes, mode);
}

std::expected<void, IoError> keep_pass_folder_private(const fs::path& folder) {
  struct stat st {};
  // lstat rather than stat, so a symbolic link is seen as a link and not as its target.
  if (::lstat(folder.c_str(), &st) != 0) {
    // Any failure except a missing folder is reported; a missing folder is made here and needs no
    // mode check because mkdir asks for 0700.
    if (errno != ENOENT) return std::unexpected(IoError::last());
    std::error_code ec;
    if (const fs::path parent = folder.parent_path(); !parent.empty()) fs::create_directories(parent, ec);
    if (ec) return std::unexpected(IoError::from_errno(ec.value()));
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::unexpected(IoError::last());
    return {};
  }
  if (S_ISLNK(st.st_mode)) return std::unexpected(IoError::own("linked pass folder"));
  if (!S_ISDIR(st.st_mode)) return std::unexpected(IoError::own("the pass folder is not a folder"));
  // Mode is tightened only on a folder the effective user owns, and only when group or other bits
  // are set. Example: 0755 has 055 within 077, so it becomes 0700, while 0700 and 0500 are left
  // alone. A folder of another owner is accepted unchanged.
  if (st.st_uid == ::geteuid() && (st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0)
    return std::unexpected(IoError::last());
  return {};
}

std::expected<void, IoError> remove_pass_file(const fs::path& folder, std::string_view name) {
  const fs::path path = folder / name;
  // A file that is already gone counts as success, so removing twice is harmless.
  if (::unlink(path.c_str()) == 0 || errno == ENOENT) return {};
  return std::unexpected(IoError::last());
}

std::optional<std::vector<std::string>> read_pass_fields(std::string_view text,
                                                          std::span<const std::string_view> keys) {
  // The text must end in a newline, which is stripped so the last line splits like the others.
  // Example: "id=7\n" is one line, "id=7" is refused, and "id=7\n\n" leaves an empty extra line
  // that is refused at the key-count check.
  if (text.empty() || text.size() > kPassFileCap || text.back() != '\n') return std::nullopt;
  text.remove_suffix(1);
  std::vector<std::string> values;
  values.reserve(keys.size());
  std::size_t pos = 0;
  for (std::size_t i = 0;; ++i) {
    const std::size_t nl = text.find('\n', pos);
    const std::string_view line =
        text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    // More lines than keys refuses the text.
    if (i >= keys.size()) return std::nullopt;
    const std::string_view key = keys[i];
    // The size test also keeps line[key.size()] in range; "key=" gets past it and is refused by
    // the empty-value check.
    if (line.size() <= key.size() || line.substr(0, key.size()) != key || line[key.size()] != '=')
      return std::nullopt;
    const std::string_view value = line.substr(key.size() + 1);
    if (value.empty() || value.size() > 64) return std::nullopt;
    for (char c : value)
      if (!is_value_byte(c)) return std::nullopt;
    values.emplace_back(value);
    if (nl == std::string_view::npos) break;
    pos = nl + 1;
  }
  // Fewer lines than keys is refused here: "id=1\n" against the keys id, lobby and role yields one
  // value of three.
  if (values.size() != keys.size()) return std::nullopt;
  return values;
}

std::optional<std::string> normalize_lobby_code(std::string_view text) {
  if (!basics::is_valid_utf8(text)) return std::nullopt;
  std::string code(basics::trim_unicode_space(text));
  // Measured in bytes after trimming; every byte that passes the loop is ASCII, so bytes and
  // characters agree for any accepted code.
  if (code.size() < 4 || code.size() > 12) return std::nullopt;
  for (char& c : code) {
    // Lower-case ASCII is upper-cased before the test, so " ab12 " becomes "AB12"; any other byte,
    // including non-ASCII, refuses the code.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return std::nullopt;
  }
  return code;
}

// Every role except Host gives "guest".
std::string_view lobby_role_word(LobbyRole role) { return role == LobbyRole::Host ? "host" : "guest"; }

std::expected<std::optional<OnlineState>, IoError> read_online_state(const fs::path& folder) {
  auto text = read_pass_file(folder, files::kOnlineState);
  if (!text) return std::unexpected(text.error());
  if (!*text) return std::optional<OnlineState>{};
  static constexpr std::array<std::string_view, 3> kKeys = {"state", "attempt", "reason"};
  auto v = read_pass_fields(**text, kKeys);
  // A file that breaks the line rules reads as none, not as an error.
  if (!v) return std::optional<OnlineState>{};
  // The attempt field must parse as 0 to 255 in every state, even the states that ignore it.
  const auto attempt = parse_attempt((*v)[1]);
  if (!attempt) return std::optional<OnlineState>{};
  const std::string& state = (*v)[0];
  OnlineState out;
  if (state == "online") {
    out.kind = OnlineState::Kind::Online;
  } else if (state == "lost") {
    out.kind = OnlineState::Kind::Lost;
  } else if (state == "reconnecting") {
    // Only the reconnecting state keeps its attempt, which must lie between 1 and
    // kMostReconnectAttempts.
    if (*attempt < 1 || *attempt > kMostReconnectAttempts) return std::optional<OnlineState>{};
    out.kind = OnlineState::Kind::Reconnecting;
    out.attempt = *attempt;
  } else if (state == "gave-up") {
    out.kind = OnlineState::Kind::GaveUp;
    // gave-up maps its reason field through online_reason_code; the other states leave reason as
    // OnlineState's default.
    out.reason = online_reason_code((*v)[2]);
  } else {
    return std::optional<OnlineState>{};
  }
  return std::optional<OnlineState>(out);
}

std::expected<std::optional<StartNumber>, IoError> read_start_number(const fs::path& folder) {
  auto text = read_pass_file(folder, files::kStartNumber);
  if (!text) return std::unexpected(text.error());
  if (!*text) return std::optional<StartNumber>{};
  static constexpr std::array<std::string_view, 2> kKeys = {"start", "version"};
  auto v = read_pass_fields(**text, kKeys);
  // The start goes through is_lower_hex with length 32 and the version through
  // parse_version_parts; a failure of either reads as none.
  if (!v || !is_lower_hex((*v)[0], 32)) return std::optional<StartNumber>{};
  auto version = parse_version_parts((*v)[1]);
  if (!version) return std::optional<StartNumber>{};
  return std::optional<StartNumber>(StartNumber{std::move((*v)[0]), std::move(*version)});
}

std::optional<LobbyRequest> read_lobby_request(const fs::path& folder) {
  static constexpr std::array<std::string_view, 3> kKeys = {"id", "lobby", "role"};
  auto v = read_fields_of(folder, files::kLobbyRequest, kKeys);
  if (!v) return std::nullopt;
  auto id = parse_pass_number((*v)[0]);
  if (!id) return std::nullopt;
  auto code = normalize_lobby_code((*v)[1]);
  // The stored lobby must already be normalized: "ab12" normalizes to "AB12", which differs from
  // the stored text, so the request is refused.
  if (!code || *code != (*v)[1]) return std::nullopt;
  LobbyRole role;
  if ((*v)[2] == "host")
    role = LobbyRole::Host;
  else if ((*v)[2] == "guest")
    role = LobbyRole::Guest;
  else
    return std::nullopt;
  return LobbyRequest{*id, std::move(*code), role};
}

std::optional<TradeRequest> read_trade_request(const fs::path& folder) {
  static constexpr std::array<std::string_view, 2> kKeys = {"id", "install"};
  auto v = read_fields_of(folder, files::kTradeRequest, kKeys);
  if (!v) return std::nullopt;
  auto id = parse_pass_number((*v)[0]);
  if (!id || !is_lower_hex((*v)[1], 64)) return std::nullopt;
  return TradeRequest{*id, std::move((*v)[1])};
}

std::optional<RegrantRequest> read_regrant_request(const fs::path& folder) {
  static constexpr std::array<std::string_view, 1> kKeys = {"id"};
  auto v = read_fields_of(folder, files::kRegrantRequest, kKeys);
  if (!v) return std::nullopt;
  auto id = parse_pass_number((*v)[0]);
  if (!id) return std::nullopt;
  return RegrantRequest{*id};
}

std::optional<StartNumber> read_new_start_number(const fs::path& folder,
                                                 std::optional<std::string_view> last_handled) {
  auto number = read_start_number(folder);
  if (!number || !*number) return std::nullopt;
  // A start equal to last_handled gives none, so each start is handled once; without last_handled,
  // any valid number is returned.
  if (last_handled && (*number)->start == *last_handled) return std::nullopt;
  return std::move(**number);
}

std::optional<std::string> start_number_or_none(const fs::path& folder) {
  auto number = read_start_number(folder);
  // Read errors and missing or invalid files all collapse to none.
  if (!number || !*number) return std::nullopt;
  return std::move((*number)->start);
}

std::expected<void, IoError> write_social_pass(const fs::path& folder,
                                               std::optional<std::string_view> pass) {
  // Writes through the link-refusing writer with kSecretMode.
  if (pass) return write_pass_folder_file(folder, files::kSocialPass, *pass, kSecretMode);
  return remove_pass_file(folder, files::kSocialPass);
}

std::expected<void, IoError> write_social_pass(std::optional<std::string_view> pass) {
  const auto folder = pass_folder_path();
  // With no pass folder there is nothing to update, so this is success rather than an error.
  if (!folder) return {};
  return write_social_pass(*folder, pass);
}

std::span<const std::string_view> private_pass_files() {
  // The list holds 15 names; features.json and news.json are not among them.
  static constexpr std::array<std::string_view, 15> kFiles = {
      files::kStartNumber,  files::kPlayPass,     files::kLauncherStatus, files::kNotice,
      files::kLobbyRequest, files::kLobbyPass,    files::kTradeRequest,   files::kTradePass,
      files::kServerRecord, files::kHomeLinkSecret, files::kSocialPass,   files::kHostedLobbyCode,
      files::kRegrantRequest, files::kOnlineState, files::kAccessPass};
  return kFiles;
}

}  // namespace brusk::pass
