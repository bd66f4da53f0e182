/*
 * Checks the guild page helpers without drawing anything: rank rights, the rules and records view,
 * the vault notice, land and class texts, the party board, the post and event editors, event times
 * and Hero moment rows. bytes_of turns every request a helper builds into its full bytes, and each
 * test compares those bytes whole, so a change to field order or encoding shows up here. Fixture
 * puts one place, Emberwatch, on the rail with group id 7, and its details stay absent until a
 * test reaches them through detail().
 */
#include "brusk-net-ui/guild_pages.h"

#include <gtest/gtest.h>

#include "brusk-protocol/client_message.h"

namespace brusk::net_ui {
namespace {

using protocol::GroupKind;
using Bytes = std::vector<std::uint8_t>;

// Any action that is not a SendRequest gives an empty byte list, so comparing it with real bytes
// fails the test instead of crashing it.
Bytes bytes_of(const SocialAction& action) {
  const auto* send = std::get_if<protocol::SendRequest>(&action);
  if (!send) return {};
  return protocol::write_client_message(send->message);
}

struct Fixture {
  TalkState talk;
  GroupPages pages;
  // The rail points at the fixture's own place, so every view reads that place; detail() reaches
  // the group's details through operator[], which lets a test go from the no-details case to a
  // filled one.
  Fixture(std::uint64_t id = 7, GroupKind kind = GroupKind::Guild) {
    Place p;
    p.id = id;
    p.kind = kind;
    p.name = "Emberwatch";
    talk.places.push_back(p);
    talk.rail = {id, static_cast<std::uint8_t>(kind)};
  }
  protocol::GroupDetail& detail(std::uint64_t id = 7) { return pages.details[id]; }
};

// Rights are bit masks: rank 0 may do anything, and otherwise the first listed rank with the
// player's rank id decides. With ranks {3, 0x11} then {3, 0x30}, 0x10 is allowed because 0x11
// holds it, but 0x20 is refused even though the second entry, 0x30, holds it.
TEST(GuildRights, RankRule) {
  Fixture f;
  EXPECT_FALSE(group_may(f.pages, 7, 0x10)) << "no detail, no rights";
  auto& d = f.detail();
  d.own_rank = 0;
  EXPECT_TRUE(group_may(f.pages, 7, 0x20)) << "rank 0 may everything";
  d.own_rank = 3;
  EXPECT_FALSE(group_may(f.pages, 7, 0x10)) << "a rank missing from the list may nothing";
  d.ranks = {{3, "Member", 0x11}, {3, "Shadow", 0x30}};
  EXPECT_TRUE(group_may(f.pages, 7, 0x10));
  EXPECT_FALSE(group_may(f.pages, 7, 0x20)) << "the first rank with the id decides";
}

// With no details the group still offers the accept button, and its request ends in the group id
// 7. Once the rules are accepted the button goes. The five record numbers appear as plain digits,
// except the last label, which reads Not yet open.
TEST(GuildRules, AcceptButtonAndRecords) {
  Fixture f;
  RulesView v = rules_view(f.talk, f.pages);
  EXPECT_TRUE(v.has_group);
  ASSERT_TRUE(v.accept) << "a group without details offers the button";
  EXPECT_EQ(bytes_of(v.accept->action), (Bytes{16, 20, 7}));
  EXPECT_TRUE(v.records.empty());

  f.detail().rules_accepted = true;
  f.detail().rules = "Be kind.";
  f.pages.entry_pages[7].numbers = {0, 1234567, 5, 5, 5};
  v = rules_view(f.talk, f.pages);
  EXPECT_FALSE(v.accept);
  EXPECT_EQ(v.rules, "Be kind.");
  ASSERT_EQ(v.records.size(), 5u);
  EXPECT_EQ(v.records[0].value, "0");
  EXPECT_EQ(v.records[1].value, "1234567");
  EXPECT_EQ(v.records[4].label, "Homesteads defended together");
  EXPECT_EQ(v.records[4].value, "Not yet open");

  // Moving the rail to Home leaves no group, so the view carries no button and no records.
  f.talk.rail = {0, net_client::RailItem::Home};
  v = rules_view(f.talk, f.pages);
  EXPECT_FALSE(v.has_group);
  EXPECT_FALSE(v.accept);
  EXPECT_TRUE(v.records.empty());
}

// The notices are checked in turn: a place that is not the Main guild gets the not-main notice, a
// Main one gets none, and a frozen group gets the frozen notice. That notice also comes from the
// place's own frozen flag once the details are cleared. A missing place counts as not Main, and a
// rail item that is not a group shows nothing.
TEST(GuildVault, Notices) {
  const std::string frozen = "The castle froze this guild: nothing goes in or out.";
  const std::string not_main = "Only your Main guild's vault opens. Make this your Main guild to use it.";
  Fixture f;
  EXPECT_EQ(vault_notice(f.talk, f.pages), not_main);
  f.talk.places[0].main = true;
  EXPECT_EQ(vault_notice(f.talk, f.pages), std::nullopt);
  f.detail().group.frozen = true;
  EXPECT_EQ(vault_notice(f.talk, f.pages), frozen);
  f.pages.details.clear();
  f.talk.places[0].frozen = true;
  EXPECT_EQ(vault_notice(f.talk, f.pages), frozen) << "a frozen place without details";
  f.talk.places.clear();
  EXPECT_EQ(vault_notice(f.talk, f.pages), not_main) << "the place is gone";
  f.talk.rail = {0, net_client::RailItem::Revavorore};
  EXPECT_EQ(vault_notice(f.talk, f.pages), std::nullopt);
}

// Land ids with no name, such as 0 and 9, read Any land; gate 0 leaves out the gate part, and any
// other gate is appended, 99 included. Class ids 0, 6, 10, 12 and 200 all read Any class. Only
// class 3 has its own colour here, and the fallback is used otherwise. Fractions scale by 255 and
// round, so 0.93 gives 237 and 0.5 gives 128. Crest palette 8 equals palette 0.
TEST(LandsAndClasses, Texts) {
  EXPECT_EQ(land_text(2, 0), "Ashfield");
  EXPECT_EQ(land_text(6, 3), "Brinehook Cove, Gate 3");
  EXPECT_EQ(land_text(0, 12), "Any land, Gate 12");
  EXPECT_EQ(land_text(9, 0), "Any land");
  EXPECT_EQ(land_text(7, 99), "Cinderhollow, Gate 99");
  for (std::uint8_t id : {0, 6, 10, 12, 200}) EXPECT_EQ(class_name(id), "Any class");
  EXPECT_EQ(class_colour_or(3, kParchment), (Rgb8{120, 218, 112}));
  EXPECT_EQ(class_colour_or(2, kParchment), kParchment);
  EXPECT_EQ(from_fractions(0.93f, 0.88f, 0.76f), (Rgb8{237, 224, 194}));
  EXPECT_EQ(from_fractions(1, 1, 1, 0.5f), (Rgb8{128, 128, 128, 128}));
  EXPECT_EQ(crest_palette(8), crest_palette(0));
}

// Seconds left become minutes, and even 1 or 30 seconds read 1 min. 5430 s is 90.5 minutes and
// reads 1 h 31 min, but 3599 and 7199 stay at 59 minutes instead of rounding up into the next
// hour.
TEST(PartyBoard, TimeLeft) {
  const std::pair<std::uint64_t, std::string> cases[] = {
      {1, "1 min left"},        {30, "1 min left"},        {3599, "59 min left"},
      {3600, "1 h 0 min left"}, {5430, "1 h 31 min left"}, {7199, "1 h 59 min left"}};
  for (const auto& [r, text] : cases) EXPECT_EQ(time_left_text(r), text) << r;
}

// Builds a post with land 3 and the given slots; the optional last argument sets whether anyone
// may join without asking.
protocol::PartyPost post(std::uint64_t id, std::string poster, std::uint64_t closes,
                         std::vector<protocol::PartySlot> slots, bool open = true) {
  protocol::PartyPost p;
  p.post_id = id;
  p.poster = std::move(poster);
  p.poster_name = "Poster";
  p.land = 3;
  p.slots = std::move(slots);
  p.closes_at = closes;
  p.anyone_may_join = open;
  return p;
}

// Post 20 closes exactly at now and is dropped. Post 21 closes 1 second later, comes first and
// reads 1 min left. Posts 12, 9 and 7 all close at 2000 and follow in falling id order. Land 3
// reads Gloamwood.
TEST(PartyBoard, ListingOrderAndClosing) {
  const std::uint64_t now = 1000;
  const std::vector<protocol::PartyPost> posts = {post(7, "A", 2000, {{0, "", "", false}}),
                                                  post(12, "B", 2000, {}), post(9, "C", 2000, {}),
                                                  post(20, "D", now, {}), post(21, "E", now + 1, {})};
  const auto views = post_views(posts, 5, "ME", now);
  ASSERT_EQ(views.size(), 4u);
  EXPECT_EQ(views[0].post_id, 21u);
  EXPECT_EQ(views[0].time_left, "1 min left");
  EXPECT_EQ(views[1].post_id, 12u);
  EXPECT_EQ(views[2].post_id, 9u);
  EXPECT_EQ(views[3].post_id, 7u);
  EXPECT_EQ(views[3].land, "Gloamwood");
}

// The own code is ME1 and the group is 5, so every request starts 16, the inner kind, 5, then post
// 4. A poster written " me1 " still counts as the player's own post, so it matches without regard
// to case or outer spaces. Being the poster outranks also sitting in a slot. An asked slot held by
// the player offers Leave. An open post and an ask-first post send the same join bytes and differ
// only in label and hover text. A post with no open slot gets no button.
TEST(PartyBoard, ButtonsByStanding) {
  const std::uint64_t now = 100;
  struct Case {
    const char* what;
    protocol::PartyPost p;
    std::string label;
    Bytes request;
  } cases[] = {
      {"own post, also in a slot", post(4, " me1 ", 999, {{1, "ME1", "Me", false}}), "Close", {16, 36, 5, 4}},
      {"asked to join", post(4, "X", 999, {{1, "me1", "Me", true}}), "Leave", {16, 35, 5, 4}},
      {"open post", post(4, "X", 999, {{0, "", "", false}}), "Join", {16, 34, 5, 4, 0}},
      {"ask-first post", post(4, "X", 999, {{0, "", "", false}}, false), "Ask to join", {16, 34, 5, 4, 0}},
      {"full post", post(4, "X", 999, {{1, "Y", "Y", false}}), "", {}},
  };
  for (const auto& c : cases) {
    const auto views = post_views({c.p}, 5, "ME1", now);
    ASSERT_EQ(views.size(), 1u) << c.what;
    if (c.label.empty()) {
      EXPECT_TRUE(views[0].buttons.empty()) << c.what;
      continue;
    }
    ASSERT_EQ(views[0].buttons.size(), 1u) << c.what;
    EXPECT_EQ(views[0].buttons[0].label, c.label) << c.what;
    EXPECT_EQ(bytes_of(views[0].buttons[0].action), c.request) << c.what;
  }
  const auto open = post_views({cases[2].p}, 5, "ME1", now);
  EXPECT_EQ(open[0].buttons[0].hover, "Take an open slot. The party forms through the co-op invite when it fills.");
  const auto ask = post_views({cases[3].p}, 5, "ME1", now);
  EXPECT_EQ(ask[0].buttons[0].hover, "The poster picks who comes.");
}

// Only the poster sees join requests, and only asked slots with an account are listed. The let-in
// and turn-down requests carry group 5, post 4, the length 3 and the account kim, then 1 to let in
// or 0 to turn down. An empty slot of class 6 reads Any class: Open in parchment, because class 6
// has no name.
TEST(PartyBoard, JoinRequestsAndChips) {
  const auto p = post(4, "ME1", 999,
                      {{3, "kim", "Mira", true}, {0, "", "", true}, {1, "bram", "Bram", false}, {6, "", "", false}});
  const auto views = post_views({p}, 5, "me1", 100);
  ASSERT_EQ(views[0].requests.size(), 1u) << "an asked slot with no account is not listed";
  EXPECT_EQ(views[0].requests[0].name, "Mira");
  EXPECT_EQ(bytes_of(views[0].requests[0].let_in.action), (Bytes{16, 37, 5, 4, 3, 'k', 'i', 'm', 1}));
  EXPECT_EQ(bytes_of(views[0].requests[0].turn_down.action), (Bytes{16, 37, 5, 4, 3, 'k', 'i', 'm', 0}));
  EXPECT_EQ(views[0].slots[0].chip(), "Hunter: Mira (asked)");
  EXPECT_EQ(views[0].slots[0].colour, (Rgb8{120, 218, 112}));
  EXPECT_EQ(views[0].slots[1].chip(), "Any class: Open");
  EXPECT_EQ(views[0].slots[1].colour, kParchment);
  EXPECT_EQ(views[0].slots[2].chip(), "Warrior: Bram");
  EXPECT_EQ(views[0].slots[3].chip(), "Any class: Open");
  // Another player sees no requests.
  EXPECT_TRUE(post_views({p}, 5, "OTHER", 100)[0].requests.empty());
}

// A post counts as open only before its close time: open at 499 and closed at 500 when it closes
// at 500. An empty own code matches no poster.
TEST(PartyBoard, OwnOpenPost) {
  const std::vector<protocol::PartyPost> posts = {post(1, "ME1", 500, {})};
  EXPECT_TRUE(has_open_own_post(posts, "me1", 499));
  EXPECT_FALSE(has_open_own_post(posts, "me1", 500));
  EXPECT_FALSE(has_open_own_post(posts, "", 100)) << "an unknown own code owns nothing";
}

// An untouched draft reads Any land, its first slot Any class and its fourth slot as absent, and
// an unknown land 42 falls back to Any land. Without an open group the outcome is Nothing. When
// slots and note both fail, the slot error is the one reported.
TEST(PostEditor, Checks) {
  const OpenGroup g{5, GroupKind::Guild};
  PostDraft d;
  EXPECT_EQ(land_choice_text(d.land), "Any land");
  EXPECT_EQ(slot_choice_text(d.slots[0]), "Any class");
  EXPECT_EQ(slot_choice_text(d.slots[3]), "-");
  EXPECT_EQ(land_choice_text(42), "Any land");

  EXPECT_EQ(post_outcome(d, std::nullopt).kind, EditorOutcome::Nothing);
  for (auto& s : d.slots) s.present = false;
  d.note = std::string(300, 'x');
  auto out = post_outcome(d, g);
  EXPECT_EQ(out.kind, EditorOutcome::Error);
  EXPECT_EQ(out.error, "Pick at least one class slot.") << "the slot check comes first";

  // The note is trimmed to its 240 n. Its length is a little-endian base-128 number: 0xF0 0x01 is
  // 112 + 128 = 240. Then come 3 and the classes 1, 8, 0 of the present slots; the absent class 9
  // is left out.
  d.slots = {{{true, 1}, {false, 9}, {true, 8}, {true, 0}}};
  d.note = " \n" + std::string(240, 'n') + "\t ";
  d.land = 2;
  d.gate = 12;
  out = post_outcome(d, g);
  ASSERT_EQ(out.kind, EditorOutcome::Request);
  Bytes want = {16, 33, 5, 2, 12, 0xF0, 0x01};
  want.insert(want.end(), 240, 'n');
  want.insert(want.end(), {3, 1, 8, 0, 1});
  EXPECT_EQ(bytes_of(out.request), want);

  // The limit counts letters, not bytes: 241 one-byte letters are refused, while 200 two-byte
  // letters, 400 bytes in all, pass.
  d.note = std::string(241, 'n');
  EXPECT_EQ(post_outcome(d, g).error, "That's too long.");
  d.note.clear();
  for (int i = 0; i < 200; ++i) d.note += "\xC3\xA9";  // 200 two-byte letters
  EXPECT_EQ(post_outcome(d, g).kind, EditorOutcome::Request);
}

// The two editors share one error line. A failure keeps the draft open and sets the line; closing
// either editor clears its draft and the line; a send closes the draft and appends exactly one
// action.
TEST(PostEditor, OutcomesAndTheSharedErrorLine) {
  PageDrafts drafts;
  std::vector<SocialAction> actions;
  drafts.post = PostDraft{};
  drafts.event = EventDraft{};
  apply_outcome(drafts, drafts.post, EditorOutcome::fail("Pick at least one class slot."), actions);
  EXPECT_TRUE(drafts.post);
  EXPECT_EQ(drafts.error, "Pick at least one class slot.") << "one slot, shown under both editors";
  apply_outcome(drafts, drafts.event, EditorOutcome::close(), actions);
  EXPECT_FALSE(drafts.event);
  EXPECT_FALSE(drafts.error);
  apply_outcome(drafts, drafts.post, EditorOutcome::send(send_group(protocol::FetchGroup{1})), actions);
  EXPECT_FALSE(drafts.post);
  EXPECT_EQ(actions.size(), 1u);
}

// Now is day 20000 at 10:00 UTC. Later the same day reads Today, the next day reads Tomorrow, and
// any other day, including yesterday, reads as its weekday; day 4 after the epoch is a Monday.
TEST(GuildEvents, WhenText) {
  const std::int64_t day = 86400;
  const std::int64_t now = 20000 * day + 10 * 3600;  // a day at 10:00 UTC
  EXPECT_EQ(when_text(20000 * day + 20 * 3600, now, 0), "Today 20:00");
  EXPECT_EQ(when_text(20001 * day + 7 * 3600 + 5 * 60, now, 0), "Tomorrow 07:05");
  EXPECT_EQ(when_text(4 * day, now, 0), "Mon 00:00");
  EXPECT_EQ(when_text(19999 * day + 20 * 3600, now, 0), std::string(weekday_name(19999)) + " 20:00")
      << "yesterday reads as its weekday";
  // One hour east, at 23:30 UTC: local today is the next day.
  const std::int64_t late = 20000 * day + 23 * 3600 + 1800;
  EXPECT_EQ(local_day(late, 3600), 20001);
  EXPECT_EQ(day_choices(late, 3600)[2], weekday_name(20003));
  // Fourteen hours east keeps the true weekday.
  EXPECT_EQ(when_text(20002 * day, 20000 * day, 14 * 3600), std::string(weekday_name(20002)) + " 14:00");
  // Far times do not overflow.
  EXPECT_FALSE(when_text(std::numeric_limits<std::int64_t>::max(), now, 50400).empty());
  // Times at the extremes of int64 with the largest offsets still give some text instead of
  // overflowing.
  EXPECT_FALSE(when_text(std::numeric_limits<std::int64_t>::min(), now, -43200).empty());
}

// Accepted forms allow spaces around each part, single digits and one leading + or -. -0:00
// passes, while -1:00, hour 24, minute 60, a missing colon or hour, a third part, a lone sign, a
// number too long to fit and non-ASCII digits are all refused.
TEST(GuildEvents, TimeReader) {
  const std::pair<const char*, std::optional<std::pair<int, int>>> cases[] = {
      {"20:00", std::pair{20, 0}}, {"8:5", std::pair{8, 5}},   {" 08 : 05 ", std::pair{8, 5}},
      {"+8:05", std::pair{8, 5}},  {"-0:00", std::pair{0, 0}}, {"2000", std::nullopt},
      {"20.00", std::nullopt},     {"24:00", std::nullopt},    {"20:60", std::nullopt},
      {"-1:00", std::nullopt},     {":30", std::nullopt},      {"1:2:3", std::nullopt},
      {"+:00", std::nullopt},      {"99999999999999999999:00", std::nullopt}, {"٣:00", std::nullopt}};
  for (const auto& [text, want] : cases) EXPECT_EQ(read_event_time(text), want) << text;
}

// Checks run in a fixed order: title, then length, then the time format, then whether the time has
// passed. A blank title is reported even though the time is also bad, and titles may be at most 48
// letters. At 20:00:30, 20:00 today has passed, so day 1 moves it to tomorrow, 20001 days plus 20
// hours. The note is sent trimmed.
TEST(GuildEvents, EditorChecks) {
  const OpenGroup g{5, GroupKind::Allegiance};
  const std::int64_t day = 86400;
  const std::int64_t now = 20000 * day + 20 * 3600 + 30;  // 20:00:30 local with offset 0
  EventDraft d;
  d.title = "   ";
  d.time = "nope";
  EXPECT_EQ(event_outcome(d, g, now, 0).error, "Give the event a title.");
  d.title = std::string(49, 't');
  EXPECT_EQ(event_outcome(d, g, now, 0).error, "That's too long.");
  d.title = std::string(48, 't');
  EXPECT_EQ(event_outcome(d, g, now, 0).error, "Write the time as hh:mm.");
  d.time = "20:00";
  EXPECT_EQ(event_outcome(d, g, now, 0).error, "That time has passed.");
  d.day = 1;
  d.title = "Raid";
  d.note = " bring pots ";
  d.weekly = true;
  const auto out = event_outcome(d, g, now, 0);
  ASSERT_EQ(out.kind, EditorOutcome::Request);
  protocol::ClientMessage want =
      protocol::group_request(protocol::NewGroupEvent{5, "Raid", "bring pots", 20001 * day + 20 * 3600, true});
  EXPECT_EQ(bytes_of(out.request), protocol::write_client_message(want));
  // One hour east at 23:30 UTC: "20:00" today is 19:00 UTC of the next day.
  d.day = 0;
  const std::int64_t late = 20000 * day + 23 * 3600 + 1800;
  const auto east = event_outcome(d, g, late, 3600);
  want = protocol::group_request(protocol::NewGroupEvent{5, "Raid", "bring pots", 20001 * day + 19 * 3600, true});
  EXPECT_EQ(bytes_of(east.request), protocol::write_client_message(want));
  EXPECT_EQ(event_outcome(d, std::nullopt, now, 0).kind, EditorOutcome::Nothing);
}

// The event starts tomorrow at 20:00. The header adds Every week for a weekly event, and the
// byline joins the counts and the third text. Answer index 2 sends group 5, event 9 and 2. When
// the extra flag is true a fourth button, Cancel event, is added and sends group 5 and event 9.
TEST(GuildEvents, ViewsAndAnswers) {
  protocol::GroupEvent e;
  e.event_id = 9;
  e.title = "Raid";
  e.third_text = "Mira";
  e.in_count = 3;
  e.maybe_count = 1;
  e.weekly = true;
  e.names = {"Ann", "Bo"};
  e.own_answer = protocol::Choice<3>{1};
  const std::int64_t day = 86400;
  e.start_time = 20001 * day + 20 * 3600;
  auto views = event_views({e}, 5, false, 20000 * day, 0);
  ASSERT_EQ(views.size(), 1u);
  EXPECT_EQ(views[0].header(), "Tomorrow 20:00 · Every week");
  EXPECT_EQ(views[0].byline(), "3 in · 1 maybe · by Mira");
  EXPECT_EQ(views[0].names, "Ann, Bo");
  EXPECT_EQ(views[0].own_answer, 1);
  ASSERT_EQ(views[0].answers.size(), 3u);
  EXPECT_EQ(bytes_of(views[0].answers[2].button.action), (Bytes{16, 40, 5, 9, 2}));
  views = event_views({e}, 5, true, 20000 * day, 0);
  ASSERT_EQ(views[0].answers.size(), 4u);
  EXPECT_EQ(views[0].answers[3].button.label, "Cancel event");
  EXPECT_EQ(bytes_of(views[0].answers[3].button.action), (Bytes{16, 41, 5, 9}));
}

// Class 10 has no name, so the row reads Any class in parchment. Time 0 is a Thursday, one day
// before now, so it reads as its weekday. Only the applause text is counted, so the other reaction
// counts 0.
TEST(HeroMoments, Rows) {
  protocol::GroupEntry e;
  e.entry_id = 300;
  e.heading = "Mira";
  e.fourth_text = "Felled the boss alone";
  e.class_id = 10;
  e.land = 2;
  e.gate = 4;
  e.votes = 1;
  e.time = 0;
  e.reactions = {{"\xF0\x9F\x94\xA5", 9, true}};
  auto rows = moment_rows({e}, 5, 86400, 0);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].first_line, "Any class · Ashfield, Gate 4");
  EXPECT_EQ(rows[0].colour, kParchment);
  EXPECT_EQ(rows[0].second_line, "1 votes · Thu 00:00");
  EXPECT_EQ(rows[0].applause, 0u) << "another emoji does not count";
  EXPECT_FALSE(rows[0].mine);
  EXPECT_EQ(rows[0].applause_label(), "\xF0\x9F\x91\x8F 0");
  // 0xAC 0x02 is the moment id 300 in base-128 (44 + 2 * 128), then 4 bytes of applause text and
  // 1.
  EXPECT_EQ(bytes_of(rows[0].react),
            (Bytes{16, 43, 5, 0xAC, 0x02, 4, 0xF0, 0x9F, 0x91, 0x8F, 1}));
  // Adding the applause reaction with 3 votes marks the row as mine, and the request's last byte
  // becomes 0.
  e.reactions.push_back({std::string(protocol::kClapText), 3, true});
  rows = moment_rows({e}, 5, 86400, 0);
  EXPECT_EQ(rows[0].applause, 3u);
  EXPECT_TRUE(rows[0].mine);
  EXPECT_EQ(bytes_of(rows[0].react).back(), 0);
}

}  // namespace
}  // namespace brusk::net_ui
