#include "brusk-net-client/social_model.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string_view>

namespace brusk::net_client {

using namespace protocol;

namespace {

WhisperMark mark_of(const WhisperLine& m) {
  return WhisperMark{m.time, m.mine, std::hash<std::string_view>{}(m.text)};
}

// Whether a whisper of the link now open repeats a line shown before that
// link, its greeting's history; the mark it matched is used up. The first
// whisper of a conversation on a link takes what was shown so far as that
// link's history to match.
bool repeats_history(ShownWhispers& shown, std::uint64_t link, const WhisperMark& mark) {
  if (shown.link != link) {
    shown.link = link;
    shown.earlier = shown.marks;
    shown.earlier_shown_before = shown.shown_before;
    shown.earlier_newest.reset();
    if (shown.shown_before > 0) shown.earlier_newest = shown.shown_before - 1;
    if (!shown.marks.empty()) shown.earlier_newest = std::max(shown.earlier_newest.value_or(0), shown.marks.back().time);
  }
  // Newer than all that was shown before the link: it came live.
  if (!shown.earlier_newest || mark.time > *shown.earlier_newest) return false;
  if (mark.time < shown.earlier_shown_before) return true;
  const auto it = std::lower_bound(shown.earlier.begin(), shown.earlier.end(), mark);
  if (it == shown.earlier.end() || *it != mark) return false;
  shown.earlier.erase(it);
  return true;
}

void remember_shown(ShownWhispers& shown, const WhisperMark& mark) {
  if (mark.time < shown.shown_before) return;
  shown.marks.insert(std::upper_bound(shown.marks.begin(), shown.marks.end(), mark), mark);
  // The oldest second goes whole, so that every greeting line up to it
  // counts as shown; none of that second is matched one by one any more.
  while (shown.marks.size() > kConversationLines) {
    const std::uint64_t oldest = shown.marks.front().time;
    const auto end = std::find_if(shown.marks.begin(), shown.marks.end(),
                                  [&](const WhisperMark& m) { return m.time != oldest; });
    shown.marks.erase(shown.marks.begin(), end);
    shown.shown_before = oldest == UINT64_MAX ? oldest : oldest + 1;
  }
}

}  // namespace

// The same nine sentences as the service's refusal reasons.
std::string_view social_error_text(std::uint8_t code) { return refusal_text(code); }

bool apply_social_message(SocialModel& model, const ServerMessage& message, const PlaceKey& open_place,
                          const std::vector<std::string>& open_tab_codes) {
  if (const auto* m = std::get_if<Welcome>(&message)) {
    model.own_code = m->friend_code;
    model.own_name = m->own_name;
    ++model.links;  // a greeting: the whisper history follows
  } else if (const auto* m = std::get_if<FriendList>(&message)) {
    // A refresh keeps what is known of those still listed: a friend in a
    // game stays there until the service says otherwise.
    auto unlisted = [&](const auto& e) {
      return std::none_of(m->friends.begin(), m->friends.end(), [&](const FriendEntry& f) { return f.code == e.first; });
    };
    std::erase_if(model.presence, unlisted);
    std::erase_if(model.looks, unlisted);
    model.friend_list = *m;
  } else if (const auto* m = std::get_if<FriendState>(&message)) {
    model.presence[m->code] = static_cast<std::uint8_t>(m->state.value);
  } else if (const auto* m = std::get_if<WhisperLine>(&message)) {
    ChatLine line;
    line.sender = m->mine ? model.own_code : m->code;
    line.sender_display = m->mine ? model.own_name : m->name;
    line.text = m->text;
    line.line_value = m->time;
    line.mine = m->mine;
    ShownWhispers& shown = model.shown[m->code];
    const WhisperMark mark = mark_of(*m);
    if (repeats_history(shown, model.links, mark)) return false;
    remember_shown(shown, mark);
    auto& lines = model.conversations[m->code];
    lines.push_back(std::move(line));
    if (lines.size() > kConversationLines)
      lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(kConversationLines));
    // Lines trimmed away unread are not counted: the count is of what shows.
    const auto theirs =
        static_cast<std::uint64_t>(std::count_if(lines.begin(), lines.end(), [](const ChatLine& l) { return !l.mine; }));
    if (auto u = model.unread.find(m->code); u != model.unread.end() && u->second > theirs) {
      if (theirs == 0) model.unread.erase(u);
      else u->second = theirs;
    }
    if (m->mine) return true;
    if (open_place.tag == PlaceKey::Whispers && open_place.text == m->code) return true;
    if (std::find(open_tab_codes.begin(), open_tab_codes.end(), m->code) != open_tab_codes.end()) return true;
    std::uint64_t& unread = model.unread[m->code];
    unread = std::min(unread + 1, theirs);
  } else if (const auto* m = std::get_if<Refusal>(&message)) {
    model.error_code = static_cast<std::uint8_t>(m->reason.value);
  } else if (const auto* m = std::get_if<FriendDetail>(&message)) {
    model.looks[m->code] = FriendLook{m->byte, m->text};
  } else if (const auto* m = std::get_if<NamePairs>(&message)) {
    model.text_pairs = m->pairs;
  } else if (std::holds_alternative<ReportTaken>(message)) {
    model.status_text = std::string(kReportTakenText);
  } else if (const auto* m = std::get_if<StatusText>(&message)) {
    model.status_text = m->text;
  } else if (const auto* m = std::get_if<Favourites>(&message)) {
    model.favourites = std::set<std::string>(m->codes.begin(), m->codes.end());
  }
  return true;
}

const FriendEntry* find_friend(const SocialModel& model, std::string_view code) {
  if (!model.friend_list) return nullptr;
  for (const auto& f : model.friend_list->friends)
    if (f.code == code) return &f;
  return nullptr;
}

std::string friend_name_or_code(const SocialModel& model, std::string_view code) {
  const FriendEntry* f = find_friend(model, code);
  return f ? f->name : std::string(code);
}

}  // namespace brusk::net_client
