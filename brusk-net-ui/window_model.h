#pragma once
// What the Brusk Net window shows each frame, worked out from the talk state
// and what the app knows of the player's friends: the open page's header,
// the composer rule, the rail's plates and their geometry, the place
// column's rows, the member list's groups and the notices' words. Pure: the
// window draws from these records.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "brusk-net-client/talk_state.h"
#include "brusk-net-ui/classes.h"
#include "brusk-net-ui/guild_pages.h"
#include "brusk-net-ui/layout.h"

namespace brusk::net_ui {

using net_client::MemberRow;
using net_client::PlaceKey;
using net_client::RailItem;

// What the window knows of people and rooms beyond the talk state.
struct PeopleLookup {
  std::function<std::optional<std::string>(std::string_view code)> friend_name;
  std::function<std::optional<std::string>(std::string_view code)> friend_presence_words;
  std::function<std::string(const protocol::ChannelKey& room)> room_name;
};

enum class SpecialPage : std::uint8_t {
  Talk, MyProfile, PlayerProfile, Friends, Whispers, News, Mail, GuildVault,
  GuildRules, LookingForGroup, GuildEvents, HeroMoments, NotOpen
};

struct PageHeader {
  std::string title;
  std::string topic;
  SpecialPage page = SpecialPage::Talk;
  std::string profile_key;  // PlayerProfile
  std::string not_open;     // NotOpen: the sentence to show
};

inline constexpr std::string_view kGuildsNotOpen = "Guilds and allegiances: Not yet open in the launcher.";

PageHeader page_header(const TalkState& talk, const PeopleLookup& people);
std::optional<GuildPage> guild_page_of(SpecialPage page);

struct ComposerState {
  bool present = false;
  bool may_write = false;
  std::string hint;
};
ComposerState composer_state(const TalkState& talk, const PageHeader& header);

bool members_shown(const TalkState& talk, bool members_toggle, float window_width, const NetNumbers& n);

// ---- rail ----

struct RailEntry {
  enum class Picture : std::uint8_t { Home, Revavorore, Crest, Plus } picture = Picture::Home;
  std::string hover;
  std::string crest;     // a group's crest id, may be empty
  std::string initials;  // of the place's name, or the hero name for Home
  Rgb8 fallback;
  bool allegiance = false;
  bool main = false;
  RailItem place;
  std::uint64_t unread = 0;
  std::uint64_t mentions = 0;
  bool selected = false;
};

// Home, Revavorore, the guilds (the Main guild first, then by name), the
// allegiances by name, Join or create.
std::vector<RailEntry> rail_entries(const TalkState& talk, std::uint64_t whisper_unread_total,
                                    std::string_view hero_name);
// The plates' rectangles in the rail list, scrolled by `offset`.
std::vector<NetRect> plate_rects(std::size_t count, NetRect rail_list, const NetNumbers& n, float offset);
float clamp_rail_offset(float offset, std::size_t count, NetRect rail_list, const NetNumbers& n);
// "99+" from 100 on.
std::string pip_text(std::uint64_t count);

// ---- column ----

struct ColumnRow {
  bool heading = false;
  std::string label;
  std::string hover;
  PlaceKey target;
  std::string icon;
  std::uint64_t unread = 0;
  bool open = false;
};

struct GroupChat {
  protocol::ChannelKey key;
  std::string name;
  bool invited = false;
};

struct ColumnInputs {
  std::vector<std::string> whisper_codes;  // byte order
  std::vector<GroupChat> group_chats;
  bool world_listed = true;
  bool lfg_listed = true;
  std::function<std::uint64_t(const PlaceKey&)> page_unread;
};

std::string column_title(const TalkState& talk);
std::vector<ColumnRow> column_rows(const TalkState& talk, const ColumnInputs& inputs, const PeopleLookup& people);
// The picture name of an emoji icon: its first code point other than U+FE0F
// in lower-case hexadecimal ("1f4ac").
std::string emoji_picture_name(std::string_view icon);

// ---- member list ----

struct MemberListRow {
  std::string key, display_name, picture;
  net_client::PresenceCode presence = net_client::PresenceCode::Offline;
  std::string where;
  Rgb8 class_colour;
  Rgb8 dot;
  bool is_self = false;
};
struct MemberGroup {
  std::string heading;  // "Online — 3"
  std::vector<MemberListRow> rows;
};

std::vector<MemberGroup> member_groups(std::vector<MemberRow> members, std::string_view own_code);
Rgb8 presence_dot(net_client::PresenceCode code);

// ---- side panel texts ----

std::string_view group_error_text(std::uint8_t code);
std::string_view friends_error_text(std::uint8_t code);

}  // namespace brusk::net_ui
