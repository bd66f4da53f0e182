// The chat's drawing rules, without drawing: clocks, fading, masking, party
// links, emoji runs, the clipboard text, Recent chats, the status words, the
// views, channel editing, the emoji picker, the option controls and the
// friends list.
#include <gtest/gtest.h>

#include <cmath>

#include "app/social/channels.h"
#include "app/social/chat_lines.h"
#include "app/social/chat_options.h"
#include "app/social/chat_window.h"
#include "app/social/emoji_picker.h"
#include "app/social/friends_panel.h"
#include "app/social/room_lines.h"
#include "app/social/sample_friends.h"
#include "app/social/status_line.h"

namespace brusk::app::social {
namespace {

using namespace protocol;

// Builds a std::tm with only the day of month, hour and minute set and every other field zero, so
// local_offset_from compares just these three.
std::tm at(int mday, int hour, int min) {
  std::tm t{};
  t.tm_mday = mday;
  t.tm_hour = hour;
  t.tm_min = min;
  return t;
}

// Builds a ChatLine whose first field is "S" in every test here; mine defaults to false, so only
// lines passed true count as the player's own.
ChatLine chat(std::string name, std::string text, std::uint64_t time, bool mine = false) {
  return ChatLine{"S", std::move(name), std::move(text), time, mine};
}

TEST(ChatLineRules, ClocksAndLocalOffsets) {
  // The result is the first time minus the second, in seconds: 14:30 against 12:00 is 2.5 hours,
  // that is 9000.
  EXPECT_EQ(local_offset_from(at(5, 14, 30), at(5, 12, 0)), 9000);
  EXPECT_EQ(local_offset_from(at(6, 1, 0), at(5, 23, 0)), 7200);    // the day after
  EXPECT_EQ(local_offset_from(at(5, 23, 0), at(6, 1, 0)), -7200);   // the day before
  // Day 31 against day 1 is read as the day before, not thirty days apart, so 23:00 against 01:00
  // gives -7200 across a month end.
  EXPECT_EQ(local_offset_from(at(31, 23, 0), at(1, 1, 0)), -7200);  // across a month end
  EXPECT_EQ(local_offset_from(at(1, 1, 0), at(30, 23, 0)), 7200);
  struct Case {
    std::uint64_t time;
    std::int64_t offset;
    const char* clock;
  };
  // Each case is seconds since midnight plus an offset. 5*60 gives "12:05am", so hour 0 prints as
  // 12. 60 seconds with -3600 wraps back to the day before, giving "11:01pm". 86400*20+3600 with
  // 1800 drops the whole days and gives "1:30am". Hours carry no leading zero ("3:07pm").
  const Case cases[] = {{5 * 60, 0, "12:05am"},      {12 * 3600, 0, "12:00pm"}, {23 * 3600 + 59 * 60, 0, "11:59pm"},
                        {15 * 3600 + 7 * 60, 0, "3:07pm"}, {60, -3600, "11:01pm"},  {86400 * 20 + 3600, 1800, "1:30am"}};
  for (const auto& c : cases) EXPECT_EQ(clock_text(c.time, c.offset), c.clock) << c.time;
}

// The arguments are the line, now, fading on, the fade limit in seconds and whether the pointer
// rests on the feed.
TEST(ChatLineRules, FadingHidesOldLinesUnlessThePointerRests) {
  const std::uint64_t now = 1'000'000;
  EXPECT_FALSE(line_shown(chat("a", "x", now - 181), now, true, 180, false));
  EXPECT_TRUE(line_shown(chat("a", "x", now - 180), now, true, 180, false));
  EXPECT_TRUE(line_shown(chat("a", "x", now - 181), now, true, 180, true));
  // With fading off, a line of any age is shown.
  EXPECT_TRUE(line_shown(chat("a", "x", now - 9999), now, false, 180, false));
  // A line stamped 50 seconds after now is shown even with a 1 second limit, so a clock ahead of
  // ours never hides a line.
  EXPECT_TRUE(line_shown(chat("a", "x", now + 50), now, true, 1, false));  // ahead counts as new
}

TEST(ChatLineRules, MaskingLinksAndEmojiRuns) {
  // Tabs, double spaces and unmasked words pass through. Each masked word becomes stars of its own
  // length, and "bitch!" becomes six stars, so its trailing '!' is covered too.
  EXPECT_EQ(masked_message("well damn it\t  bitch!"), "well **** it\t  ******");
  EXPECT_EQ(masked_message(""), "");
  struct Link {
    std::string text;
    std::optional<LinkSpan> span;
  };
  const std::string code(32, 'a');
  // The spans are [start, end) offsets. "join " puts the start at 5, and the 16 characters of the
  // prefix plus the 32 code characters end it at 53. The prefix matches in any case, codes of 31
  // or 33 characters are no link, and after the bad "listen-together:bad then " (25 characters)
  // the watch-together link spans 25 to 72.
  const std::vector<Link> links = {
      {"join LISTEN-TOGETHER:" + std::string(32, 'F') + " now", LinkSpan{5, 53}},
      {"listen-together:" + std::string(31, 'a'), std::nullopt},
      {"listen-together:" + std::string(33, 'a'), std::nullopt},
      {"listen-together:bad then watch-together:" + code, LinkSpan{25, 72}},
      {"no link", std::nullopt},
  };
  for (const auto& l : links) EXPECT_EQ(find_party_link(l.text), l.span) << l.text;

  // A two-character sequence known to the table is one emoji.
  auto pieces = split_emoji("hi \xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD! \xE2\x9D\xA4\xEF\xB8\x8F");
  ASSERT_EQ(pieces.size(), 4u);
  EXPECT_EQ(pieces[0], (TextPiece{false, "hi "}));
  // The thumbs-up and its skin-tone modifier come back as one piece whose text is their code
  // points in lower-case hex joined by '-', not their bytes.
  EXPECT_EQ(pieces[1], (TextPiece{true, "1f44d-1f3fd"}));
  EXPECT_EQ(pieces[2], (TextPiece{false, "! "}));
  EXPECT_TRUE(pieces[3].emoji);
  // Text without emoji comes back as a single non-emoji piece.
  EXPECT_EQ(split_emoji("plain"), (std::vector<TextPiece>{{false, "plain"}}));
}

TEST(ChatLineRules, TheClipboardTextOfAView) {
  const std::vector<ChatLine> lines = {chat("nick", "first", 15 * 3600 + 7 * 60, true), chat("Rook", "second", 0)};
  // The player's own line is named "You", and with times on a line is prefixed "[clock] ". Lines
  // are joined by "\n" with none after the last. The line at time 0 gets no clock even with times
  // on.
  EXPECT_EQ(chat_view_text(lines, true, 0), "[3:07pm] You: first\nRook: second");
  EXPECT_EQ(chat_view_text(lines, false, 0), "You: first\nRook: second");
  // No lines give an empty string, with no stray newline.
  EXPECT_EQ(chat_view_text({}, true, 0), "");
}

// How far past what may be sent a line is: its characters beyond the first
// 512 bytes (a character across the border counts whole), or beyond the
// place's own count.
TEST(ChatLineRules, HowFarALineIsTooLong) {
  // These are UTF-8 characters of two and four bytes, used to test where the 512-byte border falls
  // inside a character.
  const std::string e_acute = "\xC3\xA9", thumbs = "\xF0\x9F\x91\x8D";
  auto times = [](const std::string& s, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += s;
    return out;
  };
  struct Case {
    std::string line;
    std::size_t most_characters;
    std::size_t over;
  };
  // Byte limit (most_characters 0): 513 'a' is 1 over and 2000 is 1488 over. 511 'a' plus é
  // straddles byte 512 and counts as 1. 256 é fill 512 bytes exactly. 129 thumbs are 516 bytes, so
  // 1 over. With a count of 240, 2000 'a' is 1760 over, the larger of the two. 200 thumbs are
  // within 240 characters but only 128 fit in 512 bytes, giving 72.
  const Case cases[] = {
      {"", 0, 0},
      {std::string(512, 'a'), 0, 0},
      {std::string(513, 'a'), 0, 1},
      {std::string(2000, 'a'), 0, 1488},
      {std::string(511, 'a') + e_acute, 0, 1},
      {times(e_acute, 256), 0, 0},
      {times(thumbs, 129), 0, 1},
      {std::string(240, 'a'), 240, 0},
      {std::string(241, 'a'), 240, 1},
      {std::string(2000, 'a'), 240, 1760},
      {times(thumbs, 200), 240, 72},
  };
  for (const Case& c : cases)
    EXPECT_EQ(characters_over(c.line, c.most_characters), c.over) << c.line.size() << " bytes, " << c.most_characters;
}

TEST(ChatLineRules, RecentChatsAndRoomLines) {
  net_client::SocialModel m;
  m.friend_list = FriendList{};
  m.friend_list->friends.push_back(FriendEntry{"A1", "Ann", true, "", "", 0, ""});
  m.conversations["A1"] = {chat("Ann", "hello", 5), chat("nick", "bye", 9, true)};
  m.conversations["Z9"] = {chat("Zed", "psst", 7)};
  m.conversations["E0"] = {};
  // E0 has no lines and yields no entry, so only A1 and Z9 come back.
  const auto entries = recent_chat_entries(m);
  ASSERT_EQ(entries.size(), 2u);
  // Entries are sorted by their last line's time, newest first (9 before 7). A friend's code shows
  // as the friend's name, an unknown code as the code itself, and the player's own last line is
  // labelled "You".
  EXPECT_EQ(entries[0], (RecentChatEntry{"A1", 9, "Ann: You: bye", "Ann", "You", "bye"}));
  EXPECT_EQ(entries[1], (RecentChatEntry{"Z9", 7, "Z9: Zed: psst", "Z9", "Zed", "psst"}));

  const RoomLine lfg{1, 2, "ME", "Rook", "Wave 10+", "x"};
  // The ChatLine takes its time from the second field. It counts as mine because the sender code
  // equals the own code "ME", and the optional tag is appended to the name in parentheses.
  EXPECT_EQ(room_line_to_chat_line(lfg, "ME"), (ChatLine{"ME", "Rook (Wave 10+)", "x", 2, true}));
  const RoomLine world{1, 2, "", "Rook", std::nullopt, "x"};
  // The sender code and the own code are both empty here, yet the line is not mine, so an empty
  // own code never claims a line.
  EXPECT_FALSE(room_line_to_chat_line(world, "").mine);
  EXPECT_EQ(room_line_to_chat_line(world, "").sender_display, "Rook");

  EXPECT_EQ(social_status_word(3), "Connecting");
  // In state 3 the hover shows the given link text unchanged.
  EXPECT_EQ(social_status_hover(3, "Not signed in to Brusk Net yet."), "Not signed in to Brusk Net yet.");
  EXPECT_EQ(social_status_word(4), "Online");
  // A greeting too large to read: the line says so, not "Connecting".
  EXPECT_EQ(social_status_word(3, net_client::kTooLargeText), "Brusk Net sent too much");
  EXPECT_EQ(social_status_hover(3, net_client::kTooLargeText),
            "Brusk Net sent more than the launcher can read. The launcher tries again by itself, less often each "
            "time.");
  EXPECT_EQ(social_status_word(3, "Brusk Net dropped the link."), "Connecting");
  EXPECT_EQ(social_status_hover(1, ""),
            "The online service is not answering, so Brusk Net and chat can't be reached right now.");
}

// A word wider than its row starts where the line is and goes on over as
// many lines as it needs, broken only where a character starts; words that
// fit, and a word that cannot be broken, keep to the old rule.
TEST(ChatLineRules, AWordWiderThanTheRowIsBrokenOverLines) {
  // Each atom is 10 high. starts holds the x offsets inside the atom where a character begins,
  // which are the only places the word may be broken.
  const auto atom = [](float width, std::vector<float> starts = {}) {
    ShapedText::Atom a;
    a.width = width;
    a.height = 10;
    a.starts = std::move(starts);
    return a;
  };
  // For example, every(10, 100) gives 10, 20, … 90: starts strictly inside the width, never 0 or
  // the width itself.
  const auto every = [](float step, float width) {
    std::vector<float> out;
    for (float x = step; x < width; x += step) out.push_back(x);
    return out;
  };
  struct Piece {
    float x, y, from, width;
  };
  const struct {
    const char* what;
    std::vector<ShapedText::Atom> atoms;
    float width;
    std::vector<Piece> pieces;
    float height;
  } cases[] = {
      {"after a sender, filling each line", {atom(30), atom(100, every(10, 100))}, 50,
       {{30, 0, 0, 20}, {0, 12, 20, 50}, {0, 24, 70, 30}}, 36},
      {"uneven characters: each line ends at a start", {atom(45, {7, 19, 33})}, 20,
       {{0, 0, 0, 19}, {0, 12, 19, 14}, {0, 24, 33, 12}}, 36},
      {"a character wider than the row stands alone", {atom(60, {50})}, 20, {{0, 0, 0, 50}, {0, 12, 50, 10}}, 24},
      {"a line too full for a first character", {atom(18), atom(40, {25})}, 20,
       {{0, 12, 0, 25}, {0, 24, 25, 15}}, 36},
      {"a word that fits breaks nothing", {atom(30), atom(15, {5, 10})}, 50, {}, 12},
      {"no starts: alone on a line, cut", {atom(30), atom(100)}, 50, {}, 24},
  };
  for (const auto& c : cases) {
    ShapedText text;
    text.atoms = c.atoms;
    text.line_height = 12;
    const PlacedText placed = place_text(text, c.width);
    ASSERT_EQ(placed.pieces.size(), c.pieces.size()) << c.what;
    for (std::size_t i = 0; i < c.pieces.size(); ++i) {
      const auto& got = placed.pieces[i];
      // Every piece comes from the last atom, the only wide word in each case.
      EXPECT_EQ(got.atom, c.atoms.size() - 1) << c.what;
      EXPECT_FLOAT_EQ(got.at.x, c.pieces[i].x) << c.what << " " << i;
      // An atom 10 high on a 12 line sits (12 - 10) / 2 = 1 lower.
      EXPECT_FLOAT_EQ(got.at.y, c.pieces[i].y + 1) << c.what << " " << i;  // centred on its line
      EXPECT_FLOAT_EQ(got.from, c.pieces[i].from) << c.what << " " << i;
      EXPECT_FLOAT_EQ(got.width, c.pieces[i].width) << c.what << " " << i;
      // A piece keeps within the row unless the piece alone is wider than it.
      EXPECT_LE(got.at.x + got.width, std::max(c.width, got.width)) << c.what << " " << i;
    }
    EXPECT_FLOAT_EQ(placed.size.y, c.height) << c.what;
    EXPECT_LE(placed.used_width, c.width + (c.pieces.empty() ? 0 : 30)) << c.what;
  }
}

// Each LeftOutRows is a place among the shown lines followed by how many left-out rows stand
// there, with neighbouring left-out ids merged.
TEST(ChatLineRules, RowsLeftOutStandWhereTheyWere) {
  const struct {
    const char* what;
    std::vector<std::uint64_t> lines, left_out;
    std::vector<LeftOutRows> places;
  } cases[] = {
      {"between two lines", {1, 3}, {2}, {{1, 1}}},
      {"two together, one later", {1, 4, 6, 8}, {2, 3, 7}, {{1, 2}, {3, 1}}},
      {"before the first and after the last", {5, 6}, {4, 9}, {{0, 1}, {2, 1}}},
      {"no lines yet", {}, {2, 3}, {{0, 2}}},
      {"a line that came after all", {1, 2, 3}, {2}, {}},
      {"lines not in order", {5, 2, 9}, {7}, {{2, 1}}},
  };
  for (const auto& c : cases) EXPECT_EQ(left_out_rows(c.lines, c.left_out), c.places) << c.what;
  // One row gets its own sentence; more than one give the count and a plural.
  EXPECT_EQ(left_out_text(1), "A line too long to show was left out.");
  EXPECT_EQ(left_out_text(3), "3 lines too long to show were left out.");
}

TEST(ChatViews, TheViewFollowsChannelsRoomsAndTabs) {
  SocialState s;
  // With no rooms sender and nothing else open, the view is Recent chats.
  EXPECT_EQ(choose_chat_view(s).kind, ChatView::RecentChats);
  auto [rs, rr] = RoomCommands::make();
  s.rooms_sender.emplace(std::move(rs));
  EXPECT_EQ(choose_chat_view(s).kind, ChatView::Room);
  s.chat_tabs = {ChatTab{"A1", "", false}};
  // Once a rooms sender exists the World room is chosen, even with a conversation tab open.
  EXPECT_EQ(choose_chat_view(s).room, kWorldRoom);  // the room wins over a tab
  // Listing World with its button off gives up the room, so the open tab's conversation is shown.
  s.channel_list = {ChannelInfo{ChannelKey::world(), "World", "", false, false, false, {}}};
  ChatView v = choose_chat_view(s);
  EXPECT_EQ(v.kind, ChatView::Conversation);  // World's button is off
  EXPECT_EQ(v.code, "A1");
  // A chosen channel takes priority over the tab.
  s.chosen_channel = ChannelKey::private_channel(4);
  EXPECT_EQ(choose_chat_view(s).kind, ChatView::Channel);
}

TEST(ChatViews, EmojiFitTheirDraftsLimitAndTheFeedTakesItsStrength) {
  std::string room(239, 'a');
  // The true flag gives the room limit of 240 characters. A one-character star takes 239 to 240,
  // while the heart with its variation selector is two characters, so it is refused and the draft
  // keeps its 239.
  EXPECT_TRUE(insert_emoji(room, "\xE2\xAD\x90", true));  // one character
  std::string room2(239, 'a');
  EXPECT_FALSE(insert_emoji(room2, "\xE2\x9D\xA4\xEF\xB8\x8F", true));  // two characters
  EXPECT_EQ(room2.size(), 239u);
  std::string channel(510, 'a');
  // Channel drafts are limited by bytes: 510 plus a 4-byte emoji is 514, over 512.
  EXPECT_FALSE(insert_emoji(channel, "\xF0\x9F\x98\x80", false));
  std::string accented;
  for (int i = 0; i < 239; ++i) accented += "\xC3\xA9";  // 239 characters of two bytes
  // 239 é are 478 bytes but 239 characters, and room drafts count characters, so one more fits.
  EXPECT_TRUE(insert_emoji(accented, "x", true));
  // At strength 0.6 the alpha is 153 (0.6 × 255), and the full-strength colour 16, 15, 14 is
  // scaled down to 10, 9, 8.
  EXPECT_EQ(feed_background(0.6f), look::Color32::premultiplied(10, 9, 8, 153));
  EXPECT_EQ(feed_background(1.0f), look::Color32::premultiplied(16, 15, 14, 255));
}

TEST(ChannelEditor, ValidityRequestsAndInvitees) {
  // Names are trimmed before checking. Blank names, '|' and tabs are refused, 32 characters are
  // the most, and the picture must be one of kChannelPictures.
  EXPECT_TRUE(channel_editor_valid("  Raiders ", kChannelPictures[0]));
  EXPECT_FALSE(channel_editor_valid("   ", kChannelPictures[0]));
  EXPECT_FALSE(channel_editor_valid("a|b", kChannelPictures[0]));
  EXPECT_FALSE(channel_editor_valid("a\tb", kChannelPictures[0]));
  EXPECT_TRUE(channel_editor_valid(std::string(32, 'x'), kChannelPictures[7]));
  EXPECT_FALSE(channel_editor_valid(std::string(33, 'x'), kChannelPictures[7]));
  EXPECT_FALSE(channel_editor_valid("Raiders", "\xF0\x9F\x98\x80"));

  SocialState s;
  s.channel_editor_name = "  Raiders ";
  s.channel_editor_invitees = {"A", "B", "C"};
  // With no target, the editor sends one CreateChannel carrying the trimmed name, kSpeechBalloon
  // as the picture, since none was chosen, and every invitee.
  auto create = channel_editor_requests(s);
  ASSERT_EQ(create.size(), 1u);
  EXPECT_EQ(std::get<CreateChannel>(create[0]), (CreateChannel{"Raiders", std::string(kSpeechBalloon), {"A", "B", "C"}}));
  s.channel_editor_target = ChannelKey::private_channel(9);
  // With a target, the editor sends an EditChannel followed by one InviteToChannel per invitee in
  // their order, 1 + 3 = 4 requests.
  auto save = channel_editor_requests(s);
  ASSERT_EQ(save.size(), 4u);
  EXPECT_TRUE(std::holds_alternative<EditChannel>(save[0]));
  EXPECT_EQ(std::get<InviteToChannel>(save[3]).name, "C");
  // The bytes of "Create and invite" and of an invitation answer.
  EXPECT_EQ(write_client_message(channel_request(AnswerChannelInvite{ChannelKey::private_channel(300), false})),
            (std::vector<std::uint8_t>{0x0A, 0x04, 0x02, 0xAC, 0x02, 0x00}));

  std::vector<std::string> invitees;
  for (int i = 0; i < 63; ++i) tick_invitee(invitees, std::string("F").append(std::to_string(i)), true);
  // After 63 ticks a 64th invitee is refused, so 63 is the most.
  tick_invitee(invitees, "X", true);
  EXPECT_EQ(invitees.size(), 63u);
  invitees.push_back("F1");
  // Unticking removes every copy of a code, including a duplicate.
  tick_invitee(invitees, "F1", false);
  EXPECT_EQ(std::count(invitees.begin(), invitees.end(), "F1"), 0);
}

TEST(EmojiPicker, ResultsAndFavourites) {
  EmojiPickerState st;
  st.query = "HEART";
  const auto all = emoji_picker_results(st, {});
  ASSERT_FALSE(all.empty());
  st.query = "heart";
  // Queries match regardless of case.
  EXPECT_EQ(emoji_picker_results(st, {}), all);
  st.query.clear();
  st.category = "People & Body";
  EXPECT_EQ(emoji_picker_results(st, {}).size(), 2418u);
  st.category = "Favorites";
  EXPECT_TRUE(emoji_picker_results(st, {}).empty());
  // Unknown codes such as "nope" are skipped; the rest keep the list's own order, not the table's.
  std::vector<std::string> favourites = {"2764", "nope", "1f600"};
  auto fav = emoji_picker_results(st, favourites);
  ASSERT_EQ(fav.size(), 2u);
  EXPECT_EQ(fav[0]->code, "2764");  // their own order
  st.query = "zebra";
  // The query also filters the Favorites category.
  EXPECT_TRUE(emoji_picker_results(st, favourites).empty());

  std::vector<std::string> list;
  EXPECT_TRUE(toggle_emoji_favourite(list, "1f600"));
  // A second toggle of the same code removes it; a code absent from the emoji table is refused and
  // returns false.
  EXPECT_TRUE(toggle_emoji_favourite(list, "1f600"));
  EXPECT_TRUE(list.empty());
  EXPECT_FALSE(toggle_emoji_favourite(list, "not-a-code"));
  for (std::size_t i = 0; i < 120; ++i) list.emplace_back(chat_ui::emoji_table().entries[i].code);
  // At 120 favourites a new one is refused, but removing one still works, leaving 119.
  EXPECT_FALSE(toggle_emoji_favourite(list, chat_ui::emoji_table().entries[500].code));
  EXPECT_TRUE(toggle_emoji_favourite(list, list[3]));
  EXPECT_EQ(list.size(), 119u);
}

TEST(ChatOptionRules, SteppersAndTheStrengthButton) {
  // 20 is the top size, so stepping up stays at 20; a NaN size falls back to 13.
  EXPECT_EQ(stepped_font_size(20, 1), 20);
  EXPECT_EQ(stepped_font_size(NAN, 0), 13);
  // The fade time stays within 1 and 3600 seconds; 60 steps down to 30 and 55 steps up to 65.
  EXPECT_EQ(stepped_fade_seconds(1, -1), 1u);
  EXPECT_EQ(stepped_fade_seconds(3600, 1), 3600u);
  EXPECT_EQ(stepped_fade_seconds(60, -1), 30u);
  EXPECT_EQ(stepped_fade_seconds(55, 1), 65u);
  EXPECT_EQ(fade_seconds_text(45), "45s");
  // Times of a minute or more show minutes and two-digit seconds.
  EXPECT_EQ(fade_seconds_text(180), "3m 00s");
  float o = 0.6f;
  std::vector<std::string> seen;
  // The opacity cycles 0.6 → 0.8 → 1.0 → 0.4 → 0.6; a value off the cycle, such as 0.99, goes to
  // 0.4.
  for (int i = 0; i < 4; ++i) seen.push_back(opacity_text(o = cycled_opacity(o)));
  EXPECT_EQ(seen, (std::vector<std::string>{"80%", "100%", "40%", "60%"}));
  EXPECT_EQ(cycled_opacity(0.99f), 0.4f);
}

TEST(FriendsRules, SectionsWordsInitialsAndPictures) {
  SocialState s;
  seed_sample_friends(s);
  auto& m = s.net.model;
  auto sections = friend_sections(m, "");
  ASSERT_EQ(sections.size(), 4u);
  // Headings carry an em dash and their count. Favourites come first and include offline friends,
  // and empty sections are left out, giving 4 here.
  EXPECT_EQ(sections[0].heading, "FAVORITES \xE2\x80\x94 2");
  EXPECT_EQ(sections[0].friends[0].second->name, "Hollis");
  EXPECT_EQ(sections[0].friends[1].second->name, "Corvane");  // offline, but a favourite
  EXPECT_EQ(sections[1].heading, "IN A BRUSK \xE2\x80\x94 1");
  EXPECT_EQ(sections[3].heading, "OFFLINE \xE2\x80\x94 1");
  // The search is trimmed and matched regardless of case, and only sections with a match are kept.
  auto search = friend_sections(m, "  mI ");
  ASSERT_EQ(search.size(), 1u);
  EXPECT_EQ(search[0].friends[0].second->name, "Mirelle");
  EXPECT_TRUE(friend_sections(m, "zzz").empty());

  const FriendEntry& brannoc = m.friend_list->friends[0];
  // A non-zero wave is shown as "Wave N"; wave 0 falls back to "In a brusk".
  EXPECT_EQ(presence_word(m, brannoc), "Wave 12");
  FriendEntry zero = brannoc;
  zero.wave = 0;
  EXPECT_EQ(presence_word(m, zero), "In a brusk");
  EXPECT_EQ(presence_word(m, m.friend_list->friends[3]), "");
  // A value in the presence map sets the friend's word, 3 here giving "Away" and 2 "Homestead".
  m.presence["H2LM9X"] = 3;
  EXPECT_EQ(presence_word(m, m.friend_list->friends[1]), "Away");
  m.presence["H2LM9X"] = 2;
  EXPECT_EQ(presence_word(m, m.friend_list->friends[1]), "Homestead");

  // Punctuation alone gives no initials. Letters are upper-cased, é included, and a name of two
  // words takes the first letter of each.
  EXPECT_EQ(friend_initials("..--"), "");
  EXPECT_EQ(friend_initials("\xC3\xA9lise"), "\xC3\x89L");
  EXPECT_EQ(friend_initials("a b"), "AB");
  // A name without letters or digits: its first two emoji, drawn as pictures.
  EXPECT_EQ(friend_initials("\xF0\x9F\x94\xA5\xF0\x9F\x94\xA5\xF0\x9F\x94\xA5"), "\xF0\x9F\x94\xA5\xF0\x9F\x94\xA5");
  // A lone emoji among punctuation yields just that one.
  EXPECT_EQ(friend_initials("- \xF0\x9F\x94\xA5 -"), "\xF0\x9F\x94\xA5");

  m.looks["B4N8RT"] = net_client::FriendLook{2, "class:mage"};
  // For class 2 the icon is the parsed account icon itself.
  EXPECT_EQ(friend_icon(m, brannoc), pass::parse_account_icon("class:mage"));  // class 2 has no picture
  m.looks["B4N8RT"] = net_client::FriendLook{1, "icon:nothing-known"};
  ASSERT_TRUE(friend_icon(m, brannoc).has_value());
  // An unknown icon text with class 1 still gives an icon, carrying class_id 1.
  EXPECT_EQ(friend_icon(m, brannoc)->class_id, 1);  // in a run with a pictured class
  EXPECT_FALSE(friend_icon(m, m.friend_list->friends[4]).has_value());
}

TEST(FriendsRules, AddingFriendsAndFavourites) {
  SocialState s;
  auto [sender, receiver] = net_client::RequestChannel::make();
  s.link_sender.emplace(std::move(sender));
  FriendsPanelState panel;
  panel.friend_code_entry = "   ";
  panel.add_box_open = true;
  // A blank code is refused and the add box stays open.
  EXPECT_FALSE(submit_friend_code(s, panel));
  EXPECT_TRUE(panel.add_box_open);
  s.net.model.error_code = 3;
  panel.friend_code_entry = "  ab12 ";
  // The entry is trimmed and upper-cased in the message sent. After sending, the entry is cleared,
  // the box closed and the error code reset to 255.
  EXPECT_TRUE(submit_friend_code(s, panel));
  EXPECT_EQ(write_client_message(*receiver.try_receive()), (std::vector<std::uint8_t>{3, 0, 4, 'A', 'B', '1', '2'}));
  EXPECT_TRUE(panel.friend_code_entry.empty());
  EXPECT_FALSE(panel.add_box_open);
  EXPECT_EQ(s.net.model.error_code, 255);
  toggle_favourite(s, "F1", true);
  // The favourite set changes at once, before any answer, and each toggle also sends its request.
  EXPECT_TRUE(s.net.model.favourites.contains("F1"));
  EXPECT_EQ(write_client_message(*receiver.try_receive()), (std::vector<std::uint8_t>{3, 4, 2, 'F', '1'}));
  toggle_favourite(s, "F1", false);
  EXPECT_FALSE(s.net.model.favourites.contains("F1"));
  EXPECT_EQ(write_client_message(*receiver.try_receive()), (std::vector<std::uint8_t>{3, 5, 2, 'F', '1'}));
}

}  // namespace
}  // namespace brusk::app::social
