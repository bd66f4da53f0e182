// The song copying run on temporary folders: sizes, cleaning, names that
// are refused, and two runs at once.
#include <gtest/gtest.h>

#include <thread>

#include "brusk-music/sync.h"
#include "brusk-music/tests/support.h"

namespace brusk::music {
namespace {

using namespace testing;

// The name is whatever follows the last '\' or '/'. It is kept only if it ends in ".mp3" in any
// case and holds no ':'. An empty last part or a bare "mp3" gives nothing, while ".mp3" alone is
// accepted.
TEST(MusicSync, SongFileNames) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"Interface\\AddOns\\BruskMenu\\Music\\a.mp3", "a.mp3"},
      {"a/b/Song.MP3", "Song.MP3"},
      {"plain.mp3", "plain.mp3"},
      {"x\\", std::nullopt},
      {"x\\c:a.mp3", std::nullopt},
      {"x\\a.ogg", std::nullopt},
      {".mp3", ".mp3"},
      {"mp3", std::nullopt},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(song_file_name(in), out) << in;
}

// game is the fake game folder; music is the launcher folder the songs are copied into.
struct Folders {
  fs::path game, music;
};

SyncJob job_for(const Folders& f, std::string catalog) {
  auto parsed = parse_music_catalog(catalog);
  EXPECT_TRUE(parsed);
  // The raw catalog text goes into the job along with the parsed zones and tracks, which is why
  // the run can write it out as music.json.
  return {f.game, catalog, parsed->zones, parsed->tracks, f.music};
}

TEST(MusicSync, CopiesBySizeAndCleansWhenComplete) {
  Folders f{fresh_folder("game"), fresh_folder("launcher") / "Music"};
  std::string catalog = catalog_of({"one", "Two"});
  // Upper-case MP3 and a name the catalog cannot use.
  catalog.replace(catalog.find("Two.mp3"), 7, "Two.MP3");
  // Both entries go in just before the last ']', which closes the tracks array. One name holds a
  // colon and the other is not an mp3.
  catalog.insert(catalog.rfind(']'),
                 R"(,{"id":"bad","title":"B","seconds":1,"file":"x\\b:ad.mp3","pace":"go"})"
                 R"(,{"id":"ogg","title":"O","seconds":1,"file":"x\\song.ogg","pace":"go"})");
  game_with(f.game, catalog, {{"one.mp3", "1111"}, {"Two.MP3", "22"}, {"b:ad.mp3", "no"}, {"song.ogg", "no"}});
  write_file(f.music / "stale.mp3", "old");
  write_file(f.music / "left.mp3.part", "half");
  write_file(f.music / "one.mp3", "9999");  // same size, other content: stays
  fs::create_directories(f.music / "folder.mp3");
  write_file(f.music / "notes.txt", "keep");

  music_sync_run(job_for(f, catalog));
  // Copying is decided by size alone: "9999" and "1111" have equal sizes, so the launcher's own
  // bytes stay.
  EXPECT_EQ(read_file(f.music / "one.mp3"), "9999");
  EXPECT_EQ(read_file(f.music / "Two.MP3"), "22");
  EXPECT_EQ(read_file(f.music / "music.json"), catalog);
  // Once every wanted song is present, stale mp3 files and ".part" leftovers are removed, while a
  // folder named like a song and non-mp3 files remain. The refused names were never copied in.
  EXPECT_FALSE(fs::exists(f.music / "stale.mp3"));
  EXPECT_FALSE(fs::exists(f.music / "left.mp3.part"));
  EXPECT_FALSE(fs::exists(f.music / "b:ad.mp3"));
  EXPECT_FALSE(fs::exists(f.music / "song.ogg"));
  EXPECT_TRUE(fs::is_directory(f.music / "folder.mp3"));
  EXPECT_TRUE(fs::exists(f.music / "notes.txt"));

  // A changed size is copied again; a removed game folder deletes nothing.
  write_file(f.game / "addons/BruskMenu/Music/one.mp3", "111111");
  // The game copy grew from 4 to 6 bytes, so it is copied again.
  music_sync_run(job_for(f, catalog));
  EXPECT_EQ(read_file(f.music / "one.mp3"), "111111");
  fs::remove_all(f.game / "addons/BruskMenu/Music");
  write_file(f.music / "stale.mp3", "old");
  music_sync_run(job_for(f, catalog));
  EXPECT_TRUE(fs::exists(f.music / "one.mp3"));
  EXPECT_TRUE(fs::exists(f.music / "Two.MP3"));
  EXPECT_FALSE(fs::exists(f.music / "stale.mp3"));  // every wanted song is still there
}

// The catalog's "lost" song is missing from the game folder, so no cleaning happens. The song that
// does exist and music.json are still written.
TEST(MusicSync, AMissingSongKeepsStaleFiles) {
  Folders f{fresh_folder("game"), fresh_folder("launcher") / "Music"};
  const std::string catalog = catalog_of({"one", "lost"});
  game_with(f.game, catalog, {{"one.mp3", "1"}});
  write_file(f.music / "stale.mp3", "old");
  music_sync_run(job_for(f, catalog));
  EXPECT_TRUE(fs::exists(f.music / "one.mp3"));
  EXPECT_TRUE(fs::exists(f.music / "stale.mp3"));
  EXPECT_TRUE(fs::exists(f.music / "music.json"));
}

// Two runs of the same job race on separate threads. Songs of 4 << 20 = 4,194,304 bytes each keep
// the copies in flight long enough to overlap, and every file must end at full size with no
// ".part" left behind.
TEST(MusicSync, TwoRunsAtOnceLeaveWholeFiles) {
  Folders f{fresh_folder("game"), fresh_folder("launcher") / "Music"};
  const std::string big(4 << 20, 'z');
  const std::string catalog = catalog_of({"a", "b", "c"});
  game_with(f.game, catalog, {{"a.mp3", big}, {"b.mp3", big}, {"c.mp3", big}});
  const SyncJob job = job_for(f, catalog);
  std::thread one([&] { music_sync_run(job); });
  std::thread two([&] { music_sync_run(job); });
  one.join();
  two.join();
  for (const char* n : {"a.mp3", "b.mp3", "c.mp3"}) EXPECT_EQ(fs::file_size(f.music / n), big.size());
  for (const auto& e : fs::directory_iterator(f.music)) EXPECT_FALSE(e.path().string().ends_with(".part"));
}

TEST(MusicSync, ThreadRunsByItself) {
  Folders f{fresh_folder("game"), fresh_folder("launcher") / "Music"};
  const std::string catalog = catalog_of({"a"});
  game_with(f.game, catalog, {{"a.mp3", "abc"}});
  // The thread starts and runs on its own, so the test polls every 10 ms, for up to 20 s, until
  // music.json appears. It then reads a.mp3.
  ASSERT_TRUE(start_music_sync_thread(job_for(f, catalog)));
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!fs::exists(f.music / "music.json") && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(fs::exists(f.music / "music.json"));
  EXPECT_EQ(read_file(f.music / "a.mp3"), "abc");
}

}  // namespace
}  // namespace brusk::music
