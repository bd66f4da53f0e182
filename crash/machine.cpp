/*
 * Builds the system and display-adapter texts of a crash report. The system text scans os-release
 * key by key and prefers PRETTY_NAME over NAME plus VERSION. It then appends the uname kernel
 * release and machine in parentheses. The adapter text is stored by set_gpu_renderer and read by
 * gpu_description, both under gpu_lock. Every stored or returned text passes through
 * without_slashes first.
 */
#include "crash/machine.h"

#include <sys/utsname.h>

#include <mutex>

#include <fmt/format.h>

#include "brusk-basics/files.h"

namespace brusk::crash {

namespace {

// Empty until a non-blank renderer is given; guarded by gpu_lock in both of its functions.
std::mutex gpu_lock;
std::string gpu_text;

// Line feeds are not trimmed, because callers have already cut the text at them.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// A value of os-release: shell-style quoted or bare.
std::string unquote(std::string_view v) {
  v = trim(v);
  // Only a matching pair of quotes is stripped: "Arch Linux" loses them, while a lone "x keeps its
  // quote.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    v = v.substr(1, v.size() - 2);
  }
  std::string out;
  for (std::size_t i = 0; i < v.size(); ++i) {
    // A backslash keeps the character after it, so a\"b gives a"b; a trailing backslash stays.
    if (v[i] == '\\' && i + 1 < v.size()) ++i;
    out += v[i];
  }
  return out;
}

// The report cleaner takes a word followed by a slash for a path
// ("GNU/Linux", "GTX 1060/PCIe/SSE2"); a blank keeps the text readable.
std::string without_slashes(std::string text) {
  for (char& c : text) {
    if (c == '/' || c == '\\') c = ' ';
  }
  return text;
}

}  // namespace

std::string os_text_from(std::string_view os_release, std::string_view kernel_release, std::string_view machine) {
  std::string pretty;
  std::string name;
  std::string version;
  for (std::size_t start = 0; start < os_release.size();) {
    std::size_t end = os_release.find('\n', start);
    if (end == std::string_view::npos) end = os_release.size();
    const std::string_view line = trim(os_release.substr(start, end - start));
    start = end + 1;
    const std::size_t eq = line.find('=');
    // Comment lines are skipped even when they hold '='; a key that appears twice keeps its last
    // value.
    if (eq == std::string_view::npos || line.starts_with("#")) continue;
    const std::string_view key = line.substr(0, eq);
    if (key == "PRETTY_NAME") pretty = unquote(line.substr(eq + 1));
    if (key == "NAME") name = unquote(line.substr(eq + 1));
    if (key == "VERSION") version = unquote(line.substr(eq + 1));
  }
  // NAME=Debian and VERSION=12 give "Debian 12"; with only one of them, trim drops the stray
  // blank.
  if (pretty.empty()) pretty = std::string(trim(fmt::format("{} {}", name, version)));
  std::string kernel;
  // An empty machine only leaves a trailing blank, which trim removes; an empty release leaves
  // kernel empty.
  if (!kernel_release.empty()) kernel = std::string(trim(fmt::format("Linux {} {}", kernel_release, machine)));
  if (pretty.empty() && kernel.empty()) return "Unavailable";
  if (pretty.empty()) return without_slashes(kernel);
  if (kernel.empty()) return without_slashes(pretty);
  // "A/B 12" with kernel "Linux 6.1 x86_64" gives "A B 12 (Linux 6.1 x86_64)".
  return without_slashes(fmt::format("{} ({})", pretty, kernel));
}

std::string system_version_text() {
  std::string os_release;
  // The first path that reads is used; if neither does, only the kernel part can remain.
  for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
    if (auto text = basics::read_file_capped(path, 65536, false)) {
      os_release = std::move(*text);
      break;
    }
  }
  struct utsname u {};
  if (::uname(&u) != 0) return os_text_from(os_release, {}, {});
  return os_text_from(os_release, u.release, u.machine);
}

void set_gpu_renderer(std::string_view renderer, std::string_view driver_version) {
  std::lock_guard guard(gpu_lock);
  const std::string_view r = trim(renderer);
  const std::string_view v = trim(driver_version);
  // A blank renderer clears the text back to "Unavailable"; renderer "X/Y" with a blank driver
  // gives "X Y (driver unknown)".
  gpu_text = r.empty() ? std::string()
                      : without_slashes(fmt::format("{} (driver {})", r, v.empty() ? "unknown" : v));
}

std::string gpu_description() {
  std::lock_guard guard(gpu_lock);
  return gpu_text.empty() ? std::string("Unavailable") : gpu_text;
}

}  // namespace brusk::crash
