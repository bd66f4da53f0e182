/*
 * Writes the launcher's start shortcuts as freedesktop entries into the desktop and start menu
 * folders, or into folders under the user root when BRUSK_USER_ROOT is set. build_desktop_entry
 * fills the entry, quoting the program through exec_argument and escaping values with
 * desktop_value. write_shortcut stores each entry atomically and marks it executable.
 * build_shell_link separately assembles a shell link byte image, its text turned into UTF-16 by
 * code_points and utf16. The change-over path keeps a marker file in the game folder so a desktop
 * shortcut the player deleted is not written again.
 */
#include "app/shortcuts.h"

#include <sys/stat.h>

#include <system_error>

#include <fmt/format.h>

#include "brusk-basics/activity_log.h"
#include "brusk-basics/files.h"
#include "brusk-basics/io_error.h"
#include "brusk-basics/user_folder.h"
#include "platform/known_folders.h"

namespace brusk::app {
namespace fs = std::filesystem;

namespace {

// Decodes UTF-8 into code points; a bad sequence becomes U+FFFD.
std::vector<char32_t> code_points(std::string_view s) {
  std::vector<char32_t> out;
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    int len = 0;
    char32_t cp = 0;
    // The lead byte fixes the length and the first bits of the code point; a lead that fits no
    // pattern, such as a stray continuation byte, leaves len at 0 and is bad.
    if (b < 0x80) {
      len = 1;
      cp = b;
    } else if ((b & 0xE0) == 0xC0) {
      len = 2;
      cp = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
      len = 3;
      cp = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
      len = 4;
      cp = b & 0x07;
    }
    bool ok = len > 0 && i + static_cast<std::size_t>(len) <= s.size();
    for (int k = 1; ok && k < len; ++k) {
      const auto c = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
      if ((c & 0xC0) != 0x80) ok = false;
      else cp = (cp << 6) | (c & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are bad sequences.
    if (ok) {
      // Smallest value each length may encode, indexed by len: the two bytes C0 80 decode to 0,
      // below 0x80, so they are overlong and bad.
      const char32_t min[] = {0, 0, 0x80, 0x800, 0x10000};
      if (cp < min[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) ok = false;
    }
    if (!ok) {
      out.push_back(0xFFFD);
      i += 1;
      // For E2 82 41 the third byte is no continuation: one U+FFFD replaces E2, this loop skips
      // 82, and 41 is then decoded as 'A'.
      while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80 && len > 1) {
        // Skip the continuation bytes of a truncated sequence.
        ++i;
        --len;
      }
      continue;
    }
    out.push_back(cp);
    i += static_cast<std::size_t>(len);
  }
  return out;
}

std::vector<std::uint16_t> utf16(std::string_view s) {
  std::vector<std::uint16_t> out;
  for (char32_t cp : code_points(s)) {
    // Code points above U+FFFF become a surrogate pair: U+1F600 less 0x10000 is 0xF600, giving
    // 0xD83D then 0xDE00.
    if (cp > 0xFFFF) {
      cp -= 0x10000;
      out.push_back(static_cast<std::uint16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<std::uint16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<std::uint16_t>(cp));
    }
  }
  return out;
}

// Both writers put the low byte first.
void put16(std::vector<std::uint8_t>& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v & 0xFF));
  b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}
void put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

// A shortcut folder and whether it is the desktop: a desktop shortcut the
// player removed is not put back by a later change-over.
struct ShortcutPlace {
  fs::path folder;
  bool desktop;
};

std::vector<ShortcutPlace> shortcut_places() {
  std::vector<ShortcutPlace> out;
  // With the variable set, only folders under the user root are used, created if absent; no user
  // root gives no places at all.
  if (auto v = basics::process_env("BRUSK_USER_ROOT"); v && !v->empty()) {
    auto root = basics::user_root_folder();
    if (!root) return out;
    out.push_back({*root / "Shortcuts" / "Desktop", true});
    out.push_back({*root / "Shortcuts" / "Start Menu", false});
    for (const auto& p : out) {
      std::error_code ec;
      fs::create_directories(p.folder, ec);
    }
    return out;
  }
  if (auto d = platform::desktop_folder()) out.push_back({*d, true});
  if (auto m = platform::start_menu_folder()) out.push_back({*m, false});
  return out;
}

bool is_folder(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec) && !ec;
}

// The file name actually written: a freedesktop entry carries the shortcut's
// name with the extension desktops look for.
fs::path shortcut_file(const fs::path& folder) {
  fs::path name{std::string(kShortcutName)};
  name.replace_extension(".desktop");
  return folder / name;
}

// Written whole through a temporary file; a link in the shortcut's place is
// refused rather than replaced or followed.
std::expected<void, basics::IoError> write_shortcut(const fs::path& file, std::string_view bytes) {
  // Checked before writing so that nothing is written through a link in the shortcut's place.
  if (basics::is_link(file)) return std::unexpected(basics::IoError::own("a link is in the shortcut's place"));
  if (auto r = basics::write_file_atomically(file, basics::sibling_tmp_path(file), bytes); !r) return r;
  // Desktops start only entries marked executable.
  ::chmod(file.c_str(), 0755);
  return {};
}

// Escapes backslash and the control characters that would break a one-line key=value entry; every
// other byte passes as it is.
std::string desktop_value(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  return out;
}

// Three layers in order: backslash before quote, backtick, dollar and backslash inside double
// quotes, then % doubled, then desktop_value; so a$b becomes "a\$b" and finally "a\\$b" in the
// file.
std::string exec_argument(std::string_view s) {
  std::string quoted = "\"";
  for (char c : s) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  std::string out;
  for (char c : quoted) {
    if (c == '%') out += "%%";
    else out += c;
  }
  return desktop_value(out);
}

fs::path working_folder_of(const fs::path& program) {
  // A bare file name has no parent and is used as its own working folder.
  return program.has_parent_path() ? program.parent_path() : program;
}

}  // namespace

// The count is in UTF-16 units, not bytes, and no terminator follows.
void append_counted_text(std::vector<std::uint8_t>& buffer, std::string_view text) {
  const auto units = utf16(text);
  put16(buffer, static_cast<std::uint32_t>(units.size()));
  for (auto u : units) put16(buffer, u);
}

std::vector<std::uint8_t> build_shell_link(std::string_view target_path, std::string_view working_folder) {
  std::vector<std::uint8_t> b;
  // ShellLinkHeader
  put32(b, 0x4C);
  const std::uint8_t clsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                  0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
  b.insert(b.end(), std::begin(clsid), std::end(clsid));
  put32(b, 0xD6);  // HasLinkInfo, HasName, HasWorkingDir, HasIconLocation, IsUnicode
  put32(b, 0x20);  // archive
  for (int i = 0; i < 3; ++i) {
    put32(b, 0);
    put32(b, 0);
  }
  put32(b, 0);  // FileSize
  put32(b, 0);  // IconIndex
  put32(b, 1);  // ShowCommand: normal
  put16(b, 0);  // HotKey
  put16(b, 0);
  put32(b, 0);
  put32(b, 0);

  // LinkInfo
  const auto cps = code_points(target_path);
  const auto units = utf16(target_path);
  // n counts the 8-bit path with its ending zero, p pads n up to even, and u is the UTF-16 path's
  // bytes with its ending zero. For C:\a, n is 5, p is 6 and u is 10, so the size written is 56 +
  // 6 + 10 = 72: the 53 bytes up to the path, 5 path bytes, one suffix byte, one pad, 10 UTF-16
  // bytes and a 2-byte suffix.
  const std::uint32_t n = static_cast<std::uint32_t>(cps.size()) + 1;
  const std::uint32_t p = n % 2 == 1 ? n + 1 : n;
  const std::uint32_t u = 2 * static_cast<std::uint32_t>(units.size()) + 2;
  put32(b, 56 + p + u);
  put32(b, 36);
  put32(b, 1);
  put32(b, 36);
  put32(b, 53);
  put32(b, 0);
  put32(b, 53 + n);
  put32(b, 54 + p);
  put32(b, 54 + p + u);
  // VolumeID
  put32(b, 17);
  put32(b, 3);
  put32(b, 0);
  put32(b, 16);
  b.push_back(0);
  // Each code point takes one byte, as n expects: ASCII as it is and '?' for anything else; the
  // full path follows in UTF-16.
  for (char32_t c : cps) b.push_back(c < 128 ? static_cast<std::uint8_t>(c) : static_cast<std::uint8_t>('?'));
  b.push_back(0);  // end of LocalBasePath
  b.push_back(0);  // CommonPathSuffix
  if (p != n) b.push_back(0);
  for (auto unit : units) put16(b, unit);
  put16(b, 0);
  put16(b, 0);  // CommonPathSuffixUnicode

  // StringData
  append_counted_text(b, kShortcutDescription);
  append_counted_text(b, working_folder);
  append_counted_text(b, target_path);
  // ExtraData: the terminal block only.
  put32(b, 0);
  return b;
}

std::string build_desktop_entry(const fs::path& program, const fs::path& working_folder) {
  return fmt::format(
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Version=1.0\n"
      "Name=Kalum Brusk Thandrels\n"
      "Comment={}\n"
      "Exec={}\n"
      "Path={}\n"
      "Terminal=false\n"
      "Categories=Game;\n",
      kShortcutDescription, exec_argument(program.string()), desktop_value(working_folder.string()));
}

std::vector<fs::path> shortcut_folders() {
  std::vector<fs::path> out;
  for (auto& p : shortcut_places()) out.push_back(p.folder);
  return out;
}

// Missing folders are skipped; the first failed write ends the call with an error even if an
// earlier shortcut was written.
std::expected<int, std::string> write_start_shortcuts(const fs::path& program) {
  const std::string entry = build_desktop_entry(program, working_folder_of(program));
  int written = 0;
  for (const auto& place : shortcut_places()) {
    if (!is_folder(place.folder)) continue;
    if (auto r = write_shortcut(shortcut_file(place.folder), entry); !r) {
      return std::unexpected(fmt::format("could not write a shortcut ({})", r.error().message()));
    }
    ++written;
  }
  if (written == 0) return std::unexpected(std::string("no desktop or applications menu folder was found"));
  return written;
}

void write_changeover_shortcuts(const fs::path& launcher_copy, const fs::path& game_folder) {
  const fs::path marker = game_folder / kDesktopMarkerName;
  std::error_code ec;
  const bool marker_there = fs::exists(marker, ec);
  const std::string entry = build_desktop_entry(launcher_copy, working_folder_of(launcher_copy));
  for (const auto& place : shortcut_places()) {
    if (!is_folder(place.folder)) continue;
    const fs::path file = shortcut_file(place.folder);
    // symlink_status lets a dangling link count as present; a desktop shortcut is left unwritten
    // only when the marker exists and nothing stands in its place.
    if (place.desktop && marker_there && !fs::exists(fs::symlink_status(file, ec))) continue;
    if (auto r = write_shortcut(file, entry); !r) {
      basics::log_activity(fmt::format("Change-over: a shortcut could not be written ({})", r.error().message()));
    }
  }
  // The marker appears after the first change-over; its write result is not checked, so if it is
  // not written, the next change-over writes the desktop shortcut again.
  if (!marker_there) (void)basics::write_file_atomically(marker, basics::sibling_tmp_path(marker), "made\r\n");
}

}  // namespace brusk::app
