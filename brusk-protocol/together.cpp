/*
 * Computes the live play position of a Listen Together party with saturating arithmetic, tells
 * whether a new state moves the clock, and finds invite links in chat text.
 */
#include "brusk-protocol/together.h"

#include "brusk-protocol/text.h"

namespace brusk::protocol {

namespace {
std::uint64_t sat_add(std::uint64_t a, std::uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }
std::uint64_t sat_mul(std::uint64_t a, std::uint64_t b) {
  if (a != 0 && b > UINT64_MAX / a) return UINT64_MAX;
  return a * b;
}
}  // namespace

std::uint64_t party_position_ms(const PartyNowPlaying& now, std::uint64_t ms_since_arrival) {
  if (!now.playing) return now.position;
  // lag is how far the service clock had run past the position time when the state was sent; an
  // earlier service time counts as 0.
  std::uint64_t lag = now.service_time > now.position_time ? now.service_time - now.position_time : 0;
  std::uint64_t elapsed = sat_add(lag, ms_since_arrival);
  // Multiplying before dividing keeps rates finer than 1000 exact: 2000 ms at rate 500 adds 2000 ×
  // 500 / 1000 = 1000 ms.
  return sat_add(now.position, sat_mul(elapsed, now.rate) / 1000);
}

bool party_state_moves(const PartyNowPlaying& before, const PartyNowPlaying& after) {
  return before.song != after.song || before.position_time != after.position_time;
}

std::optional<TogetherLink> find_together_link(std::string_view text) {
  // ascii_lower keeps every byte position, so indices in the lowered copy match the text, and the
  // code comes back lower-case.
  const std::string lowered = ascii_lower(text);
  const std::string_view prefixes[] = {"listen-together:", "watch-together:"};
  for (std::uint8_t kind = 0; kind < 2; ++kind) {
    // Only the first occurrence of each prefix is checked.
    std::size_t at = lowered.find(prefixes[kind]);
    if (at == std::string::npos) continue;
    std::size_t start = at + prefixes[kind].size();
    std::size_t end = start;
    while (end < lowered.size() &&
           ((lowered[end] >= '0' && lowered[end] <= '9') || (lowered[end] >= 'a' && lowered[end] <= 'f')))
      ++end;
    // A run of hex digits longer than 32 is refused, not cut.
    if (end - start == 32) return TogetherLink{kind, lowered.substr(start, 32)};
  }
  return std::nullopt;
}

}  // namespace brusk::protocol
