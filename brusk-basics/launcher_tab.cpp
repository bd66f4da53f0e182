/*
 * Keeps the shell's shown page across a launcher hand-over: the page's name goes to a file in the
 * launcher folder, and the successor reads it once, deletes it, and maps the trimmed name back to
 * its index in kPageNames.
 */
#include "brusk-basics/launcher_tab.h"

#include <fstream>
#include <system_error>

#include "brusk-basics/files.h"
#include "brusk-basics/process_flags.h"
#include "brusk-basics/user_folder.h"

namespace brusk::basics {
namespace fs = std::filesystem;

// The folder error is ignored; the atomic write then fails quietly if the folder is missing.
void save_launcher_tab() {
  const fs::path folder = launcher_folder();
  std::error_code ec;
  fs::create_directories(folder, ec);
  const std::uint8_t page = shown_page();
  // An index outside the table writes nothing.
  if (page >= kPageNames.size()) return;
  const fs::path file = folder / kLauncherTabName;
  (void)write_file_atomically(file, sibling_tmp_path(file), kPageNames[page]);
}

std::optional<std::uint8_t> take_launcher_tab(const fs::path& folder, fs::file_time_type now) {
  const fs::path file = folder / kLauncherTabName;
  std::error_code ec;
  const auto written = fs::last_write_time(file, ec);
  // A time stamp later than `now` is refused. Example: written 90 seconds before `now` is fresh;
  // 130 seconds before is not.
  const bool fresh = !ec && written <= now && now - written <= std::chrono::seconds(120);
  std::string text;
  bool read = false;
  {
    std::ifstream in(file, std::ios::binary);
    if (in) {
      text.assign(std::istreambuf_iterator<char>(in), {});
      read = !in.bad();
    }
  }
  // The file is removed whether or not it was usable, so a stale one never serves a later start.
  fs::remove(file, ec);
  if (!fresh || !read) return std::nullopt;
  auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  std::string_view t = text;
  while (!t.empty() && is_space(t.front())) t.remove_prefix(1);
  while (!t.empty() && is_space(t.back())) t.remove_suffix(1);
  for (std::size_t i = 0; i < kPageNames.size(); ++i) {
    if (t == kPageNames[i]) return static_cast<std::uint8_t>(i);
  }
  return std::nullopt;
}

std::optional<std::uint8_t> take_launcher_tab() {
  return take_launcher_tab(launcher_folder(), fs::file_time_type::clock::now());
}

}  // namespace brusk::basics
