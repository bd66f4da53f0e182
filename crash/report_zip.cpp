/*
 * Builds the player's crash report: a ZIP of redacted log tails plus REPORT.txt in the game
 * folder's Crash Reports folder, and an envelope JSON beside it. make_crash_zip takes one time
 * stamp and gathers the redaction context with gather_crash_redaction. It passes each log tail and
 * the summary through redact_crash_log, then through add_entry. The redacted texts stay in a deque
 * until zip_close, because libzip reads entry buffers only then. A failed add or close discards
 * the archive and returns the libzip or system error.
 */
#include "crash/report_zip.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cstdlib>
#include <deque>

#include <fmt/format.h>

#include "brusk-basics/files.h"
#include "brusk-basics/text.h"
#include "brusk-pass/folder.h"
#include "crash/machine.h"

namespace brusk::crash {

namespace fs = std::filesystem;
using basics::IoError;

namespace {

struct Civil {
  std::int64_t year;
  unsigned month, day, hour, minute, second, millisecond;
};

Civil civil_of(SystemTime time) {
  constexpr std::uint64_t kEpoch = 11644473600ull * 10'000'000ull;
  // Times count in ticks of 10,000,000 a second, and kEpoch is the tick count at 1970-01-01.
  // Earlier times clamp to zero and so give 1970-01-01 00:00:00.000.
  const std::uint64_t since = time > kEpoch ? time - kEpoch : 0;
  const std::int64_t seconds = static_cast<std::int64_t>(since / 10'000'000ull);
  Civil c{};
  // 10,000 ticks make a millisecond; a remainder of 420,000 ticks gives 42.
  c.millisecond = static_cast<unsigned>((since % 10'000'000ull) / 10'000ull);
  std::int64_t days = seconds / 86400;
  const std::int64_t rest = seconds % 86400;
  c.hour = static_cast<unsigned>(rest / 3600);
  c.minute = static_cast<unsigned>(rest % 3600 / 60);
  c.second = static_cast<unsigned>(rest % 60);
  // Days to a proleptic Gregorian date (Howard Hinnant's algorithm).
  days += 719468;
  // Days are shifted so each 400-year era starts on a 1 March and leap days fall at the era's year
  // end; for 1970-01-01, days is 719468, giving era 4, doe 135080, yoe 369, doy 306, mp 10, day 1,
  // month 1, year 1970.
  const std::int64_t era = days / 146097;
  const std::int64_t doe = days - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  c.day = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
  c.month = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
  c.year = yoe + era * 400 + (c.month <= 2 ? 1 : 0);
  return c;
}

std::optional<std::string> read_text_file(const fs::path& path) {
  // Gives nothing when the capped read fails or the bytes are not valid UTF-8, so callers skip
  // that file.
  auto bytes = basics::read_file_capped(path, 1 << 20);
  if (!bytes || !basics::is_valid_utf8(*bytes)) return std::nullopt;
  return std::move(*bytes);
}

IoError zip_failure(zip_t* archive) {
  const zip_error_t* error = zip_get_error(archive);
  const int sys = zip_error_code_system(error);
  // A system error keeps its errno; any other libzip error becomes a message carrying libzip's
  // text.
  if (zip_error_system_type(error) == ZIP_ET_SYS && sys != 0) return IoError::from_errno(sys);
  return IoError::own(fmt::format("the report could not be packed ({})", zip_error_strerror(const_cast<zip_error_t*>(error))));
}

bool has_non_ascii(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// One entry with the fixed settings of every report entry.
bool add_entry(zip_t* archive, std::string_view name, const std::string& content) {
  zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
  if (source == nullptr) return false;
  // Names with any byte of 0x80 or more are marked UTF-8; pure ASCII names leave the encoding for
  // libzip to guess.
  const zip_flags_t flags = ZIP_FL_OVERWRITE | (has_non_ascii(name) ? ZIP_FL_ENC_UTF_8 : ZIP_FL_ENC_GUESS);
  const zip_int64_t index = zip_file_add(archive, std::string(name).c_str(), source, flags);
  // A source that zip_file_add refused still belongs to the caller and is freed here; once added,
  // the archive owns it.
  if (index < 0) {
    zip_source_free(source);
    return false;
  }
  const auto i = static_cast<zip_uint64_t>(index);
  // Every entry gets deflate level 6, one fixed DOS time and date, and regular-file mode 0644 in
  // the upper 16 attribute bits, so entry headers do not depend on when or where the report was
  // made.
  return zip_set_file_compression(archive, i, ZIP_CM_DEFLATE, 6) == 0 &&
         zip_file_set_dostime(archive, i, 0, 0x0021, 0) == 0 &&
         zip_file_set_external_attributes(archive, i, 0, ZIP_OPSYS_UNIX, static_cast<zip_uint32_t>(0100644) << 16) == 0;
}

// Lines end in CRLF; make_crash_zip redacts the whole text before packing it.
std::string summary_text(SystemTime time, std::string_view reason, std::int32_t exit_code) {
  std::string s;
  const auto line = [&](std::string_view text) {
    s += text;
    s += "\r\n";
  };
  line("Kalum Brusk Thandrels crash report");
  line(fmt::format("Time UTC: {}", iso_utc_stamp(time)));
  line(fmt::format("Reason: {}", reason));
  line(fmt::format("Exit code: {}", exit_code));
  // The system that runs, by its own name (the Windows build's line names
  // Windows).
  line(fmt::format("System: {}", system_version_text()));
  line("64-bit OS: true");
  line(fmt::format("GPU: {}", gpu_description()));
  line("");
  line("Made on this PC. It leaves this PC only if you press Send or pass it on yourself.");
  line("Sign-in files, saves, account databases and game files are left out.");
  line("Please add: what you were doing, kalum, class, wave, ability being used, and whether it repeats.");
  return s;
}

}  // namespace

std::expected<fs::path, IoError> crash_reports_folder(const fs::path& base_folder) {
  const fs::path folder = base_folder / "Crash Reports";
  std::error_code ec;
  // create_directories succeeds on a folder that already exists; lstat then looks at the path
  // itself, not its target, so a link is refused even when it points at a folder.
  fs::create_directories(folder, ec);
  if (ec) return std::unexpected(IoError::from_errno(ec.value()));
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) return std::unexpected(IoError::last());
  if (S_ISLNK(st.st_mode)) return std::unexpected(IoError::own("the Crash Reports folder is a link"));
  return folder;
}

std::string compact_utc_stamp(SystemTime time) {
  const Civil c = civil_of(time);
  return fmt::format("{:04}{:02}{:02}-{:02}{:02}{:02}-{:03}", c.year, c.month, c.day, c.hour, c.minute, c.second,
                     c.millisecond);
}

std::string iso_utc_stamp(SystemTime time) {
  const Civil c = civil_of(time);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", c.year, c.month, c.day, c.hour, c.minute, c.second,
                     c.millisecond);
}

std::vector<std::string> gather_pass_values(const fs::path& pass_folder) {
  std::vector<std::string> values;
  for (std::string_view name : pass::private_pass_files()) {
    const fs::path path = pass_folder / name;
    struct stat st {};
    // Missing paths, folders and links are skipped, as are files that cannot be read as UTF-8.
    if (::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode)) continue;
    const auto text = read_text_file(path);
    if (!text) continue;
    for (std::string_view line : split_lines(*text)) {
      const std::size_t eq = line.find('=');
      // The value is what follows a line's first '='; a line without '=' counts whole.
      const std::string_view value = eq == std::string_view::npos ? line : line.substr(eq + 1);
      // Values under 16 bytes are dropped, and repeats are kept once by a linear search.
      if (value.size() < 16) continue;
      if (std::find(values.begin(), values.end(), value) != values.end()) continue;
      values.emplace_back(value);
    }
  }
  // Stable, so values of equal length keep the order they were found in.
  std::stable_sort(values.begin(), values.end(),
                   [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  return values;
}

redact::CrashRedaction gather_crash_redaction(const fs::path& game_folder) {
  redact::CrashRedaction context;
  // Each non-empty line of login.txt and join.txt becomes a text to hide; a missing or unreadable
  // file is skipped.
  for (const char* name : {"login.txt", "join.txt"}) {
    const auto text = read_text_file(game_folder / name);
    if (!text) continue;
    for (std::string_view line : split_lines(*text)) {
      if (!line.empty()) context.login_texts.emplace_back(line);
    }
  }
  context.game_folder_rule = redact::folder_pattern(game_folder.string());
  // The profile folder: USERPROFILE where it is set, HOME on Linux.
  for (const char* variable : {"USERPROFILE", "HOME"}) {
    // The first variable that is set and valid UTF-8 wins; when neither qualifies,
    // user_folder_rule keeps its default.
    const char* value = std::getenv(variable);
    if (value == nullptr || !basics::is_valid_utf8(value)) continue;
    context.user_folder_rule = redact::folder_pattern(value);
    break;
  }
  context.machine_names = redact::machine_name_rules();
  // Pass values are gathered only when a pass folder path is known.
  if (const auto folder = pass::pass_folder_path()) context.pass_values = gather_pass_values(*folder);
  return context;
}

std::expected<fs::path, IoError> make_crash_zip(const fs::path& game_folder, const fs::path& work_folder,
                                                std::string_view reason, std::int32_t exit_code) {
  // One time serves the ZIP name, REPORT.txt and the envelope, so all three match.
  const SystemTime time = system_time_now();
  auto folder = crash_reports_folder(game_folder);
  if (!folder) return std::unexpected(folder.error());
  // For example KalumBruskThandrels-crash-20261212-071503-042.zip; ZIP_TRUNCATE below overwrites
  // an existing file of the same name.
  const fs::path zip_path = *folder / fmt::format("KalumBruskThandrels-crash-{}.zip", compact_utc_stamp(time));
  const redact::CrashRedaction context = gather_crash_redaction(game_folder);
  const std::string summary = summary_text(time, reason, exit_code);

  int error = 0;
  zip_t* archive = zip_open(zip_path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (archive == nullptr) {
    // zip_open gives only a code, so it is wrapped in a zip_error_t to read its errno and text,
    // which is freed before returning.
    zip_error_t ze;
    zip_error_init_with_code(&ze, error);
    const int sys = zip_error_code_system(&ze);
    const bool is_sys = zip_error_system_type(&ze) == ZIP_ET_SYS && sys != 0;
    std::string text = zip_error_strerror(&ze);
    zip_error_fini(&ze);
    return std::unexpected(is_sys ? IoError::from_errno(sys) : IoError::own(text));
  }
  // libzip reads the entries' bytes when the archive is closed.
  std::deque<std::string> contents;
  bool added = true;
  for (const CrashFile& file : list_crash_logs(game_folder, work_folder)) {
    const auto tail = read_file_tail(file.path, kZipTailBytes);
    // A log whose tail cannot be read is left out without failing the report.
    if (!tail) continue;
    // deque push_back keeps earlier elements in place, so buffers already handed to libzip stay
    // valid.
    contents.push_back(redact::redact_crash_log(context, *tail));
    // The first entry libzip refuses stops the loop; later logs are not tried.
    if (!add_entry(archive, file.name, contents.back())) {
      added = false;
      break;
    }
  }
  if (added) {
    contents.push_back(redact::redact_crash_log(context, summary));
    added = add_entry(archive, "REPORT.txt", contents.back());
  }
  if (!added) {
    // The error is read before zip_discard frees the archive.
    const IoError failure = zip_failure(archive);
    zip_discard(archive);
    return std::unexpected(failure);
  }
  // Entry bytes are read and written only here, so a failed read of a buffer surfaces as a close
  // failure.
  if (zip_close(archive) != 0) {
    const IoError failure = zip_failure(archive);
    zip_discard(archive);
    return std::unexpected(failure);
  }

  // The envelope is written only when write_report_json gives JSON. It replaces the .zip extension
  // with .json and goes through a sibling temporary file. A failed write fails the call even
  // though the ZIP already exists.
  const Report record = build_report_envelope(game_folder, work_folder, reason, ReportSource::Game, exit_code, time);
  if (auto json = write_report_json(record)) {
    fs::path json_path = zip_path;
    json_path.replace_extension(".json");
    if (auto written = basics::write_file_atomically(json_path, basics::sibling_tmp_path(json_path), json->json);
        !written) {
      return std::unexpected(written.error());
    }
  }
  return zip_path;
}

}  // namespace brusk::crash
