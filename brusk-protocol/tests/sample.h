/*
 * Builds varied sample values for the wire round-trip tests. Filler keeps one 64-bit state,
 * advances it with a linear congruential step and hands out its upper bits. fill picks a rule by
 * the value's type at compile time and recurses into optionals, lists, arrays, variants and
 * records through their fields(). sample_kind seeds a filler from the kind and the seed and fills
 * the alternative at the requested index, so the same pair always gives the same value.
 */
#pragma once
// Fills any wire type with varied, non-default values, so that round trips
// exercise every field; the seed also picks which kind a choice takes.
#include <cstdint>
#include <string>

#include "brusk-protocol/wire.h"

namespace brusk::protocol::testing {

struct Filler {
  std::uint64_t n;
  std::uint64_t next() {
    n = n * 6364136223846793005ull + 1442695040888963407ull;
    // Only the upper bits are handed out, because the lowest bits of such a step repeat with short
    // periods.
    return n >> 17;
  }

  template <class T>
  void fill(T& v) {
    if constexpr (std::is_same_v<T, bool>) {
      v = next() & 1;
    } else if constexpr (std::is_same_v<T, std::uint8_t>) {
      v = static_cast<std::uint8_t>(next());
    } else if constexpr (std::is_same_v<T, std::uint16_t>) {
      v = static_cast<std::uint16_t>(next());
    } else if constexpr (std::is_same_v<T, std::uint32_t>) {
      // The random right shift spreads values over all magnitudes, so both short and long varint
      // forms appear.
      v = static_cast<std::uint32_t>(next() >> (next() % 32));
    } else if constexpr (std::is_same_v<T, std::uint64_t>) {
      v = (next() << 20 ^ next()) >> (next() % 64);
    } else if constexpr (std::is_same_v<T, float>) {
      // Multiples of 1/8 below 125 are exact in a float, so values read back compare equal.
      v = static_cast<float>(next() % 1000) / 8.0f;
    } else if constexpr (std::is_same_v<T, std::string>) {
      static const char* const kTexts[] = {"", "abc", "Rook", "h\xC3\xA9llo", "\xF0\x9F\x91\x8F clap", "a|b"};
      v = kTexts[next() % 6];
    } else if constexpr (std::is_same_v<T, ChannelKey>) {
      // Only a private key gets an id; the other kinds keep 0.
      v = ChannelKey{static_cast<ChannelKey::Kind>(next() % 3), 0};
      if (v.kind == ChannelKey::Kind::Private) v.id = next();
    } else if constexpr (std::is_enum_v<T>) {
      v = static_cast<T>(next() % choice_count(T{}));
    } else if constexpr (is_choice<T>::value) {
      // The lambda deduces N from a null Choice<N> pointer, which keeps the value below the
      // choice's count.
      v.value = static_cast<std::uint32_t>(next() % [] <std::uint32_t N>(Choice<N>*) { return N; }(static_cast<T*>(nullptr)));
    } else if constexpr (is_std_optional<T>::value) {
      // The optional is present two times in three.
      if (next() % 3 != 0) fill(v.emplace());
      else v.reset();
    } else if constexpr (is_std_vector<T>::value) {
      v.clear();
      // Zero to two items, enough to exercise both empty and non-empty counts.
      std::size_t count = next() % 3;
      for (std::size_t i = 0; i < count; ++i) fill(v.emplace_back());
    } else if constexpr (is_std_array<T>::value) {
      for (auto& item : v) fill(item);
    } else if constexpr (is_std_variant<T>::value) {
      fill_variant(v, next() % std::variant_size_v<T>, std::make_index_sequence<std::variant_size_v<T>>{});
    } else {
      std::apply([&](auto&... f) { (fill(f), ...); }, v.fields());
    }
  }

  template <class V, std::size_t... I>
  void fill_variant(V& v, std::size_t index, std::index_sequence<I...>) {
    ((index == I ? (fill(v.template emplace<I>()), 0) : 0), ...);
  }

  // A value whose top-level choice is `index`.
  template <class V, std::size_t... I>
  void fill_kind(V& v, std::size_t index, std::index_sequence<I...>) {
    fill_variant(v, index, std::index_sequence<I...>{});
  }
};

template <class V>
V sample_kind(std::size_t index, std::uint64_t seed) {
  V v;
  // Mixing the kind into the seed gives each kind its own sequence for the same seed.
  Filler f{seed * 7919 + index};
  f.fill_kind(v, index, std::make_index_sequence<std::variant_size_v<V>>{});
  return v;
}

inline std::vector<std::uint8_t> bytes_of(std::initializer_list<int> list) {
  std::vector<std::uint8_t> out;
  for (int b : list) out.push_back(static_cast<std::uint8_t>(b));
  return out;
}

}  // namespace brusk::protocol::testing
