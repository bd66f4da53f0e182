#include "brusk-net-client/talk_state.h"

#include <algorithm>
#include <chrono>

#include <fmt/format.h>

#include "brusk-protocol/text.h"

namespace brusk::net_client {

using namespace protocol;

namespace {

Place new_place(const GroupInfo& info) {
  Place p;
  p.id = info.id;
  p.kind = info.kind;
  p.name = info.name;
  p.rules_accepted = true;
  return p;
}

Place* find_place(std::vector<Place>& places, std::uint64_t id, GroupKind kind) {
  for (auto& p : places)
    if (p.id == id && p.kind == kind) return &p;
  return nullptr;
}

Place* find_place_by_id(std::vector<Place>& places, std::uint64_t id) {
  for (auto& p : places)
    if (p.id == id) return &p;
  return nullptr;
}

// Drops every line store, composer text and counter of one group's channels.
void forget_group_channels(TalkState& talk, std::uint64_t id, GroupKind kind) {
  auto of_group = [&](const auto& entry) {
    const TalkKey& k = entry.first;
    return k.is_group_channel() && k.group_id == id && k.kind == static_cast<std::uint8_t>(kind);
  };
  std::erase_if(talk.lines, of_group);
  std::erase_if(talk.pending, of_group);
  std::erase_if(talk.unread, of_group);
  std::erase_if(talk.mentions, of_group);
}

void take_info(Place& p, const GroupInfo& info) {
  p.name = info.name;
  p.emblem = info.crest.emblem;
  p.frozen = info.frozen;
  // Only the Groups list names the main guild; a detail or update never sets it.
  p.main = p.main && p.id != 0 && p.kind == GroupKind::Guild;
}

std::string rank_name_of(const Place& p, std::uint8_t rank) {
  for (const auto& r : p.ranks)
    if (r.rank == rank) return r.name;
  return {};
}

bool is_page_kind(std::uint8_t channel_kind) { return channel_kind >= 2 && channel_kind <= 5; }

PlaceKey default_group_page(const Place* place) {
  if (!place || place->channels.empty()) return PlaceKey::of(PlaceKey::JoinOrCreate);
  for (const auto& c : place->channels)
    if (!is_page_kind(c.channel_kind)) return PlaceKey::group_channel(c.id);
  return PlaceKey::group_channel(place->channels.front().id);
}

std::uint64_t unix_now() {
  auto s = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
               .count();
  return s < 0 ? 0 : static_cast<std::uint64_t>(s);
}

PresenceCode presence_from_status(std::uint32_t status) {
  switch (status) {
    case 1: return PresenceCode::InLauncher;
    case 2: return PresenceCode::InHomestead;
    case 3: return PresenceCode::Away;
    default: return PresenceCode::Offline;
  }
}

// ---- kinds 3, 4 and 6: group channel lines ----

void cut_front(LineStore& store) {
  if (store.seen_ids.size() > kKeptLines)
    store.seen_ids.erase(store.seen_ids.begin(), store.seen_ids.end() - kKeptLines);
  if (store.lines.size() > kKeptLines) {
    std::size_t n = store.lines.size() - kKeptLines;
    store.lines.erase(store.lines.begin(), store.lines.begin() + static_cast<std::ptrdiff_t>(n));
    store.line_ids.erase(store.line_ids.begin(),
                         store.line_ids.begin() + static_cast<std::ptrdiff_t>(std::min(n, store.line_ids.size())));
  }
}

bool holds(const std::vector<std::uint64_t>& ids, std::uint64_t id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

void apply_channel_lines(SocialState& state, const ChannelLines& ev) {
  TalkState& talk = state.talk;
  Place* place = find_place_by_id(talk.places, ev.group_id);
  if (!place) return;
  TalkKey key = TalkKey::group_channel(ev.channel_id, ev.group_id, place->kind);
  LineStore& store = talk.lines[key];

  std::vector<std::pair<std::uint64_t, StoredLine>> merged;
  merged.reserve(store.lines.size() + ev.lines.size());
  for (std::size_t i = 0; i < store.lines.size(); ++i)
    merged.emplace_back(i < store.line_ids.size() ? store.line_ids[i] : 0, std::move(store.lines[i]));
  for (const auto& line : ev.lines) {
    // Id 0 carries no identity: such lines are never taken for repeats.
    bool repeat = line.line_id != 0 && std::any_of(merged.begin(), merged.end(),
                                                   [&](const auto& p) { return p.first == line.line_id; });
    if (!repeat) merged.emplace_back(line.line_id, build_stored_line(line, state.model.own_code));
  }
  std::stable_sort(merged.begin(), merged.end(), [](const auto& a, const auto& b) {
    if ((a.first == 0) != (b.first == 0)) return b.first == 0;
    return a.first < b.first;
  });
  store.lines.clear();
  store.line_ids.clear();
  for (auto& [id, line] : merged) {
    store.line_ids.push_back(id);
    store.lines.push_back(std::move(line));
    if (id != 0 && !holds(store.seen_ids, id)) store.seen_ids.push_back(id);
  }
  cut_front(store);
}

void apply_line_added(SocialState& state, const GroupLine& line) {
  TalkState& talk = state.talk;
  const SocialModel& model = state.model;
  Place* place = find_place_by_id(talk.places, line.group_id);
  if (!place) return;
  TalkKey key = TalkKey::group_channel(line.channel_id, line.group_id, place->kind);
  const bool local_mention = mentions_name(line.text, model.own_name);
  StoredLine stored = build_stored_line(line, model.own_code);
  const bool open = talk.rail.is_group() && talk.rail.id == line.group_id &&
                    talk.rail.kind == static_cast<std::uint8_t>(place->kind) &&
                    talk.open_place.tag == PlaceKey::GroupChannel && talk.open_place.channel_id == line.channel_id;

  const bool mine = stored.mine;
  // The player's own line came back: the composer lets go of it, even when
  // the channel's history, asked for again after a reconnect, brought the
  // same line first.
  if (mine) {
    auto p = talk.pending.find(key);
    if (p != talk.pending.end() && p->second == line.text) talk.pending.erase(p);
  }
  auto existing = talk.lines.find(key);
  if (line.line_id != 0 && existing != talk.lines.end() && holds(existing->second.seen_ids, line.line_id)) return;
  LineStore& store = talk.lines[key];
  if (line.line_id != 0) {
    store.seen_ids.push_back(line.line_id);
    if (store.seen_ids.size() > kKeptLines) store.seen_ids.erase(store.seen_ids.begin());
  }

  if (!mine && !open) {
    ++talk.unread[key];
    if (local_mention) ++talk.mentions[key];
  }

  store.lines.push_back(std::move(stored));
  store.line_ids.push_back(line.line_id);
  cut_front(store);

  if (!mine && !open && line.mentions_you) {
    if (!local_mention) ++talk.mentions[key];
    std::string channel_name;
    bool found = false;
    for (const auto& c : place->channels)
      if (c.id == line.channel_id) {
        channel_name = c.name;
        found = true;
        break;
      }
    std::string text = found ? fmt::format("{} mentioned you in {}.", line.sender_name, channel_name)
                             : fmt::format("{} mentioned you.", line.sender_name);
    std::string notice_key = fmt::format("guild-mention:{}", line.group_id);
    remove_notices_by_key(talk, notice_key);
    talk.notices.push_back(MentionNotice{GroupKey{line.group_id, place->kind}, notice_key, std::move(text)});
  }
}

void apply_line_removed(SocialState& state, const LineRemoved& ev) {
  TalkState& talk = state.talk;
  Place* place = find_place_by_id(talk.places, ev.group_id);
  if (!place) return;
  auto it = talk.lines.find(TalkKey::group_channel(ev.channel_id, ev.group_id, place->kind));
  if (it == talk.lines.end()) return;
  LineStore& store = it->second;
  auto pos = std::find(store.line_ids.begin(), store.line_ids.end(), ev.line_id);
  if (pos == store.line_ids.end()) return;
  auto index = pos - store.line_ids.begin();
  store.line_ids.erase(pos);
  if (static_cast<std::size_t>(index) < store.lines.size()) store.lines.erase(store.lines.begin() + index);
}

// ---- kinds 0, 1, 2 and the small ones ----

void apply_groups(SocialState& state, const Groups& ev) {
  TalkState& talk = state.talk;
  std::vector<Place> places;
  for (const auto& info : ev.groups) {
    Place* old = find_place(talk.places, info.id, info.kind);
    Place p = old ? *old : new_place(info);
    p.name = info.name;
    p.emblem = info.crest.emblem;
    p.main = ev.main_guild_id != 0 && ev.main_guild_id == info.id && info.kind == GroupKind::Guild;
    p.frozen = info.frozen;
    refresh_write_rights(p);
    places.push_back(std::move(p));
  }
  for (const auto& old : talk.places)
    if (!find_place(places, old.id, old.kind)) forget_group_channels(talk, old.id, old.kind);
  set_places(state, std::move(places));
  talk.invites = ev.invites;
}

void apply_group_detail(SocialState& state, const GroupDetail& ev) {
  TalkState& talk = state.talk;
  Place* place = find_place(talk.places, ev.group.id, ev.group.kind);
  if (!place) {
    talk.places.push_back(new_place(ev.group));
    place = &talk.places.back();
  }
  take_info(*place, ev.group);
  place->own_rank = ev.own_rank;
  place->rules_accepted = ev.rules_accepted;
  place->ranks = ev.ranks;

  std::vector<GroupChannel> sorted = ev.channels;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const GroupChannel& a, const GroupChannel& b) { return a.order < b.order; });
  place->channels.clear();
  place->channel_rights.clear();
  for (const auto& c : sorted) {
    place->channel_rights.push_back(ChannelRight{c.id, c.view_ranks, c.write_ranks});
    place->channels.push_back(
        ChannelRow{c.name, c.section, c.topic, c.id, false, static_cast<std::uint8_t>(c.kind.value)});
  }
  for (auto& m : place->members) {
    for (const auto& r : place->ranks)
      if (r.rank == m.rank) {
        m.rank_name = r.name;
        break;
      }
  }
  refresh_write_rights(*place);

  // The open channel of this group may be gone: move to the group's first page.
  if (talk.rail.is_group() && talk.rail.id == place->id &&
      talk.rail.kind == static_cast<std::uint8_t>(place->kind) && talk.open_place.tag == PlaceKey::GroupChannel) {
    const std::uint64_t open_id = talk.open_place.channel_id;
    bool still = std::any_of(place->channels.begin(), place->channels.end(),
                             [&](const ChannelRow& c) { return c.id == open_id; });
    if (!still) open_place(state, default_group_page(place));
  }
}

void apply_group_members(SocialState& state, const GroupMembers& ev) {
  TalkState& talk = state.talk;
  const SocialModel& model = state.model;
  Place* place = find_place_by_id(talk.places, ev.group_id);
  if (!place) return;
  std::vector<MemberRow> rows;
  const GroupMember* own = nullptr;
  for (const auto& m : ev.members) {
    MemberRow row;
    row.code = m.code;
    row.name = m.name;
    row.extra = m.class_id;
    row.rank = m.rank;
    if (auto d = model.looks.find(m.code); d != model.looks.end()) row.note_text = d->second.icon;
    if (m.status.value == 4) {
      row.presence = PresenceCode::Offline;
    } else if (const FriendEntry* f = find_friend(model, m.code)) {
      Presence p = friend_presence(model.presence, *f);
      row.presence = p.code;
      row.presence_detail = p.wave;
    } else {
      row.presence = presence_from_status(m.status.value);
    }
    if (!own && !model.own_code.empty() && m.code == model.own_code) own = &m;
    rows.push_back(std::move(row));
  }
  place->members = std::move(rows);
  for (auto& row : place->members) row.rank_name = rank_name_of(*place, row.rank);
  if (own) {
    place->own_rank = own->rank;
    place->write_from = own->write_from;
  }
  refresh_write_rights(*place);
}

void apply_group_dropped(SocialState& state, std::uint64_t id) {
  TalkState& talk = state.talk;
  std::erase_if(talk.invites, [&](const GroupInvite& i) { return i.group.id == id; });
  Place* place = find_place_by_id(talk.places, id);
  if (!place) return;
  const GroupKind kind = place->kind;
  forget_group_channels(talk, id, kind);
  remove_notices_by_key(talk, fmt::format("guild-mention:{}", id));
  std::vector<Place> rest;
  for (auto& p : talk.places)
    if (!(p.id == id && p.kind == kind)) rest.push_back(std::move(p));
  set_places(state, std::move(rest));
}

}  // namespace

std::string notice_text(const Notice& notice) {
  if (const auto* n = std::get_if<FriendRequestNotice>(&notice)) return fmt::format("{} wants to be friends.", n->name);
  if (const auto* n = std::get_if<ChatInviteNotice>(&notice))
    return fmt::format("You're invited to the group chat {}.", n->chat_name);
  if (const auto* n = std::get_if<MentionNotice>(&notice)) return n->text;
  const auto& g = std::get<GroupInvitedNotice>(notice);
  return fmt::format("{} invited you to the {} {}.", g.inviter,
                     g.kind == GroupKind::Guild ? "guild" : "allegiance", g.group_name);
}

void refresh_write_rights(Place& place) { refresh_write_rights(place, unix_now()); }

void refresh_write_rights(Place& place, std::uint64_t now) {
  const bool none = place.ranks.empty() || place.write_from > now;
  const GroupRank* rank = nullptr;
  for (const auto& r : place.ranks)
    if (r.rank == place.own_rank) {
      rank = &r;
      break;
    }
  for (std::size_t i = 0; i < place.channels.size(); ++i) {
    ChannelRow& c = place.channels[i];
    if (none || is_page_kind(c.channel_kind)) {
      c.can_write = false;
    } else if (place.own_rank == 0) {
      c.can_write = true;
    } else {
      const std::uint8_t bit = place.own_rank < 8 ? static_cast<std::uint8_t>(1u << place.own_rank) : 0;
      const ChannelRight* right = i < place.channel_rights.size() ? &place.channel_rights[i] : nullptr;
      bool ok = rank && place.own_rank < 8 && right && (right->view_ranks & bit) && (right->write_ranks & bit) &&
                (rank->permissions & kMayWrite);
      if (ok && c.channel_kind == 1) ok = (rank->permissions & kMayWriteKind1) != 0;
      c.can_write = ok;
    }
  }
}

void remove_notices_by_key(TalkState& talk, std::string_view key) {
  std::erase_if(talk.notices, [&](const Notice& n) {
    const auto* m = std::get_if<MentionNotice>(&n);
    return m && m->key == key;
  });
}

void set_places(SocialState& state, std::vector<Place> places) {
  TalkState& talk = state.talk;
  talk.places = std::move(places);
  if (talk.rail.is_group() && !find_place(talk.places, talk.rail.id, static_cast<GroupKind>(talk.rail.kind)))
    open_place_by_id(state, 0, RailItem::Home);
}

void apply_talk_event(SocialState& state, const TalkEvent& event) {
  TalkState& talk = state.talk;
  std::visit(
      [&](const auto& ev) {
        using T = std::decay_t<decltype(ev)>;
        if constexpr (std::is_same_v<T, Groups>) {
          apply_groups(state, ev);
        } else if constexpr (std::is_same_v<T, GroupDetail>) {
          apply_group_detail(state, ev);
        } else if constexpr (std::is_same_v<T, GroupMembers>) {
          apply_group_members(state, ev);
        } else if constexpr (std::is_same_v<T, ChannelLines>) {
          apply_channel_lines(state, ev);
        } else if constexpr (std::is_same_v<T, LineAdded>) {
          apply_line_added(state, ev.line);
        } else if constexpr (std::is_same_v<T, LineRemoved>) {
          apply_line_removed(state, ev);
        } else if constexpr (std::is_same_v<T, InviteAdded>) {
          std::erase_if(talk.invites, [&](const GroupInvite& i) { return i.group.id == ev.invite.group.id; });
          talk.invites.push_back(ev.invite);
        } else if constexpr (std::is_same_v<T, GroupDropped>) {
          apply_group_dropped(state, ev.group_id);
        } else if constexpr (std::is_same_v<T, GroupUpdated>) {
          if (Place* p = find_place(talk.places, ev.group.id, ev.group.kind)) {
            take_info(*p, ev.group);
            refresh_write_rights(*p);
          }
        } else if constexpr (std::is_same_v<T, Refused>) {
          talk.group_refusal = std::string(talk_refusal_text(ev.code.value));
        }
      },
      event);
}

// ---- the second record ----

namespace {
template <class T, class Less>
void stable_order(std::vector<T>& list, Less less) {
  // Short lists by insertion, longer ones by a stable merge sort: the same order.
  if (list.size() <= 20) {
    for (std::size_t i = 1; i < list.size(); ++i)
      for (std::size_t j = i; j > 0 && less(list[j], list[j - 1]); --j) std::swap(list[j], list[j - 1]);
  } else {
    std::stable_sort(list.begin(), list.end(), less);
  }
}
}  // namespace

void sort_events_by_start(std::vector<GroupEvent>& events) {
  stable_order(events, [](const GroupEvent& a, const GroupEvent& b) {
    return static_cast<std::int64_t>(a.start_time) < static_cast<std::int64_t>(b.start_time);
  });
}

void sort_entries(std::vector<GroupEntry>& entries) {
  stable_order(entries, [](const GroupEntry& a, const GroupEntry& b) { return a.time > b.time; });
}

void apply_talk_event_aux(GroupPages& pages, const TalkEvent& event) {
  std::visit(
      [&](const auto& ev) {
        using T = std::decay_t<decltype(ev)>;
        if constexpr (std::is_same_v<T, GroupDetail>) {
          pages.details[ev.group.id] = ev;
        } else if constexpr (std::is_same_v<T, GroupDropped>) {
          pages.details.erase(ev.group_id);
          pages.party_posts.erase(ev.group_id);
          pages.events.erase(ev.group_id);
          pages.entries.erase(ev.group_id);
          pages.entry_pages.erase(ev.group_id);
        } else if constexpr (std::is_same_v<T, PartyPosts>) {
          pages.party_posts[ev.group_id] = ev.posts;
        } else if constexpr (std::is_same_v<T, GroupEvents>) {
          auto list = ev.events;
          sort_events_by_start(list);
          pages.events[ev.group_id] = std::move(list);
        } else if constexpr (std::is_same_v<T, GroupEntries>) {
          auto& list = pages.entries[ev.group_id];
          for (const auto& e : ev.entries) {
            auto it = std::find_if(list.begin(), list.end(),
                                   [&](const GroupEntry& k) { return k.entry_id == e.entry_id; });
            if (it != list.end())
              *it = e;
            else
              list.push_back(e);
          }
          if (list.size() >= 2) sort_entries(list);
        } else if constexpr (std::is_same_v<T, GroupEntryPage>) {
          pages.entry_pages[ev.group_id] = EntryPage{ev.entries, ev.numbers};
        } else if constexpr (std::is_same_v<T, NameList>) {
          pages.name_list = NameListRecord{ev.names, ev.first, ev.second};
        } else if constexpr (std::is_same_v<T, RefusalCleared>) {
          pages.refusal_code = 255;
        } else if constexpr (std::is_same_v<T, Refused>) {
          pages.refusal_code = static_cast<std::uint8_t>(ev.code.value);
        }
      },
      event);
}

// ---- lines ----

StoredLine build_stored_line(const GroupLine& line, std::string_view friend_code) {
  return StoredLine{line.sender, line.sender_name, line.text, line.time,
                    !friend_code.empty() && line.sender == friend_code};
}

bool mentions_name(std::string_view text, std::string_view name) {
  if (name.empty()) return false;
  const std::string wanted = unicode_lower(name);
  std::size_t pos = 0, start = 0;
  auto check = [&](std::size_t from, std::size_t to) {
    if (to <= from) return false;
    std::string_view token = text.substr(from, to - from);
    return token.front() == '@' && unicode_lower(token.substr(1)) == wanted;
  };
  while (pos < text.size()) {
    std::size_t at = pos;
    char32_t c = next_scalar(text, pos);
    bool sep = is_white_space(c) || c == U'!' || c == U',' || c == U'.' || c == U':' || c == U';' || c == U'?';
    if (sep) {
      if (check(start, at)) return true;
      start = pos;
    }
  }
  return check(start, text.size());
}

// ---- places ----

std::vector<ClientMessage> open_place(SocialState& state, const PlaceKey& key) {
  TalkState& talk = state.talk;
  std::vector<ClientMessage> requests;
  switch (key.tag) {
    case PlaceKey::MyProfile:
      if (talk.connected) requests.push_back(profile_request(OwnProfile{}));
      break;
    case PlaceKey::PlayerProfile:
      if (talk.connected) requests.push_back(profile_request(ProfileByCode{normalize_friend_code(key.text)}));
      break;
    case PlaceKey::Whispers:
      state.model.unread.erase(key.text);
      break;
    case PlaceKey::Chat:
    case PlaceKey::Room: {
      ChannelKey room = key.tag == PlaceKey::Chat ? key.channel
                                                  : (key.room == 0 ? ChannelKey::world() : ChannelKey::lfg());
      TalkKey tk = TalkKey::chat_room(room);
      talk.unread.erase(tk);
      talk.mentions.erase(tk);
      const LineStore* store = lookup_place_row(talk.lines, tk);
      if ((!store || store->lines.empty()) && talk.connected)
        requests.push_back(channel_request(OpenChannel{room, 0}));
      break;
    }
    case PlaceKey::GroupChannel:
      if (talk.rail.is_group()) {
        TalkKey tk = TalkKey::group_channel(key.channel_id, talk.rail.id, static_cast<GroupKind>(talk.rail.kind));
        talk.unread.erase(tk);
        talk.mentions.erase(tk);
        auto detail = state.pages.details.find(talk.rail.id);
        if (detail != state.pages.details.end() && talk.connected) {
          for (const auto& c : detail->second.channels) {
            if (c.id != key.channel_id) continue;
            const std::uint64_t group = talk.rail.id;
            if (c.kind.value == 3) requests.push_back(group_request(OpenGroupPage3{group}));
            else if (c.kind.value == 4) requests.push_back(group_request(OpenGroupPage4{group}));
            else if (c.kind.value == 5) requests.push_back(group_request(OpenGroupPage5{group, 0}));
            break;
          }
        }
      }
      break;
    default:
      break;
  }
  state.pages.refusal_code = 255;
  talk.rail_pages[talk.rail] = key;
  talk.open_place = key;
  return requests;
}

std::vector<ClientMessage> open_place_by_id(SocialState& state, std::uint64_t id, std::uint8_t kind) {
  TalkState& talk = state.talk;
  const RailItem item{id, kind};
  PlaceKey page;
  if (auto it = talk.rail_pages.find(item); it != talk.rail_pages.end()) {
    page = it->second;
  } else if (kind == RailItem::Home) {
    page = PlaceKey::of(PlaceKey::Friends);
  } else if (item.is_group()) {
    page = default_group_page(find_place(talk.places, id, static_cast<GroupKind>(kind)));
  } else if (kind == RailItem::JoinOrCreate) {
    page = PlaceKey::of(PlaceKey::JoinOrCreate);
  } else {
    page = PlaceKey::revavorore_room(0);
  }
  talk.rail = item;
  talk.notices_open = false;
  std::vector<ClientMessage> requests;
  if (item.is_group() && talk.connected && !state.pages.details.contains(id))
    requests.push_back(group_request(FetchGroup{id}));
  for (auto& r : open_place(state, page)) requests.push_back(std::move(r));
  return requests;
}

const LineStore* lookup_place_row(const TalkMap<LineStore>& lines, const TalkKey& key) {
  auto it = lines.find(key);
  return it == lines.end() ? nullptr : &it->second;
}

const std::string* lookup_place_entry(const TalkMap<std::string>& pending, const TalkKey& key) {
  auto it = pending.find(key);
  return it == pending.end() ? nullptr : &it->second;
}

}  // namespace brusk::net_client
