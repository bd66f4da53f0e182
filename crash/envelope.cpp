/*
 * Builds crash reports, writes them as size-bounded JSON and reads that JSON back.
 * build_report_envelope either takes the game's own fresh pending-crash.json or assembles a record
 * from log tails, the newest crash files and the version texts. Either way it passes the record
 * through redact_report with the redaction gathered from the game folder. write_report_json
 * sanitizes and drops the oldest log lines until the rendering fits kMaxReportJsonBytes.
 * read_report_envelope expects the nine string fields render_json writes.
 */
#include "crash/envelope.h"

#include <fcntl.h>
#include <openssl/rand.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <ctime>

#include <fmt/format.h>

#include "brusk-basics/files.h"
#include "brusk-basics/hex.h"
#include "brusk-basics/sha256.h"
#include "brusk-basics/strict_json.h"
#include "brusk-basics/text.h"
#include "brusk-redact/crash_log.h"
#include "crash/machine.h"
#include "crash/report_zip.h"

namespace brusk::crash {

namespace fs = std::filesystem;

namespace {

// Added to Unix seconds so they count from the epoch SystemTime uses.
constexpr std::int64_t kUnixEpochIn1601Seconds = 11644473600;

// The log files looked for in the work folder, in the order their lines enter a report.
// build_report_envelope also uses this list to tell log entries from other entries.
constexpr std::array<std::string_view, 9> kLogNames = {
    "KalumBruskThandrels-log.txt", "KalumBruskThandrels-errors.txt", "pellock-log.txt",
    "pellock-errors.txt",          "server-log.txt",                 "server-errors.txt",
    "startup-stages.txt",          "startup-stages-first.txt",       "launcher-log.txt"};

// Indexed by the ReportSource value and matched by text when reading, so the order must follow the
// enum's values.
constexpr std::array<std::string_view, 3> kSourceNames = {"game", "launcher", "interface"};

void append_json_string(std::string& out, std::string_view text) {
  out += '"';
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          out += fmt::format("\\u{:04x}", c);
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

// Fields are written in the same order as kFields in read_report_envelope. Every value is a JSON
// string, and an empty log list is written as [].
std::string render_json(const Report& r) {
  std::string out = "{\n";
  const auto member = [&](std::string_view key, std::string_view value, bool last = false) {
    out += "  ";
    append_json_string(out, key);
    out += ": ";
    append_json_string(out, value);
    out += last ? "\n" : ",\n";
  };
  member("incident", r.incident);
  member("version", r.version);
  member("build", r.build);
  member("source", source_name(r.source));
  member("message", r.message);
  member("stack", r.stack);
  out += "  \"logs\": ";
  if (r.logs.empty()) {
    out += "[]";
  } else {
    out += "[\n";
    for (std::size_t i = 0; i < r.logs.size(); ++i) {
      out += "    ";
      append_json_string(out, r.logs[i]);
      out += i + 1 < r.logs.size() ? ",\n" : "\n";
    }
    out += "  ]";
  }
  out += ",\n";
  member("os", r.os);
  member("gpu", r.gpu, true);
  out += "}";
  return out;
}

struct FileLook {
  bool plain_file = false;  // neither a folder nor a link
  std::uint64_t size = 0;
  SystemTime modified = 0;
};

// lstat judges a link itself, not its target, so a link is never a plain file. plain_file still
// admits other kinds that are not folders; read_file_tail screens those out with S_ISREG.
std::optional<FileLook> look_at(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  FileLook look;
  look.plain_file = !S_ISDIR(st.st_mode) && !S_ISLNK(st.st_mode);
  look.size = static_cast<std::uint64_t>(st.st_size);
  look.modified = system_time_from_unix(st.st_mtim.tv_sec, static_cast<std::uint32_t>(st.st_mtim.tv_nsec));
  return look;
}

// Fresh when modified no earlier than kFreshWindow before the reference; a time after the
// reference also counts as fresh.
bool fresh(SystemTime modified, SystemTime reference) { return modified + kFreshWindow >= reference; }

std::optional<std::string> read_utf8_file(const fs::path& path) {
  // Capped at 1 << 20 bytes. Text that is not valid UTF-8 gives nothing, the same as a missing
  // file.
  auto bytes = basics::read_file_capped(path, 1 << 20);
  if (!bytes || !basics::is_valid_utf8(*bytes)) return std::nullopt;
  return std::move(*bytes);
}

std::string read_version(const fs::path& base) {
  const auto text = read_utf8_file(base / "version.txt");
  if (!text) return "unknown";
  // Trimming happens before byte-order marks are dropped, so a space after a mark stays and turns
  // the result into "unknown". Only 1 to 20 ASCII digits are kept.
  std::string_view v = basics::trim_unicode_space(*text);
  while (v.starts_with("\xEF\xBB\xBF")) v.remove_prefix(3);
  if (v.empty() || v.size() > 20) return "unknown";
  for (char c : v) {
    if (c < '0' || c > '9') return "unknown";
  }
  return std::string(v);
}

std::string read_build(const fs::path& base) {
  const auto text = read_utf8_file(base / "release.txt");
  if (!text) return {};
  std::size_t pos = 0;
  // next_scalar runs at most 100 times from the start, and the text before pos is kept, line
  // breaks included. A missing file gives an empty build.
  for (std::size_t n = 0; n < 100 && pos < text->size(); ++n) basics::next_scalar(*text, pos);
  return text->substr(0, pos);
}

// Only the text is lowered, so the prefix must be given in lower case.
bool starts_with_ascii_ci(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

bool ends_with_ascii_ci(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && starts_with_ascii_ci(text.substr(text.size() - suffix.size()), suffix);
}

}  // namespace

SystemTime system_time_from_unix(std::int64_t seconds, std::uint32_t nanoseconds) {
  // Example: Unix second 0 with 500 nanoseconds gives 11644473600 × 10^7 + 5 ticks of 100 ns. A
  // time before the SystemTime epoch gives 0.
  const std::int64_t since1601 = seconds + kUnixEpochIn1601Seconds;
  if (since1601 < 0) return 0;
  return static_cast<SystemTime>(since1601) * 10'000'000ull + nanoseconds / 100;
}

SystemTime system_time_now() {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  return system_time_from_unix(ts.tv_sec, static_cast<std::uint32_t>(ts.tv_nsec));
}

std::string_view source_name(ReportSource source) { return kSourceNames[static_cast<std::size_t>(source)]; }

std::expected<ReportJson, std::string> write_report_json(const Report& report) {
  const Report once = redact::sanitize_report(report);
  // What is written is the cleaned copy of the (already cleaned) working
  // record. Lines are cleaned one by one, so dropping the oldest line of the
  // working record drops the oldest line of what is written.
  Report working = redact::sanitize_report(once);
  // Each round renders the working copy. A rendering that is too large loses the oldest log line
  // and the loop tries again, so the first fit keeps the newest lines. When no logs are left and
  // it is still too large, the call fails.
  for (;;) {
    std::string json;
    try {
      json = render_json(working);
    } catch (...) {
      return std::unexpected("The report could not be prepared.");
    }
    if (json.size() <= kMaxReportJsonBytes) {
      // The id is checked only once a rendering fits, and it must have 32 characters, as
      // new_incident makes.
      if (once.incident.size() != 32) return std::unexpected("Invalid report id.");
      return ReportJson{std::move(json), once.incident};
    }
    if (working.logs.empty()) return std::unexpected("The report is too large.");
    working.logs.erase(working.logs.begin());
  }
}

std::expected<Report, std::string> read_report_envelope(std::string_view bytes) {
  const basics::JsonDocument document = basics::read_json_document(bytes);
  basics::JsonWalk walk(document);
  Report report;
  static constexpr std::array<basics::JsonField, 9> kFields = {{{"incident", true},
                                                                {"version", true},
                                                                {"build", true},
                                                                {"source", true},
                                                                {"message", true},
                                                                {"stack", true},
                                                                {"logs", true},
                                                                {"os", true},
                                                                {"gpu", true}}};
  // Fields are walked only when the root was read completely.
  if (document.root.complete) {
    walk.record(document.root, "struct Report", kFields, [&](std::size_t field, const basics::JsonValue& v) {
      std::string* target = nullptr;
      switch (field) {
        case 0: target = &report.incident; break;
        case 1: target = &report.version; break;
        case 2: target = &report.build; break;
        case 3:
          // The source is set only when its text is one of kSourceNames, taking that entry's
          // index.
          if (auto which = walk.variant(v, "ReportSource", kSourceNames)) {
            report.source = static_cast<ReportSource>(*which);
          }
          return;
        case 4: target = &report.message; break;
        case 5: target = &report.stack; break;
        case 6:
          // Each string item is appended in order.
          walk.array(v, "a sequence", [&](const basics::JsonValue& item) {
            if (auto s = walk.string(item)) report.logs.push_back(std::move(*s));
          });
          return;
        case 7: target = &report.os; break;
        case 8: target = &report.gpu; break;
      }
      if (auto s = walk.string(v)) *target = std::move(*s);
    });
  }
  // Any error the walk recorded refuses the whole record, whatever fields were already read.
  if (auto error = walk.error()) return std::unexpected(error->message());
  return report;
}

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  // LF ends a line and one CR before it is dropped. A final LF adds no empty line, and empty text
  // gives no lines: "a\r\nb\n" gives {"a", "b"}.
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

std::optional<std::string> read_file_tail(const fs::path& path, std::size_t maximum) {
  const auto look = look_at(path);
  if (!look || !look->plain_file) return std::nullopt;
  // The file is opened without following links and checked again with fstat on the open
  // descriptor, so the read is from a regular file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  const auto size = static_cast<std::uint64_t>(st.st_size);
  // Only the last maximum bytes are read: size 10 with maximum 4 seeks to offset 6 and reads 4
  // bytes.
  if (size > maximum && ::lseek(fd, static_cast<off_t>(size - maximum), SEEK_SET) < 0) {
    ::close(fd);
    return std::nullopt;
  }
  std::string bytes;
  bytes.resize(std::min<std::uint64_t>(size, maximum));
  std::size_t got = 0;
  // Retries on EINTR. An early end of file keeps what was read, and the string is trimmed to that
  // length below.
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  bytes.resize(got);
  return basics::valid_utf8(bytes);
}

std::vector<CrashFile> list_crash_logs(const fs::path& game_folder, const fs::path& work_folder) {
  std::vector<CrashFile> files;
  const fs::path work = game_folder / work_folder;
  // The nine logs are listed whether they exist or not; read_file_tail gives nothing for missing
  // ones.
  for (std::string_view name : kLogNames) files.push_back({std::string(name), work / name});

  struct Found {
    CrashFile file;
    SystemTime modified;
  };
  std::vector<Found> crash_files;
  std::error_code ec;
  const fs::path diagnostics = game_folder / "brusk-settings" / "Diagnostics";
  // A missing or unreadable Diagnostics folder, or an error part way through listing, ends the
  // search with what was found so far.
  for (fs::directory_iterator it(diagnostics, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string raw = it->path().filename().string();
    // Names match regardless of ASCII case, so "Crash-1.TXT" qualifies.
    if (!(starts_with_ascii_ci(raw, "crash-") || starts_with_ascii_ci(raw, "native-crash-")) ||
        !ends_with_ascii_ci(raw, ".txt")) {
      continue;
    }
    const auto look = look_at(it->path());
    if (!look || !look->plain_file) continue;
    crash_files.push_back({{basics::valid_utf8(raw), it->path()}, look->modified});
  }
  // Newest first. stable_sort keeps listing order among equal times, and only the first three
  // files are kept.
  std::stable_sort(crash_files.begin(), crash_files.end(),
                   [](const Found& a, const Found& b) { return a.modified > b.modified; });
  for (std::size_t i = 0; i < crash_files.size() && i < 3; ++i) files.push_back(crash_files[i].file);

  // The two version texts end the list, after the logs and crash files.
  files.push_back({"release.txt", game_folder / "release.txt"});
  files.push_back({"version.txt", game_folder / "version.txt"});
  return files;
}

std::string new_incident() {
  std::array<std::uint8_t, 16> bytes{};
  // 16 random bytes become 32 lower-case hex characters, the length write_report_json requires. If
  // getrandom falls short, OpenSSL's RAND_bytes is tried. As a last resort, a SHA-256 of the clock
  // and process id is cut to 16 bytes.
  if (::getrandom(bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size())) {
    return basics::hex_lower(bytes);
  }
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) == 1) return basics::hex_lower(bytes);
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  const auto digest = basics::sha256_of(fmt::format("crash incident {}.{:09} {}", ts.tv_sec, ts.tv_nsec, ::getpid()));
  return basics::hex_lower(std::span<const std::uint8_t>(digest.data(), 16));
}

Report build_report_envelope(const fs::path& base_folder, const fs::path& work_folder, std::string_view message,
                             ReportSource source, std::optional<std::int32_t> exit_code, SystemTime reference_time) {
  // The record is shown and sent: it hides what the report's logs hide.
  const redact::CrashRedaction hidden = gather_crash_redaction(base_folder);
  if (source == ReportSource::Game) {
    const fs::path pending = base_folder / "brusk-settings" / "Diagnostics" / "pending-crash.json";
    const auto look = look_at(pending);
    // The pending record is used only for the game, and only when it is a plain file no larger
    // than kMaxReportJsonBytes and fresh against reference_time. A failed read or parse falls
    // through to building a record from the logs.
    if (look && look->plain_file && look->size <= kMaxReportJsonBytes && fresh(look->modified, reference_time)) {
      if (auto bytes = basics::read_file_capped(pending, kMaxReportJsonBytes)) {
        if (auto record = read_report_envelope(*bytes)) return redact::redact_report(hidden, *record);
      }
    }
  }

  Report report;
  report.source = source;
  report.message = std::string(message);
  for (const CrashFile& file : list_crash_logs(base_folder, work_folder)) {
    const auto tail = read_file_tail(file.path, kEnvelopeTailBytes);
    if (!tail) continue;
    // Crash files come newest first. The stack comes from the first fresh one with a "backtrace:"
    // line, taking that line and up to 59 lines after it.
    if (file.name.starts_with("crash-")) {
      if (!report.stack.empty()) continue;
      const auto look = look_at(file.path);
      if (!look || !fresh(look->modified, reference_time)) continue;
      const auto lines = split_lines(*tail);
      for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!lines[i].starts_with("backtrace:")) continue;
        std::string stack;
        for (std::size_t j = i; j < lines.size() && j < i + 60; ++j) {
          if (j > i) stack += '\n';
          stack += lines[j];
        }
        report.stack = std::move(stack);
        break;
      }
      // While no stack has been found, the first "panic:     " line replaces the message with the
      // text after its 11-character prefix, even in a file without a backtrace.
      for (std::string_view line : lines) {
        if (line.starts_with("panic:     ")) {
          report.message = std::string(line.substr(11));
          break;
        }
      }
    } else if (std::find(kLogNames.begin(), kLogNames.end(), file.name) != kLogNames.end()) {
      const auto lines = split_lines(*tail);
      // Only the last 200 lines of each log's tail are kept, appended in list order.
      const std::size_t from = lines.size() > 200 ? lines.size() - 200 : 0;
      for (std::size_t i = from; i < lines.size(); ++i) report.logs.emplace_back(lines[i]);
    }
  }
  // Example: exit code -1 appends "(exit code -1, 0xFFFFFFFF)". A zero code, or a stack that was
  // found, leaves the message unchanged.
  if (exit_code && *exit_code != 0 && report.stack.empty()) {
    report.message = fmt::format("{} (exit code {}, 0x{:08X})", report.message, *exit_code,
                                 static_cast<std::uint32_t>(*exit_code));
  }
  // These fields are filled only for a built record; a pending record keeps its own.
  report.incident = new_incident();
  report.version = read_version(base_folder);
  report.build = read_build(base_folder);
  report.os = system_version_text();
  report.gpu = gpu_description();
  return redact::redact_report(hidden, report);
}

}  // namespace brusk::crash
