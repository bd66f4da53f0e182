/*
 * Moves what the rooms thread and the social link deliver into SocialState. poll_social first
 * drains room events and hands new room lines to the talk state. If both link ends exist, it takes
 * all waiting link events before applying any, then expires waiting outbox lines. apply_link_event
 * routes each message by kind: to the chat window, the shared social model through reduce, the
 * talk state and the outbox confirmations. Whenever waiting outbox lines turn undelivered, by
 * disconnect or expiry, boxes_let_go_of clears boxes and pending entries that still hold the same
 * words.
 */
#include "app/social/poll.h"

#include <algorithm>

#include "brusk-basics/text.h"
#include "brusk-net-client/social_poll.h"
#include "brusk-net-client/talk_queries.h"

namespace brusk::app::social {

using namespace protocol;

namespace {

// Any room other than the world room maps to the LFG channel.
ChannelKey room_key(RoomKind room) { return room == kWorldRoom ? ChannelKey::world() : ChannelKey::lfg(); }

// A row left out before the oldest line kept has no place to stand.
void forget_left_out_before_lines(RoomView& view) {
  // Without lines there is no oldest id, so every left-out id stays.
  if (view.lines.empty()) return;
  const std::uint64_t oldest = view.lines.front().id;
  // E.g. front line id 40 and left_out {35, 42} leaves {42}.
  std::erase_if(view.left_out, [oldest](std::uint64_t id) { return id < oldest; });
}

void note_left_out(RoomView& view, std::uint64_t id) {
  // left_out is kept sorted ascending; an id already present is ignored.
  const auto at = std::lower_bound(view.left_out.begin(), view.left_out.end(), id);
  if (at != view.left_out.end() && *at == id) return;
  view.left_out.insert(at, id);
  // Capped at kRoomViewLines by dropping the smallest id.
  if (view.left_out.size() > kRoomViewLines) view.left_out.erase(view.left_out.begin());
  forget_left_out_before_lines(view);
}

// view.lines stays sorted by id; lines already held are skipped, and the others are moved out of
// the event's vector.
void merge_lines(RoomView& view, std::vector<RoomLine>& lines) {
  for (auto& line : lines) {
    auto at = std::lower_bound(view.lines.begin(), view.lines.end(), line.id,
                               [](const RoomLine& l, std::uint64_t id) { return l.id < id; });
    if (at != view.lines.end() && at->id == line.id) continue;
    view.lines.insert(at, std::move(line));
  }
  // Keeps only the newest kRoomViewLines; three lines over the cap erases the first three.
  if (view.lines.size() > kRoomViewLines)
    view.lines.erase(view.lines.begin(), view.lines.end() - static_cast<std::ptrdiff_t>(kRoomViewLines));
  // Trimming may raise the oldest id, so left-out ids below it go too.
  forget_left_out_before_lines(view);
}

// A sent line clears the room's pending mark and any earlier error.
void line_sent(SocialState& s, const LineSentEvent& e) {
  s.room_pending.erase(e.room);
  s.room_errors.erase(e.room);
}

void line_failed(SocialState& s, const LineFailedEvent& e) {
  s.room_pending.erase(e.room);
  // The draft entry for the room is created if missing.
  std::string& draft = s.room_drafts[e.room];
  if (draft.empty()) draft = e.text;  // a new draft stays; the failed text then goes
  s.room_errors[e.room] = e.message;
}

// The codes of chat tabs that are not folded, passed to apply_social_message.
std::vector<std::string> unfolded_tab_codes(const SocialState& s) {
  std::vector<std::string> out;
  for (const auto& t : s.chat_tabs)
    if (!t.folded) out.push_back(t.code);
  return out;
}

bool reduce(SocialState& s, const ServerMessage& m) {
  const net_client::PlaceKey open = s.net.talk.open_place;
  // Returns what apply_social_message reports; for a whisper the caller reads true as the line
  // being new to the record.
  return net_client::apply_social_message(s.net.model, m, open, unfolded_tab_codes(s));
}

// Showable means listed with its button shown and not merely invited.
bool listed_to_show(const std::vector<ChannelInfo>& list, const ChannelKey& key) {
  return std::any_of(list.begin(), list.end(),
                     [&](const ChannelInfo& c) { return c.key == key && c.show_button && !c.invited; });
}

// Joined means listed and not merely invited.
bool listed_joined(const std::vector<ChannelInfo>& list, const ChannelKey& key) {
  return std::any_of(list.begin(), list.end(), [&](const ChannelInfo& c) { return c.key == key && !c.invited; });
}

// The echo of the player's own channel line confirms it. A history is no
// proof: it may hold the same words said before.
void confirm_own_channel_lines(SocialState& s, const ChannelNews& news) {
  const std::string& own = s.net.model.own_code;
  // With no own code yet, nothing is confirmed, so an empty sender never matches.
  if (const auto* added = std::get_if<ChannelLineAdded>(&news); added && !own.empty() && added->line.sender == own)
    outbox_confirm_channel(s.outbox, added->line.channel, added->line.text);
}

// The same for a line of the player's own in a guild or party channel.
void confirm_own_group_line(SocialState& s, const TalkEvent& event) {
  const std::string& own = s.net.model.own_code;
  if (const auto* added = std::get_if<LineAdded>(&event); added && !own.empty() && added->line.sender == own)
    outbox_confirm_group(s.outbox, added->line.group_id, added->line.channel_id, added->line.text);
}

// The ids of the lines still waiting for their echo.
std::vector<std::uint64_t> waiting_lines(const Outbox& outbox) {
  std::vector<std::uint64_t> out;
  for (const auto& line : outbox.lines)
    if (!line.undelivered) out.push_back(line.id);
  return out;
}

// A line just marked not delivered is sent again from its row alone: the
// box that still holds its words lets them go, so that Enter there does not
// send the same line a second time beside the row's Send again. Words the
// player has changed since stay.
void boxes_let_go_of(SocialState& s, const std::vector<std::uint64_t>& were_waiting) {
  for (const auto& line : s.outbox.lines) {
    // Only lines that were waiting before and are undelivered now are handled. Lines already
    // undelivered earlier, and whispers, are left alone.
    if (!line.undelivered || std::find(were_waiting.begin(), were_waiting.end(), line.id) == were_waiting.end())
      continue;
    auto& pending = s.net.talk.pending;
    // For a group line, every pending entry of that group channel holding exactly its words is
    // removed.
    if (line.group) {
      std::erase_if(pending, [&](const auto& entry) {
        const net_client::TalkKey& key = entry.first;
        return key.is_group_channel() && key.group_id == line.group->group && key.channel_id == line.group->channel &&
               entry.second == line.text;
      });
    } else if (line.channel) {
      // For a channel line, the draft and the room's pending entry go only when their text still
      // equals the line's.
      if (const std::string* draft = find_by_key(s.channel_drafts, *line.channel); draft && *draft == line.text)
        erase_by_key(s.channel_drafts, *line.channel);
      if (const auto it = pending.find(net_client::TalkKey::chat_room(*line.channel));
          it != pending.end() && it->second == line.text)
        pending.erase(it);
    }
  }
}

ChatLine window_line(const ChannelLine& line, const std::string& own_code) {
  // Plain equality here: with no own code yet, an empty sender counts as own.
  return ChatLine{line.sender, line.sender_name, line.text, line.time, line.sender == own_code};
}

}  // namespace

// Notices, lines and left-out ids are applied as they are taken; events for a room without a view
// are dropped. Sent and failed events wait until the receiver is empty.
void apply_room_events(SocialState& s) {
  if (!s.rooms_receiver) return;
  std::vector<RoomEvent> later;
  while (auto event = s.rooms_receiver->try_receive()) {
    if (auto* n = std::get_if<RoomNoticeEvent>(&*event)) {
      if (auto it = s.room_views.find(n->room); it != s.room_views.end()) it->second.notice = std::move(n->notice);
    } else if (auto* l = std::get_if<RoomLinesEvent>(&*event)) {
      if (auto it = s.room_views.find(l->room); it != s.room_views.end()) merge_lines(it->second, l->lines);
    } else if (auto* left = std::get_if<RoomLineLeftOutEvent>(&*event)) {
      if (auto it = s.room_views.find(left->room); it != s.room_views.end()) note_left_out(it->second, left->line_id);
    } else {
      // Everything else is held, and only sent and failed events are acted on below.
      later.push_back(std::move(*event));
    }
  }
  for (const auto& event : later) {
    if (const auto* sent = std::get_if<LineSentEvent>(&event)) line_sent(s, *sent);
    else if (const auto* failed = std::get_if<LineFailedEvent>(&event)) line_failed(s, *failed);
  }
}

void hand_over_room_lines(SocialState& s) {
  // Copied, so the own code used for every line of this run stays the same.
  const std::string own_code = s.net.model.own_code;
  for (RoomKind room : {kWorldRoom, kLfgRoom}) {
    auto view = s.room_views.find(room);
    if (view == s.room_views.end()) continue;
    // Per-room high-water mark, created at 0, so the first run hands over every line.
    std::uint64_t& mark = s.room_line_marks[room];
    std::vector<RoomLine> fresh;
    for (const auto& line : view->second.lines)
      if (line.id > mark) fresh.push_back(line);  // an independent copy of each
    if (fresh.empty()) continue;
    for (const auto& line : fresh) mark = std::max(mark, line.id);
    for (auto& line : fresh) {
      ChatLine chat{line.sender_code, line.name, line.text, line.time,
                    !own_code.empty() && line.sender_code == own_code};
      net_client::take_room_line(s.net, room_key(room), line.id, std::move(chat));
    }
  }
}

void apply_channel_news_to_window(SocialState& s, const ChannelNews& news, MonoClock::time_point now) {
  const std::string& own = s.net.model.own_code;
  if (const auto* list = std::get_if<ChannelList>(&news)) {
    // The list replaces the old one. Lines of channels no longer joined are dropped, and the
    // chosen channel is unset when it is no longer shown.
    s.channel_list = list->channels;
    std::erase_if(s.channel_lines, [&](const auto& e) { return !listed_joined(s.channel_list, e.first); });
    if (s.chosen_channel && !listed_to_show(s.channel_list, *s.chosen_channel)) s.chosen_channel.reset();
  } else if (const auto* history = std::get_if<ChannelHistory>(&news)) {
    auto& seen = entry_by_key(s.channel_seen_ids, history->channel);
    auto& lines = entry_by_key(s.channel_lines, history->channel);
    // A history replaces the channel's seen ids and lines outright.
    seen.clear();
    lines.clear();
    for (const auto& line : history->lines) {
      seen.push_back(line.line_id);
      lines.push_back(window_line(line, own));
    }
  } else if (const auto* added = std::get_if<ChannelLineAdded>(&news)) {
    const ChannelLine& line = added->line;
    ChatLine chat = window_line(line, own);
    // The player's own line came back: the box lets go of it, even when a
    // history asked for meanwhile brought the same line first.
    if (chat.mine) {
      if (const std::string* draft = find_by_key(s.channel_drafts, line.channel); draft && *draft == line.text)
        erase_by_key(s.channel_drafts, line.channel);
    }
    auto& seen = entry_by_key(s.channel_seen_ids, line.channel);
    // A line id already seen is skipped; the draft check above has run first regardless.
    if (std::find(seen.begin(), seen.end(), line.line_id) != seen.end()) return;
    // Both the seen ids and the lines are capped at kWindowChannelLines (20); a 21st line drops
    // the oldest.
    if (seen.size() >= kWindowChannelLines) seen.erase(seen.begin());
    seen.push_back(line.line_id);
    auto& lines = entry_by_key(s.channel_lines, line.channel);
    lines.push_back(std::move(chat));
    if (lines.size() > kWindowChannelLines)
      lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(kWindowChannelLines));
  } else if (const auto* closed = std::get_if<ChannelClosed>(&news)) {
    // A closed channel loses its lines, seen ids, draft, list entry and, if chosen, the choice.
    erase_by_key(s.channel_seen_ids, closed->channel);
    erase_by_key(s.channel_lines, closed->channel);
    erase_by_key(s.channel_drafts, closed->channel);
    std::erase_if(s.channel_list, [&](const ChannelInfo& c) { return c.key == closed->channel; });
    if (s.chosen_channel && *s.chosen_channel == closed->channel) s.chosen_channel.reset();
  } else if (const auto* error = std::get_if<ChannelError>(&news)) {
    const auto asked = s.channel_request_time;
    // Any error consumes the request time, so only the first error after a request can be shown.
    s.channel_request_time.reset();
    // An instant ahead of now counts as less than 15 seconds ago.
    if (!asked || (now > *asked && now - *asked >= kChannelAnswerWindow)) return;
    std::string text(basics::trim_unicode_space(error->text));
    // A trimmed text that ends without one of the accepted closing marks gets a full stop.
    if (!(text.ends_with('.') || text.ends_with('!') || text.ends_with('?') || text.ends_with("\xE2\x80\xA6")))
      text += '.';
    // Text that is not showable is replaced by the fixed sentence, and the channels window opens
    // either way.
    s.channel_status_text = is_showable_message(text) ? text : std::string(kChannelChangeFailed);
    s.channels_window_open = true;
  }
}

void apply_link_event(SocialState& s, const net_client::LinkEvent& event, MonoClock::time_point now) {
  if (std::holds_alternative<net_client::LinkConnected>(event)) {
    s.link_connected = true;
    s.net.talk.connected = true;
    s.net.talk.reason.clear();
    // On connecting, the channel list is asked for and the last sent icon is forgotten.
    send_to_link(s, channel_request(ListChannels{}));
    s.last_icon_sent.reset();
    return;
  }
  if (const auto* down = std::get_if<net_client::LinkDisconnected>(&event)) {
    // Snapshot before the outbox marks lines ended, so boxes_let_go_of can tell which lines just
    // turned undelivered.
    const auto were_waiting = waiting_lines(s.outbox);
    outbox_link_ended(s.outbox);
    boxes_let_go_of(s, were_waiting);
    s.link_connected = false;
    s.net.talk.connected = false;
    s.net.talk.reason = down->reason;
    s.link_reason = down->reason;
    return;
  }
  // Past the two link-state kinds, the event is read as a message.
  const ServerMessage& m = std::get<net_client::LinkMessage>(event).message;
  if (const auto* together = std::get_if<Together>(&m)) {
    s.together_inbox.push_back(together->news);
  } else if (const auto* channel = std::get_if<Channel>(&m)) {
    // Own lines are confirmed before the window and the model take the news.
    confirm_own_channel_lines(s, channel->news);
    apply_channel_news_to_window(s, channel->news, now);
    reduce(s, m);
    net_client::apply_channel_news(s.net, channel->news);
  } else if (const auto* talk = std::get_if<Talk>(&m)) {
    confirm_own_group_line(s, talk->event);
    reduce(s, m);
    net_client::apply_talk_event(s.net, talk->event);
    net_client::apply_talk_event_aux(s.net.pages, talk->event);
  } else if (const auto* profile = std::get_if<Profile>(&m)) {
    reduce(s, m);
    net_client::apply_profile_news(s.net.talk, profile->news);
  } else {
    // A greeting's history may hold an earlier line with the same words: only
    // an own whisper the record takes as new is the echo of a waiting line.
    const bool added = reduce(s, m);
    if (const auto* whisper = std::get_if<WhisperLine>(&m); whisper && whisper->mine && added)
      outbox_confirm_whisper(s.outbox, whisper->code, whisper->text);
  }
}

// Runs the room part whenever a rooms receiver exists, even without a link.
void poll_social(SocialState& s, MonoClock::time_point now) {
  if (s.rooms_receiver) {
    apply_room_events(s);
    hand_over_room_lines(s);
  }
  // The link part needs both a sender and a receiver.
  if (!s.link_sender || !s.link_receiver) return;
  std::vector<net_client::LinkEvent> taken;
  while (auto event = s.link_receiver->try_receive()) taken.push_back(std::move(*event));
  for (const auto& event : taken) apply_link_event(s, event, now);
  // Expiry runs after the link events, with its own snapshot of waiting lines.
  const auto were_waiting = waiting_lines(s.outbox);
  outbox_expire(s.outbox, now);
  boxes_let_go_of(s, were_waiting);
}

}  // namespace brusk::app::social
