#pragma once
// The music player's pseudo-random picks.
#include <cstddef>
#include <cstdint>

namespace brusk::music {

// SipHash-1-3 of a 16-byte message with the key (k0, k1).
std::uint64_t siphash13(std::uint64_t k0, std::uint64_t k1, const std::uint8_t (&message)[16]);

// An index in 0 .. n - 1 (0 when n is 0): SipHash-1-3 of the clock's
// nanoseconds, keyed per thread from the system random source.
std::size_t random_index(std::size_t n);

}  // namespace brusk::music
