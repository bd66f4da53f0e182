#include "brusk-net-client/social_poll.h"

#include <algorithm>

#include "brusk-net-client/talk_queries.h"
#include "brusk-protocol/text.h"

namespace brusk::net_client {

using namespace protocol;

bool reads_as_sentence(std::string_view text) {
  std::string_view t = trim_white_space(text);
  if (t.empty() || t.size() > 300) return false;
  char last = t.back();
  return last == '.' || last == '!' || last == '?';
}

void add_room_line(SocialState& state, const ChannelLine& line, bool count_unread) {
  TalkState& talk = state.talk;
  const TalkKey key = TalkKey::chat_room(line.channel);
  LineStore& store = talk.lines[key];
  if (line.line_id != 0) {
    if (std::find(store.seen_ids.begin(), store.seen_ids.end(), line.line_id) != store.seen_ids.end()) return;
    store.seen_ids.push_back(line.line_id);
    if (store.seen_ids.size() > kKeptLines) store.seen_ids.erase(store.seen_ids.begin());
  }
  StoredLine stored = make_chat_line(line.sender, line, state.model.friend_code);
  const PlaceKey& page = talk.open_place;
  const bool open = (page.tag == PlaceKey::Chat && page.channel == line.channel) ||
                    (page.tag == PlaceKey::Room &&
                     line.channel == (page.room == 0 ? ChannelKey::world() : ChannelKey::lfg()));
  if (stored.mine) {
    auto p = talk.pending.find(key);
    if (p != talk.pending.end() && p->second == line.text) talk.pending.erase(p);
  } else if (count_unread && !open) {
    ++talk.unread[key];
    if (mentions_name(line.text, state.model.own_name)) ++talk.mentions[key];
  }
  store.lines.push_back(std::move(stored));
  store.line_ids.push_back(line.line_id);
  trim_chat_log(store);
}

namespace {

void apply_channel_news(SocialState& state, SocialInbox& inbox, const ChannelNews& news) {
  if (const auto* list = std::get_if<ChannelList>(&news)) {
    state.model.channels = list->channels;
  } else if (const auto* history = std::get_if<ChannelHistory>(&news)) {
    for (const auto& line : history->lines) add_room_line(state, line, false);
  } else if (const auto* added = std::get_if<ChannelLineAdded>(&news)) {
    add_room_line(state, added->line, true);
  } else if (const auto* closed = std::get_if<ChannelClosed>(&news)) {
    std::erase_if(state.model.channels, [&](const ChannelInfo& c) { return c.key == closed->channel; });
    const TalkKey key = TalkKey::chat_room(closed->channel);
    state.talk.lines.erase(key);
    state.talk.pending.erase(key);
    state.talk.unread.erase(key);
    state.talk.mentions.erase(key);
  } else if (const auto* error = std::get_if<ChannelError>(&news)) {
    inbox.channel_error = reads_as_sentence(error->text) ? error->text : std::string(kChannelChangeFailedText);
  }
}

void apply_profile_news(SocialInbox& inbox, const ProfileNews& news) {
  if (const auto* shown = std::get_if<ProfileShown>(&news)) {
    inbox.profiles[shown->card.code] = clone_profile(shown->card);
    inbox.profile_refusal.reset();
  } else if (const auto* own = std::get_if<OwnProfileReply>(&news)) {
    inbox.own_profile = *own;
    inbox.profile_refusal.reset();
  } else if (const auto* moments = std::get_if<ProfileMoments>(&news)) {
    inbox.moments = ProfileMoments{moments->choice, copy_profile_entries(moments->moments)};
  } else if (const auto* refusal = std::get_if<ProfileRefusal>(&news)) {
    inbox.profile_refusal = refusal->reason.value;
  }
}

}  // namespace

std::vector<ClientMessage> apply_link_event(SocialState& state, SocialInbox& inbox, const LinkEvent& event,
                                            const ConversationOpen& open) {
  std::vector<ClientMessage> requests;
  if (std::holds_alternative<LinkConnected>(event)) {
    state.talk.connected = true;
    inbox.disconnect_reason.clear();
    requests.push_back(channel_request(ListChannels{}));
  } else if (const auto* down = std::get_if<LinkDisconnected>(&event)) {
    state.talk.connected = false;
    inbox.disconnect_reason = down->reason;
  } else {
    const ServerMessage& message = std::get<LinkMessage>(event).message;
    if (const auto* talk = std::get_if<Talk>(&message)) {
      apply_talk_event(state, talk->event);
      apply_talk_event_aux(state.pages, talk->event);
    } else if (const auto* channel = std::get_if<Channel>(&message)) {
      apply_channel_news(state, inbox, channel->news);
    } else if (const auto* profile = std::get_if<Profile>(&message)) {
      apply_profile_news(inbox, profile->news);
    } else if (const auto* together = std::get_if<Together>(&message)) {
      inbox.together.push_back(together->news);
    } else {
      apply_social_message(state.model, message, open);
    }
  }
  return requests;
}

}  // namespace brusk::net_client
