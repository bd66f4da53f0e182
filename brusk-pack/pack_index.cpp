/*
 * Reads and checks a data pack's 32-byte header and its index, and holds the game's folders and
 * pack file for a start. One core parser works through a PackReader callback, with two thin
 * wrappers supplying it: a pread loop over a file descriptor and a bounded copy from bytes in
 * memory. The header gives the format, the entry count and the index position. The whole index is
 * then read in one piece and walked entry by entry. read_pack_index pins folders through
 * StartHolds, opens the pack, checks its size and runs the fd parser, turning each failure into
 * one short message.
 */
#include "brusk-pack/pack_index.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "brusk-basics/io_error.h"
#include "format/utf8.h"

namespace brusk::pack {
namespace {

using Fail = std::unexpected<PackError>;

// Damaged errors carry a text saying which rule was broken and no format number.
PackError damaged(std::string text) { return PackError{PackErrorKind::Damaged, std::move(text), 0}; }

// Little-endian unsigned value of `width` bytes starting at `at`; callers must have checked that
// the bytes are there.
std::uint64_t le(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t width) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < width; ++i) v |= static_cast<std::uint64_t>(bytes[at + i]) << (8 * i);
  return v;
}

}  // namespace

// Folds names for lookups so that "Data/A.bin" and "data\a.bin" share the key "data\a.bin"; bytes
// outside ASCII, such as UTF-8 letters, are untouched.
std::string pack_name_key(std::string_view name) {
  std::string key(name);
  for (char& c : key) {
    if (c == '/') c = '\\';
    else if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return key;
}

// The header layout is an 8-byte magic, a 4-byte format, a 4-byte entry count, then the index's
// 8-byte offset and 8-byte size.
std::expected<DataPackIndex, PackError> parse_pack_index(const PackReader& read, std::uint64_t file_size) {
  std::uint8_t header[32];
  if (auto r = read(0, header); !r) return Fail(PackError{PackErrorKind::ReadFailed, r.error(), 0});
  if (std::memcmp(header, "BRUSKPAK", 8) != 0) return Fail(PackError{PackErrorKind::BadMagic, {}, 0});
  const auto format = static_cast<std::uint32_t>(le(header, 8, 4));
  if (format != 1 && format != 2) return Fail(PackError{PackErrorKind::BadFormat, {}, format});
  const std::uint64_t count = le(header, 12, 4);
  const std::uint64_t index_offset = le(header, 16, 8);
  const std::uint64_t index_size = le(header, 24, 8);
  // Tested before the sum below so that offset plus size cannot wrap around.
  if (index_offset > UINT64_MAX - index_size) return Fail(damaged("index position overflows"));
  // The index must start after the header and end inside the file; an index of size 0 at offset 32
  // in a 32-byte file is valid.
  if (index_size > pack_max_index || index_offset < 32 || index_offset + index_size > file_size) {
    return Fail(damaged(
        fmt::format("index at {} (+{}) is outside the {}-byte file", index_offset, index_size, file_size)));
  }
  // Each entry needs at least 4 + 1 + 20 = 25 bytes, so 24 per entry is a safe lower bound. With a
  // 32-bit count the product cannot overflow, and the reserves below stay bounded by the index
  // size.
  if (count * 24 > index_size) return Fail(damaged(fmt::format("{} entries cannot fit a {}-byte index", count, index_size)));

  std::vector<std::uint8_t> index(static_cast<std::size_t>(index_size));
  if (auto r = read(index_offset, index); !r) return Fail(PackError{PackErrorKind::ReadFailed, r.error(), 0});

  DataPackIndex result;
  result.is_format_2 = format == 2;
  result.entries.reserve(static_cast<std::size_t>(count));
  result.by_key.reserve(static_cast<std::size_t>(count));
  std::size_t at = 0;
  // The cursor only advances after a room check passes, so `at` never exceeds the index size and
  // this subtraction cannot wrap.
  auto room = [&](std::size_t n) { return n <= index.size() - at; };
  for (std::uint64_t i = 0; i < count; ++i) {
    if (!room(4)) return Fail(damaged("index ends inside an entry"));
    const std::uint64_t length = le(index, at, 4);
    at += 4;
    // Names must be 1 to 1024 bytes, checked before the name is copied.
    if (length == 0 || length > 1024) return Fail(damaged(fmt::format("a name of {} bytes", length)));
    if (!room(static_cast<std::size_t>(length))) return Fail(damaged("index ends inside an entry"));
    std::string name(reinterpret_cast<const char*>(index.data() + at), static_cast<std::size_t>(length));
    at += static_cast<std::size_t>(length);
    if (!format::is_utf8(name)) return Fail(damaged("a name that is not UTF-8"));
    if (!room(20)) return Fail(damaged("index ends inside an entry"));
    const std::uint64_t offset = le(index, at, 8);
    const std::uint64_t size = le(index, at + 8, 8);
    const auto flags = static_cast<std::uint32_t>(le(index, at + 16, 4));
    at += 20;
    if (flags != 0) return Fail(PackError{PackErrorKind::BadFlags, fmt::format("{}: flags {:#x}", name, flags), 0});
    // An entry's bytes must lie between the header and the start of the index; an empty entry at
    // 32 is allowed.
    if (offset > UINT64_MAX - size || offset < 32 || offset + size > index_offset) {
      return Fail(damaged(fmt::format("{}: bytes at {} (+{}) outside the data", name, offset, size)));
    }
    // try_emplace keeps the first entry for a key, so a later name that folds the same stays in
    // entries but is not reachable by key.
    result.by_key.try_emplace(pack_name_key(name), result.entries.size());
    result.entries.push_back(PackEntry{std::move(name), offset, size});
  }
  // Every index byte must belong to an entry; a longer index than its entries need is refused.
  if (at != index.size()) return Fail(damaged("bytes left after the last entry"));
  return result;
}

std::expected<DataPackIndex, PackError> parse_pack_index(int fd, std::uint64_t file_size) {
  return parse_pack_index(
      [fd](std::uint64_t offset, std::span<std::uint8_t> out) -> std::expected<void, std::string> {
        std::size_t done = 0;
        while (done < out.size()) {
          // pread leaves the descriptor's own position alone and may return fewer bytes than
          // asked, hence the loop.
          const ssize_t n = ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
          if (n < 0) {
            // A read interrupted by a signal is retried.
            if (errno == EINTR) continue;
            return std::unexpected(basics::os_error_text(errno));
          }
          // The file ended before the buffer was full.
          if (n == 0) return std::unexpected(std::string("failed to fill whole buffer"));
          done += static_cast<std::size_t>(n);
        }
        return {};
      },
      file_size);
}

std::expected<DataPackIndex, PackError> parse_pack_index(std::span<const std::uint8_t> bytes) {
  return parse_pack_index(
      [bytes](std::uint64_t offset, std::span<std::uint8_t> out) -> std::expected<void, std::string> {
        // Both bounds are written as comparisons against the span's size, so offset plus length is
        // never computed and cannot overflow.
        if (offset > bytes.size() || out.size() > bytes.size() - offset) {
          return std::unexpected(std::string("failed to fill whole buffer"));
        }
        if (!out.empty()) std::memcpy(out.data(), bytes.data() + offset, out.size());
        return {};
      },
      bytes.size());
}

std::expected<void, std::string> read_pack_index(StartHolds& holds, const std::filesystem::path& game_folder,
                                                 const format::StartPlan& plan) {
  // The game folder is pinned first, before any join or plan folder.
  if (auto pinned = holds.pin_game_folders(game_folder); !pinned) return pinned;
  auto hold_listed_folders = [&]() -> std::expected<void, std::string> {
    for (const std::string& folder : plan.hold_folders) {
      auto joined = holds.join_refusing_links(game_folder, folder);
      if (!joined) return std::unexpected(joined.error());
      if (auto pinned = holds.pin_game_folders(*joined); !pinned) return pinned;
    }
    return {};
  };
  // With no pack in the plan only the folders are held and the answer is their result.
  if (!plan.data_archive) return hold_listed_folders();

  auto pack_path = holds.join_refusing_links(game_folder, *plan.data_archive);
  if (!pack_path) return std::unexpected(pack_path.error());
  if (auto pinned = holds.pin_game_folders(pack_path->parent_path()); !pinned) return pinned;
  if (auto held = hold_listed_folders(); !held) return held;

  struct stat st {};
  struct stat own {};
  // stat follows links and lstat does not, so a missing target, a folder or a link at the pack
  // path all count as missing.
  if (::stat(pack_path->c_str(), &st) != 0 || S_ISDIR(st.st_mode) ||
      (::lstat(pack_path->c_str(), &own) == 0 && S_ISLNK(own.st_mode))) {
    return std::unexpected(std::string("the game's data file is missing"));
  }
  auto fd = holds.hold_file_open(*pack_path);
  if (!fd) return std::unexpected(fd.error());
  struct Closer {
    int fd;
    // Closes the held descriptor on every return below.
    ~Closer() { ::close(fd); }
  } closer{*fd};
  // The size comes from the open descriptor, that is the held file, not from the earlier stat of
  // the path.
  if (::fstat(*fd, &st) != 0) return std::unexpected(std::string("the game's data file could not be checked"));
  const auto size = static_cast<std::uint64_t>(st.st_size);
  // Checked before parsing, so a file shorter than the header is reported as cut short without
  // being read.
  if (size < pack_min_size || size > pack_max_size) {
    return std::unexpected(std::string("the game's data file is cut short or too large"));
  }
  auto index = parse_pack_index(*fd, size);
  if (!index) {
    // Only a read that ran out counts as cut short; every other parse error, including bad magic
    // or flags, counts as damaged.
    if (index.error().kind == PackErrorKind::ReadFailed) {
      return std::unexpected(std::string("the game's data file is cut short or too large"));
    }
    return std::unexpected(std::string("the game's data file is damaged"));
  }
  // The parsed index is only a check here and is not kept.
  return {};
}

}  // namespace brusk::pack
