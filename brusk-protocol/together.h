#pragma once
// Listen Together: the party records of server message kind 16, the shared
// play position, and the invite links found in chat text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "brusk-protocol/wire.h"

namespace brusk::protocol {

struct PartyNowPlaying {
  std::string song;
  std::uint64_t position = 0;  // ms at position_time
  bool playing = false;
  std::uint16_t rate = 1000;  // thousandths
  std::string second_text;
  std::uint32_t count = 0;
  std::uint64_t position_time = 0;  // service clock, ms
  std::uint64_t service_time = 0;   // service clock, ms
  BRUSK_RECORD(PartyNowPlaying, song, position, playing, rate, second_text, count, position_time, service_time);
};

struct SuggestionWaiting {
  BRUSK_RECORD(SuggestionWaiting);
};
struct SuggestionAnswered {
  Choice<4> answer;  // 0 queue, 1 play next, 2 play instead, 3 no thanks
  BRUSK_RECORD(SuggestionAnswered, answer);
};

struct PartySuggestion {
  std::uint32_t listener = 0;
  std::string playlist;
  std::vector<std::string> songs;
  std::variant<SuggestionWaiting, SuggestionAnswered> state;
  BRUSK_RECORD(PartySuggestion, listener, playlist, songs, state);
};

struct PartyLast {
  std::string text;
  std::uint64_t number = 0;
  BRUSK_RECORD(PartyLast, text, number);
};

// Where the party's song stands, in ms: `ms_since_arrival` after the state
// arrived. Sums and products saturate instead of wrapping.
std::uint64_t party_position_ms(const PartyNowPlaying& now, std::uint64_t ms_since_arrival);

// The arrival moment is renewed only when a state names another song or
// another position time.
bool party_state_moves(const PartyNowPlaying& before, const PartyNowPlaying& after);

struct TogetherLink {
  std::uint8_t kind = 0;  // 0 listen-together, 1 watch-together
  std::string code;       // 32 lower-case hexadecimal digits
  bool operator==(const TogetherLink&) const = default;
};
std::optional<TogetherLink> find_together_link(std::string_view text);

}  // namespace brusk::protocol
