#include "brusk-basics/activity_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include "brusk-basics/civil.h"

namespace brusk::basics {
namespace fs = std::filesystem;

std::string activity_time_stamp(std::chrono::system_clock::time_point now) {
  using namespace std::chrono;
  std::int64_t secs = duration_cast<seconds>(now.time_since_epoch()).count();
  if (secs < 0) secs = 0;
  const std::int64_t days = secs / 86400;
  const std::int64_t rest = secs % 86400;
  const year_month_day ymd{sys_days{std::chrono::days{days}}};
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02} UTC", static_cast<int>(ymd.year()),
                     static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), rest / 3600,
                     (rest / 60) % 60, rest % 60);
}

namespace {

// One code point of the text: where it starts, how long it is, and its full
// lower-case mapping as UTF-8. A bad sequence reads as U+FFFD.
struct LoweredChar {
  std::size_t begin, length;
  std::string lower;
};

std::vector<LoweredChar> lower_chars(std::string_view text) {
  std::vector<LoweredChar> out;
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto n = static_cast<std::int32_t>(text.size());
  std::int32_t i = 0;
  while (i < n) {
    const std::int32_t start = i;
    UChar32 c;
    U8_NEXT(s, i, n, c);
    if (c < 0) c = 0xFFFD;
    std::string lowered;
    icu::UnicodeString(c).toLower(icu::Locale::getRoot()).toUTF8String(lowered);
    out.push_back({static_cast<std::size_t>(start), static_cast<std::size_t>(i - start), std::move(lowered)});
  }
  return out;
}

std::string lower_text(std::string_view text) {
  std::string out;
  for (auto& c : lower_chars(text)) out += c.lower;
  return out;
}

}  // namespace

namespace {

// A line as segments: text still to search, and placeholders already put in,
// which no later value may match (a user named "user" must not garble an
// earlier "<user folder>").
struct Segment {
  std::string text;
  bool placeholder;
};

void redact_segments(std::vector<Segment>& segments, std::optional<std::string_view> value, std::string_view placeholder) {
  if (!value || value->size() < 3) return;
  const std::string needle = lower_text(*value);
  if (needle.empty()) return;
  std::vector<Segment> out;
  for (auto& segment : segments) {
    if (segment.placeholder) {
      out.push_back(std::move(segment));
      continue;
    }
    const auto chars = lower_chars(segment.text);
    std::string plain;
    std::size_t i = 0;
    while (i < chars.size()) {
      // Grow a stretch from here while its lower-case form is still a prefix
      // of the value's; a whole match is replaced and the scan goes on after
      // it.
      std::string acc;
      std::size_t j = i;
      bool matched = false;
      while (j < chars.size()) {
        acc += chars[j].lower;
        ++j;
        if (acc.size() > needle.size() || needle.compare(0, acc.size(), acc) != 0) break;
        if (acc.size() == needle.size()) {
          matched = true;
          break;
        }
      }
      if (matched) {
        if (!plain.empty()) out.push_back({std::move(plain), false});
        plain.clear();
        out.push_back({std::string(placeholder), true});
        i = j;
      } else {
        plain.append(segment.text, chars[i].begin, chars[i].length);
        ++i;
      }
    }
    if (!plain.empty()) out.push_back({std::move(plain), false});
  }
  segments = std::move(out);
}

std::string joined(const std::vector<Segment>& segments) {
  std::string out;
  for (const auto& p : segments) out += p.text;
  return out;
}

}  // namespace

void redact_activity_line(std::string& line, std::optional<std::string_view> value, std::string_view placeholder) {
  std::vector<Segment> segments{{line, false}};
  redact_segments(segments, value, placeholder);
  line = joined(segments);
}

std::string activity_line(std::string_view text, std::chrono::system_clock::time_point now, const EnvLookup& env) {
  std::string line(text);
  for (char& c : line) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  auto as_text = [](const std::optional<fs::path>& p) -> std::optional<std::string> {
    if (!p) return std::nullopt;
    return p->string();
  };
  // Folders first, the longest and most specific first, so a path under the
  // application-data folders keeps its own placeholder; the name comes last.
  const std::pair<std::optional<std::string>, std::string_view> pairs[] = {
      {as_text(local_app_data_folder(env)), "<local app data>"},
      {as_text(app_data_folder(env)), "<app data>"},
      {env("USERPROFILE"), "<user folder>"},
      {env("HOME"), "<user folder>"},
      {env("USERNAME"), "<user>"},
      {env("USER"), "<user>"},
      {env("LOGNAME"), "<user>"},
  };
  std::vector<Segment> segments{{std::move(line), false}};
  for (const auto& [value, placeholder] : pairs) {
    std::optional<std::string_view> v;
    if (value) v = *value;
    redact_segments(segments, v, placeholder);
  }
  return activity_time_stamp(now) + " " + joined(segments);
}

void log_activity(std::string_view text) {
  const fs::path folder = launcher_folder();
  std::error_code ec;
  fs::create_directories(folder, ec);
  const fs::path file = folder / kActivityLogName;
  struct stat st{};
  if (::stat(file.c_str(), &st) == 0 && static_cast<std::uintmax_t>(st.st_size) > kActivityLogLimit) {
    ::unlink(file.c_str());
  }
  // A link at the log's place is refused, so a line never lands elsewhere.
  const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return;
  // One write per line: appends from several threads never interleave.
  const std::string line = activity_line(text, std::chrono::system_clock::now(), process_env) + "\n";
  std::size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

}  // namespace brusk::basics
