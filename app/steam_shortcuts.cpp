/*
 * Reads and edits Steam's binary shortcut list. parse_steam_shortcuts walks the bytes once with
 * Reader, recording each entry's byte range, its index, its AppName, Exe and LaunchOptions texts,
 * and where the list's closing marker starts. add_or_repoint_steam_entry builds the new list by
 * splicing. It either replaces the first old launcher entry in place, keeping that entry's index,
 * or inserts a new entry before the closing marker with the next free index. All bytes outside the
 * spliced range are copied unchanged, so other entries and unknown fields survive as they were.
 */
#include "app/steam_shortcuts.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <optional>

#include "brusk-basics/text.h"

namespace brusk::app {

namespace {

constexpr std::string_view kTooLarge = "Steam shortcut file too large";
constexpr std::string_view kBadHeader = "Invalid Steam shortcut header";
constexpr std::string_view kBadIndex = "Invalid shortcut index";
constexpr std::string_view kUnrecognized = "Unrecognized Steam shortcut format; file left unchanged";
constexpr std::string_view kTooDeep = "Shortcut nesting too deep";
constexpr std::string_view kTrailing = "Unexpected Steam shortcut trailing data";
constexpr std::string_view kTooMany = "Too many Steam shortcuts";
// Limit on nested lists skipped inside one entry; deeper input fails with kTooDeep instead of
// recursing further.
constexpr int kDeepest = 32;

using Failure = std::unexpected<std::string>;

// A forward reader over the list's bytes.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  std::size_t pos() const { return pos_; }
  std::size_t left() const { return bytes_.size() - pos_; }

  // Every read past the end fails with kUnrecognized instead of running off the buffer.
  std::expected<std::uint8_t, std::string> byte() {
    if (pos_ >= bytes_.size()) return Failure(std::string(kUnrecognized));
    return static_cast<std::uint8_t>(bytes_[pos_++]);
  }
  // A name or a text: the bytes up to the next 0x00, which is passed.
  std::expected<std::string_view, std::string> text() {
    // Names and texts are taken as raw bytes, with no encoding check.
    const std::size_t zero = bytes_.find('\0', pos_);
    if (zero == std::string_view::npos) return Failure(std::string(kUnrecognized));
    const std::string_view t = bytes_.substr(pos_, zero - pos_);
    pos_ = zero + 1;
    return t;
  }
  std::expected<void, std::string> skip(std::size_t count) {
    if (left() < count) return Failure(std::string(kUnrecognized));
    pos_ += count;
    return {};
  }
  // Two-byte units up to and including the first 0x0000.
  std::expected<void, std::string> skip_wide() {
    for (;;) {
      if (left() < 2) return Failure(std::string(kUnrecognized));
      // Units are checked pairwise from the current position, so a 0x00 0x00 pair that straddles
      // two units does not end the text.
      const bool end = bytes_[pos_] == '\0' && bytes_[pos_ + 1] == '\0';
      pos_ += 2;
      if (end) return {};
    }
  }

  // Skips the value of one item of the given type.
  std::expected<void, std::string> skip_value(std::uint8_t type, int depth) {
    if (depth > kDeepest) return Failure(std::string(kTooDeep));
    switch (type) {
      // Type 0x00 is a nested list of type byte, name and value items, ended by a 0x08 byte.
      case 0x00:
        for (;;) {
          auto t = byte();
          if (!t) return Failure(t.error());
          if (*t == 0x08) return {};
          if (auto name = text(); !name) return Failure(name.error());
          if (auto skipped = skip_value(*t, depth + 1); !skipped) return skipped;
        }
      case 0x01: {
        auto t = text();
        if (!t) return Failure(t.error());
        return {};
      }
      // Types 0x02, 0x03, 0x04 and 0x06 carry 4 bytes; 0x07 and 0x0A carry 8; 0x05 is two-byte
      // units ending in 0x0000; any other type byte fails.
      case 0x02:
      case 0x03:
      case 0x04:
      case 0x06:
        return skip(4);
      case 0x07:
      case 0x0A:
        return skip(8);
      case 0x05:
        return skip_wide();
      default:
        return Failure(std::string(kUnrecognized));
    }
  }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

bool ascii_iequals(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    // Lowers ASCII letters only, and the lengths must match: "exe" equals "Exe", but "Exe" does
    // not equal "Exe2".
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

std::string quoted(std::string_view text) {
  std::string q;
  q.reserve(text.size() + 2);
  q += '"';
  q += text;
  q += '"';
  return q;
}

// The launcher's own entry is already in the list.
bool has_launcher_entry(const ParsedShortcuts& list, std::string_view quoted_program) {
  // AppName must be exactly "KBT", while Exe is compared with the quoted program after Unicode
  // lowering.
  const std::string wanted = basics::unicode_lower(quoted_program);
  return std::any_of(list.entries.begin(), list.entries.end(), [&](const ShortcutEntry& e) {
    return e.app_name == "KBT" && basics::unicode_lower(e.exe) == wanted;
  });
}

}  // namespace

std::expected<ParsedShortcuts, std::string> parse_steam_shortcuts(std::string_view bytes) {
  ParsedShortcuts parsed;
  // Empty input is an empty list with end_offset 0; the edit then writes a whole new list.
  if (bytes.empty()) return parsed;
  // Checked before any parsing, against the same limit at which read_shortcut_list stops reading.
  if (bytes.size() > kShortcutListLimit) return Failure(std::string(kTooLarge));
  Reader in(bytes);
  auto first = in.byte();
  if (!first) return Failure(first.error());
  auto header = in.text();
  if (!header) return Failure(header.error());
  // The file must open with type 0x00 and the name "shortcuts".
  if (*first != 0x00 || *header != "shortcuts") return Failure(std::string(kBadHeader));
  parsed.end_offset = in.pos();

  for (;;) {
    const std::size_t start = in.pos();
    auto type = in.byte();
    if (!type) return Failure(type.error());
    if (*type == 0x08) {
      // end_offset becomes the position of the list's closing 0x08, which is where a new entry is
      // inserted.
      parsed.end_offset = start;
      break;
    }
    auto name = in.text();
    if (!name) return Failure(name.error());
    const auto index = basics::parse_decimal_i32(*name);
    // Each top-level item must be a nested list named by a non-negative decimal index such as "0"
    // or "12".
    if (*type != 0x00 || !index || *index < 0) return Failure(std::string(kBadIndex));

    ShortcutEntry entry;
    entry.index = *index;
    entry.start = start;
    for (;;) {
      auto field = in.byte();
      if (!field) return Failure(field.error());
      if (*field == 0x08) break;
      auto field_name = in.text();
      if (!field_name) return Failure(field_name.error());
      // Only text fields are kept; fields of other types are skipped by their size.
      if (*field != 0x01) {
        if (auto skipped = in.skip_value(*field, 0); !skipped) return Failure(skipped.error());
        continue;
      }
      auto value = in.text();
      if (!value) return Failure(value.error());
      std::string* slot = nullptr;
      // Field names match case-insensitively, and a later field of the same name overwrites an
      // earlier one.
      if (ascii_iequals(*field_name, "AppName")) slot = &entry.app_name;
      if (ascii_iequals(*field_name, "Exe")) slot = &entry.exe;
      if (ascii_iequals(*field_name, "LaunchOptions")) slot = &entry.launch_options;
      if (slot != nullptr) *slot = std::string(*value);
    }
    entry.end = in.pos();
    parsed.end_offset = entry.end;
    parsed.entries.push_back(std::move(entry));
  }

  // After the list's closing 0x08, only further 0x08 bytes may follow.
  while (in.left() > 0) {
    if (*in.byte() != 0x08) return Failure(std::string(kTrailing));
  }
  return parsed;
}

bool is_old_launch_entry(const ShortcutEntry& entry, std::string_view script_text) {
  // An entry is old when AppName is exactly "KBT" and its launch options contain the quoted script
  // path, both sides Unicode-lowered; "/G/launcher.ps1" matches options holding
  // "\"/g/LAUNCHER.ps1\"".
  if (entry.app_name != "KBT") return false;
  return basics::unicode_lower(entry.launch_options).find(basics::unicode_lower(quoted(script_text))) !=
         std::string::npos;
}

// Writes type 0x02, the name, 0x00, then the value low byte first: 1 becomes 01 00 00 00.
void put_vdf_int(std::string& buffer, std::string_view name, std::uint32_t value) {
  buffer += '\x02';
  buffer += name;
  buffer += '\0';
  for (int shift = 0; shift < 32; shift += 8) buffer += static_cast<char>((value >> shift) & 0xFF);
}

void put_vdf_text(std::string& buffer, std::string_view name, std::string_view value) {
  buffer += '\x01';
  buffer += name;
  buffer += '\0';
  buffer += value;
  buffer += '\0';
}

// CRC-32 over the quoted program followed by "KBT", with the top bit set, so the id is never below
// 0x80000000 and depends only on the program path.
std::uint32_t steam_app_id(std::string_view quoted_program) {
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, reinterpret_cast<const Bytef*>(quoted_program.data()), static_cast<uInt>(quoted_program.size()));
  crc = crc32(crc, reinterpret_cast<const Bytef*>("KBT"), 3);
  return static_cast<std::uint32_t>(crc) | 0x80000000u;
}

void put_steam_entry(std::string& buffer, std::int32_t index, const SteamEntryTarget& target) {
  const std::string exe = quoted(target.program);
  // Opens the entry as a nested list named by its decimal index; the empty nested "tags" list is
  // closed by the first 0x08 and the entry by the second.
  buffer += '\0';
  buffer += std::to_string(index);
  buffer += '\0';
  put_vdf_int(buffer, "appid", steam_app_id(exe));
  put_vdf_text(buffer, "AppName", "KBT");
  put_vdf_text(buffer, "Exe", exe);
  put_vdf_text(buffer, "StartDir", quoted(target.start_folder));
  put_vdf_text(buffer, "icon", target.icon);
  put_vdf_text(buffer, "ShortcutPath", "");
  put_vdf_text(buffer, "LaunchOptions", "");
  put_vdf_int(buffer, "IsHidden", 0);
  put_vdf_int(buffer, "AllowDesktopConfig", 1);
  put_vdf_int(buffer, "AllowOverlay", 1);
  put_vdf_int(buffer, "OpenVR", 0);
  put_vdf_int(buffer, "Devkit", 0);
  put_vdf_text(buffer, "DevkitGameID", "");
  put_vdf_int(buffer, "LastPlayTime", 0);
  buffer += '\0';
  buffer += "tags";
  buffer += '\0';
  buffer += '\x08';
  buffer += '\x08';
}

std::expected<std::string, std::string> add_or_repoint_steam_entry(std::string_view bytes,
                                                                   const SteamEntryTarget& target,
                                                                   std::string_view script_text) {
  auto parsed = parse_steam_shortcuts(bytes);
  if (!parsed) return Failure(parsed.error());
  // An entry for this exact program (case-insensitive) makes the call return the input bytes
  // unchanged, which callers treat as nothing to write.
  if (has_launcher_entry(*parsed, quoted(target.program))) return std::string(bytes);

  std::string out;
  out.reserve(bytes.size() + 512);
  for (const ShortcutEntry& entry : parsed->entries) {
    // Only the first old entry is replaced, keeping its index; any later old entries stay as they
    // were.
    if (!is_old_launch_entry(entry, script_text)) continue;
    out.append(bytes.substr(0, entry.start));
    put_steam_entry(out, entry.index, target);
    out.append(bytes.substr(entry.end));
    return out;
  }

  std::int32_t index = 0;
  if (!parsed->entries.empty()) {
    const auto largest = std::max_element(parsed->entries.begin(), parsed->entries.end(),
                                          [](const ShortcutEntry& a, const ShortcutEntry& b) { return a.index < b.index; });
    // The new index follows the largest existing one, not the count, so gaps are kept: indices 0,
    // 1 and 5 give 6. A largest index of INT32_MAX fails instead of overflowing.
    if (largest->index == std::numeric_limits<std::int32_t>::max()) return Failure(std::string(kTooMany));
    index = largest->index + 1;
  }
  // A fresh list is written as the header, the entry, then the closing 0x08 of the list and of the
  // file.
  if (bytes.empty()) {
    out += '\0';
    out += "shortcuts";
    out += '\0';
    put_steam_entry(out, index, target);
    out += "\x08\x08";
    return out;
  }
  // The entry goes before the closing marker, and everything from the marker on, including the
  // final 0x08 bytes, is copied after it.
  out.append(bytes.substr(0, parsed->end_offset));
  put_steam_entry(out, index, target);
  out.append(bytes.substr(parsed->end_offset));
  return out;
}

}  // namespace brusk::app
