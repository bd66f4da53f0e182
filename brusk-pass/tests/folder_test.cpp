/*
 * Tests the pass folder's functions against real temporary folders: how the run's folder is
 * chosen, size caps, link refusal, whole-file replacement under concurrent writers, key=value
 * parsing, the game's request readers, the online state reader, lobby code normal form and keeping
 * the folder private. Several tests set environment variables and the process's pass folder, which
 * changes state that later tests in the same process can see.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "brusk-basics/testing/temp_folder.h"
#include "brusk-basics/user_folder.h"
#include "brusk-pass/folder.h"

namespace fs = std::filesystem;
using namespace brusk::pass;

namespace {

using brusk::basics::testing::TempDir;

// Writes straight to the path, bypassing the pass-folder writer, to plant texts it would refuse.
void put(const fs::path& p, std::string_view text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// The whole file as bytes; a missing file gives an empty string.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A key=value text of exactly `size` bytes.
std::string fields_of_size(std::size_t size) {
  // E.g. size 10 gives "id=" plus six '7's and a newline: 3 + 6 + 1 = 10; size must be at least 4.
  std::string text = "id=";
  text.append(size - text.size() - 1, '7');
  text.push_back('\n');
  return text;
}

}  // namespace

TEST(PassFolder, FolderChoiceForTheRun) {
  ::unsetenv("BRUSK_PASS_DIR");
  // With no explicit folder and no environment value, the folder is the user root's "pass".
  EXPECT_EQ(resolve_pass_folder(std::nullopt, fs::path("/u")), fs::path("/u/pass"));
  EXPECT_EQ(resolve_pass_folder(fs::path("/opt"), fs::path("/u")), fs::path("/opt"));
  // No explicit folder and no user root: no folder at all.
  EXPECT_FALSE(resolve_pass_folder(std::nullopt, std::nullopt));
  ::setenv("BRUSK_PASS_DIR", "", 1);
  // An empty BRUSK_PASS_DIR counts as unset.
  EXPECT_EQ(resolve_pass_folder(std::nullopt, fs::path("/u")), fs::path("/u/pass"));
  ::setenv("BRUSK_PASS_DIR", "/env/pass", 1);
  EXPECT_EQ(resolve_pass_folder(std::nullopt, fs::path("/u")), fs::path("/env/pass"));
  // An explicit folder still wins over the environment.
  EXPECT_EQ(resolve_pass_folder(fs::path("/opt"), fs::path("/u")), fs::path("/opt"));
  ::unsetenv("BRUSK_PASS_DIR");

  // Before start-up sets the run's folder: the environment's rule.
  TempDir dir;
  ::setenv("BRUSK_USER_ROOT", dir.path.c_str(), 1);
  // With no run folder set, pass_folder_path follows BRUSK_USER_ROOT and BRUSK_PASS_DIR.
  EXPECT_EQ(pass_folder_path(), dir.path / "pass");
  ::setenv("BRUSK_PASS_DIR", (dir.path / "env").c_str(), 1);
  EXPECT_EQ(pass_folder_path(), dir.path / "env");
  ::unsetenv("BRUSK_PASS_DIR");
  // Once set, every reader and writer uses the run's folder.
  brusk::basics::set_process_pass_folder(dir.path / "run");
  // After set_process_pass_folder the environment no longer decides.
  EXPECT_EQ(pass_folder_path(), dir.path / "run");
  ASSERT_TRUE(write_social_pass(std::string_view("social-1")));
  // The text is written as given, with no newline added.
  EXPECT_EQ(slurp(dir.path / "run" / "social-pass.txt"), "social-1");
  // A bearer pass: only its user may read it.
  EXPECT_EQ(fs::status(dir.path / "run" / "social-pass.txt").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  // The folder it made for it is the user's alone too.
  EXPECT_EQ(fs::status(dir.path / "run").permissions() & fs::perms::all, fs::perms::owner_all);
  // No text removes the file.
  ASSERT_TRUE(write_social_pass(std::nullopt));
  EXPECT_FALSE(fs::exists(dir.path / "run" / "social-pass.txt"));
  EXPECT_TRUE(write_social_pass(std::nullopt));  // already gone
}

TEST(PassFolder, SizeCapOnReadAndWrite) {
  TempDir dir;
  const std::string at_cap = fields_of_size(4096);
  // Exactly 4096 bytes is within the cap and reads back byte for byte.
  ASSERT_TRUE(write_pass_file(dir.path, "a.txt", at_cap));
  auto back = read_pass_file(dir.path, "a.txt");
  ASSERT_TRUE(back && *back);
  EXPECT_EQ(**back, at_cap);
  static constexpr std::string_view kId[] = {"id"};
  EXPECT_FALSE(read_pass_fields(at_cap, kId));  // value longer than 64 bytes

  const std::string over = fields_of_size(4097);
  // 4097 bytes is refused, and the refused write leaves the earlier content in place.
  auto refused = write_pass_file(dir.path, "a.txt", over);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "too long for the pass folder");
  EXPECT_EQ(slurp(dir.path / "a.txt"), at_cap);

  // A file planted over the cap is refused on read too.
  put(dir.path / "b.txt", over);
  auto too_long = read_pass_file(dir.path, "b.txt");
  ASSERT_FALSE(too_long);
  EXPECT_EQ(too_long.error().message(), "too long for the pass folder");

  // A byte that is not valid UTF-8 makes the file unreadable as text.
  put(dir.path / "c.txt", "id=\xff\n");
  auto not_text = read_pass_file(dir.path, "c.txt");
  ASSERT_FALSE(not_text);
  EXPECT_EQ(not_text.error().message(), "not text");

  // A missing file is success with no value, and removing it succeeds.
  auto missing = read_pass_file(dir.path, "none.txt");
  ASSERT_TRUE(missing);
  EXPECT_FALSE(*missing);
  EXPECT_TRUE(remove_pass_file(dir.path, "none.txt"));
  // The folder is made when it is missing, and no temporary file stays behind.
  ASSERT_TRUE(write_pass_file(dir.path / "new" / "deeper", "d.txt", "x"));
  // Exactly one entry means no temporary file was left next to the written one.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path / "new" / "deeper"), fs::directory_iterator()), 1);
}

TEST(PassFolder, LinksAreRefused) {
  TempDir dir;
  const fs::path real = dir.path / "real";
  fs::create_directories(real);
  fs::create_directories(dir.path / "holder");
  fs::create_directory_symlink(real, dir.path / "linked");
  fs::create_directory_symlink(dir.path / "holder", dir.path / "linked-parent");
  put(dir.path / "elsewhere.txt", "keep");
  fs::create_symlink(dir.path / "elsewhere.txt", real / "play-pass.txt");

  struct Case {
    fs::path folder;
    std::string_view name;
  };
  // Three ways a link could redirect a write: the folder itself is a link, a parent of the folder
  // is a link, and the target file is a link to a file outside.
  const Case cases[] = {{dir.path / "linked", "x.txt"},
                        {dir.path / "linked-parent" / "pass", "x.txt"},
                        {real, "play-pass.txt"}};
  for (const auto& c : cases) {
    auto r = write_pass_folder_file(c.folder, c.name, "pass\n");
    ASSERT_FALSE(r) << c.folder;
    EXPECT_EQ(r.error().message(), "linked pass folder");
  }
  // The link's target keeps its content and nothing is created through either folder link.
  EXPECT_EQ(slurp(dir.path / "elsewhere.txt"), "keep");
  EXPECT_FALSE(fs::exists(real / "x.txt"));
  EXPECT_FALSE(fs::exists(dir.path / "holder" / "pass"));
  // write_social_pass with an explicit folder refuses a linked folder as well.
  EXPECT_FALSE(write_social_pass(real.parent_path() / "linked", std::string_view("s")));

  // A plain folder is still written.
  ASSERT_TRUE(write_pass_folder_file(real, "ok.txt", "fine\n"));
  EXPECT_EQ(slurp(real / "ok.txt"), "fine\n");
}

TEST(PassFolder, ConcurrentWritersLeaveWholeFiles) {
  TempDir dir;
  // Two writers replace the same file 200 times each while a reader polls it; a read matching
  // neither whole text would be a torn write.
  const std::string a(3000, 'a'), b(4000, 'b');
  std::atomic<bool> stop{false};
  std::atomic<int> partial{0};
  std::jthread reader([&] {
    while (!stop) {
      auto t = read_pass_file(dir.path, "play-pass.txt");
      if (t && *t && **t != a && **t != b) ++partial;
    }
  });
  {
    // ASSERT_TRUE inside a thread lambda only returns from that lambda, ending that writer's loop.
    std::jthread w1([&] { for (int i = 0; i < 200; ++i) ASSERT_TRUE(write_pass_folder_file(dir.path, "play-pass.txt", a)); });
    std::jthread w2([&] { for (int i = 0; i < 200; ++i) ASSERT_TRUE(write_pass_folder_file(dir.path, "play-pass.txt", b)); });
  }
  // Reached only after both writer jthreads are joined at the end of the inner block.
  stop = true;
  reader.join();
  EXPECT_EQ(partial.load(), 0);
  // Only play-pass.txt remains: neither writer left a temporary file.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);
}

TEST(PassFolder, KeyValueLines) {
  static constexpr std::string_view kKeys[] = {"id", "lobby", "role"};
  using V = std::vector<std::string>;
  EXPECT_EQ(read_pass_fields("id=7\nlobby=AB12\nrole=host\n", kKeys), (V{"7", "AB12", "host"}));
  // Each is refused: CRLF endings, no final newline, an extra or blank line, keys out of order, an
  // empty value, a space in a value, no '=', and empty input.
  for (auto bad : {"id=7\r\nlobby=AB12\r\nrole=host\r\n", "id=7\nlobby=AB12\nrole=host",
                   "id=7\nlobby=AB12\nrole=host\nx=1\n", "id=7\n\nlobby=AB12\nrole=host\n",
                   "lobby=AB12\nid=7\nrole=host\n", "id=\nlobby=AB12\nrole=host\n",
                   "id=7\nlobby=AB 12\nrole=host\n", "id 7\nlobby=AB12\nrole=host\n", "", "\n"})
    EXPECT_FALSE(read_pass_fields(bad, kKeys)) << bad;
  // Values may be up to 64 bytes; 65 is refused.
  const std::string v64(64, 'x'), v65(65, 'x');
  static constexpr std::string_view kOne[] = {"k"};
  EXPECT_TRUE(read_pass_fields("k=" + v64 + "\n", kOne));
  EXPECT_FALSE(read_pass_fields("k=" + v65 + "\n", kOne));
}

TEST(PassFolder, GameRequestReaders) {
  TempDir dir;
  const fs::path f = dir.path;
  put(f / "lobby-request.txt", "id=7\nlobby=AB12\nrole=host\n");
  EXPECT_EQ(read_lobby_request(f), (LobbyRequest{7, "AB12", LobbyRole::Host}));
  // Refused: lower-case lobby, 3 or 13 characters, an unknown role, and an id one past the largest
  // 64-bit value.
  for (auto bad : {"id=7\nlobby=ab12\nrole=host\n", "id=7\nlobby=ABC\nrole=host\n",
                   "id=7\nlobby=ABCDEFGHIJKLM\nrole=guest\n", "id=7\nlobby=AB12\nrole=owner\n",
                   "id=18446744073709551616\nlobby=AB12\nrole=host\n"}) {
    put(f / "lobby-request.txt", bad);
    EXPECT_FALSE(read_lobby_request(f)) << bad;
  }
  const std::string install(64, 'c');
  put(f / "trade-request.txt", "id=3\ninstall=" + install + "\n");
  EXPECT_EQ(read_trade_request(f), (TradeRequest{3, install}));
  // install must be lower-case; upper-case hex is refused.
  put(f / "trade-request.txt", "id=3\ninstall=" + std::string(64, 'C') + "\n");
  EXPECT_FALSE(read_trade_request(f));
  put(f / "regrant-request.txt", "id=12\n");
  EXPECT_EQ(read_regrant_request(f), RegrantRequest{12});
  // A missing folder gives no request.
  EXPECT_FALSE(read_regrant_request(dir.path / "missing"));

  const std::string start = "0123456789abcdef0123456789abcdef";
  put(f / "start-number.txt", "start=" + start + "\nversion=1.2.3.4\n");
  auto n = read_start_number(f);
  ASSERT_TRUE(n && *n);
  // The version splits on dots into numbers.
  EXPECT_EQ(**n, (StartNumber{start, {1, 2, 3, 4}}));
  // read_new_start_number gives nothing when the start matches the one already seen, and the
  // number for any other.
  EXPECT_FALSE(read_new_start_number(f, std::string_view(start)));
  EXPECT_TRUE(read_new_start_number(f, std::string_view("other")));
  // start_number_or_none returns the start text itself.
  EXPECT_EQ(start_number_or_none(f), start);
  // Each is a readable file with an unusable start number, which is success holding no value:
  // upper-case hex, 31 or 33 digits, five version parts, an empty part, a letter.
  for (auto bad : {"start=0123456789ABCDEF0123456789abcdef\nversion=1\n",
                   "start=0123456789abcdef0123456789abcde\nversion=1\n",
                   "start=0123456789abcdef0123456789abcdef0\nversion=1\n",
                   "start=0123456789abcdef0123456789abcdef\nversion=1.2.3.4.5\n",
                   "start=0123456789abcdef0123456789abcdef\nversion=1..2\n",
                   "start=0123456789abcdef0123456789abcdef\nversion=1.a\n"}) {
    put(f / "start-number.txt", bad);
    auto r = read_start_number(f);
    ASSERT_TRUE(r);
    EXPECT_FALSE(*r) << bad;
  }
}

TEST(PassFolder, OnlineStateReader) {
  TempDir dir;
  using K = OnlineState::Kind;
  struct Row {
    std::string_view text;
    std::optional<OnlineState> want;
  };
  // attempt is bounded 1 to 6 only for reconnecting; other states take any byte, so 255 passes and
  // 256 fails, but store 0, and an unknown reason word becomes Other.
  const Row rows[] = {
      {"state=reconnecting\nattempt=6\nreason=x\n", OnlineState{K::Reconnecting, 6, OnlineReason::Other}},
      {"state=reconnecting\nattempt=0\nreason=x\n", std::nullopt},
      {"state=reconnecting\nattempt=7\nreason=x\n", std::nullopt},
      {"state=online\nattempt=255\nreason=x\n", OnlineState{K::Online, 0, OnlineReason::Other}},
      {"state=online\nattempt=256\nreason=x\n", std::nullopt},
      {"state=lost\nattempt=0\nreason=x\n", OnlineState{K::Lost, 0, OnlineReason::Other}},
      {"state=gave-up\nattempt=0\nreason=whatever\n", OnlineState{K::GaveUp, 0, OnlineReason::Other}},
      {"state=gave-up\nattempt=0\nreason=world-full\n", OnlineState{K::GaveUp, 0, OnlineReason::WorldFull}},
      {"state=dancing\nattempt=0\nreason=x\n", std::nullopt},
  };
  for (const auto& r : rows) {
    put(dir.path / "online-state.txt", r.text);
    auto got = read_online_state(dir.path);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, r.want) << r.text;
  }
  // A missing file reads as success with no state.
  fs::remove(dir.path / "online-state.txt");
  auto none = read_online_state(dir.path);
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
}

TEST(PassFolder, LobbyCodeNormalForm) {
  // Trimmed, ideographic space U+3000 included, and upper-cased; 4 to 12 letters or digits.
  EXPECT_EQ(normalize_lobby_code(" ab12 "), "AB12");
  EXPECT_EQ(normalize_lobby_code("\u3000ABCDEFGHIJKL"), "ABCDEFGHIJKL");
  // Hyphens, inner spaces, wrong lengths and empty text are refused.
  for (auto bad : {"ABC", "ABCDEFGHIJKLM", "AB-12", "AB 12", ""}) EXPECT_FALSE(normalize_lobby_code(bad)) << bad;
}

TEST(PassFolder, TheLaunchersOwnFolderIsKeptPrivate) {
  TempDir dir;
  // Made 0700 when missing (parents too).
  ASSERT_TRUE(keep_pass_folder_private(dir.path / "root" / "pass"));
  EXPECT_EQ(fs::status(dir.path / "root" / "pass").permissions() & fs::perms::all, fs::perms::owner_all);
  // A folder an older run made readable by others is brought down to 0700,
  // its files untouched.
  fs::create_directory(dir.path / "old");
  fs::permissions(dir.path / "old", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
  put(dir.path / "old" / "notice.txt", "n");
  ASSERT_TRUE(keep_pass_folder_private(dir.path / "old"));
  // Only the mode changes; the folder's file keeps its content.
  EXPECT_EQ(fs::status(dir.path / "old").permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(slurp(dir.path / "old" / "notice.txt"), "n");
  // A link or a file is refused and left as it is.
  fs::create_directory_symlink(dir.path / "old", dir.path / "link");
  auto linked = keep_pass_folder_private(dir.path / "link");
  ASSERT_FALSE(linked);
  EXPECT_EQ(linked.error().message(), "linked pass folder");
  put(dir.path / "file", "x");
  EXPECT_FALSE(keep_pass_folder_private(dir.path / "file"));
}
