// Start-up's choice of catalog, and playback on a device the test drives:
// the first song, songs following each other, shuffle history, seeking,
// volume, and a device that is not there at first.
#include <gtest/gtest.h>

#include "brusk-music/player.h"
#include "brusk-music/tests/support.h"

namespace brusk::music {
namespace {

using namespace testing;

struct Built {
  FakeOutput out;
  fs::path launcher;
  std::unique_ptr<MusicPlayer> player;
  std::vector<SyncJob> jobs;
};

void build(Built& b, std::optional<fs::path> game, bool capture = false) {
  StartOptions o;
  o.game_folder = std::move(game);
  o.launcher_folder = b.launcher;
  o.capture_run = capture;
  o.hub = b.out.hub();
  o.start_sync = [&b](SyncJob job) {
    b.jobs.push_back(std::move(job));
    return true;
  };
  b.player = start_music_player(std::move(o));
}

TEST(MusicStart, ChoosesTheCatalogAndWhetherMusicStarts) {
  const fs::path root = fresh_folder("root");
  // No game, a stale launcher catalog: the three built-in songs, music starts.
  {
    Built b;
    b.launcher = root / "L1";
    write_file(b.launcher / "Music" / "music.json", catalog_of({"gone"}));
    build(b, std::nullopt);
    ASSERT_EQ(b.player->tracks.size(), 3u);
    EXPECT_TRUE(b.player->builtin_catalog);
    EXPECT_TRUE(b.player->start_music);
    ASSERT_TRUE(b.player->current_track);
    EXPECT_EQ(b.player->tracks[*b.player->current_track].pace, "go");
    EXPECT_TRUE(b.jobs.empty());
  }
  // The game's catalog wins over the launcher's; copying starts; music stays off.
  {
    Built b;
    b.launcher = root / "L2";
    write_file(b.launcher / "Music" / "music.json", catalog_of({"mine"}));
    write_file(b.launcher / "Music" / "mine.mp3", short_song());
    build(b, game_with(root / "G2", catalog_of({"x", "y"}), {}));
    ASSERT_EQ(b.player->tracks.size(), 2u);
    EXPECT_FALSE(b.player->start_music);
    ASSERT_EQ(b.jobs.size(), 1u);
    EXPECT_EQ(b.jobs[0].tracks.size(), 2u);
    EXPECT_EQ(b.jobs[0].catalog_bytes, catalog_of({"x", "y"}));
  }
  // The launcher's catalog with one of its songs present; a capture run
  // neither copies nor starts; "music 0" keeps music off.
  {
    Built b;
    b.launcher = root / "L3";
    write_file(b.launcher / "Music" / "music.json", catalog_of({"mine", "other"}));
    write_file(b.launcher / "Music" / "mine.mp3", short_song());
    build(b, std::nullopt, true);
    EXPECT_EQ(b.player->tracks.size(), 2u);
    EXPECT_FALSE(b.player->start_music);
  }
  {
    Built b;
    b.launcher = root / "L4";
    build(b, game_with(root / "G4", catalog_of({"x"}), {}), true);
    EXPECT_TRUE(b.jobs.empty());
    write_file(b.launcher / "launcher-music.txt", "music 0\n");
    build(b, std::nullopt);
    EXPECT_FALSE(b.player->start_music);
  }
  // No song of pace "go": no first song.
  {
    Built b;
    b.launcher = root / "L5";
    std::string chill = catalog_of({"c"});
    chill.replace(chill.find("\"go\""), 4, "\"chill\"");
    build(b, game_with(root / "G5", chill, {}));
    EXPECT_EQ(b.player->current_track, std::nullopt);
  }
}

TEST(MusicPlayback, BuiltInSongStartsAndItsPositionAdvances) {
  Built b;
  b.launcher = fresh_folder("launcher");
  build(b, std::nullopt);
  MusicPlayer& p = *b.player;
  EXPECT_EQ(music_tick(p), std::chrono::milliseconds(250));
  ASSERT_TRUE(p.playing);
  ASSERT_TRUE(b.out.device);
  const std::string saved = read_file(b.launcher / "launcher-music.txt");
  EXPECT_NE(saved.find("music 1\n"), std::string::npos);
  EXPECT_NE(saved.find("choice " + p.tracks[*p.current_track].id + "\n"), std::string::npos);
  EXPECT_EQ(song_position(p), 0.0);
  b.out.device->advance(kOutputRate / 2);
  EXPECT_NEAR(song_position(p), 0.5, 0.01);
  EXPECT_EQ(b.out.device->mixer().songs.volume(), 0.6f);

  // Volume, mute and seek.
  set_music_volume(p, 1.7f);
  EXPECT_EQ(p.volume, 1.0f);
  set_music_muted(p, true);
  EXPECT_EQ(b.out.device->mixer().songs.volume(), 0.0f);
  set_music_volume(p, 0.3f);
  EXPECT_FALSE(p.muted);
  EXPECT_EQ(b.out.device->mixer().songs.volume(), 0.3f);
  seek_song(p, -5);
  EXPECT_NEAR(song_position(p), 0.0, 0.01);
  seek_song(p, 100);
  EXPECT_NEAR(song_position(p), 100.0, 0.01);
  seek_song(p, 1e9);
  EXPECT_NEAR(song_position(p), p.tracks[*p.current_track].seconds, 0.01);
}

TEST(MusicPlayback, ASongsEndStartsTheNext) {
  Built b;
  b.launcher = fresh_folder("launcher");
  const fs::path game = game_with(fresh_folder("game"), catalog_of({"one", "two"}),
                                  {{"one.mp3", short_song()}, {"two.mp3", short_song()}});
  write_file(b.launcher / "launcher-music.txt", "music 1\n");
  build(b, game);
  MusicPlayer& p = *b.player;
  p.shuffle = false;
  p.current_track = 0;
  music_tick(p);
  ASSERT_TRUE(p.playing) << p.notice.value_or("");
  EXPECT_EQ(p.choice, "one");
  b.out.device->advance(kOutputRate);
  music_tick(p);
  EXPECT_EQ(p.current_track, 0u);
  b.out.device->advance(kOutputRate * 2);  // past the end
  EXPECT_EQ(b.out.device->mixer().songs.queue_count(), 0u);
  music_tick(p);
  EXPECT_EQ(p.current_track, 1u);
  EXPECT_TRUE(p.playing);
  EXPECT_EQ(p.choice, "two");

  // Paused: the end check waits.
  p.paused = true;
  b.out.device->mixer().songs.stop();
  EXPECT_EQ(music_tick(p), std::nullopt);
  EXPECT_EQ(p.current_track, 1u);
}

TEST(MusicPlayback, ProblemsBecomeTheNotice) {
  Built b;
  b.launcher = fresh_folder("launcher");
  const fs::path game = game_with(fresh_folder("game"), catalog_of({"noise", "silent", "absent", "main_menu_v3"}),
                                  {{"noise.mp3", std::string(50'000, 'x')}, {"silent.mp3", ""}});
  write_file(b.launcher / "launcher-music.txt", "music 1\n");
  build(b, game);
  MusicPlayer& p = *b.player;
  b.out.refusals = 2;
  play_song(p, 3);  // a carried song, but no device yet
  EXPECT_EQ(p.notice, "No sound device found.");
  EXPECT_FALSE(p.playing);
  play_song(p, 3);
  EXPECT_EQ(b.out.attempts, 2);
  play_song(p, 3);
  EXPECT_TRUE(p.playing);
  EXPECT_EQ(p.notice, std::nullopt);
  play_song(p, 0);
  EXPECT_EQ(p.notice, "Song noise could not be read.");
  EXPECT_FALSE(p.playing);
  play_song(p, 1);
  EXPECT_EQ(p.notice, "Song silent could not be read.");
  play_song(p, 2);
  EXPECT_EQ(p.notice, "Song absent is not installed yet (the launcher copies the songs from the installed game).");
  EXPECT_EQ(b.out.attempts, 3);  // an open output stays in use

  // With music off a song is only chosen.
  p.music = false;
  play_song(p, 3);
  EXPECT_FALSE(p.playing);
  EXPECT_EQ(p.choice, "main_menu_v3");
}

TEST(MusicPlayback, TheLaunchersCopyIsPreferred) {
  Built b;
  b.launcher = fresh_folder("launcher");
  const fs::path game = game_with(fresh_folder("game"), catalog_of({"one"}), {{"one.mp3", "game bytes"}});
  write_file(b.launcher / "Music" / "one.mp3", "launcher bytes");
  build(b, game);
  auto bytes = read_song_bytes(*b.player, "X\\one.mp3");
  ASSERT_TRUE(bytes);
  EXPECT_EQ(**bytes, "launcher bytes");
  EXPECT_TRUE(read_song_bytes(*b.player, "Interface\\AddOns\\BruskMenu\\Music\\ASHFIELD_V3.MP3"));
  EXPECT_FALSE(read_song_bytes(*b.player, "x\\c:one.mp3"));
  EXPECT_FALSE(read_song_bytes(*b.player, "two.mp3"));
}

TEST(MusicPlayback, ShuffleKeepsAHistoryOfFifty) {
  Built b;
  b.launcher = fresh_folder("launcher");
  build(b, std::nullopt);
  MusicPlayer& p = *b.player;
  p.music = false;  // choosing only: the history works the same
  std::vector<std::size_t> seen{*p.current_track};
  for (int i = 0; i < 3; ++i) {
    const auto before = p.current_track;
    step_song(p, 1);
    EXPECT_NE(p.current_track, before);  // never the current song while there is another
    seen.push_back(*p.current_track);
  }
  for (int i = 2; i >= 0; --i) {
    step_song(p, -1);
    EXPECT_EQ(p.current_track, seen[static_cast<std::size_t>(i)]);
  }
  for (int i = 0; i < 51; ++i) step_song(p, 1);
  EXPECT_EQ(p.shuffle_history.size(), 50u);
  p.shuffle_history.clear();
  p.current_track = 1;
  step_song(p, -1);  // empty history: category order
  EXPECT_EQ(p.current_track, 0u);

  // A category of one song replays it; an empty one does nothing.
  p.playlists = {{"One", {"ashfield_v3"}}, {"None", {}}};
  p.category = "playlist:One";
  step_song(p, 1);
  EXPECT_EQ(p.current_track, 2u);
  step_song(p, 1);
  EXPECT_EQ(p.current_track, 2u);
  p.category = "favorites";
  step_song(p, 1);
  EXPECT_EQ(p.current_track, 2u);
}

}  // namespace
}  // namespace brusk::music
