#include "brusk-net-client/talk_queries.h"

#include <algorithm>

#include "brusk-protocol/text.h"

namespace brusk::net_client {

using namespace protocol;

MemberRow member_row_for_name(const TalkState& talk, const SocialModel& model, std::string_view code) {
  MemberRow row;
  row.code = std::string(code);
  if (code == model.own_code) {
    row.name = model.own_name;
    row.presence = talk.connected ? PresenceCode::InLauncher : PresenceCode::Offline;
    return row;
  }
  if (model.friend_list) {
    for (const auto& f : model.friend_list->friends) {
      if (f.code != code) continue;
      row.name = f.name;
      Presence p = friend_presence(model.presence, f);
      row.presence = p.code;
      row.presence_detail = p.wave;
      if (auto d = model.looks.find(f.code); d != model.looks.end()) {
        row.note_text = d->second.icon;
        row.extra = d->second.class_id;
      }
      return row;
    }
  }
  row.name = std::string(code);
  row.presence = PresenceCode::Offline;
  return row;
}

namespace {
std::optional<TalkKey> page_talk_key(const TalkState& talk, const PlaceKey& page) {
  switch (page.tag) {
    case PlaceKey::Chat: return TalkKey::chat_room(page.channel);
    case PlaceKey::Room: return TalkKey::chat_room(page.room == 0 ? ChannelKey::world() : ChannelKey::lfg());
    case PlaceKey::GroupChannel:
      if (!talk.rail.is_group()) return std::nullopt;
      return TalkKey::group_channel(page.channel_id, talk.rail.id, static_cast<GroupKind>(talk.rail.kind));
    default: return std::nullopt;
  }
}
}  // namespace

std::string* composer_text(TalkState& talk) {
  const PlaceKey& page = talk.open_place;
  if (page.tag == PlaceKey::Whispers) {
    if (page.text.empty()) return nullptr;
    return &talk.drafts[page.text];
  }
  auto key = page_talk_key(talk, page);
  if (!key) return nullptr;
  return &talk.pending[*key];
}

SocialAction say_in_group_channel(TalkMap<std::string>& pending, GroupKey group, std::uint64_t channel_id,
                                  std::string_view text) {
  pending[TalkKey::group_channel(channel_id, group.id, group.kind)] = std::string(text);
  return SayInGroupChannel{std::string(text), group, channel_id};
}

ClientMessage answer_group_invite(TalkState& talk, std::uint64_t group_id, std::uint8_t answer) {
  std::erase_if(talk.invites, [&](const GroupInvite& i) { return i.group.id == group_id; });
  return group_request(AnswerGroupInvite{group_id, answer, ""});
}

std::uint64_t unread_count(const TalkState& talk, const SocialModel& model, const PlaceKey& page) {
  if (page.tag == PlaceKey::Friends) return model.friend_list ? model.friend_list->requests.size() : 0;
  if (page.tag == PlaceKey::Whispers) {
    auto it = model.unread.find(page.text);
    return it == model.unread.end() ? 0 : it->second;
  }
  auto key = page_talk_key(talk, page);
  if (!key) return 0;
  auto it = talk.unread.find(*key);
  return it == talk.unread.end() ? 0 : it->second;
}

std::vector<Notice> bell_entries(const TalkState& talk, const SocialModel& model) {
  std::vector<Notice> out;
  if (model.friend_list)
    for (const auto& r : model.friend_list->requests) out.push_back(FriendRequestNotice{r.first, r.second});
  for (const auto& c : talk.channels)
    if (c.invited) out.push_back(ChatInviteNotice{c.name, c.key});
  for (const auto& i : talk.invites)
    out.push_back(GroupInvitedNotice{i.group.kind, i.group.id, i.group.name, i.inviter});
  for (const auto& n : talk.notices) out.push_back(n);
  return out;
}

StoredLine make_chat_line(std::string_view sender, const ChannelLine& line, std::string_view own_code) {
  return StoredLine{std::string(sender), line.sender_name, line.text, line.time,
                    !own_code.empty() && sender == own_code};
}

void sort_places_by_name(std::vector<const Place*>& places) {
  std::stable_sort(places.begin(), places.end(), [](const Place* a, const Place* b) {
    if (a->main != b->main) return a->main;
    return lower_less(a->name, b->name);
  });
}

void sort_allegiances_by_name(std::vector<const Place*>& places) {
  std::stable_sort(places.begin(), places.end(),
                   [](const Place* a, const Place* b) { return lower_less(a->name, b->name); });
}

std::string name_initials(std::string_view name) {
  std::vector<std::string_view> words;
  std::size_t pos = 0, start = 0;
  while (pos < name.size()) {
    std::size_t at = pos;
    if (is_white_space(next_scalar(name, pos))) {
      if (at > start) words.push_back(name.substr(start, at - start));
      start = pos;
    }
  }
  if (name.size() > start) words.push_back(name.substr(start));
  if (words.empty()) return {};
  auto first_chars = [](std::string_view word, int count) {
    std::size_t p = 0;
    for (int i = 0; i < count && p < word.size(); ++i) next_scalar(word, p);
    return word.substr(0, p);
  };
  std::string out;
  if (words.size() == 1) {
    out = std::string(first_chars(words[0], 2));
  } else {
    out = std::string(first_chars(words[0], 1));
    out += first_chars(words[1], 1);
  }
  return unicode_upper(out);
}

}  // namespace brusk::net_client
