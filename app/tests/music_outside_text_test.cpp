// Texts from outside the program, 100,000 characters long (one unbroken
// word, and words), in the music views that show them: song titles, zones
// and moods from the game folder's music catalog, playlist names, notices,
// and what Listen Together peers send (names, the shared song, invites,
// queues, suggestions, an opening found through an invite). Every frame of
// the player, the library and the party draws, and no draw list comes near
// the toolkit's 16-bit vertex limit (a frame that reached it would end the
// program).
#include <gtest/gtest.h>
#include <imgui.h>

#include <functional>
#include <string>
#include <vector>

#include "app/music_windows.h"
#include "look/fonts.h"
#include "look/testing/long_texts.h"

namespace brusk::app {
namespace {

const look::Rect kScreen{{0, 0}, {1100, 720}};
const look::Rect kPage{{14, 80}, {1086, 690}};  // below the top bar

// A catalog whose every text is `text` (ids told apart by a number after
// it), a playlist of its songs and the song playing.
void fill_catalog(music::MusicPlayer& p, const std::string& text) {
  p.zones = {music::Zone{"zone-" + text, text}};
  for (int i = 0; i < 3; ++i) {
    music::Track t;
    t.id = text + std::to_string(i);
    t.zone = "zone-" + text;
    t.title = text;
    t.seconds = 180;
    t.file = text;
    t.pace = i == 0 ? "chill" : text;
    t.moods = {text, text};
    p.tracks.push_back(std::move(t));
  }
  p.current_track = 0;
  p.playlists = {music::Playlist{text, {p.tracks[0].id, p.tracks[1].id, p.tracks[2].id}}};
  p.notice = text;
}

// A party as the service sends it: every name and text is `text`.
music::TogetherParty party_of(const std::string& text, const music::MusicPlayer& p) {
  music::TogetherParty party;
  for (std::uint32_t n = 1; n <= 4; ++n) party.listeners.push_back({text, n});
  party.host = 1;
  party.you = 2;
  party.everyone_controls = true;
  for (int i = 0; i < 10; ++i) party.queue.push_back(i % 2 ? p.tracks[0].id : text);
  party.suggestions = {music::TogetherSuggestion{text, {text, p.tracks[1].id}, 1, music::kSuggestionWaiting},
                       music::TogetherSuggestion{text, {text}, 3, 0}};
  music::TogetherSong song;
  song.id = text;
  song.title = text;
  song.by = 3;
  song.playing = true;
  party.current = song;
  party.invite = music::TogetherInvite{text, 7};
  return party;
}

struct View {
  const char* name;
  std::function<void(music::MusicPlayer&, const std::string& text)> set_up;
  // The control the pointer rests on after the first frame, for its hover
  // text; none when empty.
  std::string_view hover = "";
};

std::vector<View> views() {
  return {
      {"player card: the song's title over its position bar",
       [](music::MusicPlayer& p, const std::string& text) { fill_catalog(p, text); }, "Song position"},
      {"library: songs, zones, moods, a playlist's tools and its notice",
       [](music::MusicPlayer& p, const std::string& text) {
         fill_catalog(p, text);
         p.library_open = true;
         p.category = std::string(music::kPlaylistPrefix) + text;
         p.library_row = 0;
         p.library_message = std::pair{text, music::Point{200, 300}};
       }},
      {"library: the playlist editor renaming one",
       [](music::MusicPlayer& p, const std::string& text) {
         fill_catalog(p, text);
         p.library_open = true;
         p.playlist_editor = {music::EditorMode::Rename, 0, text};
       }},
      {"library: Listen Together with an opening found through an invite",
       [](music::MusicPlayer& p, const std::string& text) {
         fill_catalog(p, text);
         p.library_open = true;
         p.connected = true;
         p.section_open = true;
         p.invite_box = text;
         p.together_notice = text;
         p.opening = music::TogetherOpening{text, text, text, text, false, 3};
       }},
      {"Listen Together window: listeners, the shared song, invite, queue, suggestions, playlists",
       [](music::MusicPlayer& p, const std::string& text) {
         fill_catalog(p, text);
         p.connected = true;
         p.together_notice = text;
         p.party = party_of(text, p);
       }},
      {"Listen Together window for a listener who does not control",
       [](music::MusicPlayer& p, const std::string& text) {
         fill_catalog(p, text);
         p.connected = true;
         p.party = party_of(text, p);
         p.party->everyone_controls = false;
       }},
  };
}

struct Drawn {
  int most = 0;   // in any one list, any frame
  int total = 0;  // of the last frame
};

Drawn draw(const View& v, const std::string& text) {
  auto ctx = look::UiContext::headless({kScreen.max.x, kScreen.max.y});
  look::install_fonts(*ctx);
  look::LookKit kit;  // no textures: the plain fallbacks
  MusicArt art;
  music::MusicPlayer player;
  MusicWindows windows;
  // Drawn inside the main window, as where the platform gives no further
  // window: the player, then the library or the party, in one context.
  v.set_up(player, text);
  Drawn out;
  double time = 0;
  ImVec2 mouse{-1, -1};
  for (int i = 0; i < 4; ++i) {
    time += 1.0 / 60;
    ctx->begin_headless_frame(time, mouse, false);
    {
      look::Area ui(*ctx);
      draw_music_windows(ui, kit, player, art, kPage, windows, nullptr, true);
    }
    ctx->end_frame();
    const ImDrawData* data = ImGui::GetDrawData();
    int total = 0;
    for (int l = 0; data && l < data->CmdListsCount; ++l) {
      out.most = std::max(out.most, data->CmdLists[l]->VtxBuffer.Size);
      total += data->CmdLists[l]->VtxBuffer.Size;
    }
    out.total = total;
    for (const auto& w : ctx->widgets())
      if (!v.hover.empty() && w.label == v.hover) mouse = w.rect.center();
  }
  EXPECT_TRUE(v.hover.empty() || mouse.x >= 0) << v.hover << " was not drawn";
  return out;
}

TEST(MusicOutsideTexts, EveryMusicViewDrawsAHundredThousandCharactersWellWithinTheVertexLimit) {
  look::testing::expect_long_texts_drawn_within_limit(
      views(), [](const View& c, const std::string& text) { return draw(c, text); });
}

// A song title of 20,000 characters, letters and accents written apart,
// in the music library: the title playing keeps left of its "0:00 / 3:00"
// and each row's title to its row, both cut with "…".
TEST(MusicOutsideTexts, ALongTitleEndsInAnEllipsisBeforeTheSongsClock) {
  std::string title = "Tq";
  for (int i = 0; i < 10'000; ++i) title += (i % 2 ? "o" : "a") + std::string("\xCC\x81");
  auto ctx = look::UiContext::headless({kScreen.max.x, kScreen.max.y});
  look::install_fonts(*ctx);
  ctx->set_record_texts(true);
  look::LookKit kit;
  MusicArt art;
  music::MusicPlayer player;
  MusicWindows windows;
  player.zones = {music::Zone{"zone", "Hollow"}};
  for (int i = 0; i < 3; ++i) {
    music::Track t;
    t.id = "song" + std::to_string(i);
    t.zone = "zone";
    t.title = title;
    t.seconds = 180;
    t.file = "song.mp3";
    t.pace = "chill";
    player.tracks.push_back(std::move(t));
  }
  player.current_track = 0;
  player.library_open = true;
  double time = 0;
  for (int i = 0; i < 3; ++i) {
    ctx->begin_headless_frame(time += 1.0 / 60, {-1, -1}, false);
    {
      look::Area ui(*ctx);
      draw_music_windows(ui, kit, player, art, kPage, windows, nullptr, true);
    }
    ctx->end_frame();
  }
  const look::TextRecord* clock = nullptr;
  std::vector<const look::TextRecord*> titles;
  for (const auto& t : ctx->texts()) {
    if (t.text == "0:00 / 3:00") clock = &t;
    if (t.text.starts_with("Tq")) titles.push_back(&t);
  }
  ASSERT_NE(clock, nullptr);
  ASSERT_FALSE(titles.empty());
  bool before_clock = false;
  for (const look::TextRecord* t : titles) {
    EXPECT_TRUE(t->text.ends_with("\xE2\x80\xA6")) << t->text.size();
    EXPECT_LT(t->text.size(), 1000u);
    EXPECT_LE(t->rect.max.x, kPage.max.x);
    // The one on the clock's line ends before it.
    if (t->rect.max.y > clock->rect.min.y && t->rect.min.y < clock->rect.max.y) {
      before_clock = true;
      EXPECT_LE(t->rect.max.x, clock->rect.min.x);
    }
  }
  EXPECT_TRUE(before_clock);
}

}  // namespace
}  // namespace brusk::app
