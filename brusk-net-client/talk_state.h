#pragma once
// The client-side copy of the player's guilds and allegiances (the talk
// state), the second record of their pages, and the keys of the Brusk Net
// window's pages. Only the interface thread touches any of it.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "brusk-net-client/place_key.h"
#include "brusk-net-client/presence.h"
#include "brusk-net-client/social_model.h"
#include "brusk-protocol/client_message.h"
#include "brusk-protocol/social_action.h"
#include "brusk-protocol/talk_event.h"

namespace brusk::net_client {

using protocol::ChannelKey;
using protocol::ClientMessage;
using protocol::GroupInvite;
using protocol::GroupKey;
using protocol::GroupKind;
using protocol::GroupRank;
using protocol::LineStore;
using protocol::TalkEvent;

// Where lines are kept: a group channel or a chat room.
struct TalkKey {
  std::uint8_t kind = 2;  // 0 Guild, 1 Allegiance (a group channel), 2 chat room
  std::uint64_t channel_id = 0;
  std::uint64_t group_id = 0;
  ChannelKey room;

  static TalkKey group_channel(std::uint64_t channel, std::uint64_t group, GroupKind kind) {
    return {static_cast<std::uint8_t>(kind), channel, group, {}};
  }
  static TalkKey chat_room(ChannelKey room) { return {2, 0, 0, room}; }
  bool is_group_channel() const { return kind < 2; }
  bool operator==(const TalkKey& o) const {
    if (kind != o.kind) return false;
    if (kind < 2) return channel_id == o.channel_id && group_id == o.group_id;
    return room == o.room;
  }
};
struct TalkKeyHash {
  std::size_t operator()(const TalkKey& k) const {
    std::uint64_t h = k.kind;
    if (k.kind < 2) {
      h = h * 0x9E3779B97F4A7C15ull ^ k.channel_id;
      h = h * 0x9E3779B97F4A7C15ull ^ k.group_id;
    } else {
      h = h * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(k.room.kind);
      if (k.room.kind == ChannelKey::Kind::Private) h = h * 0x9E3779B97F4A7C15ull ^ k.room.id;
    }
    return std::hash<std::uint64_t>{}(h);
  }
};
template <class V>
using TalkMap = std::unordered_map<TalkKey, V, TalkKeyHash>;

// The selected item of the window's left rail.
struct RailItem {
  enum Kind : std::uint8_t { Guild = 0, Allegiance = 1, Home = 2, Revavorore = 3, JoinOrCreate = 5 };
  std::uint64_t id = 0;
  std::uint8_t kind = Home;
  bool is_group() const { return kind <= 1; }
  bool operator==(const RailItem& o) const { return kind == o.kind && (kind > 1 || id == o.id); }
};
struct RailItemHash {
  std::size_t operator()(const RailItem& r) const {
    return std::hash<std::uint64_t>{}(r.kind <= 1 ? (r.id * 4 + r.kind) : (0xFFFF0000ull + r.kind));
  }
};

struct ChannelRow {
  std::string name;
  std::string text;  // the channel's section
  std::string topic;
  std::uint64_t id = 0;
  bool can_write = false;
  std::uint8_t channel_kind = 0;
  bool operator==(const ChannelRow&) const = default;
};

struct ChannelRight {
  std::uint64_t id = 0;
  std::uint8_t view_ranks = 0;
  std::uint8_t write_ranks = 0;
  bool operator==(const ChannelRight&) const = default;
};

struct MemberRow {
  std::string code;
  std::string name;
  std::string note_text;
  std::string rank_name;
  PresenceCode presence = PresenceCode::Offline;
  std::uint32_t presence_detail = 0;
  std::uint8_t extra = 0;  // the member's game class
  std::uint8_t rank = 0;
  bool operator==(const MemberRow&) const = default;
};

struct Place {
  std::string name;
  std::string emblem;
  std::vector<ChannelRow> channels;  // by the channels' order
  std::vector<MemberRow> members;
  std::vector<GroupRank> ranks;
  std::vector<ChannelRight> channel_rights;  // parallel to `channels`
  std::vector<std::uint64_t> numbers;
  std::uint64_t id = 0;
  GroupKind kind = GroupKind::Guild;
  std::uint64_t write_from = 0;
  std::uint32_t first_count = 0;
  std::uint32_t second_count = 0;
  bool main = false;
  bool frozen = false;
  bool rules_accepted = true;
  bool flag = false;
  std::uint8_t own_rank = 0;
};

// What the bell shows.
struct FriendRequestNotice {
  std::string code;
  std::string name;
  bool operator==(const FriendRequestNotice&) const = default;
};
struct ChatInviteNotice {
  std::string chat_name;
  ChannelKey channel;
  bool operator==(const ChatInviteNotice&) const = default;
};
struct MentionNotice {
  GroupKey group;
  std::string key;   // "guild-mention:<group id>"
  std::string text;  // the stored sentence
  bool operator==(const MentionNotice&) const = default;
};
struct GroupInvitedNotice {
  GroupKind kind = GroupKind::Guild;
  std::uint64_t group_id = 0;
  std::string group_name;
  std::string inviter;
  bool operator==(const GroupInvitedNotice&) const = default;
};
using Notice = std::variant<FriendRequestNotice, ChatInviteNotice, MentionNotice, GroupInvitedNotice>;
std::string notice_text(const Notice& notice);

inline constexpr std::size_t kCachedProfiles = 32;
inline constexpr std::uint8_t kNoProfileError = 255;

struct TalkState {
  std::optional<std::string> group_refusal;
  // The lines of every place; chat rooms and channels under `chat_room`
  // keys, 200 lines and 200 seen ids each.
  TalkMap<LineStore> lines;
  // The composer text of a place, kept after sending until the own line
  // comes back.
  TalkMap<std::string> pending;
  TalkMap<std::uint64_t> unread;
  TalkMap<std::uint64_t> mentions;
  std::vector<Place> places;
  std::vector<GroupInvite> invites;
  std::vector<Notice> notices;  // mention notices, oldest first
  PlaceKey open_place = PlaceKey::of(PlaceKey::Friends);
  std::unordered_map<RailItem, PlaceKey, RailItemHash> rail_pages;
  RailItem rail;
  bool notices_open = false;
  bool connected = false;
  std::string reason;  // the last Disconnected reason, emptied on Connected
  std::unordered_map<std::string, std::string> drafts;
  // The chat channels of the last list, in the service's order.
  std::vector<ChannelInfo> channels;
  // Profiles: the page record and the editor's copy beside it, the last 32
  // players' profiles by friend code (least recently received first in
  // `profile_codes`), the moments list and the last profile error.
  std::optional<protocol::OwnProfileReply> profile_page_record;
  std::optional<protocol::ProfileCard> profile_extra;
  std::map<std::string, protocol::ProfileCard> profile_cache;
  std::vector<std::string> profile_codes;
  std::vector<protocol::RecordedMoment> profile_entries;
  std::uint8_t profile_entries_byte = 0;
  std::uint8_t profile_error = kNoProfileError;
};

// The second record: what the group pages show, by group id.
struct NameListRecord {
  std::vector<std::string> names;
  std::uint64_t first = 0;
  std::uint64_t second = 0;
};
struct EntryPage {
  std::vector<protocol::GroupEntry> entries;
  std::array<std::uint32_t, 5> numbers{};
};
struct GroupPages {
  std::optional<NameListRecord> name_list;
  std::map<std::uint64_t, protocol::GroupDetail> details;
  std::map<std::uint64_t, std::vector<protocol::PartyPost>> party_posts;
  std::map<std::uint64_t, std::vector<protocol::GroupEvent>> events;
  std::map<std::uint64_t, std::vector<protocol::GroupEntry>> entries;
  std::map<std::uint64_t, EntryPage> entry_pages;
  std::uint8_t refusal_code = 255;  // 255: none
};

// Everything the social poll keeps on the interface thread.
struct SocialState {
  SocialModel model;
  TalkState talk;
  GroupPages pages;
};

// ---- events ----

// Applies one talk event to the talk state (kinds 0-4, 6, 11, 12, 18, 24).
void apply_talk_event(SocialState& state, const TalkEvent& event);
// Applies one talk event to the group pages (kinds 1, 12-16, 19, 23, 24).
void apply_talk_event_aux(GroupPages& pages, const TalkEvent& event);

// Recomputes `can_write` of every channel; `now` in Unix seconds.
void refresh_write_rights(Place& place, std::uint64_t now);
void refresh_write_rights(Place& place);
void remove_notices_by_key(TalkState& talk, std::string_view key);
void set_places(SocialState& state, std::vector<Place> places);

void sort_events_by_start(std::vector<protocol::GroupEvent>& events);
void sort_entries(std::vector<protocol::GroupEntry>& entries);

// ---- lines ----

protocol::StoredLine build_stored_line(const protocol::GroupLine& line, std::string_view friend_code);
bool mentions_name(std::string_view text, std::string_view name);

// ---- places ----

std::vector<ClientMessage> open_place(SocialState& state, const PlaceKey& key);
std::vector<ClientMessage> open_place_by_id(SocialState& state, std::uint64_t id, std::uint8_t kind);
const LineStore* lookup_place_row(const TalkMap<LineStore>& lines, const TalkKey& key);
const std::string* lookup_place_entry(const TalkMap<std::string>& pending, const TalkKey& key);

}  // namespace brusk::net_client
