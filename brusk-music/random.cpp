/*
 * Keyed 64-bit hashing of a 16-byte message with SipHash-1-3 rounds, and a per-thread index picker
 * built on it. random_index keys itself once per thread from getrandom, hashes the wall clock's
 * nanoseconds under that key, and reduces the hash modulo n.
 */
#include "brusk-music/random.h"

#include <sys/random.h>

#include <chrono>
#include <cstring>

namespace brusk::music {

namespace {

// Callers pass only 13, 16, 17, 21 or 32, so neither shift reaches 64.
inline std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

struct SipState {
  std::uint64_t v0, v1, v2, v3;
  void round() {
    v0 += v1, v1 = rotl(v1, 13), v1 ^= v0, v0 = rotl(v0, 32);
    v2 += v3, v3 = rotl(v3, 16), v3 ^= v2;
    v0 += v3, v3 = rotl(v3, 21), v3 ^= v0;
    v2 += v1, v1 = rotl(v1, 17), v1 ^= v2, v2 = rotl(v2, 32);
  }
};

std::uint64_t load64(const std::uint8_t* p) {
  std::uint64_t x = 0;
  // Little-endian: p[0] ends up as the lowest byte, so bytes 01 00 00 00 00 00 00 00 give 1.
  for (int i = 7; i >= 0; --i) x = (x << 8) | p[i];
  return x;
}

}  // namespace

std::uint64_t siphash13(std::uint64_t k0, std::uint64_t k1, const std::uint8_t (&m)[16]) {
  SipState s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
             k1 ^ 0x7465646279746573ULL};
  // One round per 8-byte word, then three final rounds: the 1 and 3 of SipHash-1-3.
  for (int block = 0; block < 2; ++block) {
    const std::uint64_t w = load64(m + 8 * block);
    s.v3 ^= w;
    s.round();
    s.v0 ^= w;
  }
  // The message is always exactly 16 bytes, so the last block holds only the length, 16, in its
  // top byte.
  const std::uint64_t last = std::uint64_t{16} << 56;
  s.v3 ^= last;
  s.round();
  s.v0 ^= last;
  s.v2 ^= 0xff;
  for (int i = 0; i < 3; ++i) s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

std::size_t random_index(std::size_t n) {
  thread_local bool keyed = false;
  thread_local std::uint64_t keys[2] = {0, 0};
  if (!keyed) {
    std::uint8_t seed[16] = {};
    if (getrandom(seed, sizeof seed, 0) != sizeof seed) {
      const auto t = std::chrono::steady_clock::now().time_since_epoch().count();
      std::memcpy(seed, &t, sizeof t);
    }
    keys[0] = load64(seed);
    keys[1] = load64(seed + 8);
    keyed = true;
  }
  // Stepping k0 on each call keeps two calls in the same nanosecond from giving the same hash.
  const std::uint64_t k0 = keys[0]++, k1 = keys[1];
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const long long ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  const unsigned __int128 v = ns > 0 ? static_cast<unsigned __int128>(ns) : 0;
  std::uint8_t msg[16];
  for (int i = 0; i < 16; ++i) msg[i] = static_cast<std::uint8_t>(v >> (8 * i));
  // With n = 0 the divisor becomes 1, so the result is 0.
  return static_cast<std::size_t>(siphash13(k0, k1, msg) % (n == 0 ? 1 : n));
}

}  // namespace brusk::music
