// launcher-music.txt read and written byte for byte.
#include <gtest/gtest.h>

#include "brusk-music/settings.h"

namespace brusk::music {
namespace {

// The full settings must come out in a fixed line order: choice, category, minimized, favorites,
// music, volume, then each playlist followed by its songs. Reading that same text back must give
// equal settings.
TEST(MusicSettingsFile, WritesTheLinesInTheirOrder) {
  MusicSettings s;
  s.choice = "ashfield_v3";
  s.category = "playlist:Road trip";
  // Favorites are a set, so "ashfield_v3" is written before "main_menu_v3" even though it is
  // listed second here.
  s.favorites = {"main_menu_v3", "ashfield_v3"};
  s.music = true;
  s.volume = 0.45f;
  s.playlists = {{"Road trip", {"main_menu_v3", "ashfield_v3"}}};
  const std::string expected =
      "choice ashfield_v3\ncategory playlist:Road trip\nminimized 0\nfavorite ashfield_v3\nfavorite main_menu_v3\n"
      "music 1\nvolume 0.45\nplaylist Road trip\nsong main_menu_v3\nsong ashfield_v3\n";
  EXPECT_EQ(write_music_settings(s), expected);
  EXPECT_EQ(read_music_settings(expected), s);

  // Default settings still write "minimized 0", but no line for the unset choice, category or
  // volume or for music being off. A playlist with no songs still gets its own line.
  MusicSettings bare;
  bare.playlists = {{"Empty", {}}};
  EXPECT_EQ(write_music_settings(bare), "minimized 0\nplaylist Empty\n");
  EXPECT_EQ(read_music_settings(write_music_settings(bare)), bare);

  MusicSettings v;
  v.volume = 0.6f;
  // Volume is written with two decimals: 0.6 becomes "0.60" and 1.0 becomes "1.00".
  EXPECT_EQ(write_music_settings(v), "minimized 0\nvolume 0.60\n");
  v.volume = 1.0f;
  EXPECT_EQ(write_music_settings(v), "minimized 0\nvolume 1.00\n");

  // An id with a line break would add lines: it is not written.
  MusicSettings evil;
  evil.choice = "x\nmusic 1";
  evil.favorites = {"ok", "bad\rid"};
  evil.category = "a\nb";
  // A carriage return rejects an id just as a newline does, and the lines that remain are still
  // written in order.
  EXPECT_EQ(write_music_settings(evil), "minimized 0\nfavorite ok\n");
}

TEST(MusicSettingsFile, ReadsEachLineOnItsOwn) {
  struct Case {
    const char* text;
    std::function<void(const MusicSettings&)> check;
  };
  // A value begins one space after the key, so "choice  a" keeps a leading space. Only an exact
  // "1" turns a flag on, and a trailing space breaks it. Volume is clamped to 0..1, inf included.
  // An unreadable later volume line leaves no volume even after a good one.
  const Case cases[] = {
      {"choice a\r\nmusic 1\r\n", [](const MusicSettings& s) { EXPECT_EQ(s.choice, "a");
         EXPECT_EQ(s.music, true); }},
      {"choice  a", [](const MusicSettings& s) { EXPECT_EQ(s.choice, " a"); }},
      {"choice\nchoice \n", [](const MusicSettings& s) { EXPECT_EQ(s.choice, std::nullopt); }},
      {"music 1 ", [](const MusicSettings& s) { EXPECT_EQ(s.music, false); }},
      {"music 0", [](const MusicSettings& s) { EXPECT_EQ(s.music, false); }},
      {"minimized yes", [](const MusicSettings& s) { EXPECT_FALSE(s.minimized); }},
      {"minimized 1", [](const MusicSettings& s) { EXPECT_TRUE(s.minimized); }},
      {"volume 1.5", [](const MusicSettings& s) { EXPECT_EQ(s.volume, 1.0f); }},
      {"volume -2", [](const MusicSettings& s) { EXPECT_EQ(s.volume, 0.0f); }},
      {"volume 5e-1", [](const MusicSettings& s) { EXPECT_EQ(s.volume, 0.5f); }},
      {"volume 0.3\nvolume loud", [](const MusicSettings& s) { EXPECT_EQ(s.volume, std::nullopt); }},
      {"volume inf", [](const MusicSettings& s) { EXPECT_EQ(s.volume, 1.0f); }},
      {"song early\nplaylist P\nsong a\nsong a\nsong b c\nsong \n",
       [](const MusicSettings& s) {
         // A song before any playlist, a repeated song, a song with a space and an empty song are
         // all dropped, which leaves only "a".
         ASSERT_EQ(s.playlists.size(), 1u);
         EXPECT_EQ(s.playlists[0].songs, (std::vector<std::string>{"a"}));
       }},
      {"playlist P\nsong a\nplaylist p\nsong b\n",
       [](const MusicSettings& s) {
         // "p" differs from "P" only in case, so the second playlist and its songs are dropped.
         ASSERT_EQ(s.playlists.size(), 1u);
         EXPECT_EQ(s.playlists[0].songs, (std::vector<std::string>{"a"}));
       }},
      {"favorite b\nfavorite a\nfavorite b\nFavorite c\n",
       [](const MusicSettings& s) { EXPECT_EQ(s.favorites, (std::set<std::string>{"a", "b"})); }},
      {"choice a\n\xFF\xFE", [](const MusicSettings& s) { EXPECT_EQ(s.choice, std::nullopt); }},  // not UTF-8
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    c.check(read_music_settings(c.text));
  }
  std::string many;
  // Each of the 51 playlists gets one song, and the 201 songs that follow would all belong to the
  // 51st.
  for (int i = 0; i < 51; ++i) many += "playlist l" + std::to_string(i) + "\nsong x\n";
  for (int i = 0; i < 201; ++i) many += "song s" + std::to_string(i) + "\n";
  const MusicSettings s = read_music_settings(many);
  EXPECT_EQ(s.playlists.size(), 50u);
  EXPECT_EQ(s.playlists.back().songs.size(), 1u);  // the 51st's songs were dropped
}

}  // namespace
}  // namespace brusk::music
