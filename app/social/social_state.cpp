/*
 * Makes fresh social states and puts client messages on the link; a message carrying a line the
 * player wrote also goes through the outbox, which keeps it until its echo and stops the same
 * words being sent twice.
 */
#include "app/social/social_state.h"

#include <fmt/format.h>

namespace brusk::app::social {

SocialState new_social_state(ChatPrefs prefs) {
  SocialState s;
  s.prefs = std::move(prefs);
  return s;
}

SocialState new_social_state() { return new_social_state(load_chat_settings()); }

std::string channel_key_text(const ChannelKey& key) {
  switch (key.kind) {
    case ChannelKey::Kind::World: return "World";
    case ChannelKey::Kind::Lfg: return "Lfg";
    case ChannelKey::Kind::Private: return fmt::format("Private({})", key.id);
  }
  // Reached only for a kind value outside the enum's cases.
  return "World";
}

bool send_to_link(const SocialState& social, ClientMessage message) {
  if (!social.link_sender) return false;
  return social.link_sender->send(std::move(message));
}

bool send_line_to_link(SocialState& social, ClientMessage message, MonoClock::time_point now) {
  auto line = outgoing_line_of(message);
  // The same words to the same place are still waiting for their echo, so nothing is sent.
  if (line && outbox_waiting(social.outbox, *line)) return false;
  if (!send_to_link(social, std::move(message))) return false;
  // Recorded only once the sender took the message; a dropped message leaves the outbox as it was.
  if (line) outbox_sent(social.outbox, std::move(*line), now);
  return true;
}

}  // namespace brusk::app::social
