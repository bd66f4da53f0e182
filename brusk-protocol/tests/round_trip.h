#pragma once
// Round trips of every kind of a message variant, with the cuts and the
// extra bytes every reader must handle.
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <variant>

#include "brusk-protocol/tests/sample.h"

namespace brusk::protocol::testing {

template <class V, class Write, class Read>
void round_trip_every_kind(Write write, Read read) {
  for (std::size_t kind = 0; kind < std::variant_size_v<V>; ++kind) {
    for (std::uint64_t seed = 0; seed < 40; ++seed) {
      V message = sample_kind<V>(kind, seed);
      auto bytes = write(message);
      auto back = read(std::span<const std::uint8_t>(bytes));
      ASSERT_TRUE(back.has_value()) << "kind " << kind << " seed " << seed << ": " << wire_error_name(back.error());
      ASSERT_EQ(back->index(), kind);
      ASSERT_TRUE(*back == message) << "kind " << kind << " seed " << seed;
      EXPECT_EQ(write(*back), bytes);
      // Every strict prefix ends inside a value.
      for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        auto part = read(std::span<const std::uint8_t>(bytes.data(), cut));
        ASSERT_FALSE(part.has_value()) << "kind " << kind << " cut " << cut;
        ASSERT_EQ(part.error(), WireError::InputEnded) << "kind " << kind << " cut " << cut;
      }
      // Bytes after a complete message are ignored.
      auto longer = bytes;
      longer.push_back(0xFF);
      auto extra = read(std::span<const std::uint8_t>(longer));
      ASSERT_TRUE(extra.has_value() && *extra == message);
    }
  }
}

}  // namespace brusk::protocol::testing
