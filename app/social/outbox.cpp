/*
 * Keeps outgoing lines in a vector in send order. outgoing_line_of turns a client message into a
 * line, and outbox_sent appends it with a fresh id or revives a matching undelivered one. The
 * confirm functions remove the oldest match when the echo arrives. outbox_link_ended and
 * outbox_expire mark waiting lines undelivered with a reason, and outbox_resent moves a line to
 * the end so the per-conversation lists, which filter in vector order, show it as newest.
 */
#include "app/social/outbox.h"

#include <algorithm>

namespace brusk::app::social {

namespace {

// Removes only the first match in vector order, the oldest line, so two identical lines sent in a
// row are confirmed one echo at a time; an undelivered line still matches, so a late echo clears
// it.
template <class Match>
bool confirm(Outbox& outbox, Match match) {
  auto it = std::find_if(outbox.lines.begin(), outbox.lines.end(), match);
  if (it == outbox.lines.end()) return false;
  outbox.lines.erase(it);
  return true;
}

// A line without a group place never matches, whatever its channel or code.
bool same_group_channel(const OutgoingLine& l, std::uint64_t group, std::uint64_t channel) {
  return l.group && l.group->group == group && l.group->channel == channel;
}

// A whisper is a line with neither channel nor group set; its code alone names the friend.
bool whisper_to(const OutgoingLine& l, std::string_view code) { return !l.channel && !l.group && l.code == code; }

OutgoingLine* find_line(Outbox& outbox, std::uint64_t id) {
  for (auto& line : outbox.lines)
    if (line.id == id) return &line;
  return nullptr;
}

}  // namespace

// Only say requests in private channels become lines; other channel kinds and other requests give
// none and are never tracked.
std::optional<OutgoingLine> outgoing_line_of(const protocol::ClientMessage& message) {
  if (const auto* w = std::get_if<protocol::Whisper>(&message)) {
    OutgoingLine line;
    line.code = w->to;
    line.text = w->text;
    return line;
  }
  if (const auto* c = std::get_if<protocol::ChannelRequestMessage>(&message)) {
    const auto* say = std::get_if<protocol::SayInChannel>(&c->request);
    if (!say || say->channel.kind != protocol::ChannelKey::Kind::Private) return std::nullopt;
    OutgoingLine line;
    line.channel = say->channel;
    line.text = say->text;
    return line;
  }
  if (const auto* g = std::get_if<protocol::GroupRequestMessage>(&message)) {
    const auto* say = std::get_if<protocol::SayInGroup>(&g->request);
    if (!say) return std::nullopt;
    OutgoingLine line;
    line.group = GroupPlace{say->group, say->channel, say->reply, say->everyone};
    line.text = say->text;
    return line;
  }
  return std::nullopt;
}

protocol::ClientMessage outgoing_message(const OutgoingLine& line) {
  if (line.group)
    return protocol::group_request(
        protocol::SayInGroup{line.group->group, line.group->channel, line.text, line.group->reply, line.group->everyone});
  if (line.channel) return protocol::channel_request(protocol::SayInChannel{*line.channel, line.text});
  return protocol::Whisper{line.code, line.text};
}

// Channel, group, code and text must all match. A group line with the same words but another reply
// or everyone flag is a new line, because GroupPlace compares all four fields.
void outbox_sent(Outbox& outbox, OutgoingLine line, OutboxClock::time_point now) {
  for (const auto& l : outbox.lines)
    if (l.undelivered && l.channel == line.channel && l.group == line.group && l.code == line.code &&
        l.text == line.text) {
      outbox_resent(outbox, l.id, now);
      return;
    }
  line.id = outbox.next_id++;
  line.sent_at = now;
  line.undelivered = false;
  line.reason = {};
  outbox.lines.push_back(std::move(line));
}

bool outbox_resent(Outbox& outbox, std::uint64_t id, OutboxClock::time_point now) {
  OutgoingLine* line = find_line(outbox, id);
  if (!line) return false;
  line->sent_at = now;
  line->undelivered = false;
  line->reason = {};
  // Sent again, it is the newest line of its conversation.
  std::stable_partition(outbox.lines.begin(), outbox.lines.end(), [id](const OutgoingLine& l) { return l.id != id; });
  return true;
}

void outbox_forget(Outbox& outbox, std::uint64_t id) {
  std::erase_if(outbox.lines, [id](const OutgoingLine& l) { return l.id == id; });
}

bool outbox_waiting(const Outbox& outbox, const OutgoingLine& line) {
  if (!line.channel && !line.group) return false;
  return std::any_of(outbox.lines.begin(), outbox.lines.end(), [&](const OutgoingLine& l) {
    // An undelivered line does not block, so its words can be sent again. For group lines, only
    // group and channel are compared here; reply and everyone are not.
    if (l.undelivered || l.text != line.text) return false;
    if (line.group) return same_group_channel(l, line.group->group, line.group->channel);
    return l.channel == line.channel;
  });
}

bool outbox_confirm_whisper(Outbox& outbox, std::string_view code, std::string_view text) {
  return confirm(outbox, [&](const OutgoingLine& l) { return whisper_to(l, code) && l.text == text; });
}

bool outbox_confirm_channel(Outbox& outbox, const protocol::ChannelKey& channel, std::string_view text) {
  return confirm(outbox, [&](const OutgoingLine& l) { return l.channel == channel && l.text == text; });
}

bool outbox_confirm_group(Outbox& outbox, std::uint64_t group, std::uint64_t channel, std::string_view text) {
  return confirm(outbox,
                 [&](const OutgoingLine& l) { return same_group_channel(l, group, channel) && l.text == text; });
}

void outbox_link_ended(Outbox& outbox) {
  for (auto& line : outbox.lines) {
    // A line already undelivered keeps its first reason, so an expired line is not relabelled when
    // the link later ends.
    if (line.undelivered) continue;
    line.undelivered = true;
    line.reason = kLinkEndedFirst;
  }
}

// For example, with lines sent at 0 s and 10 s and now at 12 s, they are due at 15 s and 25 s, and
// 3 s is returned. At 16 s the first is marked and 9 s is returned.
std::optional<OutboxClock::duration> outbox_expire(Outbox& outbox, OutboxClock::time_point now) {
  std::optional<OutboxClock::duration> next;
  for (auto& line : outbox.lines) {
    if (line.undelivered) continue;
    const auto due = line.sent_at + kDeliveryDeadline;
    if (now >= due) {
      line.undelivered = true;
      line.reason = kNotConfirmed;
    } else if (!next || due - now < *next) {
      next = due - now;
    }
  }
  return next;
}

std::vector<const OutgoingLine*> outbox_whispers(const Outbox& outbox, std::string_view code) {
  std::vector<const OutgoingLine*> out;
  for (const auto& line : outbox.lines)
    if (whisper_to(line, code)) out.push_back(&line);
  return out;
}

std::vector<const OutgoingLine*> outbox_channel(const Outbox& outbox, const protocol::ChannelKey& channel) {
  std::vector<const OutgoingLine*> out;
  for (const auto& line : outbox.lines)
    if (line.channel == channel) out.push_back(&line);
  return out;
}

std::vector<const OutgoingLine*> outbox_group(const Outbox& outbox, std::uint64_t group, std::uint64_t channel) {
  std::vector<const OutgoingLine*> out;
  for (const auto& line : outbox.lines)
    if (same_group_channel(line, group, channel)) out.push_back(&line);
  return out;
}

}  // namespace brusk::app::social
