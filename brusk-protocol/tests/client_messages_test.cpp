/*
 * Checks the ClientMessage encoding. Every kind round-trips and fails on every cut. Each nested
 * request kind round-trips inside its holder message. Fixed values produce exact byte strings. The
 * expected bytes show the tag first, varint counts and ids, length-prefixed strings and
 * little-endian floats.
 */
#include <gtest/gtest.h>

#include "brusk-protocol/client_message.h"
#include "brusk-protocol/records.h"
#include "brusk-protocol/tests/round_trip.h"
#include "brusk-protocol/tests/sample.h"

namespace brusk::protocol {
namespace {

using testing::bytes_of;
using testing::round_trip_every_kind;
using testing::sample_kind;

TEST(ClientMessages, EveryKindRoundTripsAndEveryPrefixFails) {
  round_trip_every_kind<ClientMessage>([](const ClientMessage& m) { return write_client_message(m); },
                                       [](std::span<const std::uint8_t> b) { return read_client_message(b); });
}

TEST(ClientMessages, NestedRequestsOfEveryKindRoundTrip) {
  // Nested requests are placed into a message in place, not moved through a
  // temporary variant.
  auto nested = [](auto&& request, auto holder) {
    // The holder is made the active alternative first, so std::get on it cannot throw before the
    // request is assigned.
    ClientMessage m = holder;
    std::get<decltype(holder)>(m).request = request;
    return m;
  };
  auto check = [](const ClientMessage& m) {
    auto bytes = write_client_message(m);
    auto back = read_client_message(bytes);
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(*back == m);
  };
  // Four seeds per nested kind give each kind several sampled field values.
  for (std::uint64_t seed = 0; seed < 4; ++seed) {
    for (std::size_t k = 0; k < std::variant_size_v<GroupRequest>; ++k) {
      auto m = nested(sample_kind<GroupRequest>(k, seed), GroupRequestMessage{});
      check(m);
      // For example, FetchGroup{5} writes 10 12 05, so its kind index 0x12 is byte 1.
      EXPECT_EQ(write_client_message(m)[1], k);  // the nested tag is the second byte
    }
    for (std::size_t k = 0; k < std::variant_size_v<ChannelRequest>; ++k)
      check(nested(sample_kind<ChannelRequest>(k, seed), ChannelRequestMessage{}));
    for (std::size_t k = 0; k < std::variant_size_v<ProfileRequest>; ++k)
      check(nested(sample_kind<ProfileRequest>(k, seed), ProfileRequestMessage{}));
    for (std::size_t k = 0; k < std::variant_size_v<TogetherRequest>; ++k)
      check(nested(sample_kind<TogetherRequest>(k, seed), TogetherRequestMessage{}));
  }
}

TEST(ClientMessages, WorkedBytes) {
  // kHello is tag 00 followed by 01. Client2 has no fields, so its tag byte is the whole message.
  EXPECT_EQ(write_client_message(kHello), bytes_of({0x00, 0x01}));
  EXPECT_EQ(write_client_message(channel_request(ListChannels{})), bytes_of({0x0A, 0x00}));
  EXPECT_EQ(write_client_message(Client2{}), bytes_of({0x02}));
  EXPECT_EQ(write_client_message(FriendAction{1, "AB12"}), bytes_of({0x03, 0x01, 0x04, 0x41, 0x42, 0x31, 0x32}));
  // Key tag 02 marks a private channel. 300 is the varint AC 02, which is 0x2C with the continue
  // bit and then 2. false is 00.
  EXPECT_EQ(write_client_message(channel_request(AnswerChannelInvite{ChannelKey::private_channel(300), false})),
            bytes_of({0x0A, 0x04, 0x02, 0xAC, 0x02, 0x00}));
  // The lfg key is tag 01 with no id, followed by the 0 field.
  EXPECT_EQ(write_client_message(channel_request(OpenChannel{ChannelKey::lfg(), 0})),
            bytes_of({0x0A, 0x07, 0x01, 0x00}));
  // Tag 0x0E, then 02 as the ReportPlayerName tag, then length 03, the name and reason 2.
  EXPECT_EQ(write_client_message(PlayerReport{ReportPlayerName{"Ann"}, 2}),
            bytes_of({0x0E, 0x02, 0x03, 0x41, 0x6E, 0x6E, 0x02}));
  EXPECT_EQ(write_client_message(profile_request(OwnProfile{})), bytes_of({0x0F, 0x00}));
  EXPECT_EQ(write_client_message(together_request(NewInvite{})), bytes_of({0x11, 0x01}));
  // Bytes 0 to 2 are the tag, length 1 and 'a'. The length 200 then needs the two varint bytes C8
  // 01.
  auto whisper = write_client_message(Whisper{"a", std::string(200, 'x')});
  EXPECT_EQ(whisper[3], 0xC8);
  EXPECT_EQ(whisper[4], 0x01);
  Client8 floats;
  // 1.0f is 0x3F800000, written low byte first into bytes 1 to 4.
  floats.floats = {1.0f, 0, 0, 0};
  auto fb = write_client_message(floats);
  EXPECT_EQ(std::vector<std::uint8_t>(fb.begin() + 1, fb.begin() + 5), bytes_of({0x00, 0x00, 0x80, 0x3F}));
}

TEST(GroupRequests, WorkedBytes) {
  // Group requests are tag 0x10, then the nested request's index, then its fields.
  EXPECT_EQ(write_client_message(group_request(FetchGroup{5})), bytes_of({0x10, 0x12, 0x05}));
  EXPECT_EQ(write_client_message(group_request(AnswerGroupEvent{1, 300, 1})),
            bytes_of({0x10, 0x28, 0x01, 0xAC, 0x02, 0x01}));
  // The text constant goes out as length 04 and its four bytes, followed by false as 00.
  EXPECT_EQ(write_client_message(group_request(ReactToEntry{1, 2, std::string(kClapText), false})),
            bytes_of({0x10, 0x2B, 0x01, 0x02, 0x04, 0xF0, 0x9F, 0x91, 0x8F, 0x00}));
  EXPECT_EQ(write_client_message(group_request(AnswerGroupInvite{7, 0, ""})), bytes_of({0x10, 0x04, 0x07, 0x00, 0x00}));
  // The default Gr45 ends in 00. With e set, its last two bytes become 01 01.
  auto absent = write_client_message(group_request(Gr45{}));
  EXPECT_EQ(absent.back(), 0x00);
  Gr45 present;
  present.e = true;
  auto pb = write_client_message(group_request(present));
  EXPECT_EQ(pb[pb.size() - 2], 0x01);
  EXPECT_EQ(pb.back(), 0x01);
}

}  // namespace
}  // namespace brusk::protocol
