/*
 * Tests the client's talk state: how group lists, group details, member lists, chat lines,
 * refusals and page records change one SocialState, and how the opening and query helpers read it
 * and answer with requests. The fixture sets the player's own code "ME", name "nick" and a live
 * connection. Its apply feeds each event to both the talk reducer and the pages reducer, so each
 * check sees both halves change together. Small builders fill GroupInfo, GroupChannel and
 * GroupLine values with fixed fields, and guild7 builds the guild most tests start from. Requests
 * returned by the open helpers are compared whole with operator==.
 */
#include <gtest/gtest.h>

#include "brusk-net-client/talk_queries.h"
#include "brusk-net-client/talk_state.h"

namespace brusk::net_client {
namespace {

using namespace protocol;

// Only id, kind and name vary; the emblem is fixed and every other field keeps its default.
GroupInfo info(std::uint64_t id, GroupKind kind, std::string name) {
  GroupInfo g;
  g.id = id;
  g.kind = kind;
  g.name = std::move(name);
  g.crest.emblem = "emblem:grimtooth";
  return g;
}

// Both rank bytes default to 0xFF. The kind number goes into kind.value, where the tests use 0 for
// chat, 2 and 4 for pages, and 3 to 5 for pages that fetch contents.
GroupChannel channel(std::uint64_t id, std::string name, std::uint32_t kind, std::uint16_t order,
                     std::uint8_t view = 0xFF, std::uint8_t write = 0xFF) {
  GroupChannel c;
  c.id = id;
  c.name = std::move(name);
  c.kind.value = kind;
  c.order = order;
  c.view_ranks = view;
  c.write_ranks = write;
  return c;
}

// The time is derived from the id, so id 3 gets 1003. Lines not sent by "ME" come from "Rook", the
// name the mention notice texts below expect.
GroupLine gline(std::uint64_t group, std::uint64_t ch, std::uint64_t id, std::string sender, std::string text,
                bool flagged = false) {
  GroupLine l;
  l.group_id = group;
  l.channel_id = ch;
  l.line_id = id;
  l.time = 1000 + id;
  // This reads sender before the next line moves it away, so these two steps cannot swap.
  l.sender_name = sender == "ME" ? "nick" : "Rook";
  l.sender = std::move(sender);
  l.text = std::move(text);
  l.mentions_you = flagged;
  return l;
}

// Each test gets a fresh SocialState, so nothing carries over between tests.
class Talk : public ::testing::Test {
 protected:
  SocialState s;
  // The own code decides which lines are the player's, and the own name is what "@nick" mentions
  // match. Staying connected matters because open_place asks for nothing while offline.
  void SetUp() override {
    s.model.own_code = "ME";
    s.model.own_name = "nick";
    s.talk.connected = true;
  }
  // Both reducers see every event. Without the second call, details, entries, refusal codes and
  // party posts would never change.
  void apply(const TalkEvent& e) {
    apply_talk_event(s, e);
    apply_talk_event_aux(s.pages, e);
  }
  // Rank 0 has mask 0x7FFF and rank 3 has 0x0011. rules_accepted is true unless a test clears it.
  GroupDetail detail(std::uint64_t id, GroupKind kind, std::vector<GroupChannel> channels, std::uint8_t own_rank = 0) {
    GroupDetail d;
    d.group = info(id, kind, "Emberwatch");
    d.ranks = {GroupRank{0, "Guildmaster", 0x7FFF}, GroupRank{3, "Member", 0x0011}};
    d.channels = std::move(channels);
    d.own_rank = own_rank;
    d.rules_accepted = true;
    return d;
  }
  // Guild 7 with a chat channel 2 ("general") and the rules page 1.
  void guild7() {
    // The 7 between the list and the invites marks guild 7 as the main place, as
    // GroupsDetailsAndMembers checks through places[0].main.
    apply(Groups{{info(7, GroupKind::Guild, "Emberwatch")}, 7, {}});
    apply(detail(7, GroupKind::Guild, {channel(1, "rules", 2, 0), channel(2, "general", 0, 1)}));
  }
  // The key every counter, store and draft of channel 2 in guild 7 is filed under.
  TalkKey general() const { return TalkKey::group_channel(2, 7, GroupKind::Guild); }
  // A missing key counts as 0, because cleared counters may be erased rather than zeroed.
  std::uint64_t count(const TalkMap<std::uint64_t>& m, const TalkKey& k) const {
    auto it = m.find(k);
    return it == m.end() ? 0 : it->second;
  }
};

TEST_F(Talk, GroupsDetailsAndMembers) {
  // A detail for an unknown group adds its place.
  GroupDetail d = detail(5, GroupKind::Allegiance, {channel(3, "c", 0, 2), channel(1, "a", 0, 1), channel(2, "b", 0, 1)});
  d.rules_accepted = false;
  apply(d);
  // The channel orders are 2, 1, 1 for ids 3, 1, 2, so a stable sort by order gives 1, 2, 3, while
  // the pages copy keeps 3 first.
  ASSERT_EQ(s.talk.places.size(), 1u);
  const Place& p = s.talk.places[0];
  EXPECT_FALSE(p.rules_accepted);
  EXPECT_FALSE(p.main);
  std::vector<std::uint64_t> order;
  for (const auto& c : p.channels) order.push_back(c.id);
  EXPECT_EQ(order, (std::vector<std::uint64_t>{1, 2, 3}));  // by order, ties in wire order
  EXPECT_EQ(s.pages.details.at(5).channels[0].id, 3u);     // the pages keep wire order

  // Groups replaces the places in order; a known group keeps what it had.
  apply(Groups{{info(7, GroupKind::Guild, "Emberwatch"), info(5, GroupKind::Allegiance, "Renamed")}, 7, {}});
  ASSERT_EQ(s.talk.places.size(), 2u);
  EXPECT_TRUE(s.talk.places[0].main);
  // Guild 7 is new here and gets accepted rules. Group 5 keeps its false mark, its three channels
  // and takes the new name.
  EXPECT_TRUE(s.talk.places[0].rules_accepted);  // new places start accepted
  EXPECT_EQ(s.talk.places[1].name, "Renamed");
  EXPECT_EQ(s.talk.places[1].channels.size(), 3u);
  // A detail never sets the main mark, and keeps it.
  apply(detail(7, GroupKind::Guild, {}));
  EXPECT_TRUE(s.talk.places[0].main);

  // Members: friends show their own presence unless the status is 4.
  s.model.friend_list = FriendList{};
  // Only F1 is a friend, with presence "run" and detail 9. F2 has only a look, which supplies the
  // note text.
  s.model.friend_list->friends.push_back(FriendEntry{"F1", "Friend", true, "run", "", 9, ""});
  s.model.looks["F2"] = FriendLook{1, "note"};
  GroupMembers members{7,
                       {GroupMember{"F1", "Friend", 3, 0, Choice<5>{0}, 4, 0, false},
                        GroupMember{"F1", "Friend", 3, 0, Choice<5>{4}, 4, 0, false},
                        GroupMember{"F2", "Other", 9, 0, Choice<5>{2}, 1, 0, false},
                        GroupMember{"ME", "nick", 3, 0, Choice<5>{1}, 8, 4000000000, false}}};
  // Row 0 takes the friend's own presence because its status is 0. Row 1 has status 4 and shows
  // Offline. F2 is not a friend, so its status 2 decides its presence. The "ME" row sets the
  // place's own rank 3 and write_from 4000000000.
  apply(members);
  const auto& rows = s.talk.places[0].members;
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].presence, PresenceCode::InRun);
  EXPECT_EQ(rows[0].presence_detail, 9u);
  EXPECT_EQ(rows[0].rank_name, "Member");
  EXPECT_EQ(rows[1].presence, PresenceCode::Offline);
  EXPECT_EQ(rows[2].presence, PresenceCode::InHomestead);
  EXPECT_EQ(rows[2].note_text, "note");
  EXPECT_EQ(rows[2].rank_name, "");  // no rank 9
  EXPECT_EQ(s.talk.places[0].own_rank, 3);
  EXPECT_EQ(s.talk.places[0].write_from, 4000000000u);
}

TEST_F(Talk, WriteRights) {
  Place p;
  p.ranks = {GroupRank{0, "GM", 0x7FFF}, GroupRank{3, "Member", 0x0011}, GroupRank{4, "Mute", 0x0010},
             GroupRank{2, "Vet", 0x0013}};
  p.channels = {ChannelRow{"chat", "", "", 1, false, 0}, ChannelRow{"officers", "", "", 2, false, 1},
                ChannelRow{"page", "", "", 3, false, 3}, ChannelRow{"closed", "", "", 4, false, 0}};
  p.channel_rights = {ChannelRight{1, 0xFF, 0xFF}, ChannelRight{2, 0xFF, 0xFF}, ChannelRight{3, 0xFF, 0xFF},
                      ChannelRight{4, 0xFF, 0x00}};
  // Each call sets the rank and write_from, recomputes rights at time 1000, and returns can_write
  // per channel in order.
  auto rights = [&](std::uint8_t rank, std::uint64_t write_from = 0) {
    p.own_rank = rank;
    p.write_from = write_from;
    refresh_write_rights(p, 1000);
    std::vector<bool> out;
    for (const auto& c : p.channels) out.push_back(c.can_write);
    return out;
  };
  // Rank 0 writes even the channel whose write byte is 0x00, but never the third channel, whose
  // last field is 3.
  EXPECT_EQ(rights(0), (std::vector<bool>{true, true, false, true}));  // rank 0 ignores the masks
  EXPECT_EQ(rights(3), (std::vector<bool>{true, false, false, false}));
  // Ranks 3 (0x0011) and 2 (0x0013) differ only in bit 1. Only rank 2 gets the second channel,
  // whose last field is 1.
  EXPECT_EQ(rights(2), (std::vector<bool>{true, true, false, false}));
  EXPECT_EQ(rights(4), (std::vector<bool>{false, false, false, false}));  // no bit 0
  EXPECT_EQ(rights(5), (std::vector<bool>{false, false, false, false}));  // no rank record
  // A write_from of 2000 lies after the time 1000 passed in, so nothing is writable yet, even for
  // rank 0.
  EXPECT_EQ(rights(0, 2000), (std::vector<bool>{false, false, false, false}));  // not yet
  p.ranks.clear();
  // With no rank records left, even rank 0 writes nothing.
  EXPECT_EQ(rights(0), (std::vector<bool>{false, false, false, false}));
}

TEST_F(Talk, DroppedAndForgottenGroups) {
  guild7();
  apply(Groups{{info(7, GroupKind::Guild, "Emberwatch"), info(8, GroupKind::Guild, "Other")},
               0,
               {GroupInvite{info(9, GroupKind::Guild, "Nine"), "Ann", 0}}});
  // The flagged line arrives in a channel that is not open, so it adds the one notice checked
  // below.
  apply(LineAdded{gline(7, 2, 1, "X", "hey @nick", true)});
  s.talk.pending[general()] = "draft";
  ASSERT_EQ(s.talk.notices.size(), 1u);
  // Left out of a later list: lines, texts and counters go, the notice stays.
  apply(Groups{{info(8, GroupKind::Guild, "Other")}, 0, {}});
  EXPECT_FALSE(s.talk.lines.contains(general()));
  EXPECT_FALSE(s.talk.pending.contains(general()));
  EXPECT_EQ(count(s.talk.unread, general()), 0u);
  EXPECT_EQ(s.talk.notices.size(), 1u);
  // The later list carries no invites, so the pending invitation to group 9 goes.
  EXPECT_TRUE(s.talk.invites.empty());
  // GroupDropped takes the notice, the invitation and the pages too.
  apply(Groups{{info(8, GroupKind::Guild, "Other"), info(7, GroupKind::Guild, "Emberwatch")}, 0, {}});
  apply(detail(7, GroupKind::Guild, {channel(2, "general", 0, 1)}));
  // The invitation names id 7 with a different kind, and GroupDropped{7} still removes it.
  apply(InviteAdded{GroupInvite{info(7, GroupKind::Allegiance, "x"), "Bo", 0}});
  s.pages.party_posts[7] = {PartyPost{}};
  apply(GroupDropped{7});
  EXPECT_TRUE(s.talk.notices.empty());
  EXPECT_TRUE(s.talk.invites.empty());
  EXPECT_FALSE(s.pages.details.contains(7));
  EXPECT_FALSE(s.pages.party_posts.contains(7));
  ASSERT_EQ(s.talk.places.size(), 1u);
  EXPECT_EQ(s.talk.places[0].id, 8u);
  // Dropping a group with nothing kept changes nothing.
  auto before = s.pages.details.size();
  apply(GroupDropped{99});
  EXPECT_EQ(s.pages.details.size(), before);
}

TEST_F(Talk, SelectedGroupAndOpenChannelFollowChanges) {
  guild7();
  open_place_by_id(s, 7, RailItem::Guild);
  // Channel 1 has kind 2, a page, so the first chat channel, 2, opens.
  EXPECT_EQ(s.talk.open_place, PlaceKey::group_channel(2));  // first chat channel, not the rules page
  // The open channel disappears: the first channel that is not a page.
  apply(detail(7, GroupKind::Guild, {channel(1, "rules", 2, 0), channel(5, "new", 0, 1)}));
  EXPECT_EQ(s.talk.open_place, PlaceKey::group_channel(5));
  apply(detail(7, GroupKind::Guild, {channel(1, "rules", 2, 0), channel(6, "page", 4, 1)}));
  // Kinds 2 and 4 are both pages here, so with no chat channel left, the first listed channel
  // opens.
  EXPECT_EQ(s.talk.open_place, PlaceKey::group_channel(1));  // all pages: the first
  apply(detail(7, GroupKind::Guild, {}));
  EXPECT_EQ(s.talk.open_place, PlaceKey::of(PlaceKey::JoinOrCreate));
  // The selected group leaves the list: Home.
  apply(Groups{{}, 0, {}});
  EXPECT_EQ(s.talk.rail.kind, RailItem::Home);
  EXPECT_EQ(s.talk.open_place, PlaceKey::of(PlaceKey::Friends));
  // Refusal 12 becomes a text on the talk side, set through the talk reducer alone.
  apply_talk_event(s, Refused{Choice<20>{12}});
  EXPECT_EQ(s.talk.group_refusal, "Accept the guild's rules first.");
}

TEST_F(Talk, LinesCountsRepeatsAndIdZero) {
  guild7();
  s.talk.pending[general()] = "hello all";
  // The draft is freed only by an own line with exactly the draft's text, so the missing letter
  // keeps it.
  apply(LineAdded{gline(7, 2, 1, "ME", "hello al")});  // not the same text
  EXPECT_TRUE(s.talk.pending.contains(general()));
  apply(LineAdded{gline(7, 2, 2, "ME", "hello all")});
  EXPECT_FALSE(s.talk.pending.contains(general()));
  EXPECT_EQ(count(s.talk.unread, general()), 0u);  // own lines never count
  apply(LineAdded{gline(7, 2, 3, "X", "hi")});
  apply(LineAdded{gline(7, 2, 3, "X", "hi again")});  // a repeat
  EXPECT_EQ(count(s.talk.unread, general()), 1u);
  apply(LineRemoved{7, 2, 3});
  apply(LineAdded{gline(7, 2, 3, "X", "back?")});  // still a repeat after removal
  const LineStore& store = s.talk.lines.at(general());
  EXPECT_EQ(store.lines.size(), 2u);
  EXPECT_EQ(store.lines.size(), store.line_ids.size());
  // Id 0 carries no identity: every such line is taken in.
  apply(LineAdded{gline(7, 2, 0, "X", "first")});
  apply(LineAdded{gline(7, 2, 0, "X", "second")});
  EXPECT_EQ(s.talk.lines.at(general()).lines.size(), 4u);
  // Two id-0 lines join "hi" as unread, making 3.
  EXPECT_EQ(count(s.talk.unread, general()), 3u);
  // In the open channel nothing counts.
  open_place_by_id(s, 7, RailItem::Guild);
  EXPECT_EQ(count(s.talk.unread, general()), 0u);
  apply(LineAdded{gline(7, 2, 10, "X", "@nick look", true)});
  EXPECT_EQ(count(s.talk.unread, general()), 0u);
  EXPECT_TRUE(s.talk.notices.empty());
  // Lines for unknown groups are ignored.
  apply(LineAdded{gline(99, 2, 1, "X", "x")});
  // Only the general store exists. Group 99 made none.
  EXPECT_EQ(s.talk.lines.size(), 1u);
}

// After a reconnect the open channel's history is asked for again; a line
// the player said meanwhile can come in that history before its own echo.
// The echo still frees the composer, and the line is kept once.
TEST_F(Talk, AnOwnLineTheHistoryBroughtFirstStillFreesTheComposer) {
  guild7();
  s.talk.pending[general()] = "after the reconnect";
  ChannelLines history;
  history.group_id = 7;
  history.channel_id = 2;
  history.lines = {gline(7, 2, 4, "X", "before"), gline(7, 2, 5, "ME", "after the reconnect")};
  apply(history);
  // A history page never frees the composer, even with matching own text. Only the LineAdded echo
  // does, and its id 5 is not stored twice.
  EXPECT_TRUE(s.talk.pending.contains(general())) << "a history line is not the echo";
  apply(LineAdded{gline(7, 2, 5, "ME", "after the reconnect")});
  EXPECT_FALSE(s.talk.pending.contains(general()));
  EXPECT_EQ(s.talk.lines.at(general()).lines.size(), 2u);
}

TEST_F(Talk, StoresKeepTheNewest200) {
  guild7();
  // Ids 1 to 230 arrive. The cap of 200 drops ids 1 to 30, so the oldest kept is 31 and seen_ids
  // shrinks with the lines.
  for (std::uint64_t id = 1; id <= 230; ++id) apply(LineAdded{gline(7, 2, id, "X", std::to_string(id))});
  const LineStore& store = s.talk.lines.at(general());
  EXPECT_EQ(store.lines.size(), 200u);
  EXPECT_EQ(store.lines.front().text, "31");
  EXPECT_EQ(store.line_ids.front(), 31u);
  EXPECT_EQ(store.seen_ids.size(), 200u);
  // A history page overlapping the kept lines keeps the kept copies, sorts by
  // id with id 0 last, and ends with at most 200 lines.
  ChannelLines page{7, 2, {gline(7, 2, 231, "X", "new"), gline(7, 2, 229, "X", "changed"),
                           gline(7, 2, 0, "X", "no id"), gline(7, 2, 231, "X", "dup")}};
  // The 200 kept lines plus 231 and the id-0 line make 202, so the two oldest go. The kept 229
  // keeps its text, and one 231 survives, as "new".
  apply(page);
  const LineStore& after = s.talk.lines.at(general());
  ASSERT_EQ(after.lines.size(), 200u);
  EXPECT_EQ(after.lines.back().text, "no id");
  EXPECT_EQ(after.line_ids.back(), 0u);
  EXPECT_EQ(after.lines[after.lines.size() - 2].text, "new");
  EXPECT_EQ(after.lines[after.lines.size() - 4].text, "229");
  EXPECT_EQ(count(s.talk.unread, general()), 230u);  // history pages count nothing
}

TEST_F(Talk, MentionsAndNotices) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"@NICK, look", true}, {"hey @nick!", true}, {"@nick", true},   {"a@nick", false},
      {"@nicky", false},     {"@ nick", false},    {"(@nick)", false}, {"x;@Nick?", true}};
  // The cases pin the matching: case does not matter, a letter directly before or after the name
  // blocks it, and "(@nick)" must not match.
  for (const auto& [text, want] : cases) EXPECT_EQ(mentions_name(text, "nick"), want) << text;
  EXPECT_FALSE(mentions_name("@", ""));

  guild7();
  // Naming without the flag raises the mention count but adds no notice.
  apply(LineAdded{gline(7, 2, 1, "X", "hey @nick")});  // named, not flagged: counts, no notice
  EXPECT_EQ(count(s.talk.mentions, general()), 1u);
  EXPECT_TRUE(s.talk.notices.empty());
  apply(LineAdded{gline(7, 2, 2, "X", "look here", true)});  // flagged only
  EXPECT_EQ(count(s.talk.mentions, general()), 2u);
  apply(LineAdded{gline(7, 2, 3, "X", "@nick again", true)});  // both: one mention
  EXPECT_EQ(count(s.talk.mentions, general()), 3u);
  ASSERT_EQ(s.talk.notices.size(), 1u);  // the newest replaces the earlier
  EXPECT_EQ(notice_text(s.talk.notices[0]), "Rook mentioned you in general.");
  // Channel 77 is unknown, so the notice text leaves out the channel name.
  apply(LineAdded{gline(7, 77, 4, "X", "x", true)});
  EXPECT_EQ(notice_text(s.talk.notices.back()), "Rook mentioned you.");
  // An allegiance uses the same key form.
  apply(Groups{{info(7, GroupKind::Guild, "E"), info(8, GroupKind::Allegiance, "A")}, 0, {}});
  apply(LineAdded{gline(8, 1, 1, "X", "x", true)});
  EXPECT_EQ(std::get<MentionNotice>(s.talk.notices.back()).key, "guild-mention:8");
}

TEST_F(Talk, OpeningPlaces) {
  guild7();
  // Without the kept detail, opening the guild must fetch it first.
  s.pages.details.erase(7);
  // A guild without a kept detail: FetchGroup first.
  auto req = open_place_by_id(s, 7, RailItem::Guild);
  ASSERT_EQ(req.size(), 1u);
  EXPECT_TRUE(req[0] == group_request(FetchGroup{7}));
  // Home returns to its last page.
  open_place_by_id(s, 0, RailItem::Home);
  EXPECT_EQ(s.talk.open_place, PlaceKey::of(PlaceKey::Friends));
  open_place(s, PlaceKey::of(PlaceKey::Mail));
  open_place_by_id(s, 7, RailItem::Guild);
  open_place_by_id(s, 0, RailItem::Home);
  // Home reopens Mail, the last page opened there, after a detour to the guild.
  EXPECT_EQ(s.talk.open_place, PlaceKey::of(PlaceKey::Mail));
  // Revavorore opens World; a room without lines asks for them.
  req = open_place_by_id(s, 0, RailItem::Revavorore);
  ASSERT_EQ(req.size(), 1u);
  EXPECT_TRUE(req[0] == channel_request(OpenChannel{ChannelKey::world(), 0}));
  // A room with lines asks nothing but its counters clear.
  TalkKey world = TalkKey::chat_room(ChannelKey::world());
  s.talk.lines[world].lines.push_back(StoredLine{});
  s.talk.unread[world] = 4;
  s.talk.mentions[world] = 1;
  // A room that already has lines asks for nothing, and opening it erases both of its counters.
  EXPECT_TRUE(open_place(s, PlaceKey::revavorore_room(0)).empty());
  EXPECT_FALSE(s.talk.unread.contains(world) || s.talk.mentions.contains(world));
  // Profiles by code are trimmed and upper-cased; nothing asked while offline.
  req = open_place(s, PlaceKey::profile("  ab12 "));
  ASSERT_EQ(req.size(), 1u);
  // The code "  ab12 " is trimmed and upper-cased to "AB12" before it is asked for.
  EXPECT_TRUE(req[0] == profile_request(ProfileByCode{"AB12"}));
  s.talk.connected = false;
  EXPECT_TRUE(open_place(s, PlaceKey::of(PlaceKey::MyProfile)).empty());
  s.talk.connected = true;
  // Group pages of kinds 3-5 ask for their contents; any page clears the refusal.
  apply(detail(7, GroupKind::Guild, {channel(1, "a", 3, 0), channel(2, "b", 4, 1), channel(3, "c", 5, 2)}));
  open_place_by_id(s, 7, RailItem::Guild);
  s.pages.refusal_code = 4;
  // Channel 3 has kind 5 and asks for page 0 of its contents. Opening it resets the refusal code
  // from 4 to 255.
  req = open_place(s, PlaceKey::group_channel(3));
  ASSERT_EQ(req.size(), 1u);
  EXPECT_TRUE(req[0] == group_request(OpenGroupPage5{7, 0}));
  EXPECT_EQ(s.pages.refusal_code, 255);
  EXPECT_TRUE(open_place(s, PlaceKey::group_channel(2))[0] == group_request(OpenGroupPage4{7}));
  // Whisper pages clear their unread count.
  s.model.unread["AB"] = 3;
  open_place(s, PlaceKey::whispers("AB"));
  EXPECT_FALSE(s.model.unread.contains("AB"));
}

TEST_F(Talk, GroupPagesRecord) {
  GroupEntry a, b, c;
  a.entry_id = 1, a.time = 10, a.heading = "a";
  b.entry_id = 2, b.time = 30, b.heading = "b";
  c.entry_id = 3, c.time = 10, c.heading = "c";
  apply(GroupEntries{7, {a, b, c}});
  GroupEntry a2 = a;
  a2.time = 40;
  GroupEntry d;
  d.entry_id = 4, d.time = 10, d.heading = "d";
  // a2 replaces entry 1 with time 40, and d joins. Sorting newest first, with ties kept in order,
  // gives a(40), b(30), c(10), d(10).
  apply(GroupEntries{7, {a2, d}});
  std::vector<std::string> headings;
  for (const auto& e : s.pages.entries.at(7)) headings.push_back(e.heading);
  EXPECT_EQ(headings, (std::vector<std::string>{"a", "b", "c", "d"}));  // newest first, ties kept
  EXPECT_EQ(s.pages.entries.at(7)[0].time, 40u);

  GroupEvent e1, e2, e3;
  e1.start_time = 300, e2.start_time = 100, e3.start_time = 200;
  // Events sort the other way, by rising start time: 100, 200, 300.
  apply(GroupEvents{7, {e1, e2, e3}});
  EXPECT_EQ(s.pages.events.at(7)[0].start_time, 100u);
  EXPECT_EQ(s.pages.events.at(7)[2].start_time, 300u);

  apply(Refused{Choice<20>{5}});
  EXPECT_EQ(s.pages.refusal_code, 5);
  apply(RefusalCleared{});
  EXPECT_EQ(s.pages.refusal_code, 255);
  apply(NameList{1, 2, {"x"}});
  ASSERT_TRUE(s.pages.name_list.has_value());
  EXPECT_EQ(s.pages.name_list->names, std::vector<std::string>{"x"});
  GroupEntryPage page{7, {3, 41, 0, 0, 0}, {}};
  apply(page);
  EXPECT_EQ(s.pages.entry_pages.at(7).numbers[1], 41u);
}

TEST_F(Talk, Queries) {
  s.model.friend_list = FriendList{};
  s.model.friend_list->friends.push_back(FriendEntry{"F1", "Friend", true, "", "", 0, ""});
  s.model.friend_list->requests = {TextPair{"R1", "Req"}};
  s.model.looks["F1"] = FriendLook{4, "note"};
  // The player's own row shows InLauncher while connected and Offline once the link is down.
  EXPECT_EQ(member_row_for_name(s.talk, s.model, "ME").presence, PresenceCode::InLauncher);
  s.talk.connected = false;
  EXPECT_EQ(member_row_for_name(s.talk, s.model, "ME").presence, PresenceCode::Offline);
  auto friend_row = member_row_for_name(s.talk, s.model, "F1");
  EXPECT_EQ(friend_row.name, "Friend");
  // A friend's row takes its extra value, 4, and its note from the look. An unknown code becomes
  // its own name and shows Offline.
  EXPECT_EQ(friend_row.extra, 4);
  EXPECT_EQ(friend_row.note_text, "note");
  auto stranger = member_row_for_name(s.talk, s.model, "ZZ");
  EXPECT_EQ(stranger.name, "ZZ");
  EXPECT_EQ(stranger.presence, PresenceCode::Offline);

  open_place(s, PlaceKey::revavorore_room(0));
  *composer_text(s.talk) = "typing";
  EXPECT_EQ(s.talk.pending.at(TalkKey::chat_room(ChannelKey::world())), "typing");
  open_place(s, PlaceKey::of(PlaceKey::Mail));
  EXPECT_EQ(composer_text(s.talk), nullptr);

  s.talk.invites = {GroupInvite{info(9, GroupKind::Guild, "G"), "Ann", 0},
                    GroupInvite{info(9, GroupKind::Allegiance, "A"), "Bo", 0},
                    GroupInvite{info(3, GroupKind::Guild, "Three"), "Cy", 0}};
  s.talk.notices.push_back(MentionNotice{GroupKey{3, GroupKind::Guild}, "guild-mention:3", "Rook mentioned you."});
  ChannelInfo invited;
  invited.name = "Raid";
  invited.key = ChannelKey::private_channel(4);
  invited.invited = true;
  s.talk.channels = {ChannelInfo{}, invited};
  // The bell lists the friend request, the invited channel only (the default ChannelInfo is left
  // out), the three group invitations in order, then the notice at index 5.
  auto bell = bell_entries(s.talk, s.model);
  ASSERT_EQ(bell.size(), 6u);
  EXPECT_EQ(notice_text(bell[0]), "Req wants to be friends.");
  EXPECT_EQ(notice_text(bell[1]), "You're invited to the group chat Raid.");
  EXPECT_EQ(notice_text(bell[2]), "Ann invited you to the guild G.");
  EXPECT_EQ(notice_text(bell[3]), "Bo invited you to the allegiance A.");
  EXPECT_EQ(notice_text(bell[5]), "Rook mentioned you.");
  // Answering group 9 removes both invitations with that id, whatever their kind, and leaves only
  // group 3's.
  EXPECT_TRUE(answer_group_invite(s.talk, 9, 1) == group_request(AnswerGroupInvite{9, 1, ""}));
  ASSERT_EQ(s.talk.invites.size(), 1u);
  EXPECT_EQ(s.talk.invites[0].group.id, 3u);

  // The one friend request makes the Friends count 1.
  EXPECT_EQ(unread_count(s.talk, s.model, PlaceKey::of(PlaceKey::Friends)), 1u);
  s.talk.unread[TalkKey::group_channel(2, 7, GroupKind::Guild)] = 5;
  open_place_by_id(s, 0, RailItem::Home);
  // With Home selected, a group channel key counts 0, even though guild 7's channel 2 holds 5.
  EXPECT_EQ(unread_count(s.talk, s.model, PlaceKey::group_channel(2)), 0u);

  auto action = say_in_group_channel(s.talk.pending, GroupKey{7, GroupKind::Guild}, 2, "hi");
  EXPECT_EQ(s.talk.pending.at(TalkKey::group_channel(2, 7, GroupKind::Guild)), "hi");
  EXPECT_TRUE(std::holds_alternative<SayInGroupChannel>(action));

  ChannelLine line;
  line.sender = "ME";
  // A line is the player's when its sender equals the own code. Two empty codes do not count as a
  // match.
  EXPECT_TRUE(make_chat_line("ME", line, "ME").mine);
  EXPECT_FALSE(make_chat_line("", line, "").mine);

  Place zed, amy, main;
  zed.name = "zed", amy.name = "Amy", main.name = "Zulu", main.main = true;
  std::vector<const Place*> rail = {&zed, &amy, &main};
  // The main place comes first whatever its name. The others are ordered by name, so "Amy" comes
  // before "zed".
  sort_places_by_name(rail);
  EXPECT_EQ(rail[0], &main);
  EXPECT_EQ(rail[1], &amy);
  // Allegiances reorder the same pointers by name with the main place last: Amy, zed, Zulu.
  sort_allegiances_by_name(rail);
  EXPECT_EQ(rail[1], &zed);
  EXPECT_EQ(rail[2], &main);

  // One word gives its first two letters, two or more words give the first letter of the first two
  // words, and blanks give nothing. A letter whose upper case is two letters contributes both, so
  // the last case gives "SSX".
  EXPECT_EQ(name_initials("ember"), "EM");
  EXPECT_EQ(name_initials("e"), "E");
  EXPECT_EQ(name_initials("hold the gate"), "HT");
  EXPECT_EQ(name_initials("   "), "");
  EXPECT_EQ(name_initials("\xC3\x9F" "x"), "SSX");
}

}  // namespace
}  // namespace brusk::net_client
