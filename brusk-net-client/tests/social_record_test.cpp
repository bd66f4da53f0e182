// The social record's reducer and what the poll applies to the talk state:
// channel news (the Brusk Net window's copy), profile replies and room lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include <fmt/format.h>

#include "brusk-net-client/social_model.h"
#include "brusk-net-client/social_poll.h"
#include "brusk-net-client/talk_state.h"

namespace brusk::net_client {
namespace {

using namespace protocol;

FriendEntry entry(std::string code, std::string name) { return FriendEntry{std::move(code), std::move(name), true, "", "", 0, ""}; }

WhisperLine whisper(std::string code, std::string text, bool mine = false) {
  return WhisperLine{std::move(code), "Ann", std::move(text), 77, mine};
}

void apply(SocialModel& m, const ServerMessage& msg, PlaceKey open = PlaceKey::of(PlaceKey::Friends),
           std::vector<std::string> tabs = {}) {
  apply_social_message(m, msg, open, tabs);
}

TEST(SocialRecord, StartsEmptyWithNoError) {
  SocialModel m;
  EXPECT_EQ(m.error_code, 255);
  EXPECT_FALSE(m.friend_list.has_value());
  EXPECT_FALSE(m.status_text.has_value());
}

TEST(SocialRecord, FriendListsPrunePresenceAndLooksToTheListedFriends) {
  SocialModel m;
  apply(m, FriendState{"A1", Choice<4>{2}});
  apply(m, FriendState{"B2", Choice<4>{1}});
  apply(m, FriendDetail{"A1", 3, "icon:x"});
  apply(m, FriendDetail{"B2", 4, "class:y"});
  apply(m, whisper("B2", "hi"));
  m.favourites.insert("B2");
  FriendList list;
  list.friends = {entry("A1", "Ann")};
  apply(m, list);
  ASSERT_TRUE(m.friend_list.has_value());
  // A listed friend in a game stays in it; a friend no longer listed goes.
  EXPECT_EQ(m.presence, (std::map<std::string, std::uint8_t>{{"A1", 2}}));
  EXPECT_EQ(m.looks.size(), 1u);
  EXPECT_EQ(m.looks.at("A1"), (FriendLook{3, "icon:x"}));
  // Former friends keep their conversations, counts and favourite marks.
  EXPECT_TRUE(m.conversations.contains("B2"));
  EXPECT_EQ(m.unread.at("B2"), 1u);
  EXPECT_TRUE(m.favourites.contains("B2"));
  apply(m, FriendState{"A1", Choice<4>{3}});
  EXPECT_EQ(m.presence.at("A1"), 3);
  apply(m, FriendList{});  // no friends: the list is present and empty
  ASSERT_TRUE(m.friend_list.has_value());
  EXPECT_TRUE(m.friend_list->friends.empty());
  EXPECT_TRUE(m.presence.empty());
  EXPECT_TRUE(m.looks.empty());
}

TEST(SocialRecord, WhispersKeep200LinesAndCountWhatIsNotInView) {
  SocialModel m;
  apply(m, Welcome{"ME", "nick"});
  for (int i = 0; i < 201; ++i) apply(m, whisper("A1", std::to_string(i)));
  ASSERT_EQ(m.conversations.at("A1").size(), 200u);
  EXPECT_EQ(m.conversations.at("A1").front().text, "1");
  // The line trimmed away unread is not counted: the count is what shows.
  EXPECT_EQ(m.unread.at("A1"), 200u);

  apply(m, whisper("A1", "mine", true));
  const ChatLine& own = m.conversations.at("A1").back();
  EXPECT_EQ(own.sender, "ME");
  EXPECT_EQ(own.sender_display, "nick");
  EXPECT_TRUE(own.mine);
  EXPECT_EQ(m.unread.at("A1"), 199u);  // one of Ann's lines made room for it

  SocialModel n;
  apply(n, whisper("A1", "x"), PlaceKey::whispers("A1"));
  apply(n, whisper("A1", "y"), PlaceKey::of(PlaceKey::Friends), {"A1"});
  EXPECT_FALSE(n.unread.contains("A1"));
  apply(n, whisper("A1", "z"), PlaceKey::whispers("B2"), {"C3"});  // a folded tab is not listed
  EXPECT_EQ(n.unread.at("A1"), 1u);
}

// Every link is greeted with the recent whisper history. Three reconnects
// leave one copy of each line, and count none of them again: not after the
// player read the conversation, nor on top of what is still unread.
TEST(SocialRecord, TheWhisperHistoryOfEachLinkIsKeptOnceAndCountedOnce) {
  const std::vector<ServerMessage> greeting = {
      Welcome{"ME", "nick"},
      WhisperLine{"H1", "Hollis", "Ready for a run tonight?", 1000, false},
      // Each differs from it in one thing only: all are lines of their own.
      WhisperLine{"H1", "Hollis", "Ready for a run tonight?", 1060, false},
      WhisperLine{"H1", "Hollis", "Ready?", 1000, false},
      WhisperLine{"H1", "Hollis", "Ready for a run tonight?", 1000, true},
      WhisperLine{"B2", "Bran", "Ready for a run tonight?", 1000, false},
  };
  SocialModel m;
  for (const auto& message : greeting) apply(m, message);
  ASSERT_EQ(m.conversations.at("H1").size(), 4u);
  ASSERT_EQ(m.conversations.at("B2").size(), 1u);
  EXPECT_EQ(m.unread.at("H1"), 3u);
  const auto first = m.conversations;
  m.unread.erase("H1");  // Hollis's conversation was opened

  for (int link = 0; link < 3; ++link)
    for (const auto& message : greeting) apply(m, message);
  EXPECT_EQ(m.conversations, first);
  EXPECT_FALSE(m.unread.contains("H1"));
  EXPECT_EQ(m.unread.at("B2"), 1u);

  // What comes after the history is new, and counted.
  apply(m, WhisperLine{"H1", "Hollis", "On my way", 1100, false});
  EXPECT_EQ(m.conversations.at("H1").size(), 5u);
  EXPECT_EQ(m.unread.at("H1"), 1u);
}

WhisperLine from(std::string text, std::uint64_t time, bool mine = false) {
  return WhisperLine{"F1", "Fen", std::move(text), time, mine};
}

// The service's whisper history with one friend: more lines than a
// conversation keeps, in time order. Each case dates them its own way.
std::vector<WhisperLine> long_history(std::uint64_t (*time_of)(int), int lines = 250) {
  std::vector<WhisperLine> out;
  // Some texts come back: equal lines of one second are lines of their own.
  for (int i = 0; i < lines; ++i) out.push_back(from(fmt::format("line {}", i % 230), time_of(i), i % 7 == 0));
  return out;
}

void greet(SocialModel& m, const std::vector<WhisperLine>& history) {
  apply(m, Welcome{"ME", "nick"});
  for (const auto& line : history) apply(m, line);
}

// The lines a conversation holds, as (text, time, mine).
std::vector<std::tuple<std::string, std::uint64_t, bool>> rows(const SocialModel& m, const std::string& code = "F1") {
  std::vector<std::tuple<std::string, std::uint64_t, bool>> out;
  if (m.conversations.contains(code))
    for (const auto& l : m.conversations.at(code)) out.emplace_back(l.text, l.line_value, l.mine);
  return out;
}

// A history longer than a conversation keeps, greeted at sign-in and at
// every reconnect: the first link shows its last 200 lines and counts the
// friend's among them; no later link adds or counts one, whether the lines
// are a second apart, all of one second, or a few to a second.
TEST(SocialRecord, AHistoryLongerThanAConversationIsShownOnceWhateverItsTimes) {
  struct Case {
    const char* name;
    std::uint64_t (*time_of)(int);
  };
  const Case cases[] = {
      {"a second apart", [](int i) { return std::uint64_t(5000 + i); }},
      {"one second", [](int) { return std::uint64_t(5000); }},
      {"three to a second", [](int i) { return std::uint64_t(5000 + i / 3); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto history = long_history(c.time_of);
    SocialModel m;
    greet(m, history);
    const auto first = rows(m);
    ASSERT_EQ(first.size(), kConversationLines);
    EXPECT_EQ(std::get<0>(first.back()), std::string(history.back().text));
    const auto theirs = static_cast<std::uint64_t>(
        std::count_if(first.begin(), first.end(), [](const auto& r) { return !std::get<2>(r); }));
    EXPECT_EQ(m.unread.at("F1"), theirs);
    for (int link = 0; link < 5; ++link) {
      greet(m, history);
      EXPECT_EQ(rows(m), first) << "link " << link + 2;
      EXPECT_EQ(m.unread.at("F1"), theirs) << "link " << link + 2;
    }
    // Read, and greeted again: nothing new to count.
    m.unread.erase("F1");
    greet(m, history);
    EXPECT_FALSE(m.unread.contains("F1"));
    // What came while the link was down follows the history, and counts.
    auto longer = history;
    longer.push_back(from("while you were away", 9000));
    longer.push_back(from("while you were away", 9000));
    greet(m, longer);
    EXPECT_EQ(rows(m).size(), kConversationLines);
    EXPECT_EQ(std::get<0>(rows(m).back()), "while you were away");
    EXPECT_EQ(std::get<0>(rows(m)[kConversationLines - 2]), "while you were away");
    EXPECT_EQ(m.unread.at("F1"), 2u);
    greet(m, longer);
    EXPECT_EQ(m.unread.at("F1"), 2u);
  }
}

// Lines that come live are each shown and counted, however alike: a
// friend's "ok" twice in one second, the player's own "hi" twice. The next
// link's greeting repeats them, two for two, and adds none; a third "ok" of
// that second in it (written while the link was down) is the one new line.
TEST(SocialRecord, LiveWhispersAreNeverMergedAndTheirHistoryIsMatchedOneForOne) {
  SocialModel m;
  apply(m, Welcome{"ME", "nick"});
  const std::vector<WhisperLine> said = {from("ok", 700), from("ok", 700), from("hi", 700, true), from("hi", 700, true)};
  for (const auto& line : said) apply(m, line);
  using Row = std::tuple<std::string, std::uint64_t, bool>;
  const std::vector<Row> expected = {{"ok", 700, false}, {"ok", 700, false}, {"hi", 700, true}, {"hi", 700, true}};
  EXPECT_EQ(rows(m), expected);
  EXPECT_EQ(m.unread.at("F1"), 2u);

  greet(m, said);
  EXPECT_EQ(rows(m), expected);
  EXPECT_EQ(m.unread.at("F1"), 2u);

  auto with_third = said;
  with_third.insert(with_third.begin() + 2, from("ok", 700));
  greet(m, with_third);
  auto three = expected;
  three.emplace_back("ok", 700, false);
  EXPECT_EQ(rows(m), three);
  EXPECT_EQ(m.unread.at("F1"), 3u);
  greet(m, with_third);
  EXPECT_EQ(rows(m), three);

  // On a link that stays, the same words again are new lines.
  apply(m, from("ok", 700));
  apply(m, from("ok", 701));
  EXPECT_EQ(rows(m).size(), 7u);
  EXPECT_EQ(m.unread.at("F1"), 5u);

  // Without a greeting at all (no Welcome yet), every line is live.
  SocialModel fresh;
  for (int i = 0; i < 3; ++i) apply(fresh, from("ok", 700));
  EXPECT_EQ(rows(fresh).size(), 3u);
}

// A conversation the player cleared stays clear when the next link repeats
// its history; a new line opens it again with that line alone.
TEST(SocialRecord, AClearedConversationIsNotFilledAgainByTheHistory) {
  const std::vector<WhisperLine> history = {from("one", 100), from("two", 101)};
  SocialModel m;
  greet(m, history);
  m.conversations.erase("F1");
  m.unread.erase("F1");
  greet(m, history);
  EXPECT_FALSE(m.conversations.contains("F1"));
  EXPECT_FALSE(m.unread.contains("F1"));
  auto more = history;
  more.push_back(from("three", 102));
  greet(m, more);
  EXPECT_EQ(rows(m), (std::vector<std::tuple<std::string, std::uint64_t, bool>>{{"three", 102, false}}));
  EXPECT_EQ(m.unread.at("F1"), 1u);
}

TEST(SocialRecord, ServiceWordsAndFavourites) {
  SocialModel m;
  apply(m, Refusal{Choice<9>{3}});
  EXPECT_EQ(m.error_code, 3);
  EXPECT_EQ(social_error_text(3), "No player has that friend code.");
  EXPECT_EQ(social_error_text(255), "");
  apply(m, StatusText{""});
  EXPECT_EQ(m.status_text, std::optional<std::string>(""));
  apply(m, ReportTaken{});
  EXPECT_EQ(m.status_text->size(), 52u);
  apply(m, NamePairs{{TextPair{"a", "b"}}});
  EXPECT_EQ(m.text_pairs.size(), 1u);
  apply(m, Favourites{{"Z", "A", "Z"}});
  EXPECT_EQ(m.favourites, (std::set<std::string>{"A", "Z"}));
  // Kinds the record does not keep leave it as it was.
  const SocialModel before = m;
  for (const ServerMessage& other : std::vector<ServerMessage>{PassRenewal{}, IdBatch{}, Channel{ChannelList{}},
                                                               Talk{}, Together{PartyLeft{}}}) {
    apply(m, other);
    EXPECT_EQ(m.error_code, before.error_code);
    EXPECT_EQ(m.status_text, before.status_text);
    EXPECT_EQ(m.favourites, before.favourites);
  }
}

ChannelInfo channel_info(ChannelKey key, bool invited = false) {
  ChannelInfo c;
  c.key = key;
  c.name = "c";
  c.show_button = true;
  c.invited = invited;
  return c;
}

ChannelLine cline(ChannelKey key, std::uint64_t id, std::string sender, std::string text) {
  return ChannelLine{key, id, 1000 + id, std::move(sender), "Rook", std::move(text)};
}

TEST(TalkChannels, ListsHistoriesLinesAndGoneChannels) {
  SocialState s;
  s.model.own_code = "ME";
  s.model.own_name = "nick";
  const ChannelKey p7 = ChannelKey::private_channel(7);
  const TalkKey k7 = TalkKey::chat_room(p7), kw = TalkKey::chat_room(ChannelKey::world());
  apply_channel_news(s, ChannelList{{channel_info(ChannelKey::world()), channel_info(p7)}});
  apply_channel_news(s, ChannelHistory{p7, {cline(p7, 1, "R1", "a"), cline(p7, 2, "ME", "b")}});
  ASSERT_EQ(s.talk.lines.at(k7).lines.size(), 2u);
  EXPECT_TRUE(s.talk.lines.at(k7).lines[1].mine);
  EXPECT_FALSE(s.talk.unread.contains(k7));  // a history counts nothing

  s.talk.pending[k7] = "hello";
  apply_channel_news(s, ChannelLineAdded{cline(p7, 3, "ME", "hello")});
  EXPECT_FALSE(s.talk.pending.contains(k7));  // the echo takes the composer text
  apply_channel_news(s, ChannelLineAdded{cline(p7, 4, "R1", "hey @nick")});
  apply_channel_news(s, ChannelLineAdded{cline(p7, 4, "R1", "again")});  // seen id
  EXPECT_EQ(s.talk.lines.at(k7).lines.size(), 4u);
  EXPECT_EQ(s.talk.unread.at(k7), 1u);
  EXPECT_EQ(s.talk.mentions.at(k7), 1u);

  // With no own code, an empty sender is nobody's own line here.
  SocialState t;
  apply_channel_news(t, ChannelLineAdded{cline(p7, 1, "", "x")});
  EXPECT_FALSE(t.talk.lines.at(k7).lines[0].mine);

  // A list without the channel (or with it as an invitation) drops its
  // place, and a page showing it gives way to Friends.
  take_room_line(s, ChannelKey::world(), 9, ChatLine{"R1", "Rook", "w", 1, false});
  open_place(s, PlaceKey::chat(p7));
  s.talk.unread[k7] = 2;
  apply_channel_news(s, ChannelList{{channel_info(p7, true)}});
  EXPECT_FALSE(s.talk.lines.contains(k7));
  EXPECT_FALSE(s.talk.lines.contains(kw));  // the rooms' places go too
  EXPECT_EQ(s.talk.open_place.tag, PlaceKey::Friends);
  EXPECT_EQ(s.talk.unread.at(k7), 2u);  // counts stay with a dropped place

  s.talk.pending[k7] = "x";
  apply_channel_news(s, ChannelClosed{p7});
  EXPECT_TRUE(s.talk.channels.empty());
  EXPECT_FALSE(s.talk.pending.contains(k7));
  EXPECT_FALSE(s.talk.unread.contains(k7));
}

TEST(TalkRooms, RoomLinesCountUnlessTheirPlaceIsOpen) {
  SocialState s;
  s.model.own_name = "nick";
  const TalkKey kw = TalkKey::chat_room(ChannelKey::world()), kl = TalkKey::chat_room(ChannelKey::lfg());
  s.talk.open_place = PlaceKey::revavorore_room(0);
  take_room_line(s, ChannelKey::world(), 1, ChatLine{"R1", "Rook", "hi nick", 1, false});
  take_room_line(s, ChannelKey::lfg(), 1, ChatLine{"R1", "Rook", "@nick run?", 1, false});
  EXPECT_FALSE(s.talk.unread.contains(kw));
  EXPECT_EQ(s.talk.unread.at(kl), 1u);
  EXPECT_EQ(s.talk.mentions.at(kl), 1u);
  for (std::uint64_t id = 2; id <= 260; ++id) take_room_line(s, ChannelKey::lfg(), id, ChatLine{"R1", "Rook", "x", 1, false});
  EXPECT_EQ(s.talk.lines.at(kl).lines.size(), 200u);
  EXPECT_EQ(s.talk.lines.at(kl).seen_ids.size(), 200u);
  EXPECT_EQ(s.talk.lines.at(kl).line_ids.front(), 61u);
}

TEST(TalkProfiles, TheCacheKeeps32AndErrorsClearOnProfiles) {
  TalkState t;
  auto shown = [&](std::string code) {
    ProfileCard card;
    card.code = std::move(code);
    apply_profile_news(t, ProfileShown{card});
  };
  for (int i = 0; i < 32; ++i) shown(std::string("P").append(std::to_string(i)));
  shown("P0");  // again: moves to the end
  shown("P32");  // the 33rd code evicts the oldest, now P1
  EXPECT_EQ(t.profile_cache.size(), 32u);
  EXPECT_TRUE(t.profile_cache.contains("P0"));
  EXPECT_FALSE(t.profile_cache.contains("P1"));
  EXPECT_EQ(t.profile_codes.back(), "P32");

  apply_profile_news(t, ProfileRefusal{Choice<6>{4}});
  EXPECT_EQ(t.profile_error, 4);
  apply_profile_news(t, ProfileMoments{Choice<3>{2}, {}});
  EXPECT_EQ(t.profile_error, 4);  // entries do not clear it
  EXPECT_EQ(t.profile_entries_byte, 2);
  shown("P5");
  EXPECT_EQ(t.profile_error, 255);

  t.profile_extra = ProfileCard{};
  apply_profile_news(t, OwnProfileReply{});
  EXPECT_TRUE(t.profile_extra.has_value());  // the first page record keeps it
  apply_profile_news(t, OwnProfileReply{});
  EXPECT_FALSE(t.profile_extra.has_value());
}

}  // namespace
}  // namespace brusk::net_client
