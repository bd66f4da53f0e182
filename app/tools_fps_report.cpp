/*
 * Builds the FPS report ZIP from a capture folder. The ZIP holds the frame-time journal,
 * performance lines picked from the game's log tails, a hardware summary, the release and version
 * files, the graphics lines of config.toml and a REPORT.txt. Every text entry passes through
 * redact_report_text, which replaces the game folder and the profile folder with placeholders. The
 * entries are written by libzip to a ".tmp" file and renamed into place, and then the capture
 * folder is removed. Only the journal is streamed from its open file rather than held in memory.
 */
#include "app/tools_fps_report.h"

#include <re2/re2.h>
#include <sys/stat.h>
#include <zip.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <fmt/format.h>

#include "app/steam_folder.h"
#include "brusk-basics/files.h"
#include "brusk-basics/text.h"
#include "crash/report_zip.h"

namespace brusk::app {

namespace fs = std::filesystem;
using basics::IoError;

namespace {

constexpr std::string_view kJournalName = "fps-journal.csv";
constexpr std::size_t kTextFileLimit = 16777216;
constexpr std::string_view kLogs[] = {
    "KalumBruskThandrels-log.txt",
    "KalumBruskThandrels-errors.txt",
    "pellock-log.txt",
    "pellock-errors.txt",
};
// The markers are matched against the lower-cased line, so they must be lower case themselves.
constexpr std::string_view kPerformanceMarkers[] = {"[ui-cost]", "[ui-handlers]", "frame hitch:", "fps journal:"};

using File = std::unique_ptr<FILE, int (*)(FILE*)>;

// A report entry and, for the journal, the open file it is streamed from.
struct Entry {
  std::string name;
  std::string contents;
  // This is non-null only for the journal; the deleter closes the file unless libzip has taken it
  // over.
  File stream{nullptr, &std::fclose};
};

void replace_all(std::string& text, std::string_view what, std::string_view with) {
  // An empty pattern would match everywhere without advancing, so it is refused. After the loop,
  // from stays 0 only when nothing matched, and the text is then left untouched. Example: "D:/G/x"
  // with "D:/G" → "<GAME>" gives "<GAME>/x".
  if (what.empty()) return;
  std::string out;
  std::size_t from = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, from)) {
    out.append(text, from, at - from);
    out += with;
    from = at + what.size();
  }
  if (from == 0) return;
  out.append(text, from);
  text = std::move(out);
}

std::string join_crlf(const std::vector<std::string>& lines) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += "\r\n";
    out += lines[i];
  }
  return out;
}

// The size of a plain file (links followed), or nothing.
std::optional<std::uintmax_t> plain_file_size(const fs::path& path) {
  struct stat st {};
  // stat follows links, so a link to a file counts. Directories, devices and missing paths give
  // nothing.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<std::uintmax_t>(st.st_size);
}

// A plain file's whole text when it is valid UTF-8.
std::optional<std::string> utf8_file(const fs::path& path) {
  if (!plain_file_size(path)) return std::nullopt;
  auto bytes = basics::read_file_capped(path, kTextFileLimit, false);
  if (!bytes || !basics::is_valid_utf8(*bytes)) return std::nullopt;
  return std::move(*bytes);
}

IoError zip_failure(zip_t* archive) {
  zip_error_t* error = zip_get_error(archive);
  const int sys = zip_error_code_system(error);
  // An error with an operating-system cause becomes an errno error; any other error keeps libzip's
  // own message.
  if (zip_error_system_type(error) == ZIP_ET_SYS && sys != 0) return IoError::from_errno(sys);
  return IoError::own(zip_error_strerror(error));
}

bool add_to_zip(zip_t* archive, Entry& entry) {
  zip_source_t* source = nullptr;
  if (entry.stream) {
    source = zip_source_filep(archive, entry.stream.get(), 0, -1);
    // On success zip_source_filep owns the FILE and closes it, so the unique_ptr lets go of it. On
    // failure the unique_ptr still closes it.
    if (source != nullptr) (void)entry.stream.release();  // the archive closes it
  } else {
    // The buffer source keeps no copy and is read at zip_close. entry.contents must therefore stay
    // alive and unchanged until then, which is why entries is taken by reference.
    source = zip_source_buffer(archive, entry.contents.data(), entry.contents.size(), 0);
  }
  if (source == nullptr) return false;
  const zip_int64_t index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_GUESS);
  if (index < 0) {
    // A source that zip_file_add refused still belongs to the caller and is freed here.
    zip_source_free(source);
    return false;
  }
  return zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 6) == 0;
}

// Writes the entries in order into a new ZIP at `path`.
std::expected<void, IoError> write_zip(const fs::path& path, std::vector<Entry>& entries) {
  int code = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (archive == nullptr) {
    zip_error_t error;
    // zip_open gives only an error code, so a zip_error_t is built from it to make the same
    // system-or-libzip split as zip_failure.
    zip_error_init_with_code(&error, code);
    const int sys = zip_error_code_system(&error);
    const IoError failure = zip_error_system_type(&error) == ZIP_ET_SYS && sys != 0
                                ? IoError::from_errno(sys)
                                : IoError::own(zip_error_strerror(&error));
    zip_error_fini(&error);
    return std::unexpected(failure);
  }
  for (Entry& entry : entries) {
    if (!add_to_zip(archive, entry)) {
      const IoError failure = zip_failure(archive);
      // zip_discard frees the archive without writing it. The caller removes any file left at
      // path.
      zip_discard(archive);
      return std::unexpected(failure);
    }
  }
  // The entries' bytes are read here, the journal's from its file.
  if (zip_close(archive) != 0) {
    const IoError failure = zip_failure(archive);
    zip_discard(archive);
    return std::unexpected(failure);
  }
  return {};
}

void push_redacted_report_file(std::vector<Entry>& entries, const ReportFolders& folders, std::string name,
                               std::string_view text) {
  entries.push_back({std::move(name), redact_report_text(folders, text), File(nullptr, &std::fclose)});
}

// The setting names the report keeps, in the order of the rule below, and
// what may follow each name: nothing, one or more word characters, or any
// number of them.
enum class NameTail : std::uint8_t { nothing, some, any };
struct SettingName {
  std::string_view name;
  NameTail tail;
};
// Entry i must be capture group i + 1 of graphics_rule, because the first group that matched picks
// the tail rule. For example, gx needs a tail ("gxApi = 1" is kept, "gx = 1" is not), farclip
// takes none and maxFPS takes either.
constexpr SettingName kSettingNames[] = {
    {"gx", NameTail::some},           {"maxFPS", NameTail::any},           {"farclip", NameTail::nothing},
    {"horizonFarclip", NameTail::nothing}, {"groundEffect", NameTail::some}, {"shadow", NameTail::some},
    {"spellEffectLevel", NameTail::nothing}, {"particleDensity", NameTail::nothing}, {"lod", NameTail::some},
    {"environmentDetail", NameTail::nothing}, {"terrain", NameTail::some}, {"uiScale", NameTail::nothing},
    {"useUiScale", NameTail::nothing}};
constexpr std::size_t kNameCount = std::size(kSettingNames);

// The names alone, case folded as the regular expression folds them. RE2's
// \s and \w know ASCII only, while a setting line may be led by any Unicode
// white space and a name may go on with any letter, so the white space and
// the word characters around the names are checked by hand.
const RE2& graphics_rule() {
  static const RE2 rule(
      "(?i)(?:(gx)|(maxFPS)|(farclip)|(horizonFarclip)|(groundEffect)|(shadow)|(spellEffectLevel)|"
      "(particleDensity)|(lod)|(environmentDetail)|(terrain)|(uiScale)|(useUiScale))");
  // The group count is checked against kNameCount, because a mismatch would put names out of step
  // with kSettingNames; the program aborts instead.
  if (!rule.ok() || std::size_t(rule.NumberOfCapturingGroups()) != kNameCount) {
    std::fputs("valid rule\n", stderr);
    std::abort();
  }
  return rule;
}

// Moves `at` past every character of `line` that `take` accepts; the number
// of characters passed.
std::size_t skip_while(std::string_view line, std::size_t& at, bool (*take)(char32_t)) {
  std::size_t count = 0;
  while (at < line.size()) {
    std::size_t next = at;
    // next_scalar decodes one character and advances next. at moves only when take accepts that
    // character, so it stops on the first refused one and the count is in characters, not bytes.
    if (!take(basics::next_scalar(line, next))) break;
    at = next;
    ++count;
  }
  return count;
}

// A line that sets one of the graphics settings: white space, a setting
// name, white space and "=", from the line's start.
bool is_graphics_line(std::string_view line) {
  std::size_t at = 0;
  skip_while(line, at, basics::is_white_space);
  re2::StringPiece rest(line.data() + at, line.size() - at);
  std::array<re2::StringPiece, kNameCount> names;
  std::array<RE2::Arg, kNameCount> args;
  std::array<const RE2::Arg*, kNameCount> arg_list;
  for (std::size_t i = 0; i < kNameCount; ++i) {
    args[i] = &names[i];
    arg_list[i] = &args[i];
  }
  // ConsumeN matches only at the start of rest, case-insensitively, and moves rest past the name.
  // The one group that took part has non-null data, and its index picks the kSettingNames entry.
  // Trace of "  shadowMode = 2": two spaces are skipped, shadow matches, its tail rule some takes
  // the four characters of "Mode", the space is skipped and '=' follows, so the line is kept.
  if (!RE2::ConsumeN(&rest, graphics_rule(), arg_list.data(), int(kNameCount))) return false;
  std::size_t matched = 0;
  while (matched < kNameCount && names[matched].data() == nullptr) ++matched;
  if (matched == kNameCount) return false;
  at = static_cast<std::size_t>(rest.data() - line.data());
  const std::size_t word_chars = kSettingNames[matched].tail == NameTail::nothing
                                     ? 0
                                     : skip_while(line, at, basics::is_word_char);
  if (kSettingNames[matched].tail == NameTail::some && word_chars == 0) return false;
  skip_while(line, at, basics::is_white_space);
  return at < line.size() && line[at] == '=';
}

}  // namespace

ReportFolders report_folders(const fs::path& game_folder) {
  ReportFolders folders;
  folders.game = path_text(game_folder);
  // The profile folder: USERPROFILE where it is set, HOME on Linux.
  for (const char* variable : {"USERPROFILE", "HOME"}) {
    const char* value = std::getenv(variable);
    // An empty variable counts as unset. When neither variable is set, folders.user stays empty
    // and only the game folder is redacted.
    if (value != nullptr && *value != '\0') {
      folders.user = std::string(value);
      break;
    }
  }
  return folders;
}

std::string redact_report_text(const ReportFolders& folders, std::string_view text) {
  std::string out(text);
  // The game folder is replaced first, so a game folder inside the profile folder shows as <GAME>
  // and not as <USER> followed by the rest of its path.
  replace_all(out, folders.game, "<GAME>");
  if (folders.user) replace_all(out, *folders.user, "<USER>");
  return out;
}

std::string collect_ui_performance(const fs::path& game_folder, const ReportFolders& folders) {
  std::vector<std::string> lines;
  for (std::string_view log : kLogs) {
    const fs::path path = game_folder / "game" / log;
    // A log that is missing or not a plain file is left out. One that exists gets its header line
    // even when its tail cannot be read.
    const auto size = plain_file_size(path);
    if (!size) continue;
    lines.push_back(fmt::format("--- game/{} ---", log));
    const auto tail = crash::read_file_tail(path, kLogTailLimit);
    if (!tail) continue;
    std::string_view rest = *tail;
    // A tail cut from a longer log starts inside a line.
    bool skip_first = *size > kLogTailLimit;
    for (;;) {
      const std::size_t end = rest.find('\n');
      std::string_view piece = rest.substr(0, end);
      while (!piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
      if (skip_first) {
        skip_first = false;
      } else {
        const std::string lower = basics::ascii_lower(piece);
        for (std::string_view marker : kPerformanceMarkers) {
          if (lower.find(marker) == std::string::npos) continue;
          // A line is kept once even when it holds several markers, and it is redacted on its own.
          lines.push_back(redact_report_text(folders, piece));
          break;
        }
      }
      if (end == std::string_view::npos) break;
      rest.remove_prefix(end + 1);
    }
  }
  return join_crlf(lines);
}

std::string extract_graphics_settings(std::string_view config_text) {
  std::vector<std::string> kept;
  for (std::string_view line : crash::split_lines(config_text)) {
    // Lines are kept verbatim here; the add in make_fps_report redacts them.
    if (is_graphics_line(line)) kept.emplace_back(line);
  }
  return join_crlf(kept);
}

std::string fps_report_text(crash::SystemTime started, crash::SystemTime finished, bool timings_captured) {
  return join_crlf({
      "Kalum Brusk Thandrels FPS report",
      "Started UTC: " + crash::iso_utc_stamp(started),
      "Finished UTC: " + crash::iso_utc_stamp(finished),
      timings_captured ? "Frame timings captured."
                       : "No frame timings were saved. Send this report anyway; updating the game may fix it.",
      "",
      "Send this ZIP back to the person who gave you the diagnostic.",
      "Please mention kalum, class, approximate wave/enemy count, usual FPS and FPS during the slowdown.",
      "The ZIP contains timing data, performance-only log lines, hardware details, graphics settings and game "
      "version.",
      "It contains no game source, account databases, login files, chat history, saves or game assets.",
      "Nothing is uploaded automatically. Run the normal Play button afterward; profiling is only enabled for this "
      "launch.",
  });
}

std::expected<fs::path, IoError> make_fps_report(const fs::path& game_folder, const fs::path& reports_folder,
                                                 const fs::path& capture_folder, std::string_view stamp,
                                                 crash::SystemTime started,
                                                 const std::function<std::string()>& hardware) {
  const ReportFolders folders = report_folders(game_folder);
  std::vector<Entry> entries;
  const auto add = [&](std::string name, std::string_view text) {
    push_redacted_report_file(entries, folders, std::move(name), text);
  };

  // The journal is opened now, so a journal that cannot be read stops the
  // report before anything is written, and streamed into the ZIP later.
  const fs::path journal = capture_folder / kJournalName;
  bool captured = false;
  if (plain_file_size(journal)) {
    // The journal is opened only when it is a plain file. A missing journal is no error: captured
    // stays false, and REPORT.txt then says no timings were saved.
    File stream(std::fopen(journal.c_str(), "rb"), &std::fclose);
    if (!stream) return std::unexpected(IoError::last());
    entries.push_back({std::string(kJournalName), {}, std::move(stream)});
    captured = true;
  }
  add("ui-performance.txt", collect_ui_performance(game_folder, folders));
  add("hardware.json", hardware());
  for (const char* name : {"release.txt", "version.txt"}) {
    // Release and version texts are added trimmed, and only when they are plain, readable UTF-8
    // files.
    if (auto text = utf8_file(game_folder / name)) add(name, basics::trim_unicode_space(*text));
  }
  if (auto config = utf8_file(game_folder / "brusk-settings" / "config.toml")) {
    add("graphics-settings.txt", extract_graphics_settings(*config));
  }
  // REPORT.txt is made last, so its finish time comes after everything else was collected.
  add("REPORT.txt", fps_report_text(started, crash::system_time_now(), captured));

  const fs::path zip_path = reports_folder / fmt::format("KalumBruskThandrels-FPS-{}.zip", stamp);
  fs::path temporary = zip_path;
  temporary += ".tmp";
  // The ZIP is written under a .tmp name and then renamed, so only a complete write gets the final
  // name. Either failure removes the temporary file.
  if (auto written = write_zip(temporary, entries); !written) {
    std::error_code ec;
    fs::remove(temporary, ec);
    return std::unexpected(written.error());
  }
  if (std::rename(temporary.c_str(), zip_path.c_str()) != 0) {
    const IoError failure = IoError::last();
    std::error_code ec;
    fs::remove(temporary, ec);
    return std::unexpected(failure);
  }
  (void)basics::fsync_folder(reports_folder);

  // The capture folder is removed only when it sits directly inside reports_folder, and only after
  // zip_close has read and closed the journal.
  if (capture_folder.has_parent_path() && capture_folder.parent_path() == reports_folder) {
    std::error_code ec;
    fs::remove_all(capture_folder, ec);
  }
  return zip_path;
}

}  // namespace brusk::app
