/*
 * Tests the pack index parser and read_pack_index against packs built byte by byte in memory. put,
 * index_bytes and pack lay out the header and index, and each builder argument can override one
 * field to break one rule. outcome turns each parse into a short comparable string. FakeHolds
 * records every pinned folder and opens files for real, so the last test can count pins and drive
 * the size and type checks through files in a temporary folder.
 */
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "brusk-pack/pack_index.h"

namespace brusk::pack {
namespace {

namespace fs = std::filesystem;

// Appends the low `width` bytes of `v`, least significant first, matching the parser's
// little-endian reads.
void put(std::string& out, std::uint64_t v, int width) {
  for (int i = 0; i < width; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

struct Entry {
  std::string name;
  std::uint64_t offset = 32;
  std::uint64_t size = 0;
  std::uint32_t flags = 0;
  // When set, it replaces the real name size in the index, to make an entry claim more or fewer
  // bytes than it has.
  std::optional<std::uint32_t> length;  // name length to claim
};

// The defaults give a valid empty entry at the first byte after the header.
Entry e(std::string name, std::uint64_t offset = 32, std::uint64_t size = 0, std::uint32_t flags = 0) {
  Entry x;
  x.name = std::move(name);
  x.offset = offset;
  x.size = size;
  x.flags = flags;
  return x;
}

// Lays out each entry as 4-byte length, name, 8-byte offset, 8-byte size and 4-byte flags.
std::string index_bytes(const std::vector<Entry>& entries) {
  std::string index;
  for (const Entry& e : entries) {
    put(index, e.length.value_or(static_cast<std::uint32_t>(e.name.size())), 4);
    index += e.name;
    put(index, e.offset, 8);
    put(index, e.size, 8);
    put(index, e.flags, 4);
  }
  return index;
}

// Header, `data` bytes of entry data, then the index.
std::string pack(const std::vector<Entry>& entries, std::size_t data = 0, std::uint32_t format = 1,
                 std::optional<std::uint32_t> count = {}, std::optional<std::uint64_t> index_offset = {},
                 std::optional<std::uint64_t> index_size = {}, std::string_view trailing_index = "") {
  // trailing_index adds bytes to the index that no entry accounts for, and they count towards the
  // default index size.
  const std::string index = index_bytes(entries) + std::string(trailing_index);
  std::string out = "BRUSKPAK";
  put(out, format, 4);
  put(out, count.value_or(static_cast<std::uint32_t>(entries.size())), 4);
  // By default the index sits right after the header and `data` filler bytes.
  put(out, index_offset.value_or(32 + data), 8);
  put(out, index_size.value_or(index.size()), 8);
  out += std::string(data, 'd');
  out += index;
  return out;
}

// Results read as "ok N", the error kind, or the kind with its text, so one table can list
// expected outcomes.
std::string outcome(const std::string& bytes) {
  auto r = parse_pack_index(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  if (r) return fmt::format("ok {}", r->entries.size());
  switch (r.error().kind) {
    case PackErrorKind::ReadFailed: return "read failed";
    case PackErrorKind::BadMagic: return "bad magic";
    case PackErrorKind::BadFormat: return fmt::format("bad format {}", r.error().format);
    case PackErrorKind::BadFlags: return "flags: " + r.error().text;
    case PackErrorKind::Damaged: return "damaged: " + r.error().text;
  }
  return "?";
}

TEST(PackIndex, HeaderAndIndexRules) {
  std::string bad_magic = pack({});
  // Changing one magic byte is enough to fail the magic check.
  bad_magic[3] = 'x';
  const std::string three(75, 'i');
  const std::pair<std::string, std::string> cases[] = {
      {pack({}), "ok 0"},
      {pack({}, 0, 1, 0, 32, 1) + "x", "damaged: bytes left after the last entry"},
      {pack({}).substr(0, 31), "read failed"},
      {bad_magic, "bad magic"},
      {pack({}, 0, 0), "bad format 0"},
      {pack({}, 0, 3), "bad format 3"},
      {pack({}, 0, 2), "ok 0"},
      {pack({}, 0, 1, 0, 31, 0), "damaged: index at 31 (+0) is outside the 32-byte file"},
      {pack({}, 0, 1, 0, 33, 0), "damaged: index at 33 (+0) is outside the 32-byte file"},
      {pack({}, 0, 1, 0, 32, UINT64_MAX), "damaged: index position overflows"},
      {pack({}, 0, 1, 0, 32, 67108865), "damaged: index at 32 (+67108865) is outside the 32-byte file"},
      {pack({}, 0, 1, 3, 32, 71) + std::string(71, 'i'), "damaged: 3 entries cannot fit a 71-byte index"},
      {pack({}, 0, 1, 3, 32, 72) + index_bytes({e("a"), e("a")}) + index_bytes({e("a")}).substr(0, 22),
       "damaged: index ends inside an entry"},
      {pack({e(std::string(1024, 'n'))}), "ok 1"},
      {pack({e(std::string(1025, 'n'))}), "damaged: a name of 1025 bytes"},
      {pack({e("")}), "damaged: a name of 0 bytes"},
      {pack({e("bad\xFF")}), "damaged: a name that is not UTF-8"},
      {pack({e("a", 32, 0)}, 10), "ok 1"},
      {pack({e("a", 32, 10)}, 10), "ok 1"},
      {pack({e("a", 32, 11)}, 10), "damaged: a: bytes at 32 (+11) outside the data"},
      {pack({e("a", 31, 0)}, 10), "damaged: a: bytes at 31 (+0) outside the data"},
      {pack({e("a", UINT64_MAX, 2)}, 10), "damaged: a: bytes at 18446744073709551615 (+2) outside the data"},
      {pack({e("a", 32, 0, 128)}), "flags: a: flags 0x80"},
      {pack({e("a")}, 0, 1, {}, {}, {}, "x"), "damaged: bytes left after the last entry"},
      {pack({[] {
         Entry x = e("a");
         x.length = 5;
         return x;
       }()}),
       "damaged: index ends inside an entry"},
  };
  // The case number is printed on failure to point at the table row.
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(outcome(cases[i].first), cases[i].second) << i;
  // The room rule counts 24 bytes an entry: 72 bytes pass it for 3 entries.
  EXPECT_EQ(outcome(pack({}, 0, 1, 3, 32, 71) + std::string(71, 'i')).substr(0, 10), "damaged: 3");
}

TEST(PackIndex, KeysKeepTheFirstEntry) {
  // The first two names fold to the same key, so three entries give two keys.
  const std::string bytes = pack({e("data/a.bin"), e("DATA\\A.BIN"), e("other")}, 0, 2);
  auto index = parse_pack_index(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  ASSERT_TRUE(index);
  EXPECT_TRUE(index->is_format_2);
  EXPECT_EQ(index->entries.size(), 3u);
  EXPECT_EQ(index->by_key.size(), 2u);
  EXPECT_EQ(index->by_key.at("data\\a.bin"), 0u);
  // The multi-byte Ä is left upper case because only ASCII letters are folded.
  EXPECT_EQ(pack_name_key("Data/Ä.BIN"), "data\\Ä.bin");
}

// Plain joins and opens in place of the game start's own holds.
class FakeHolds : public StartHolds {
 public:
  std::vector<fs::path> pinned;
  std::expected<fs::path, std::string> join_refusing_links(const fs::path& folder, std::string_view relative) override {
    if (relative.find("..") != std::string_view::npos) return std::unexpected(std::string("ambiguous package path"));
    return folder / std::string(relative);
  }
  std::expected<void, std::string> pin_game_folders(const fs::path& folder) override {
    pinned.push_back(folder);
    return {};
  }
  std::expected<int, std::string> hold_file_open(const fs::path& file) override {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::unexpected(std::string("a game folder could not be held open"));
    return fd;
  }
};

TEST(ReadPackIndex, ChecksThePackOfThePlan) {
  // The process id keeps separate runs from sharing one folder.
  const fs::path game = fs::temp_directory_path() / fmt::format("brusk-pack-{}", ::getpid());
  fs::remove_all(game);
  fs::create_directories(game / "brusk");
  // Each write replaces the whole pack file.
  auto write = [&](const std::string& bytes) { std::ofstream(game / "brusk/own.bruskpack", std::ios::binary) << bytes; };
  auto sized = [&](std::uint64_t size) {
    write(pack({}));
    // truncate pads the empty pack with zero bytes. Its index still ends at 32, so the parser does
    // not read the padding.
    ASSERT_EQ(::truncate((game / "brusk/own.bruskpack").c_str(), static_cast<off_t>(size)), 0);
  };
  format::StartPlan plan;
  plan.hold_folders = {"brusk", "bin"};
  auto run = [&] {
    FakeHolds holds;
    auto r = read_pack_index(holds, game, plan);
    // Gives the outcome with the pin count, which shows which folders were held.
    return std::pair{r ? std::string("ok") : r.error(), holds.pinned.size()};
  };

  EXPECT_EQ(run(), (std::pair{std::string("ok"), std::size_t{3}}));  // no pack: folders only
  plan.data_archive = "brusk/own.bruskpack";
  // The plan's path joins fine but no file is there yet.
  EXPECT_EQ(run().first, "the game's data file is missing");
  write(pack({e("a", 32, 0)}, 4));
  // Four pins: the game folder, the pack's folder, then both plan folders.
  EXPECT_EQ(run(), (std::pair{std::string("ok"), std::size_t{4}}));
  write(pack({}).substr(0, 31));
  // A 31-byte file is below the minimum size and fails before parsing.
  EXPECT_EQ(run().first, "the game's data file is cut short or too large");
  sized(536870913);
  // One byte over the maximum size is refused.
  EXPECT_EQ(run().first, "the game's data file is cut short or too large");
  sized(536870912);
  // Exactly the maximum size passes.
  EXPECT_EQ(run().first, "ok");
  write(pack({e("a", 32, 0, 1)}));
  // Flags other than zero make a pack damaged.
  EXPECT_EQ(run().first, "the game's data file is damaged");
  write(pack({}, 0, 1, 0, 32, 10));
  // An index claimed to run 10 bytes past the end of the file is damaged, not cut short.
  EXPECT_EQ(run().first, "the game's data file is damaged");
  fs::remove(game / "brusk/own.bruskpack");
  fs::create_directory(game / "brusk/own.bruskpack");
  // A folder in place of the pack counts as missing.
  EXPECT_EQ(run().first, "the game's data file is missing");
  plan.data_archive = "../x";
  // A join error from StartHolds is passed on as its own text.
  EXPECT_EQ(run().first, "ambiguous package path");
  fs::remove_all(game);
}

}  // namespace
}  // namespace brusk::pack
