/*
 * Turns the talk state, plus callbacks that name friends and rooms, into plain records the Brusk
 * Net window draws: the open page's header and composer rule, the rail's entries and plate
 * geometry, the place column's rows and the member list's groups. Each function reads its inputs
 * and returns a fresh value, with no state kept between calls. The header, composer, column title
 * and column rows all resolve the selected group through open_place_record, so they agree on which
 * place is open. composer_state takes page_header's result, because only a Talk page gets a
 * composer.
 */
#include "brusk-net-ui/window_model.h"

#include <algorithm>

#include <fmt/format.h>

#include "brusk-net-client/presence.h"
#include "brusk-net-client/talk_queries.h"
#include "brusk-protocol/server_message.h"
#include "brusk-protocol/text.h"

namespace brusk::net_ui {
namespace {

using net_client::PresenceCode;
using net_client::TalkKey;
using protocol::ChannelKey;
using protocol::GroupKind;

// Home, Revavorore and Join or create are not groups and give null. For a group rail item, the
// record is whatever find_place returns for the rail's id, with the rail's kind read as a
// GroupKind.
const Place* open_place_record(const TalkState& talk) {
  if (!talk.rail.is_group()) return nullptr;
  return find_place(talk, talk.rail.id, static_cast<GroupKind>(talk.rail.kind));
}

// Linear search over the place's channels by id. Null when none matches; callers treat that as a
// page that can't be shown or written.
const net_client::ChannelRow* find_channel(const Place& place, std::uint64_t id) {
  for (const auto& c : place.channels)
    if (c.id == id) return &c;
  return nullptr;
}

// A key missing from the map counts as zero, so a channel with no entry adds nothing to a pip.
std::uint64_t count_of(const net_client::TalkMap<std::uint64_t>& map, const TalkKey& key) {
  const auto it = map.find(key);
  return it == map.end() ? 0 : it->second;
}

// Sums over the chat rooms of the shared places: Home's group chats or
// Revavorore's other rooms.
std::uint64_t room_sum(const net_client::TalkMap<std::uint64_t>& map, bool group_chats) {
  std::uint64_t sum = 0;
  for (const auto& [key, n] : map) {
    // Guild and allegiance channels are skipped here; rail_entries sums them per place instead.
    if (key.is_group_channel()) continue;
    // Passing true keeps private rooms, which are Home's group chats. Passing false keeps every
    // other non-group room, which belongs to Revavorore. For example, {private room: 3, World: 5}
    // gives 3 for true and 5 for false.
    if ((key.room.kind == ChannelKey::Kind::Private) == group_chats) sum += n;
  }
  return sum;
}

// Any kind outside 1 to 5 gets the default icon.
std::string_view channel_icon(std::uint8_t kind) {
  switch (kind) {
    case 1: return "\xF0\x9F\x93\x9C";  // 📜
    case 2: return "\xE2\x9A\x96";      // ⚖
    case 3:
    case 4: return "\xE2\x9A\x94";      // ⚔
    case 5: return "\xE2\xAD\x90";      // ⭐
    default: return "\xF0\x9F\x92\xAC"; // 💬
  }
}

}  // namespace

// The header starts as a Talk page with an empty title and topic, and each tag fills in what it
// knows. NotOpen pages carry their sentence in not_open.
PageHeader page_header(const TalkState& talk, const PeopleLookup& people) {
  const PlaceKey& page = talk.open_place;
  PageHeader h;
  // not_open sets the title, page and sentence but leaves the topic alone, so a topic set before
  // the call survives, as in JoinOrCreate.
  const auto not_open = [&](std::string title, std::string_view sentence) {
    h.title = std::move(title);
    h.page = SpecialPage::NotOpen;
    h.not_open = std::string(sentence);
  };
  const auto friend_name = [&](std::string_view code) {
    // When the callback is unset or returns none, the raw code is shown as the name.
    auto name = people.friend_name ? people.friend_name(code) : std::nullopt;
    return name ? *name : std::string(code);
  };
  switch (page.tag) {
    case PlaceKey::MyProfile:
      h.title = "My profile";
      h.page = SpecialPage::MyProfile;
      break;
    case PlaceKey::PlayerProfile:
      h.title = friend_name(page.text);
      h.page = SpecialPage::PlayerProfile;
      h.profile_key = page.text;
      break;
    case PlaceKey::Friends:
      h.title = "Friends";
      h.page = SpecialPage::Friends;
      break;
    case PlaceKey::Whispers:
      // Empty text means the whispers list itself. Otherwise the text is a friend's code, and the
      // conversation stays a Talk page, with the friend's presence words as its topic when they
      // are known.
      if (page.text.empty()) {
        h.title = "Whispers";
        h.page = SpecialPage::Whispers;
      } else {
        h.title = friend_name(page.text);
        if (people.friend_presence_words)
          if (auto words = people.friend_presence_words(page.text)) h.topic = *words;
      }
      break;
    case PlaceKey::Chat:
      // Group chat pages stay Talk pages; the title stays empty when no room_name callback is
      // given.
      if (people.room_name) h.title = people.room_name(page.channel);
      break;
    case PlaceKey::Mail:
      h.title = "Mail";
      h.page = SpecialPage::Mail;
      break;
    case PlaceKey::Privacy:
      not_open("Privacy and safety", "Blocked players and privacy choices: Not yet open in the launcher.");
      break;
    case PlaceKey::News:
      h.title = "News";
      h.topic = "News from the castle: patches, events and notes.";
      h.page = SpecialPage::News;
      break;
    case PlaceKey::Room:
      // Room 0 is World and any other room number is shown as Looking for Group, matching
      // column_rows, which lists rooms 0 and 1.
      if (page.room == 0) {
        h.title = "World";
        h.topic = "Everyone online talks here. Lines are kept for a day.";
      } else {
        h.title = "Looking for Group";
        h.topic = "Find a party for a run. Your open lobby shows beside your line for five minutes.";
      }
      break;
    case PlaceKey::GroupChannel: {
      // A group channel page needs both the open place and the channel. If either is missing, the
      // page shows the guilds-not-open notice with an empty title.
      const Place* place = open_place_record(talk);
      const auto* channel = place ? find_channel(*place, page.channel_id) : nullptr;
      if (!channel) {
        not_open("", kGuildsNotOpen);
        break;
      }
      h.title = channel->name;
      h.topic = channel->topic;
      // Channel kinds 2 to 5 open the matching guild pages; kind 1 and any other value give an
      // ordinary Talk page.
      switch (channel->channel_kind) {
        case 2: h.page = SpecialPage::GuildRules; break;
        case 3: h.page = SpecialPage::LookingForGroup; break;
        case 4: h.page = SpecialPage::GuildEvents; break;
        case 5: h.page = SpecialPage::HeroMoments; break;
        default: h.page = SpecialPage::Talk; break;
      }
      break;
    }
    case PlaceKey::GuildVault:
      h.title = "Guild Vault";
      h.topic = "The guild's shared items and Gold coffer, beside your class Vaults.";
      h.page = SpecialPage::GuildVault;
      break;
    case PlaceKey::JoinOrCreate:
      h.topic = "Find a guild or an allegiance to join, or start your own.";
      not_open("Join or create", kGuildsNotOpen);
      break;
    // Any tag not handled above shows the guilds-not-open notice.
    default: not_open("", kGuildsNotOpen); break;
  }
  return h;
}

// Only the guild special pages map to a GuildPage; Talk, NotOpen and the rest give none.
std::optional<GuildPage> guild_page_of(SpecialPage page) {
  switch (page) {
    case SpecialPage::GuildRules: return GuildPage::Rules;
    case SpecialPage::LookingForGroup: return GuildPage::LookingForGroup;
    case SpecialPage::GuildEvents: return GuildPage::Events;
    case SpecialPage::HeroMoments: return GuildPage::HeroMoments;
    case SpecialPage::GuildVault: return GuildPage::Vault;
    default: return std::nullopt;
  }
}

// Any page but Talk gets no composer. For Talk, the checks run in order: connection, frozen guild,
// accepted rules, then the channel's write right. The first check that fails decides the hint.
ComposerState composer_state(const TalkState& talk, const PageHeader& header) {
  ComposerState c;
  if (header.page != SpecialPage::Talk) return c;
  c.present = true;
  static constexpr std::string_view kWrite = "Write a line...";
  static constexpr std::string_view kOffline = "Brusk Net isn't connected.";
  const Place* place = open_place_record(talk);
  const auto verdict = [&](bool ok, std::string_view hint) {
    c.may_write = ok;
    c.hint = std::string(hint);
    return c;
  };
  // Without a group place, as for whispers, group chats and World, only the connection decides.
  if (!place) return talk.connected ? verdict(true, kWrite) : verdict(false, kOffline);
  if (!talk.connected) return verdict(false, kOffline);
  if (place->frozen) return verdict(false, "This guild is frozen by the castle.");
  if (!place->rules_accepted) return verdict(false, "Accept the guild's rules to write.");
  // On a group channel page the channel must exist in the open place and allow writing; a missing
  // row is refused the same way as a row without the right.
  if (talk.open_place.tag == PlaceKey::GroupChannel) {
    const auto* channel = find_channel(*place, talk.open_place.channel_id);
    if (!channel || !channel->can_write) return verdict(false, "You can't write here.");
  }
  return verdict(true, kWrite);
}

// A window narrower than members_fold_w folds the member list away even while the toggle is on.
bool members_shown(const TalkState&, bool members_toggle, float window_width, const NetNumbers& n) {
  return members_toggle && window_width >= n.members_fold_w;
}

// ---- rail ----

std::vector<RailEntry> rail_entries(const TalkState& talk, std::uint64_t whisper_unread_total,
                                    std::string_view hero_name) {
  // Entries are built in fixed order: Home, Revavorore, guilds, allegiances, then Join or create.
  std::vector<RailEntry> out;
  RailEntry home;
  home.picture = RailEntry::Picture::Home;
  home.hover = "Your profile, friends, whispers and group chats.";
  home.initials = net_client::name_initials(hero_name);
  home.place = {0, RailItem::Home};
  // Home's unread pip adds whisper unread to the unread count of the private group chats.
  home.unread = whisper_unread_total + room_sum(talk.unread, true);
  // Unread whispers also count as mentions, so they raise Home's mention count as well as its
  // unread count.
  home.mentions = room_sum(talk.mentions, true) + whisper_unread_total;
  out.push_back(home);

  RailEntry rev;
  rev.picture = RailEntry::Picture::Revavorore;
  rev.hover = "The official hub everyone is in: news, World and Looking for Group.";
  rev.place = {0, RailItem::Revavorore};
  rev.unread = room_sum(talk.unread, false);
  rev.mentions = room_sum(talk.mentions, false);
  out.push_back(rev);

  std::vector<const Place*> guilds, allegiances;
  // Every place that isn't a Guild goes with the allegiances.
  for (const auto& p : talk.places) (p.kind == GroupKind::Guild ? guilds : allegiances).push_back(&p);
  // The order within each list comes from the net_client sort helpers. Guilds always come before
  // allegiances, whatever their names.
  net_client::sort_places_by_name(guilds);
  net_client::sort_allegiances_by_name(allegiances);
  const auto group_entry = [&](const Place& p) {
    RailEntry e;
    e.picture = RailEntry::Picture::Crest;
    e.allegiance = p.kind == GroupKind::Allegiance;
    // Only a guild can be shown as Main; an allegiance's main flag is ignored.
    e.main = p.main && !e.allegiance;
    e.hover = fmt::format("{}\n{}", p.name, e.main ? "Your Main guild" : e.allegiance ? "Allegiance" : "Guild");
    e.crest = p.emblem;
    e.initials = net_client::name_initials(p.name);
    // The fallback colour comes from the id's low three bits, so ids 3 and 11 share a colour.
    e.fallback = crest_palette(p.id & 7);
    // The rail item holds the place id and its GroupKind as kind, the same pair open_place_record
    // reads back.
    e.place = {p.id, static_cast<std::uint8_t>(p.kind)};
    // A place's pips sum unread and mentions over its listed channels only.
    for (const auto& c : p.channels) {
      const auto key = TalkKey::group_channel(c.id, p.id, p.kind);
      e.unread += count_of(talk.unread, key);
      e.mentions += count_of(talk.mentions, key);
    }
    out.push_back(std::move(e));
  };
  for (const Place* p : guilds) group_entry(*p);
  for (const Place* p : allegiances) group_entry(*p);

  RailEntry join;
  join.picture = RailEntry::Picture::Plus;
  join.hover = "Find a guild or an allegiance to join, or start your own.";
  join.place = {0, RailItem::JoinOrCreate};
  out.push_back(join);

  // Selection is set last: an entry is selected when its rail item equals talk.rail.
  for (auto& e : out) e.selected = e.place == talk.rail;
  return out;
}

// Plates are squares of side n.plate, centred across the list and separated by plate_gap. For
// example, with list.y 0, gap 8, plate 40, divider 12 and offset 0, the plates start at y = 8, 56
// and 116.
std::vector<NetRect> plate_rects(std::size_t count, NetRect list, const NetNumbers& n, float offset) {
  std::vector<NetRect> out;
  float y = list.y + n.plate_gap - offset;
  for (std::size_t i = 0; i < count; ++i) {
    // The extra divider gap falls before the third plate, after Home and Revavorore, which
    // rail_entries always puts first.
    if (i == 2) y += n.rail_divider;
    out.push_back({list.x + (list.width - n.plate) / 2, y, n.plate, n.plate});
    y += n.plate + n.plate_gap;
  }
  return out;
}

// The content height is count × (plate + gap) + divider, and the largest offset is gap + content −
// height, never below 0. For example, 5 plates of 40 with gap 8, divider 12 and height 200 give
// content 252 and a largest offset of 60.
float clamp_rail_offset(float offset, std::size_t count, NetRect list, const NetNumbers& n) {
  const float content = static_cast<float>(count) * (n.plate + n.plate_gap) + n.rail_divider;
  const float most = std::max(0.0f, n.plate_gap + content - list.height);
  return std::clamp(offset, 0.0f, most);
}

// 99 shows as "99"; every count from 100 on shows as "99+".
std::string pip_text(std::uint64_t count) { return count >= 100 ? "99+" : fmt::format("{}", count); }

// ---- column ----

std::string column_title(const TalkState& talk) {
  // A group rail item shows the place's name, or an empty title when its record isn't found.
  switch (talk.rail.kind) {
    case RailItem::Home: return "Home";
    case RailItem::Revavorore: return "Revavorore";
    case RailItem::JoinOrCreate: return "Join or create";
    default: {
      const Place* p = open_place_record(talk);
      return p ? p->name : std::string();
    }
  }
}

// Rows come out in display order for the selected rail item, and heading rows carry only a label.
// Page rows take their unread count from page_unread, or zero when it is unset, and are marked
// open when their key equals talk.open_place.
std::vector<ColumnRow> column_rows(const TalkState& talk, const ColumnInputs& in, const PeopleLookup& people) {
  std::vector<ColumnRow> rows;
  const auto heading = [&](std::string text) {
    ColumnRow r;
    r.heading = true;
    r.label = std::move(text);
    rows.push_back(std::move(r));
  };
  const auto page = [&](PlaceKey key, std::string_view icon, std::string label, std::string_view hover = {}) {
    ColumnRow r;
    r.label = std::move(label);
    r.hover = std::string(hover);
    r.icon = std::string(icon);
    r.unread = in.page_unread ? in.page_unread(key) : 0;
    r.open = key == talk.open_place;
    r.target = std::move(key);
    rows.push_back(std::move(r));
  };
  switch (talk.rail.kind) {
    case RailItem::Home: {
      heading("You");
      page(PlaceKey::of(PlaceKey::MyProfile), "\xF0\x9F\x9B\xA1", "My profile");
      page(PlaceKey::of(PlaceKey::Privacy), "\xF0\x9F\x94\x92", "Privacy and safety");
      page(PlaceKey::of(PlaceKey::Mail), "\xE2\x9C\x89", "Mail");
      heading("People");
      page(PlaceKey::of(PlaceKey::Friends), "\xF0\x9F\x91\xA5", "Friends");
      page(PlaceKey::whispers(""), "\xF0\x9F\x92\xAC", "Whispers");
      // Each whisper code gets an icon-less row, named by friend_name or else by the raw code.
      for (const auto& code : in.whisper_codes) {
        auto name = people.friend_name ? people.friend_name(code) : std::nullopt;
        page(PlaceKey::whispers(code), "", name ? *name : code);
      }
      std::vector<const GroupChat*> chats;
      // Chats the player is only invited to, and rooms that aren't private, are left out. The
      // heading appears only when at least one chat remains.
      for (const auto& c : in.group_chats)
        if (!c.invited && c.key.kind == protocol::ChannelKey::Kind::Private) chats.push_back(&c);
      if (!chats.empty()) {
        heading("Group chats");
        for (const auto* c : chats) page(PlaceKey::chat(c->key), "\xF0\x9F\x92\xAC", c->name);
      }
      break;
    }
    case RailItem::Revavorore:
      heading("Notice Board");
      page(PlaceKey::of(PlaceKey::News), "\xF0\x9F\x93\x9C", "News", "News from the castle: patches, events and notes.");
      heading("The Hall");
      // The inputs may hide World and Looking for Group, which can leave The Hall heading with no
      // rows under it.
      if (in.world_listed)
        page(PlaceKey::revavorore_room(0), "\xF0\x9F\x8C\x8D", "World",
             "Everyone online talks here. Lines are kept for a day.");
      if (in.lfg_listed)
        page(PlaceKey::revavorore_room(1), "\xE2\x9A\x94", "Looking for Group",
             "Find a party for a run. Your open lobby shows beside your line for five minutes.");
      break;
    case RailItem::JoinOrCreate:
      page(PlaceKey::of(PlaceKey::JoinOrCreate), "\xE2\x9E\x95", "Join or create",
           "Find a guild or an allegiance to join, or start your own.");
      break;
    default: {
      const Place* p = open_place_record(talk);
      if (!p) break;
      // Only guilds get a Guild Vault row; an allegiance's column starts straight with its
      // channels.
      if (p->kind == GroupKind::Guild)
        page(PlaceKey::of(PlaceKey::GuildVault), "\xF0\x9F\x8F\xA6", "Guild Vault",
             "The guild's shared items and Gold coffer, beside your class Vaults.");
      const std::string* previous = nullptr;
      for (const auto& c : p->channels) {
        // A heading is added when a channel's text is non-empty and differs from the previous
        // channel's. For example, texts "A", "A", "", "A" give a heading before the first channel
        // and again before the fourth.
        if (!c.text.empty() && (!previous || *previous != c.text)) heading(c.text);
        previous = &c.text;
        page(PlaceKey::group_channel(c.id), channel_icon(c.channel_kind), c.name, c.topic);
      }
      break;
    }
  }
  return rows;
}

// next_scalar advances pos over one code point at a time, and U+FE0F is skipped. For example,
// U+2709 followed by U+FE0F gives "2709". An empty icon, or one of only U+FE0F, gives an empty
// name.
std::string emoji_picture_name(std::string_view icon) {
  std::size_t pos = 0;
  while (pos < icon.size()) {
    const char32_t c = protocol::next_scalar(icon, pos);
    if (c != 0xFE0F) return fmt::format("{:x}", static_cast<std::uint32_t>(c));
  }
  return {};
}

// ---- members ----

Rgb8 presence_dot(PresenceCode code) {
  // Launcher, Homestead and InDevavazer share one green. The return after the switch covers values
  // outside the listed codes and uses the Offline colour.
  switch (code) {
    case PresenceCode::InRun: return from_fractions(0.95f, 0.45f, 0.30f);
    case PresenceCode::InDevavazer:
    case PresenceCode::InHomestead:
    case PresenceCode::InLauncher: return from_fractions(0.45f, 0.78f, 0.42f);
    case PresenceCode::Away: return from_fractions(0.95f, 0.70f, 0.25f);
    case PresenceCode::Offline: return from_fractions(0.45f, 0.42f, 0.38f);
  }
  return from_fractions(0.45f, 0.42f, 0.38f);
}

// Rows are sorted online before offline, then by rank ascending, then by presence code, then by
// lower-cased name. stable_sort keeps the input order for full ties. Groups are runs of
// consecutive rows with the same label: "Offline", the rank name, "In a brusk", or "Online".
std::vector<MemberGroup> member_groups(std::vector<MemberRow> members, std::string_view own_code) {
  const auto offline = [](const MemberRow& m) { return m.presence == PresenceCode::Offline; };
  // Names are lowered once, not in every comparison.
  struct Key {
    bool offline;
    std::uint8_t rank;
    PresenceCode presence;
    std::string lower;
    std::size_t index;
  };
  std::vector<Key> keys;
  keys.reserve(members.size());
  // The index points back into members, so the sort moves only the small keys and the row is
  // fetched afterwards.
  for (std::size_t i = 0; i < members.size(); ++i)
    keys.push_back({offline(members[i]), members[i].rank, members[i].presence, protocol::unicode_lower(members[i].name), i});
  std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
    if (a.offline != b.offline) return !a.offline;
    if (a.rank != b.rank) return a.rank < b.rank;
    if (a.presence != b.presence) return a.presence < b.presence;
    return a.lower < b.lower;
  });
  std::vector<MemberGroup> groups;
  std::vector<std::string> labels;
  for (const auto& k : keys) {
    const MemberRow& m = members[k.index];
    std::string label = offline(m)                       ? "Offline"
                        : !m.rank_name.empty()           ? m.rank_name
                        : m.presence == PresenceCode::InRun ? "In a brusk"
                                                            : "Online";
    // A new group starts only when the label differs from the previous row's label. Equal labels
    // that are not adjacent after sorting therefore make separate groups.
    if (labels.empty() || labels.back() != label) {
      labels.push_back(label);
      groups.emplace_back();
    }
    MemberListRow row;
    row.key = m.code;
    row.display_name = m.name;
    row.picture = m.note_text;
    row.presence = m.presence;
    row.where = net_client::presence_text({m.presence, m.presence_detail});
    row.class_colour = class_colour_or(m.extra, kParchment);
    row.dot = presence_dot(m.presence);
    // An empty own_code marks no row as self, even a row whose code is empty.
    row.is_self = !own_code.empty() && m.code == own_code;
    groups.back().rows.push_back(std::move(row));
  }
  // Headings are written after every row is placed, so the count is final, as in "Officer — 3".
  for (std::size_t i = 0; i < groups.size(); ++i)
    groups[i].heading = fmt::format("{} \xE2\x80\x94 {}", labels[i], groups[i].rows.size());
  return groups;
}

// ---- texts ----

std::string_view group_error_text(std::uint8_t code) { return protocol::talk_refusal_text(code); }

// Friends errors use protocol's general refusal texts, while group errors use the talk refusal
// texts.
std::string_view friends_error_text(std::uint8_t code) { return protocol::refusal_text(code); }

}  // namespace brusk::net_ui
