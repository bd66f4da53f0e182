#pragma once
// Listen Together records: the party as the service sends it, an open slot
// found through an invite, the events the social poll hands the player and
// the requests the player queues for the social link.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "brusk-protocol/client_message.h"
#include "brusk-protocol/server_message.h"

namespace brusk::music {

struct TogetherListener {
  std::string name;
  std::uint32_t number = 0;
  bool operator==(const TogetherListener&) const = default;
};

struct TogetherSong {
  std::string id;  // empty: nothing plays
  std::string title;
  std::uint64_t position_ms = 0;
  std::uint16_t rate = 1000;
  bool playing = false;
  std::uint64_t changed_at = 0;  // service clock, ms
  std::uint64_t sent_at = 0;     // service clock, ms
  std::uint32_t by = 0;
  bool operator==(const TogetherSong&) const = default;
};

inline constexpr std::uint8_t kSuggestionWaiting = 255;
struct TogetherSuggestion {
  std::string playlist;
  std::vector<std::string> songs;
  std::uint32_t from = 0;
  std::uint8_t state = kSuggestionWaiting;  // 0 queued, 1 next, 2 playing now, 3 passed
  bool operator==(const TogetherSuggestion&) const = default;
};

struct TogetherInvite {
  std::string code;
  std::uint64_t value = 0;
  bool operator==(const TogetherInvite&) const = default;
};

struct TogetherParty {
  std::vector<TogetherListener> listeners;
  std::vector<std::string> queue;
  std::vector<TogetherSuggestion> suggestions;
  std::optional<TogetherSong> current;
  std::optional<TogetherInvite> invite;
  std::uint64_t spare = 0;
  std::uint32_t you = 0;
  std::uint32_t host = 0;
  bool ignore = false;
  bool everyone_controls = false;
  bool operator==(const TogetherParty&) const = default;
};

struct TogetherOpening {
  std::string party;
  std::string listener_name;
  std::string note;
  std::string listening_to;
  bool ignore = false;
  std::uint8_t people = 0;
  bool operator==(const TogetherOpening&) const = default;
};

namespace together_event {
struct Party {
  TogetherParty party;
};
struct Opening {
  TogetherOpening opening;
};
struct Left {
  bool flag = false;
};
struct Error {
  std::uint8_t code = 0;
};
}  // namespace together_event
using TogetherEvent =
    std::variant<together_event::Party, together_event::Opening, together_event::Left, together_event::Error>;

// The requests are the social link's own Listen Together records.
using TogetherRequest = protocol::TogetherRequest;

// The event a server message of kind 16 carries.
TogetherEvent together_event_from(const protocol::Together& message);

// What the party window calls the song that plays: the title it was sent
// with, else its id (never the catalog's title: the sender chose to send
// none); none while the party has no current song.
std::optional<std::string> party_song_name(const TogetherParty& party);

// The notice for a refusal code, empty past 8.
std::string together_error_text(std::uint8_t code);

}  // namespace brusk::music
