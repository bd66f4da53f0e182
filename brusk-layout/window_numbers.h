#pragma once
// What a window that carries its own layout files keeps of their numbers:
// its record's fields by sheet key, and the record worked out again only
// when the registered layout files change.
#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string_view>

#include "brusk-layout/load.h"

namespace brusk::layout {

// One number of a window's record and its key in the sheet; a field of
// null is a key read some other way.
template <class T>
struct NumberField {
  std::string_view key;
  float T::*field;
};

// The keys of a field table, in its order.
template <class T, std::size_t N>
constexpr std::array<std::string_view, N> number_keys(const NumberField<T> (&fields)[N]) {
  std::array<std::string_view, N> keys{};
  for (std::size_t i = 0; i < N; ++i) keys[i] = fields[i].key;
  return keys;
}

// A value made from the registered layout files, made again only for a new
// source generation; any thread may ask.
template <class T>
class PerGeneration {
 public:
  template <class Make>
  T get(Make&& make) {
    const std::uint64_t generation = layout_source_generation();
    std::lock_guard guard(lock_);
    if (made_for_ != generation) {
      value_ = make();
      made_for_ = generation;
    }
    return value_;
  }

 private:
  std::mutex lock_;
  std::optional<std::uint64_t> made_for_;
  T value_{};
};

}  // namespace brusk::layout
