/*
 * Checks the social-room helpers from several headers: feed paths and the parsing of
 * pipe-separated chat rows, the sorting of HTTP replies into classes with their notice text,
 * Listen Together links and the shared play position, hero moment lookup, turning social actions
 * into requests, trimming the stored chat log, and the Unicode text helpers. Each test feeds fixed
 * inputs and compares them with hand-worked results, so the expected values also serve as examples
 * of each helper's rules.
 */
#include <gtest/gtest.h>

#include "brusk-protocol/rooms.h"
#include "brusk-protocol/social_action.h"
#include "brusk-protocol/text.h"
#include "brusk-protocol/together.h"

namespace brusk::protocol {
namespace {

TEST(Rooms, FeedPathsAndRows) {
  // The first argument picks the lfg feed over the world feed, and the second is written after
  // `after=` as a plain decimal; the largest 64-bit id shows that nothing is truncated.
  EXPECT_EQ(room_feed_path(false, 0), "/social/world?after=0");
  EXPECT_EQ(room_feed_path(true, UINT64_MAX), "/social/lfg?after=18446744073709551615");

  // A world row has six pipe fields and the last one keeps any further pipes, so the text comes
  // back as "hi|there"; the trailing CR LF is dropped.
  auto world = parse_room_rows("row|7|16|abc|Rook|hi|there\r\n", false);
  ASSERT_EQ(world.size(), 1u);
  EXPECT_EQ(world[0], (RoomLine{7, 16, "abc", "Rook", std::nullopt, "hi|there"}));

  // Lfg rows carry one more field before the text. A lone "-" reads as no note and anything else
  // becomes the note, and a row may end with or without a newline.
  auto lfg = parse_room_rows("row|8|17|abc|Rook|-|lfg tonight\nrow|9|17|abc|Rook|Warrior|x", true);
  ASSERT_EQ(lfg.size(), 2u);
  EXPECT_FALSE(lfg[0].name_note.has_value());
  EXPECT_EQ(lfg[0].text, "lfg tonight");
  EXPECT_EQ(lfg[1].name_note, "Warrior");

  // A leading plus sign on the id is accepted and read as 5, and empty code, name and text fields
  // are kept as empty strings.
  auto read = parse_room_rows("row|+5|1|a|b|t\nrow|5|1|||\n", false);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].id, 5u);
  EXPECT_EQ(read[1], (RoomLine{5, 1, "", "", std::nullopt, ""}));

  // Each of these is dropped whole: a minus sign, an empty id, an id one past the 64-bit range,
  // too few fields, an upper-case prefix, a line that is not a row, a bare plus sign, and a time
  // with a trailing letter.
  for (const char* skipped : {"row|-5|1|a|b|t", "row||1|a|b|t", "row|18446744073709551616|1|a|b|t", "row|5|1|a|b",
                              "ROW|5|1|a|b|t", "hello", "row|+|1|a|b|t", "row|5|1x|a|b|t"})
    EXPECT_TRUE(parse_room_rows(skipped, false).empty()) << skipped;

  // The start of a row cut at an answer's cap: its id only once it came whole.
  EXPECT_EQ(cut_row_id("row|42|1700000000|B4N8RT|Brannoc|QQQQ"), std::optional<std::uint64_t>(42));
  // The id counts as whole once a pipe follows it, even when nothing comes after the pipe.
  EXPECT_EQ(cut_row_id("row|+42|"), std::optional<std::uint64_t>(42));
  // No id is given when no pipe follows the digits, when a letter breaks the digits, when the
  // prefix is different, or when the id is empty.
  for (const char* unread : {"row|42", "row|", "row|4x|1|", "noise|42|", "", "row||1"})
    EXPECT_FALSE(cut_row_id(unread).has_value()) << unread;
}

// Statuses map to classes one by one, and a 204 ignores its body. The body is used as notice text
// only for a 429 and for other failures.
TEST(Rooms, ReplyClasses) {
  using C = RoomReply::Class;
  EXPECT_EQ(classify_room_reply(204, "anything"), (RoomReply{C::Ok, ""}));
  EXPECT_EQ(classify_room_reply(403, "").kind, C::NotOpen);
  EXPECT_EQ(classify_room_reply(404, "").kind, C::NotOpen);
  EXPECT_EQ(classify_room_reply(401, "").kind, C::SignInRefused);
  EXPECT_EQ(classify_room_reply(409, "").kind, C::Conflict);
  // For Wait and Failed the body is trimmed, a newline becomes a space, and a leading "error: " is
  // stripped repeatedly. Trimming comes first, so "error: " shrinks to "error:" and is then kept.
  // A blank 429 body gets a fixed notice, and a blank failure body names the status.
  EXPECT_EQ(classify_room_reply(429, "error: slow\ndown"), (RoomReply{C::Wait, "slow down"}));
  EXPECT_EQ(classify_room_reply(429, " \t\n"), (RoomReply{C::Wait, "Please wait a moment."}));
  EXPECT_EQ(classify_room_reply(429, "error: "), (RoomReply{C::Wait, "error:"}));
  EXPECT_EQ(classify_room_reply(500, ""), (RoomReply{C::Failed, "Chat error (HTTP 500)."}));
  EXPECT_EQ(classify_room_reply(500, "broken"), (RoomReply{C::Failed, "broken"}));
  // The prefix is removed only at the start of the body.
  EXPECT_EQ(classify_room_reply(500, "oh error: no"), (RoomReply{C::Failed, "oh error: no"}));
  EXPECT_EQ(classify_room_reply(500, "error: error: twice"), (RoomReply{C::Failed, "twice"}));
  EXPECT_EQ(room_notice(C::Conflict), "Play once to unlock chat.");
}

// Prefix matching ignores ASCII case, and the code comes back lower-cased. A run of 31 digits is
// refused, and so is a run of 33.
TEST(Together, Links) {
  const std::string hex = "0123456789abcdefABCDEF0123456789";
  auto got = find_together_link("Come: LISTEN-TOGETHER:" + hex + " now");
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->kind, 0);
  EXPECT_EQ(got->code, "0123456789abcdefabcdef0123456789");
  EXPECT_FALSE(find_together_link("listen-together:" + hex.substr(0, 31)).has_value());
  EXPECT_FALSE(find_together_link("listen-together:" + hex + "a").has_value());
  // Only the first listen prefix is looked at; the watch prefix is tried next.
  auto later = find_together_link("listen-together:xyz listen-together:" + hex);
  EXPECT_FALSE(later.has_value());
  auto watch = find_together_link("listen-together:zz watch-together:" + hex);
  ASSERT_TRUE(watch.has_value());
  EXPECT_EQ(watch->kind, 1);
}

// Worked numbers: the service clock ran 2000 ms past the position time, so at arrival the song
// stands at 60000 + 2000 × 1000 / 1000 = 62000. Three seconds later it stands at 65000, and at
// half rate it stands at 61000.
TEST(Together, PartyPosition) {
  PartyNowPlaying now;
  now.playing = true;
  now.position = 60000;
  now.rate = 1000;
  now.position_time = 5000;
  now.service_time = 7000;
  EXPECT_EQ(party_position_ms(now, 0), 62000u);
  EXPECT_EQ(party_position_ms(now, 3000), 65000u);
  now.rate = 500;
  EXPECT_EQ(party_position_ms(now, 0), 61000u);
  now.service_time = 1000;  // earlier than the position time: no difference
  EXPECT_EQ(party_position_ms(now, 0), 60000u);
  now.playing = false;
  EXPECT_EQ(party_position_ms(now, 1'000'000), 60000u);
  now.playing = true;
  now.rate = 65535;
  // The product saturates before the division instead of wrapping.
  EXPECT_EQ(party_position_ms(now, UINT64_MAX), UINT64_MAX / 1000 + 60000);
  // A later service time on its own does not count as movement; a new position time does.
  PartyNowPlaying again = now;
  again.service_time += 500;
  EXPECT_FALSE(party_state_moves(now, again));
  again.position_time += 1;
  EXPECT_TRUE(party_state_moves(now, again));
}

// Keys match exactly: neither letter case nor underscores are folded.
TEST(HeroMoments, LookupIsExact) {
  auto m = hero_moment_by_key("longshot");
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(m->title, "Longshot!");
  EXPECT_EQ(m->class_id, 3);
  EXPECT_FALSE(hero_moment_by_key("Longshot").has_value());
  EXPECT_FALSE(hero_moment_by_key("long_shot").has_value());
}

// Only an "@all" at the start counts. It may follow any white space, including multi-byte
// characters, in any letter case, and it also counts as the start of a longer word.
TEST(SocialActions, MentionsEveryone) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"@all come", true},   {"  @ALL go", true},  {"\t@All", true},     {"@al", false},
      {"hi @all", false},    {"@allies", true},    {"   ", false},       {"\xE3\x80\x80@all", true},
      {"\xC2\xA0@All x", true}, {"", false}};
  for (const auto& [text, want] : cases) EXPECT_EQ(mentions_everyone(text), want) << text;

  // A group line whose text mentions everyone turns into a SayInGroup carrying the group id, the
  // 4, the untouched text and a true flag.
  SocialAction say = SayInGroupChannel{"  @ALL raid", GroupKey{9, GroupKind::Allegiance}, 4};
  auto req = request_from_action(say);
  ASSERT_TRUE(req.has_value());
  auto sig = std::get<SayInGroup>(std::get<GroupRequestMessage>(*req).request);
  EXPECT_EQ(sig, (SayInGroup{9, 4, "  @ALL raid", 0, true}));
  // Only group requests and group chat become requests here; a whisper or a profile action gives
  // nothing.
  EXPECT_FALSE(request_from_action(SendRequest{Whisper{"a", "b"}}).has_value());
  EXPECT_FALSE(request_from_action(OpenProfile{"X"}).has_value());
  auto group = request_from_action(SendRequest{group_request(FetchGroup{3})});
  ASSERT_TRUE(group.has_value());
  EXPECT_TRUE(*group == group_request(FetchGroup{3}));

  // The clone copies the reported line as well, so changing the line in the copy leaves the
  // original alone.
  SocialAction original = AskReport{"Ann", ReportedLine{"a", "b", "the line", 12, 1}};
  SocialAction copy = clone_social_action(original);
  std::get<AskReport>(copy).line->text = "changed";
  EXPECT_EQ(std::get<AskReport>(original).line->text, "the line");
  EXPECT_TRUE(report_request(std::get<AskReport>(original), 3) ==
              ClientMessage(PlayerReport{ReportLine{"Ann", 12, "the line"}, 3}));
}

// Builds a store whose line texts read "1" upwards, with `ids` line ids counted from 1 and three
// seen ids.
LineStore store_of(std::size_t lines, std::size_t ids) {
  LineStore s;
  for (std::size_t i = 1; i <= lines; ++i) s.lines.push_back(StoredLine{"", "", std::to_string(i), i, false});
  for (std::size_t i = 1; i <= ids; ++i) s.line_ids.push_back(i);
  s.seen_ids = {1, 2, 3};
  return s;
}

// The log keeps the newest 200 lines. With 201 lines, line "1" and id 1 go. With 250 lines, the
// first 50 go, and all 30 ids go with them. Seen ids are left as they are, and a store already at
// 200 stays equal.
TEST(SocialActions, TrimChatLog) {
  auto s = store_of(201, 201);
  trim_chat_log(s);
  ASSERT_EQ(s.lines.size(), 200u);
  EXPECT_EQ(s.lines.front().text, "2");
  EXPECT_EQ(s.line_ids.front(), 2u);
  EXPECT_EQ(s.line_ids.back(), 201u);
  EXPECT_EQ(s.seen_ids.size(), 3u);
  s = store_of(250, 30);
  trim_chat_log(s);
  EXPECT_EQ(s.lines.size(), 200u);
  EXPECT_EQ(s.lines.front().text, "51");
  EXPECT_TRUE(s.line_ids.empty());
  s = store_of(200, 200);
  auto before = s;
  trim_chat_log(s);
  EXPECT_EQ(s, before);
}

// Upper-casing can lengthen a text. Trimming removes non-ASCII white space as well as tabs and
// newlines, and friend codes are trimmed first, then upper-cased.
TEST(Text, CaseAndSpace) {
  EXPECT_EQ(unicode_upper("stra\xC3\x9F" "e"), "STRASSE");
  EXPECT_EQ(unicode_lower("\xC3\x89T\xC3\x89"), "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(trim_white_space("\xE3\x80\x80 ab c\t\n"), "ab c");
  EXPECT_EQ(normalize_friend_code("  ab12 "), "AB12");
}

}  // namespace
}  // namespace brusk::protocol
