/*
 * Turns the social protocol's Listen Together messages into the player's records:
 * together_event_from picks the event by the alternative a message carries, party_from copies a
 * party state field by field, and two helpers give the window's song name and refusal notice.
 */
#include "brusk-music/together.h"

namespace brusk::music {

namespace {

TogetherParty party_from(const protocol::PartyState& s) {
  TogetherParty p;
  p.spare = s.first_number;
  // Only kind 1 sets ignore; every other value leaves it false.
  p.ignore = s.kind.value == 1;
  p.host = s.host_number;
  p.you = s.own_number;
  p.everyone_controls = s.everyone_controls;
  for (const auto& l : s.listeners) p.listeners.push_back({l.name, l.number});
  if (s.playing) {
    const auto& n = *s.playing;
    // Filled by position, so the order of TogetherSong's fields decides where each value lands:
    // song to id, second_text to title, position_time to changed_at, service_time to sent_at,
    // count to by.
    p.current = TogetherSong{n.song, n.second_text, n.position, n.rate, n.playing, n.position_time, n.service_time, n.count};
  }
  p.queue = s.queue;
  for (const auto& g : s.suggestions) {
    TogetherSuggestion t{g.playlist, g.songs, g.listener, kSuggestionWaiting};
    // An unanswered suggestion keeps kSuggestionWaiting; an answered one takes the answer value
    // cut to 8 bits.
    if (const auto* a = std::get_if<protocol::SuggestionAnswered>(&g.state)) t.state = static_cast<std::uint8_t>(a->answer.value);
    p.suggestions.push_back(std::move(t));
  }
  if (s.last) p.invite = TogetherInvite{s.last->text, s.last->number};
  return p;
}

}  // namespace

TogetherEvent together_event_from(const protocol::Together& message) {
  return std::visit(
      [](const auto& news) -> TogetherEvent {
        using T = std::decay_t<decltype(news)>;
        if constexpr (std::is_same_v<T, protocol::PartyState>) {
          return together_event::Party{party_from(news)};
        } else if constexpr (std::is_same_v<T, protocol::PartySong>) {
          // text; choice(2); text; byte; text; text
          return together_event::Opening{TogetherOpening{news.first_text, news.second_text, news.third_text,
                                                         news.fourth_text, news.kind.value == 1, news.byte}};
        } else if constexpr (std::is_same_v<T, protocol::PartyLeft>) {
          return together_event::Left{news.value.value == 1};
        } else {
          // Every alternative not matched above lands here, so each must have a reason field.
          return together_event::Error{static_cast<std::uint8_t>(news.reason.value)};
        }
      },
      message.news);
}

std::optional<std::string> party_song_name(const TogetherParty& party) {
  if (!party.current) return std::nullopt;
  // An id that is itself empty comes back as an empty string, not none.
  return party.current->title.empty() ? party.current->id : party.current->title;
}

std::string together_error_text(std::uint8_t code) { return std::string(protocol::party_refusal_text(code)); }

}  // namespace brusk::music
