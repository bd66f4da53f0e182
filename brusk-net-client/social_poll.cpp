/*
 * Folds channel and profile news into the talk state that the interface reads. Live room lines go
 * through `take_room_line`, which drops repeats by line id, settles the pending own text and
 * raises unread and mention counts for places not open. `apply_channel_news` also replaces room
 * stores from histories, drops the stores of channels no longer joined and forgets closed
 * channels. After any channel news, an open chat page whose channel is no longer joined moves to
 * the friends page. `apply_profile_news` keeps a profile cache capped at kCachedProfiles, with the
 * most recently shown card last.
 */
#include "brusk-net-client/social_poll.h"

#include <algorithm>

#include "brusk-net-client/talk_queries.h"
#include "brusk-protocol/text.h"

namespace brusk::net_client {

using namespace protocol;

namespace {

// A channel counts only when it is listed and is not a mere invitation, so a pending invite keeps
// no place.
bool listed_and_joined(const std::vector<ChannelInfo>& channels, ChannelKey key) {
  return std::any_of(channels.begin(), channels.end(),
                     [&](const ChannelInfo& c) { return c.key == key && !c.invited; });
}

// Forgets only what is keyed by the room's talk key; the channel list itself is pruned by the
// caller.
void forget_place(TalkState& talk, ChannelKey key) {
  const TalkKey tk = TalkKey::chat_room(key);
  talk.lines.erase(tk);
  talk.pending.erase(tk);
  talk.unread.erase(tk);
  talk.mentions.erase(tk);
}

}  // namespace

// A chat page matches its exact channel; a room page matches by kind, room 0 for the World channel
// and room 1 for Lfg. Any other pairing is not open.
bool is_open_place_of(const PlaceKey& open, ChannelKey key) {
  if (open.tag == PlaceKey::Chat) return open.channel == key;
  if (open.tag == PlaceKey::Room) {
    if (key.kind == ChannelKey::Kind::World) return open.room == 0;
    if (key.kind == ChannelKey::Kind::Lfg) return open.room == 1;
  }
  return false;
}

void take_room_line(SocialState& state, ChannelKey key, std::uint64_t id, ChatLine line) {
  TalkState& talk = state.talk;
  const TalkKey tk = TalkKey::chat_room(key);
  LineStore& store = talk.lines[tk];
  // A repeated id is ignored whole: no line is added and no count is raised.
  if (std::find(store.seen_ids.begin(), store.seen_ids.end(), id) != store.seen_ids.end()) return;
  // Only the last kKeptLines ids are remembered, dropping the oldest first, so an id that has left
  // this window would be taken again.
  if (store.seen_ids.size() >= kKeptLines) store.seen_ids.erase(store.seen_ids.begin());
  store.seen_ids.push_back(id);
  if (line.mine) {
    // The echo of the player's own line clears the pending composer text only when the texts are
    // exactly equal.
    auto p = talk.pending.find(tk);
    if (p != talk.pending.end() && p->second == line.text) talk.pending.erase(p);
  } else if (!is_open_place_of(talk.open_place, key)) {
    ++talk.unread[tk];
    if (mentions_name(line.text, state.model.own_name)) ++talk.mentions[tk];
  }
  store.lines.push_back(std::move(line));
  store.line_ids.push_back(id);
  trim_chat_log(store);
}

void apply_channel_news(SocialState& state, const ChannelNews& news) {
  TalkState& talk = state.talk;
  const std::string& own = state.model.own_code;
  if (const auto* list = std::get_if<ChannelList>(&news)) {
    talk.channels = list->channels;
    // Places of channels no longer joined go with their lines; their counts
    // and composer texts stay.
    std::erase_if(talk.lines, [&](const auto& e) {
      return e.first.kind == 2 && !listed_and_joined(talk.channels, e.first.room);
    });
  } else if (const auto* history = std::get_if<ChannelHistory>(&news)) {
    LineStore& store = talk.lines[TalkKey::chat_room(history->channel)];
    // A history replaces the store whole, seen ids included, so a live line it already holds is
    // dropped by its id; unread counts are left as they were.
    store = LineStore{};
    for (const auto& line : history->lines) {
      store.seen_ids.push_back(line.line_id);
      store.line_ids.push_back(line.line_id);
      store.lines.push_back(make_chat_line(line.sender, line, own));
    }
    trim_chat_log(store);
  } else if (const auto* added = std::get_if<ChannelLineAdded>(&news)) {
    const ChannelLine& line = added->line;
    take_room_line(state, line.channel, line.line_id, make_chat_line(line.sender, line, own));
  } else if (const auto* closed = std::get_if<ChannelClosed>(&news)) {
    std::erase_if(talk.channels, [&](const ChannelInfo& c) { return c.key == closed->channel; });
    forget_place(talk, closed->channel);
  }
  // Checked after every kind of channel news, so closing or leaving the open channel moves the
  // page at once.
  if (talk.open_place.tag == PlaceKey::Chat && !listed_and_joined(talk.channels, talk.open_place.channel))
    (void)open_place(state, PlaceKey::of(PlaceKey::Friends));  // no link requests for a page left behind
}

void apply_profile_news(TalkState& talk, const ProfileNews& news) {
  if (const auto* shown = std::get_if<ProfileShown>(&news)) {
    // A card that is shown clears any earlier profile error.
    talk.profile_error = kNoProfileError;
    const std::string& code = shown->card.code;
    // Erasing and then appending moves a code to the back, so the front is always the least
    // recently shown and is the first one evicted.
    std::erase(talk.profile_codes, code);
    talk.profile_codes.push_back(code);
    talk.profile_cache[code] = clone_profile(shown->card);
    while (talk.profile_codes.size() > kCachedProfiles) {
      talk.profile_cache.erase(talk.profile_codes.front());
      talk.profile_codes.erase(talk.profile_codes.begin());
    }
  } else if (const auto* own = std::get_if<OwnProfileReply>(&news)) {
    talk.profile_error = kNoProfileError;
    // `profile_extra` is reset only when an existing record is replaced, never on the first reply.
    const bool had = talk.profile_page_record.has_value();
    talk.profile_page_record = *own;
    if (had && talk.profile_extra) talk.profile_extra.reset();
  } else if (const auto* moments = std::get_if<ProfileMoments>(&news)) {
    talk.profile_entries_byte = static_cast<std::uint8_t>(moments->choice.value);
    talk.profile_entries = copy_profile_entries(moments->moments);
  } else if (const auto* refusal = std::get_if<ProfileRefusal>(&news)) {
    talk.profile_error = static_cast<std::uint8_t>(refusal->reason.value);
  }
}

}  // namespace brusk::net_client
