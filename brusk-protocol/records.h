#pragma once
// The records about guilds, allegiances and chat channels that talk events
// and server messages carry. Fields the launcher only keeps are still read,
// held to their type and stored, so that every record is complete.
#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "brusk-protocol/wire.h"

namespace brusk::protocol {

enum class GroupKind : std::uint8_t { Guild = 0, Allegiance = 1 };
constexpr std::uint32_t choice_count(GroupKind) { return 2; }

// A guild or allegiance: its id together with its kind.
struct GroupKey {
  std::uint64_t id = 0;
  GroupKind kind = GroupKind::Guild;
  bool operator==(const GroupKey&) const = default;
};

struct Crest {
  std::string first_text;
  std::string emblem;  // "emblem:<name>"
  std::uint32_t first_number = 0;
  std::uint32_t second_number = 0;
  std::string second_text;
  BRUSK_RECORD(Crest, first_text, emblem, first_number, second_number, second_text);
};

struct GroupInfo {
  std::uint64_t id = 0;
  GroupKind kind = GroupKind::Guild;
  std::string name;
  std::string tag;
  Crest crest;
  std::string third_text;
  std::string fourth_text;
  std::uint32_t number = 0;
  bool flag = false;
  Choice<3> choice;
  std::uint64_t big_number = 0;
  bool frozen = false;
  BRUSK_RECORD(GroupInfo, id, kind, name, tag, crest, third_text, fourth_text, number, flag, choice,
               big_number, frozen);
};

struct GroupInvite {
  GroupInfo group;
  std::string inviter;
  std::uint64_t number = 0;
  BRUSK_RECORD(GroupInvite, group, inviter, number);
};

// Permission bits of a rank.
inline constexpr std::uint16_t kMayWrite = 1u << 0;
inline constexpr std::uint16_t kMayWriteKind1 = 1u << 1;
inline constexpr std::uint16_t kMayPostParty = 1u << 4;
inline constexpr std::uint16_t kMayManageEvents = 1u << 5;

struct GroupRank {
  std::uint8_t rank = 0;
  std::string name;
  std::uint16_t permissions = 0;
  BRUSK_RECORD(GroupRank, rank, name, permissions);
};

struct GroupChannel {
  std::uint64_t id = 0;
  std::string section;
  std::string name;
  Choice<7> kind;  // 0, 1, 6 chat; 2-5 pages of the group window
  std::uint8_t view_ranks = 0;
  std::uint8_t write_ranks = 0;
  std::string topic;
  std::uint16_t order = 0;
  BRUSK_RECORD(GroupChannel, id, section, name, kind, view_ranks, write_ranks, topic, order);
};

struct GroupMember {
  std::string code;
  std::string name;
  std::uint8_t rank = 0;
  std::uint64_t number = 0;
  Choice<5> status;  // 0 offline, 1 launcher, 2 homestead, 3 away, 4 offline
  std::uint8_t class_id = 0;
  std::uint64_t write_from = 0;
  bool flag = false;
  BRUSK_RECORD(GroupMember, code, name, rank, number, status, class_id, write_from, flag);
};

struct Reaction {
  std::string text;
  std::uint32_t count = 0;
  bool own = false;
  BRUSK_RECORD(Reaction, text, count, own);
};

struct GroupLine {
  std::uint64_t group_id = 0;
  std::uint64_t channel_id = 0;
  std::uint64_t line_id = 0;
  std::uint64_t time = 0;
  std::string sender;
  std::string sender_name;
  std::string text;
  std::uint64_t number = 0;
  bool flag = false;
  std::vector<Reaction> reactions;
  bool mentions_you = false;
  BRUSK_RECORD(GroupLine, group_id, channel_id, line_id, time, sender, sender_name, text, number, flag,
               reactions, mentions_you);
};

struct PartySlot {
  std::uint8_t class_id = 0;
  std::string player;
  std::string player_name;
  bool asking = false;
  BRUSK_RECORD(PartySlot, class_id, player, player_name, asking);
};

struct PartyPost {
  std::uint64_t post_id = 0;
  std::uint64_t number = 0;
  std::string poster;
  std::string poster_name;
  std::uint32_t land = 0;
  std::uint32_t gate = 0;
  std::string note;
  std::vector<PartySlot> slots;
  std::uint64_t second_number = 0;
  std::uint64_t closes_at = 0;
  bool anyone_may_join = false;
  BRUSK_RECORD(PartyPost, post_id, number, poster, poster_name, land, gate, note, slots, second_number,
               closes_at, anyone_may_join);
};

struct GroupEvent {
  std::uint64_t event_id = 0;
  std::uint64_t number = 0;
  std::string title;
  std::string note;
  std::uint64_t start_time = 0;
  bool weekly = false;
  std::string third_text;
  std::uint32_t in_count = 0;
  std::uint32_t maybe_count = 0;
  std::optional<Choice<3>> own_answer;
  std::vector<std::string> names;
  BRUSK_RECORD(GroupEvent, event_id, number, title, note, start_time, weekly, third_text, in_count,
               maybe_count, own_answer, names);
};

struct GroupEntry {
  std::uint64_t entry_id = 0;
  std::uint64_t number = 0;
  std::string first_text;
  std::string heading;
  std::uint64_t replay = 0;
  std::string third_text;
  std::string fourth_text;
  std::uint8_t class_id = 0;
  std::uint32_t land = 0;
  std::uint32_t gate = 0;
  std::uint32_t votes = 0;
  std::uint64_t time = 0;
  std::vector<Reaction> reactions;
  BRUSK_RECORD(GroupEntry, entry_id, number, first_text, heading, replay, third_text, fourth_text, class_id,
               land, gate, votes, time, reactions);
};

// The clapping-hands emoji that group entries are clapped with.
inline constexpr std::string_view kClapText = "\xF0\x9F\x91\x8F";

struct ChannelLine {
  ChannelKey channel;
  std::uint64_t line_id = 0;
  std::uint64_t time = 0;
  std::string sender;
  std::string sender_name;
  std::string text;
  BRUSK_RECORD(ChannelLine, channel, line_id, time, sender, sender_name, text);
};

struct TextPair {
  std::string first;
  std::string second;
  BRUSK_RECORD(TextPair, first, second);
};

std::expected<GroupInfo, WireError> read_group_info(WireReader& r);
std::expected<std::vector<GroupInfo>, WireError> read_group_info_list(WireReader& r);
std::expected<Crest, WireError> read_crest(WireReader& r);
std::expected<GroupInvite, WireError> read_group_invite(WireReader& r);
std::expected<GroupLine, WireError> read_group_line(WireReader& r);
std::expected<std::vector<GroupLine>, WireError> read_group_line_list(WireReader& r);
std::expected<std::vector<Reaction>, WireError> read_reaction_list(WireReader& r);
std::expected<std::vector<GroupEntry>, WireError> read_group_entry_list(WireReader& r);
std::expected<ChannelLine, WireError> read_channel_line(WireReader& r);
std::expected<std::vector<TextPair>, WireError> read_text_pair_list(WireReader& r);

}  // namespace brusk::protocol
