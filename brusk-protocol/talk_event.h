/*
 * Each alternative's index in TalkEvent is the tag byte that opens the event on the wire. Each
 * BRUSK_RECORD lists the fields that are read and written, in that order. read_talk_event decodes
 * one event, and talk_refusal_text turns a Refused code into its sentence.
 */
#pragma once
// Talk events: what the social service says about the player's guilds and
// allegiances, one per server message of kind 15. Kinds without a name are
// read completely (a frame that cannot be read is dropped whole) and then
// ignored by the appliers.
#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "brusk-protocol/records.h"
#include "brusk-protocol/wire.h"

namespace brusk::protocol {

// Tag 0. An event with no groups, id 0 and no invites is the four bytes 00 00 00 00.
struct Groups {
  std::vector<GroupInfo> groups;
  std::uint64_t main_guild_id = 0;
  std::vector<GroupInvite> invites;
  BRUSK_RECORD(Groups, groups, main_guild_id, invites);
};

// Tag 1. One group together with its ranks, channels, the player's own rank and whether its rules
// were accepted.
struct GroupDetail {
  GroupInfo group;
  std::vector<GroupRank> ranks;
  std::vector<GroupChannel> channels;  // in wire order
  std::uint8_t own_rank = 0;
  std::string rules;
  bool rules_accepted = false;
  std::string second_text;
  std::string third_text;
  std::vector<std::string> texts;
  BRUSK_RECORD(GroupDetail, group, ranks, channels, own_rank, rules, rules_accepted, second_text, third_text,
               texts);
};

struct GroupMembers {
  std::uint64_t group_id = 0;
  std::vector<GroupMember> members;
  BRUSK_RECORD(GroupMembers, group_id, members);
};

// Tag 3. A batch of lines for one channel of one group.
struct ChannelLines {
  std::uint64_t group_id = 0;
  std::uint64_t channel_id = 0;
  std::vector<GroupLine> lines;
  BRUSK_RECORD(ChannelLines, group_id, channel_id, lines);
};

struct LineAdded {
  GroupLine line;
  BRUSK_RECORD(LineAdded, line);
};

struct TalkTag5 {
  GroupLine line;
  BRUSK_RECORD(TalkTag5, line);
};

// Tag 6. Names the line by group, channel and line id instead of carrying the line itself.
struct LineRemoved {
  std::uint64_t group_id = 0;
  std::uint64_t channel_id = 0;
  std::uint64_t line_id = 0;
  BRUSK_RECORD(LineRemoved, group_id, channel_id, line_id);
};

struct TalkTag7 {
  std::uint64_t first = 0;
  std::uint64_t second = 0;
  std::vector<GroupLine> lines;
  BRUSK_RECORD(TalkTag7, first, second, lines);
};

// Rows of tag 8 are read first, second, choice, a, b, c, in that order.
struct TalkTag8Row {
  std::uint64_t first = 0;
  std::uint64_t second = 0;
  // Only values 0 to 24 are accepted. A row with 25 fails the whole event with BadVariant.
  Choice<25> choice;
  std::string a, b, c;
  BRUSK_RECORD(TalkTag8Row, first, second, choice, a, b, c);
};
struct TalkTag8 {
  std::uint64_t first = 0;
  std::vector<TalkTag8Row> rows;
  BRUSK_RECORD(TalkTag8, first, rows);
};

struct TalkTag9 {
  std::uint64_t first = 0;
  std::string text;
  std::uint64_t second = 0;
  std::uint8_t byte = 0;
  BRUSK_RECORD(TalkTag9, first, text, second, byte);
};

struct TalkTag10Row {
  std::string a, b;
  std::uint64_t number = 0;
  std::string c;
  BRUSK_RECORD(TalkTag10Row, a, b, number, c);
};
struct TalkTag10 {
  std::uint64_t first = 0;
  std::vector<TalkTag10Row> rows;
  BRUSK_RECORD(TalkTag10, first, rows);
};

struct InviteAdded {
  GroupInvite invite;
  BRUSK_RECORD(InviteAdded, invite);
};

// Tag 12. The bytes 0C 2A read as group_id 42, while a lone 0C ends with InputEnded.
struct GroupDropped {
  std::uint64_t group_id = 0;
  BRUSK_RECORD(GroupDropped, group_id);
};

struct PartyPosts {
  std::uint64_t group_id = 0;
  std::vector<PartyPost> posts;
  BRUSK_RECORD(PartyPosts, group_id, posts);
};

struct GroupEvents {
  std::uint64_t group_id = 0;
  std::vector<GroupEvent> events;
  BRUSK_RECORD(GroupEvents, group_id, events);
};

struct GroupEntries {
  std::uint64_t group_id = 0;
  std::vector<GroupEntry> entries;
  BRUSK_RECORD(GroupEntries, group_id, entries);
};

struct GroupEntryPage {
  std::uint64_t group_id = 0;
  std::array<std::uint32_t, 5> numbers{};
  std::vector<GroupEntry> entries;
  BRUSK_RECORD(GroupEntryPage, group_id, numbers, entries);
};

struct TalkTag17 {
  std::vector<GroupInfo> groups;
  BRUSK_RECORD(TalkTag17, groups);
};

struct GroupUpdated {
  GroupInfo group;
  BRUSK_RECORD(GroupUpdated, group);
};

struct NameList {
  std::uint64_t first = 0;
  std::uint64_t second = 0;
  std::vector<std::string> names;
  BRUSK_RECORD(NameList, first, second, names);
};

struct TalkTag20 {
  std::uint64_t first = 0;
  std::string a, b;
  BRUSK_RECORD(TalkTag20, first, a, b);
};

struct TalkTag21Item {
  std::uint8_t byte = 0;
  bool a = false, b = false, c = false;
  std::uint32_t number = 0;
  BRUSK_RECORD(TalkTag21Item, byte, a, b, c, number);
};
struct TalkTag21Row {
  std::uint8_t byte = 0;
  std::string a, b;
  std::vector<TalkTag21Item> items;
  BRUSK_RECORD(TalkTag21Row, byte, a, b, items);
};
struct TalkTag21 {
  std::uint64_t first = 0;
  std::vector<TalkTag21Row> rows;
  BRUSK_RECORD(TalkTag21, first, rows);
};

struct TalkTag22 {
  std::uint64_t first = 0;
  std::string text;
  BRUSK_RECORD(TalkTag22, first, text);
};

// Tag 23, with no fields, so the single tag byte is the whole event.
struct RefusalCleared {
  BRUSK_RECORD(RefusalCleared);
};

using TalkRefusal = Choice<20>;
// Tag 24. The code is a Choice<20>, so 0 to 19 map onto the twenty sentences of talk_refusal_text
// and 20 is refused with BadVariant.
struct Refused {
  TalkRefusal code;
  BRUSK_RECORD(Refused, code);
};

using TalkEvent =
    std::variant<Groups, GroupDetail, GroupMembers, ChannelLines, LineAdded, TalkTag5, LineRemoved, TalkTag7,
                 TalkTag8, TalkTag9, TalkTag10, InviteAdded, GroupDropped, PartyPosts, GroupEvents, GroupEntries,
                 GroupEntryPage, TalkTag17, GroupUpdated, NameList, TalkTag20, TalkTag21, TalkTag22,
                 RefusalCleared, Refused>;
// Pins the kind count at 25, so tags run from 0 to 24. Inserting an alternative shifts every later
// tag, and the tag bytes in the tests have to move with it.
static_assert(std::variant_size_v<TalkEvent> == 25);

// The sentence shown for a refusal code (0-19); empty for any other code.
std::string_view talk_refusal_text(std::uint32_t code);

// On any failure this returns the WireError recorded by r.
std::expected<TalkEvent, WireError> read_talk_event(WireReader& r);

}  // namespace brusk::protocol
