// The catalog reader's strictness, the built-in text and the category
// rules: start songs, stepping and playlist limits.
#include <gtest/gtest.h>

#include "brusk-music/catalog.h"
#include "brusk-music/categories.h"

namespace brusk::music {
namespace {

// One track in object form with every field set, including a zone and moods, reused by the cases
// below.
constexpr const char* kTrack =
    R"({"id":"a","zone":"menu","title":"A","seconds":120.5,"file":"X\\Music\\a.mp3","pace":"go","moods":["boss"]})";

TEST(MusicCatalog, ReadsAndRefusesAsTheFormatSays) {
  struct Case {
    std::string text;
    bool ok;
  };
  const std::string track = kTrack;
  // Each case pairs a text with whether parsing should succeed: a leading byte order mark and
  // trailing white space are accepted, while a duplicate known key, trailing text, a wrong type or
  // 129 nested arrays are refused.
  const Case cases[] = {
      {R"({"zones":[],"tracks":[]})", true},
      {"\xEF\xBB\xBF" R"({"zones":[],"tracks":[]})", true},
      {R"({"tracks":[]})", false},  // zones are required
      {R"({"note":"x","zones":[{"key":"k","name":"n","extra":[1,{"a":2}]}],"tracks":[)" + track + "]}", true},
      {R"({"zones":[],"tracks":[{"id":"a","title":"A","seconds":3,"file":"f","pace":"p"}]})", true},  // no zone, no moods
      {R"({"zones":[],"tracks":[{"id":"a","zone":null,"title":"A","seconds":3,"file":"f","pace":"p"}]})", true},
      {R"({"zones":[],"tracks":[{"id":"a","title":"A","seconds":3,"file":"f","pace":"p","moods":null}]})", false},
      {R"({"zones":[],"tracks":[{"id":"a","title":"A","seconds":"3","file":"f","pace":"p"}]})", false},
      {R"({"zones":[],"tracks":[{"id":"a","title":"A","title":"B","seconds":3,"file":"f","pace":"p"}]})", false},
      // Unknown keys are skipped however often they stand, at every level.
      {R"({"note":1,"note":"x","zones":[{"key":"k","x":1,"x":2,"name":"n"}],"tracks":[{"id":"a","e":[],"e":{},"title":"A","seconds":3,"file":"f","pace":"p"}]})",
       true},
      {R"({"zones":[],"zones":[],"tracks":[]})", false},
      {R"({"zones":[],"tracks":[{"id":1,"title":"A","seconds":3,"file":"f","pace":"p"}]})", false},
      {R"({"zones":[],"tracks":[]} x)", false},
      {R"({"zones":[],"tracks":[]}  )" "\r\n\t", true},
      {"", false},
      {R"({"zones":[["k","n"]],"tracks":[["a",null,"A",1e2,"f","chill"]]})", true},  // array forms
      {R"({"zones":[],"tracks":[["a","A",1,"f","chill"]]})", false},                  // array form needs zone
      {R"({"zones":{},"tracks":[]})", false},
      {std::string(129, '[') + std::string(129, ']'), false},
  };
  // The text is streamed after a failure so the failing case can be seen.
  for (const Case& c : cases) EXPECT_EQ(parse_music_catalog(c.text).has_value(), c.ok) << c.text;

  auto full = parse_music_catalog(R"({"zones":[],"tracks":[)" + track + "]}");
  ASSERT_TRUE(full);
  EXPECT_EQ(full->tracks[0], (Track{"a", "menu", "A", 120.5, "X\\Music\\a.mp3", "go", {"boss"}}));
  auto bad = parse_music_catalog(R"({"zones":[],"tracks":[]} x)");
  // The error message must name the line of the fault.
  EXPECT_NE(bad.error().message().find("line 1"), std::string::npos);
}

TEST(MusicCatalog, BuiltInTextHasTheGamesSixtySongs) {
  auto text = builtin_catalog_text();
  ASSERT_FALSE(text.empty());
  // The first line break must be part of a CRLF pair.
  EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1);
  auto catalog = parse_music_catalog(text);
  ASSERT_TRUE(catalog) << catalog.error().message();
  EXPECT_EQ(catalog->zones.size(), 8u);
  ASSERT_EQ(catalog->tracks.size(), 60u);
  int go = 0, gaming = 0, chill = 0, boss = 0;
  for (const Track& t : catalog->tracks) {
    go += t.pace == "go", gaming += t.pace == "gaming", chill += t.pace == "chill";
    boss += !t.moods.empty();
    EXPECT_EQ(t.file, "Interface\\AddOns\\BruskMenu\\Music\\" + t.id + ".mp3");
    // Every built-in song's length lies between these two bounds.
    EXPECT_GE(t.seconds, 129.279958);
    EXPECT_LE(t.seconds, 181.08075);
  }
  EXPECT_EQ(go, 31);
  EXPECT_EQ(gaming, 18);
  EXPECT_EQ(chill, 11);
  EXPECT_EQ(boss, 6);
  EXPECT_EQ(catalog->tracks[2].id, "main_menu_v3");
  EXPECT_EQ(catalog->tracks[2].title, "Before the Gates");
  EXPECT_DOUBLE_EQ(catalog->tracks[5].seconds, 158.1975);
  EXPECT_EQ(catalog->tracks[8].title, "Rust Harvest");
}

std::vector<Track> songs(std::initializer_list<std::pair<const char*, const char*>> ids_and_paces) {
  std::vector<Track> out;
  // Each test song uses its id as title and file stem, has no zone, no moods and 100 seconds.
  for (auto [id, pace] : ids_and_paces) out.push_back({id, std::nullopt, id, 100, std::string(id) + ".mp3", pace, {}});
  return out;
}

TEST(MusicCategories, StartAndStepFollowTheCategory) {
  // The built-in three: all "go", main_menu_v3 first.
  const auto tracks = songs({{"main_menu_v3", "go"}, {"hollowmere_green_v3", "go"}, {"ashfield_v3", "go"}});
  std::vector<Playlist> playlists;
  std::optional<std::string> choice;
  std::set<std::string> favs;
  const CategorySettings s{playlists, choice, favs};
  using K = std::optional<std::string>;
  // "chill" has no songs here, so the start falls back to index 0; "go", and no category at all,
  // start at index 1.
  EXPECT_EQ(category_start_song(tracks, K("chill"), s), 0u);
  EXPECT_EQ(category_start_song(tracks, K("go"), s), 1u);
  EXPECT_EQ(category_start_song(tracks, std::nullopt, s), 1u);
  EXPECT_EQ(category_start_song(tracks, K("favorites"), s), 0u);
  EXPECT_TRUE(category_song_list(tracks, K("gaming"), s).empty());
  EXPECT_EQ(next_in_category(tracks, 2u, K("gaming"), s, 1), 0u);  // empty category: all songs
  // Stepping back from the first song wraps to the last.
  EXPECT_EQ(next_in_category(tracks, 0u, K("go"), s, -1), 2u);
  EXPECT_EQ(next_in_category(tracks, std::nullopt, K("go"), s, -1), 2u);
  EXPECT_EQ(next_in_category({}, std::nullopt, std::nullopt, s, 1), std::nullopt);

  // One song in a category.
  const auto mixed = songs({{"a", "chill"}, {"b", "go"}, {"c", "chill"}});
  EXPECT_EQ(next_in_category(mixed, 0u, K("go"), s, 1), 1u);
  // A category of one song steps to itself.
  EXPECT_EQ(next_in_category(mixed, 1u, K("go"), s, 1), 1u);
  EXPECT_EQ(next_in_category(mixed, 0u, K("chill"), s, 1), 2u);

  // The remembered song wins outside playlists, inside only when listed.
  std::optional<std::string> remembered = "c";
  std::vector<Playlist> lists{{"Road", {"b", "zz"}}, {"Ghosts", {"x", "y"}}};
  const CategorySettings r{lists, remembered, favs};
  // The remembered "c" starts the "go" category even though c is "chill".
  EXPECT_EQ(category_start_song(mixed, K("go"), r), 2u);
  // Road lists b, which exists, and zz, which does not, so only b (index 1) counts.
  EXPECT_EQ(category_start_song(mixed, K("playlist:Road"), r), 1u);
  EXPECT_EQ(category_song_list(mixed, K("playlist:Road"), r), (std::vector<std::size_t>{1}));
  // A playlist of unknown ids lists nothing and steps through all songs.
  EXPECT_TRUE(category_song_list(mixed, K("playlist:Ghosts"), r).empty());
  EXPECT_EQ(category_start_song(mixed, K("playlist:Ghosts"), r), 2u);
  EXPECT_EQ(next_in_category(mixed, 0u, K("playlist:Ghosts"), r, 1), 1u);
  // Stepping back in a one-song playlist stays on that song.
  EXPECT_EQ(next_in_category(mixed, 0u, K("playlist:Road"), r, -1), 1u);

  EXPECT_TRUE(category_exists("go", lists));
  // Category names match case-sensitively, and a bare "playlist:" prefix names no playlist.
  EXPECT_FALSE(category_exists("Go", lists));
  EXPECT_FALSE(category_exists("playlist:", lists));
  EXPECT_FALSE(category_exists("playlist:road", lists));
  EXPECT_TRUE(category_exists("playlist:Road", lists));
}

TEST(MusicCategories, PlaylistRulesAndErrors) {
  struct Name {
    std::string in;
    std::optional<std::string> out;
  };
  // Names are trimmed, runs of white space and control characters become one space, the result is
  // cut to 32 characters and trimmed again, so 31 x's plus " y" lose the space and the y.
  const Name names[] = {
      {" \t ", std::nullopt},
      {"  Road\ttrip   songs ", "Road trip songs"},
      {"a\x01" "b", "a b"},
      {std::string(40, 'x'), std::string(32, 'x')},
      {std::string(31, 'x') + " y", std::string(31, 'x')},
      {"\xC3\xA9t\xC3\xA9\xE2\x80\x83ok", "\xC3\xA9t\xC3\xA9 ok"},  // an em space splits
  };
  for (const Name& n : names) EXPECT_EQ(normalise_playlist_name(n.in), n.out) << n.in;

  std::vector<Playlist> lists;
  EXPECT_EQ(create_playlist(lists, "Road trip"), 0u);
  // Names clash regardless of letter case.
  EXPECT_EQ(create_playlist(lists, "ROAD TRIP").error(), PlaylistError::NameTaken);
  EXPECT_EQ(create_playlist(lists, "   ").error(), PlaylistError::EmptyName);
  // Together with "Road trip" this makes 50 playlists, the most allowed.
  for (int i = 1; i < 50; ++i) ASSERT_TRUE(create_playlist(lists, "list " + std::to_string(i)));
  EXPECT_EQ(create_playlist(lists, "one more").error(), PlaylistError::TooManyPlaylists);
  for (int i = 0; i < 200; ++i) ASSERT_EQ(add_song_to_playlist(lists, 0, "s" + std::to_string(i)), 255);
  // Once a playlist is full, a new song is refused with PlaylistFull.
  EXPECT_EQ(add_song_to_playlist(lists, 0, "new").error(), PlaylistError::PlaylistFull);
  // A song already in the full playlist reports AlreadyThere rather than PlaylistFull.
  EXPECT_EQ(add_song_to_playlist(lists, 0, "s5").error(), PlaylistError::AlreadyThere);
  // Index 50 lies past the last playlist, so it is gone.
  EXPECT_EQ(add_song_to_playlist(lists, 50, "s").error(), PlaylistError::Gone);
  // A playlist may be renamed to a case variant of its own name.
  EXPECT_EQ(rename_playlist(lists, 0, "road TRIP"), "road TRIP");
  // Renaming to another playlist's name in different case clashes with "list 1".
  EXPECT_EQ(rename_playlist(lists, 0, "LIST 1").error(), PlaylistError::NameTaken);
  EXPECT_EQ(rename_playlist(lists, 77, "free").error(), PlaylistError::Gone);
  EXPECT_EQ(playlist_error_text(PlaylistError::PlaylistFull), "That playlist is full (200 songs).");
}

}  // namespace
}  // namespace brusk::music
