/*
 * Tests the server message reader and writer. Every kind round-trips through the shared helper,
 * and nested news kinds survive a write and a read. Hand-built byte strings pin down the tag
 * numbers, the refused values and the sizes.
 */
#include <gtest/gtest.h>

#include "brusk-protocol/server_message.h"
#include "brusk-protocol/tests/round_trip.h"
#include "brusk-protocol/tests/sample.h"

namespace brusk::protocol {
namespace {

using testing::bytes_of;
using testing::round_trip_every_kind;
using testing::sample_kind;

// Reads a message from literal bytes, each int narrowed to one byte.
std::expected<ServerMessage, WireError> server(std::initializer_list<int> b) {
  auto bytes = bytes_of(b);
  return read_server_message(bytes);
}

TEST(ServerMessages, EveryKindRoundTripsAndEveryPrefixFails) {
  round_trip_every_kind<ServerMessage>([](const ServerMessage& m) { return write_server_message(m); },
                                       [](std::span<const std::uint8_t> b) { return read_server_message(b); });
}

TEST(ServerMessages, NestedKindsRoundTrip) {
  for (std::uint64_t seed = 0; seed < 8; ++seed) {
    for (std::size_t k = 0; k < std::variant_size_v<TalkEvent>; ++k) {
      ServerMessage m = Talk{sample_kind<TalkEvent>(k, seed)};
      auto back = read_server_message(write_server_message(m));
      ASSERT_TRUE(back.has_value()) << k;
      EXPECT_TRUE(*back == m) << k;
    }
    // Only the first five channel news kinds and the first four profile and together kinds are
    // sampled here.
    for (std::size_t k = 0; k < 5; ++k) {
      ServerMessage m = Channel{sample_kind<ChannelNews>(k, seed)};
      EXPECT_TRUE(*read_server_message(write_server_message(m)) == m);
    }
    for (std::size_t k = 0; k < 4; ++k) {
      ServerMessage p = Profile{sample_kind<ProfileNews>(k, seed)};
      EXPECT_TRUE(*read_server_message(write_server_message(p)) == p);
      ServerMessage t = Together{sample_kind<TogetherNews>(k, seed)};
      EXPECT_TRUE(*read_server_message(write_server_message(t)) == t);
    }
  }
}

TEST(ServerMessages, WorkedBytes) {
  // Bytes after a complete message are ignored.
  EXPECT_TRUE(std::holds_alternative<PassRenewal>(*server({0x04})));
  EXPECT_TRUE(std::holds_alternative<PassRenewal>(*server({0x04, 0x99, 0x00})));
  EXPECT_TRUE(std::holds_alternative<ReportTaken>(*server({0x0C})));
  // A first byte past the last kind is refused, and empty input counts as cut short.
  EXPECT_EQ(server({0x12}).error(), WireError::BadVariant);
  EXPECT_EQ(server({}).error(), WireError::InputEnded);
  // A refusal reason is a choice that accepts 8 but not 9.
  EXPECT_EQ(std::get<Refusal>(*server({0x05, 0x08})).reason.value, 8u);
  EXPECT_EQ(refusal_text(8), "Too many reports: try again later.");
  EXPECT_EQ(server({0x05, 0x09}).error(), WireError::BadVariant);
  // A friend state is a three-byte text followed by a state choice; 3 is accepted and 4 is
  // refused.
  EXPECT_EQ(server({0x02, 0x03, 0x61, 0x62, 0x63, 0x04}).error(), WireError::BadVariant);
  auto state = std::get<FriendState>(*server({0x02, 0x03, 0x61, 0x62, 0x63, 0x03}));
  EXPECT_EQ(state.code, "abc");
  EXPECT_EQ(state.state.value, 3u);
  // Kind 0x0A wraps channel news. News kind 3 holds a channel key, here tag 2 plus id 7 for a
  // private channel, and a key tag of 3 is refused.
  auto closed = std::get<ChannelClosed>(std::get<Channel>(*server({0x0A, 0x03, 0x02, 0x07})).news);
  EXPECT_EQ(closed.channel, ChannelKey::private_channel(7));
  EXPECT_EQ(server({0x0A, 0x03, 0x03}).error(), WireError::BadVariant);
  // Three one-byte texts are followed by a flag byte of 2, which is neither 0 nor 1.
  EXPECT_EQ(server({0x03, 0x01, 'a', 0x01, 'b', 0x01, 'c', 0x05, 0x02}).error(), WireError::BadBool);
  // This byte is taken raw, so 0xFE is kept.
  auto detail = std::get<FriendDetail>(*server({0x06, 0x01, 'a', 0xFE, 0x00}));
  EXPECT_EQ(detail.byte, 0xFE);
  // A FloatBatch of one record with a small id is 20 bytes.
  ServerMessage batch = FloatBatch{{FloatRecord{5, {1, 2, 3, 4}, true}}};
  // The 20 bytes are the kind tag, the count, the id, four 4-byte floats and the flag: 1 + 1 + 1 +
  // 16 + 1.
  EXPECT_EQ(write_server_message(batch).size(), 20u);
}

TEST(TalkEvents, WorkedBytes) {
  // Reads a talk event straight from a reader, outside any server message.
  auto talk = [](std::initializer_list<int> b) -> std::expected<TalkEvent, WireError> {
    auto bytes = bytes_of(b);
    WireReader r{std::span<const std::uint8_t>(bytes)};
    return read_talk_event(r);
  };
  EXPECT_TRUE(std::holds_alternative<RefusalCleared>(*talk({0x17})));
  // Refusal codes run up to 0x13. A code of 0x14 is refused, and so is talk tag 0x19.
  auto refused = std::get<Refused>(*talk({0x18, 0x13}));
  EXPECT_EQ(talk_refusal_text(refused.code.value), "That line was blocked by the chat guard.");
  EXPECT_EQ(talk({0x18, 0x14}).error(), WireError::BadVariant);
  EXPECT_EQ(talk({0x19}).error(), WireError::BadVariant);
  EXPECT_EQ(std::get<GroupDropped>(*talk({0x0C, 0x2A})).group_id, 42u);
  // A group-dropped event without its id is cut short.
  EXPECT_EQ(talk({0x0C}).error(), WireError::InputEnded);
  // Four zero bytes give empty groups and invites and a main guild id of 0.
  auto groups = std::get<Groups>(*talk({0x00, 0x00, 0x00, 0x00}));
  EXPECT_TRUE(groups.groups.empty() && groups.invites.empty() && groups.main_guild_id == 0);
  // Tag 8 with a record whose choice field is 25.
  EXPECT_EQ(talk({0x08, 0x01, 0x01, 0x01, 0x02, 0x19, 0x00, 0x00, 0x00}).error(), WireError::BadVariant);
  EXPECT_TRUE(std::holds_alternative<TalkTag8>(*talk({0x08, 0x01, 0x01, 0x01, 0x02, 0x18, 0x00, 0x00, 0x00})));
}

}  // namespace
}  // namespace brusk::protocol
