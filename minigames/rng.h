#pragma once
// The games' random sources: xorshift64* streams seeded through the
// SplitMix64 finaliser, one stream per purpose so that drawing for one never
// moves another.
#include <cstdint>

namespace brusk::minigames {

inline constexpr std::uint64_t kGolden = 0x9E3779B97F4A7C15ull;
inline constexpr std::uint64_t kXorshiftMultiplier = 0x2545F4914F6CDD1Dull;

// The SplitMix64 finalising step of an already offset value.
constexpr std::uint64_t splitmix_finalise(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// SplitMix64 of x: the finaliser of x + the golden ratio constant.
constexpr std::uint64_t splitmix64(std::uint64_t x) { return splitmix_finalise(x + kGolden); }

// A stream seed from SplitMix64; a state of 0 would stay 0 for ever, so the
// multiplier stands in for it.
constexpr std::uint64_t stream_seed(std::uint64_t x) {
  const std::uint64_t s = splitmix64(x);
  return s == 0 ? kXorshiftMultiplier : s;
}

// One xorshift64* draw: advances the state and gives the output.
constexpr std::uint64_t xorshift_next(std::uint64_t& state) {
  state ^= state >> 12;
  state ^= state << 25;
  state ^= state >> 27;
  return state * kXorshiftMultiplier;
}

// A uniform number in [0, 1) from the output's top 53 bits.
inline double uniform(std::uint64_t& state) { return double(xorshift_next(state) >> 11) * 0x1.0p-53; }

// int(u x n): truncated, at most n - 1 (n at least 1).
inline std::uint64_t pick(std::uint64_t& state, std::uint64_t n) {
  const double v = uniform(state) * double(n);
  if (n == 0) return 0;
  return v >= double(n - 1) ? n - 1 : std::uint64_t(v);
}

// Nanoseconds since 1970 from the system clock, reduced modulo 2^64; 1 when
// the clock reads earlier than 1970.
std::uint64_t clock_nanos();

// A source seeded from the clock the way the games' effects and Runner seeds
// are: SplitMix64 of (t XOR salt).
inline std::uint64_t clock_seed(std::uint64_t t, std::uint64_t salt) { return splitmix64(t ^ salt); }

}  // namespace brusk::minigames
