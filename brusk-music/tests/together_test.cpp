// The Listen Together model driven by scripted events: what it queues (as
// the exact bytes the social link sends), how it follows the party's song
// and how leaving gives the solo song back.
#include <gtest/gtest.h>

#include "brusk-basics/hex.h"
#include "brusk-music/player.h"
#include "brusk-music/tests/support.h"

namespace brusk::music {
namespace {

using namespace testing;
using namespace std::chrono_literals;

struct PartyFixture : ::testing::Test {
  FakeOutput out;
  std::unique_ptr<MusicPlayer> player;
  SteadyClock::time_point clock = SteadyClock::time_point{} + 1000h;

  void SetUp() override {
    StartOptions o;
    o.launcher_folder = fresh_folder("launcher");
    o.hub = out.hub();
    write_file(o.launcher_folder / "launcher-music.txt", "music 1\n");
    player = start_music_player(std::move(o));  // the three built-in songs
    player->now = [this] { return clock; };
    player->shuffle = false;
  }

  // The outbox as the hex of each client message, then emptied.
  std::vector<std::string> sent() {
    std::vector<std::string> out;
    for (auto& r : player->outbox) {
      const auto bytes = protocol::write_client_message(protocol::together_request(r));
      out.push_back(basics::hex_lower(std::span<const std::uint8_t>(bytes)));
    }
    player->outbox.clear();
    return out;
  }

  static TogetherParty party(std::uint32_t you, std::optional<TogetherSong> song = std::nullopt) {
    TogetherParty p;
    p.listeners = {{"Host", 1}, {"Guest", 2}};
    p.host = 1;
    p.you = you;
    p.current = std::move(song);
    return p;
  }
  void snapshot(TogetherParty p) { apply_together_event(*player, together_event::Party{std::move(p)}); }
};

std::string text_hex(std::string_view s) {
  return basics::hex_lower(std::string(1, char(s.size())) + std::string(s));
}

TEST_F(PartyFixture, HostStartsTheSoloSongForEveryone) {
  MusicPlayer& p = *player;
  play_song(p, 2);  // ashfield_v3, "Rust Harvest"
  ASSERT_TRUE(p.playing);
  seek_song(p, 73.5);
  snapshot(party(1));
  EXPECT_TRUE(p.focus_party_window);
  EXPECT_FALSE(p.playing);  // the solo song waits
  // 11 05 text varint(73500) 01 varint(1000) text
  EXPECT_EQ(sent(), std::vector<std::string>{"1105" + text_hex("ashfield_v3") + "9cbe0401e807" + text_hex("Rust Harvest")});

  // The host's song arrives: it plays at the shared position.
  TogetherSong song{"ashfield_v3", "Rust Harvest", 73'500, 1000, true, 5'000, 5'000, 1};
  snapshot(party(1, song));
  ASSERT_TRUE(p.playing);
  EXPECT_NEAR(song_position(p), 73.5, 0.05);
  EXPECT_EQ(p.current_track, 2u);

  // Next with one song queued: the rest of the queue, then that song.
  auto queued = party(1, song);
  queued.queue = {"main_menu_v3"};
  snapshot(queued);
  together_next_song(p);
  EXPECT_EQ(sent(), (std::vector<std::string>{"1106" "00", "1105" + text_hex("main_menu_v3") + "0001e807" +
                                                                      text_hex("Before the Gates")}));
  // Pause for everyone at the shared position, seeks clamp at 0.
  clock += 2s;
  together_toggle_pause(p);
  together_seek(p, -3);
  EXPECT_EQ(sent(), (std::vector<std::string>{"1105" + text_hex("ashfield_v3") + "eccd0400e807" + text_hex("Rust Harvest"),
                                              "1105" + text_hex("ashfield_v3") + "0001e807" + text_hex("Rust Harvest")}));
}

TEST_F(PartyFixture, SharedPositionAndResync) {
  MusicPlayer& p = *player;
  TogetherSong song{"main_menu_v3", "", 60'000, 1000, true, 5'000, 7'000, 1};
  snapshot(party(2, song));
  EXPECT_EQ(shared_position_ms(p), 62'000u);
  clock += 3s;
  EXPECT_EQ(shared_position_ms(p), 65'000u);
  // The same song and time keep the arrival moment.
  song.sent_at = 9'000;
  snapshot(party(2, song));
  EXPECT_EQ(shared_position_ms(p), 67'000u);
  song.rate = 500;
  snapshot(party(2, song));  // same song and time: the anchor stays, the rate halves
  EXPECT_EQ(shared_position_ms(p), 63'500u);
  song.playing = false;
  song.changed_at = 6'000;
  snapshot(party(2, song));
  clock += 10s;
  EXPECT_EQ(shared_position_ms(p), 60'000u);
  EXPECT_TRUE(p.paused);

  // A listener more than 1.5 s off is moved; within it, not.
  song = {"main_menu_v3", "", 10'000, 1000, true, 8'000, 8'000, 1};
  snapshot(party(2, song));
  ASSERT_TRUE(p.playing);
  EXPECT_NEAR(song_position(p), 10.0, 0.02);
  clock += 1500ms;  // the sink did not move: 1.5 s behind
  play_together_song(p, true);
  EXPECT_NEAR(song_position(p), 10.0, 0.02);
  clock += 1ms;
  play_together_song(p, true);
  EXPECT_NEAR(song_position(p), 11.501, 0.02);

  // Listeners may not control: next and pause say so, seek and previous are silent.
  together_next_song(p);
  EXPECT_EQ(p.together_notice, "Only the host controls what plays.");
  p.together_notice.reset();
  together_seek(p, 5);
  together_previous_song(p);
  EXPECT_EQ(p.together_notice, std::nullopt);
  EXPECT_TRUE(sent().empty());
}

// The party window names the song as it was sent: a song sent without a
// title shows its id, even when the catalog has a title for it.
TEST(PartySongName, TitleAsSentElseTheId) {
  TogetherParty p;
  EXPECT_EQ(party_song_name(p), std::nullopt);
  p.current = TogetherSong{"ashfield_v3", "", 0, 1000, true, 1, 1, 2};
  EXPECT_EQ(party_song_name(p), "ashfield_v3");
  p.current->title = "Rust Harvest (live)";
  EXPECT_EQ(party_song_name(p), "Rust Harvest (live)");
}

TEST_F(PartyFixture, EventsNoticesAndLeaving) {
  MusicPlayer& p = *player;
  auto ignored = party(1);
  ignored.ignore = true;
  p.together_notice = "kept";
  snapshot(ignored);
  EXPECT_FALSE(p.party);
  EXPECT_EQ(p.together_notice, "kept");

  apply_together_event(p, together_event::Error{8});
  EXPECT_EQ(p.together_notice, "Brusk Net could not do that now. Try again.");
  apply_together_event(p, together_event::Opening{{"party-1", "Ada", "", "", false, 2}});
  EXPECT_EQ(p.together_notice, std::nullopt);
  ASSERT_TRUE(p.opening);

  // A paused solo song comes back paused.
  play_song(p, 1);
  p.paused = true;
  p.invite_box = "listen-together:...";
  snapshot(party(2, TogetherSong{"not_in_catalog", "", 0, 1000, true, 1, 1, 1}));
  EXPECT_EQ(p.together_notice, "The party plays a song your launcher does not have yet.");
  EXPECT_FALSE(p.playing);
  EXPECT_TRUE(p.invite_box.empty());
  EXPECT_TRUE(sent().empty());  // a listener starts nothing
  apply_together_event(p, together_event::Left{false});
  EXPECT_FALSE(p.party);
  EXPECT_EQ(p.current_track, 1u);
  EXPECT_FALSE(p.playing);
}

TEST_F(PartyFixture, TheFrameStepCarriesNewsAndRequests) {
  MusicPlayer& p = *player;
  std::vector<std::string> wire;
  auto send = [&](protocol::ClientMessage m) {
    const auto bytes = protocol::write_client_message(m);
    wire.push_back(basics::hex_lower(std::span<const std::uint8_t>(bytes)));
  };
  // Without a link only the section's line shows; a followed invite opens the
  // library with the code in the box and looks it up.
  listen_together_step(p, true, {}, "come: LISTEN-TOGETHER:" + std::string(32, 'A') + " now", send);
  EXPECT_TRUE(p.library_open && p.section_open);
  EXPECT_EQ(p.invite_box, "listen-together:" + std::string(32, 'a'));
  EXPECT_EQ(wire, std::vector<std::string>{"1102" "20" + basics::hex_lower(std::string(32, 'a'))});

  // A party state as the service sends it: the host, with an invite.
  protocol::PartyState s;
  s.host_number = s.own_number = 3;
  s.listeners = {{3, "Rook"}};
  s.last = protocol::PartyLast{"0123456789abcdef0123456789abcdef", 9};
  wire.clear();
  p.current_track = 0;
  listen_together_step(p, true, {s}, std::nullopt, send);
  ASSERT_TRUE(p.party);
  EXPECT_FALSE(p.library_open);
  EXPECT_EQ(p.party->invite->code, "0123456789abcdef0123456789abcdef");
  // The host starts the remembered solo song for everyone (it was not playing: position 0).
  EXPECT_EQ(wire, std::vector<std::string>{"1105" + text_hex("main_menu_v3") + "0001e807" + text_hex("Before the Gates")});
  // A second invite inside a party is refused here.
  listen_together_step(p, true, {}, "listen-together:" + std::string(32, 'b'), send);
  EXPECT_EQ(p.together_notice, "Leave this party first to join another.");
  // The link drops: the party ends here; requests without a sender are dropped.
  wire.clear();
  p.outbox.push_back(protocol::NewInvite{});
  listen_together_step(p, false, {}, std::nullopt, nullptr);
  EXPECT_FALSE(p.party);
  EXPECT_TRUE(p.outbox.empty());
  EXPECT_TRUE(wire.empty());
}

}  // namespace
}  // namespace brusk::music
