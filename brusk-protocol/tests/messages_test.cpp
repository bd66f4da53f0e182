/*
 * Exercises the wire format end to end. Server and client messages are sampled for every kind over
 * many seeds, then written, read back and compared. Hand-written byte strings pin the exact
 * encoding of tags, varints, strings, options and choices. Smaller cases read single records
 * through read_whole, or talk events through a WireReader, and check which WireError each
 * malformed input produces. sample_kind and bytes_of supply the sample values and byte vectors.
 */
#include <gtest/gtest.h>

#include "brusk-protocol/client_message.h"
#include "brusk-protocol/server_message.h"
#include "brusk-protocol/tests/sample.h"

namespace brusk::protocol {
namespace {

using testing::bytes_of;
using testing::sample_kind;

// Turns a brace list of ints into bytes and reads one server message from them, so each case reads
// as a tag followed by its fields.
std::expected<ServerMessage, WireError> server(std::initializer_list<int> b) {
  auto bytes = bytes_of(b);
  return read_server_message(bytes);
}

// Round-trip check over every alternative of V. write and read are passed in, so the same loop
// serves both server and client messages.
template <class V, class Write, class Read>
void round_trip_every_kind(Write write, Read read) {
  for (std::size_t kind = 0; kind < std::variant_size_v<V>; ++kind) {
    // Forty seeds per kind, so each kind is written with many sampled field values.
    for (std::uint64_t seed = 0; seed < 40; ++seed) {
      V message = sample_kind<V>(kind, seed);
      auto bytes = write(message);
      auto back = read(std::span<const std::uint8_t>(bytes));
      ASSERT_TRUE(back.has_value()) << "kind " << kind << " seed " << seed << ": " << wire_error_name(back.error());
      ASSERT_EQ(back->index(), kind);
      ASSERT_TRUE(*back == message) << "kind " << kind << " seed " << seed;
      // Writing the decoded value again must give the same bytes, so reading keeps everything the
      // writer put on the wire.
      EXPECT_EQ(write(*back), bytes);
      // Every strict prefix ends inside a value.
      for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        // Cut 0 is the empty input. Every cut must stop with InputEnded, never with another error
        // or a partial value.
        auto part = read(std::span<const std::uint8_t>(bytes.data(), cut));
        ASSERT_FALSE(part.has_value()) << "kind " << kind << " cut " << cut;
        ASSERT_EQ(part.error(), WireError::InputEnded) << "kind " << kind << " cut " << cut;
      }
      // Bytes after a complete message are ignored.
      auto longer = bytes;
      longer.push_back(0xFF);
      auto extra = read(std::span<const std::uint8_t>(longer));
      // The appended byte must not change the result: the message read back still equals the
      // original.
      ASSERT_TRUE(extra.has_value() && *extra == message);
    }
  }
}

TEST(ServerMessages, EveryKindRoundTripsAndEveryPrefixFails) {
  round_trip_every_kind<ServerMessage>([](const ServerMessage& m) { return write_server_message(m); },
                                       [](std::span<const std::uint8_t> b) { return read_server_message(b); });
}

TEST(ClientMessages, EveryKindRoundTripsAndEveryPrefixFails) {
  round_trip_every_kind<ClientMessage>([](const ClientMessage& m) { return write_client_message(m); },
                                       [](std::span<const std::uint8_t> b) { return read_client_message(b); });
}

TEST(ClientMessages, NestedRequestsOfEveryKindRoundTrip) {
  // Nested requests are placed into a message in place, not moved through a
  // temporary variant.
  auto nested = [](auto&& request, auto holder) {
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
  for (std::uint64_t seed = 0; seed < 4; ++seed) {
    for (std::size_t k = 0; k < std::variant_size_v<GroupRequest>; ++k) {
      auto m = nested(sample_kind<GroupRequest>(k, seed), GroupRequestMessage{});
      check(m);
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

TEST(ServerMessages, NestedKindsRoundTrip) {
  for (std::uint64_t seed = 0; seed < 8; ++seed) {
    for (std::size_t k = 0; k < std::variant_size_v<TalkEvent>; ++k) {
      // Every talk event kind, wrapped in Talk, survives a full server round trip.
      ServerMessage m = Talk{sample_kind<TalkEvent>(k, seed)};
      auto back = read_server_message(write_server_message(m));
      ASSERT_TRUE(back.has_value()) << k;
      EXPECT_TRUE(*back == m) << k;
    }
    for (std::size_t k = 0; k < 5; ++k) {
      // ChannelNews kinds 0 to 4 are each wrapped in Channel and read back.
      ServerMessage m = Channel{sample_kind<ChannelNews>(k, seed)};
      EXPECT_TRUE(*read_server_message(write_server_message(m)) == m);
    }
    for (std::size_t k = 0; k < 4; ++k) {
      // ProfileNews and TogetherNews kinds 0 to 3 are each wrapped and read back.
      ServerMessage p = Profile{sample_kind<ProfileNews>(k, seed)};
      EXPECT_TRUE(*read_server_message(write_server_message(p)) == p);
      ServerMessage t = Together{sample_kind<TogetherNews>(k, seed)};
      EXPECT_TRUE(*read_server_message(write_server_message(t)) == t);
    }
  }
}

TEST(ServerMessages, WorkedBytes) {
  // Tag 04 alone is a PassRenewal. The next case shows that bytes after it are ignored.
  EXPECT_TRUE(std::holds_alternative<PassRenewal>(*server({0x04})));
  EXPECT_TRUE(std::holds_alternative<PassRenewal>(*server({0x04, 0x99, 0x00})));
  EXPECT_TRUE(std::holds_alternative<ReportTaken>(*server({0x0C})));
  // Tag 0x12 is not accepted as a server kind. Empty input stops before any tag with InputEnded.
  EXPECT_EQ(server({0x12}).error(), WireError::BadVariant);
  EXPECT_EQ(server({}).error(), WireError::InputEnded);
  // Reason 8 reads and has a sentence, while 9 is refused, so 8 is the largest reason the reader
  // takes.
  EXPECT_EQ(std::get<Refusal>(*server({0x05, 0x08})).reason.value, 8u);
  EXPECT_EQ(refusal_text(8), "Too many reports: try again later.");
  EXPECT_EQ(server({0x05, 0x09}).error(), WireError::BadVariant);
  // Tag 02 is a string of length 3 followed by a state. State 04 is refused, while 03 gives code
  // "abc" with state 3.
  EXPECT_EQ(server({0x02, 0x03, 0x61, 0x62, 0x63, 0x04}).error(), WireError::BadVariant);
  auto state = std::get<FriendState>(*server({0x02, 0x03, 0x61, 0x62, 0x63, 0x03}));
  EXPECT_EQ(state.code, "abc");
  EXPECT_EQ(state.state.value, 3u);
  // News tag 03 is a closed channel whose key is tag 02 with id 7. A key tag of 03 is refused.
  auto closed = std::get<ChannelClosed>(std::get<Channel>(*server({0x0A, 0x03, 0x02, 0x07})).news);
  EXPECT_EQ(closed.channel, ChannelKey::private_channel(7));
  EXPECT_EQ(server({0x0A, 0x03, 0x03}).error(), WireError::BadVariant);
  // Tag 03 reads three one-byte strings and then a bool. 05 is not a valid bool byte, so the
  // result is BadBool.
  EXPECT_EQ(server({0x03, 0x01, 'a', 0x01, 'b', 0x01, 'c', 0x05, 0x02}).error(), WireError::BadBool);
  // The byte field takes any value, including 0xFE.
  auto detail = std::get<FriendDetail>(*server({0x06, 0x01, 'a', 0xFE, 0x00}));
  EXPECT_EQ(detail.byte, 0xFE);
  // A FloatBatch of one record with a small id is 20 bytes.
  ServerMessage batch = FloatBatch{{FloatRecord{5, {1, 2, 3, 4}, true}}};
  // 20 = tag 1 + count 1 + id 5 in one varint byte + four floats at 4 bytes each (16) + the flag
  // 1.
  EXPECT_EQ(write_server_message(batch).size(), 20u);
}

TEST(TalkEvents, WorkedBytes) {
  // Reads a talk event straight from a WireReader, so the bytes start with the event's own tag and
  // have no outer server tag in front.
  auto talk = [](std::initializer_list<int> b) -> std::expected<TalkEvent, WireError> {
    auto bytes = bytes_of(b);
    WireReader r{std::span<const std::uint8_t>(bytes)};
    return read_talk_event(r);
  };
  // 0x17 (23) is RefusalCleared with no fields. 0x18 0x13 is Refused with code 19, the last
  // sentence.
  EXPECT_TRUE(std::holds_alternative<RefusalCleared>(*talk({0x17})));
  auto refused = std::get<Refused>(*talk({0x18, 0x13}));
  EXPECT_EQ(talk_refusal_text(refused.code.value), "That line was blocked by the chat guard.");
  // Code 20 and tag 25 are each one past the end, so both give BadVariant.
  EXPECT_EQ(talk({0x18, 0x14}).error(), WireError::BadVariant);
  EXPECT_EQ(talk({0x19}).error(), WireError::BadVariant);
  EXPECT_EQ(std::get<GroupDropped>(*talk({0x0C, 0x2A})).group_id, 42u);
  EXPECT_EQ(talk({0x0C}).error(), WireError::InputEnded);
  // Tag 0, then an empty group list, id 0 and an empty invite list.
  auto groups = std::get<Groups>(*talk({0x00, 0x00, 0x00, 0x00}));
  EXPECT_TRUE(groups.groups.empty() && groups.invites.empty() && groups.main_guild_id == 0);
  // Tag 8 with a record whose choice field is 25.
  EXPECT_EQ(talk({0x08, 0x01, 0x01, 0x01, 0x02, 0x19, 0x00, 0x00, 0x00}).error(), WireError::BadVariant);
  // The bytes are tag 8, first 1, one row, row first 1, second 2, choice 24, and three empty
  // strings. 24 is the last accepted choice.
  EXPECT_TRUE(std::holds_alternative<TalkTag8>(*talk({0x08, 0x01, 0x01, 0x01, 0x02, 0x18, 0x00, 0x00, 0x00})));
}

TEST(Records, FieldChecks) {
  GroupInfo info;
  // A default GroupInfo writes id 0 in one byte. Kind tag 2 is refused, and 1 reads as Allegiance.
  auto bytes = write_whole(info);
  bytes[1] = 0x02;  // kind tag after the id
  EXPECT_EQ(read_whole<GroupInfo>(bytes).error(), WireError::BadVariant);
  bytes[1] = 0x01;
  EXPECT_EQ(read_whole<GroupInfo>(bytes)->kind, GroupKind::Allegiance);

  // After two zero bytes, the varint 80 80 04 is refused with BadVarint.
  auto rank = bytes_of({0x00, 0x00, 0x80, 0x80, 0x04});
  EXPECT_EQ(read_whole<GroupRank>(rank).error(), WireError::BadVarint);

  GroupEvent event;
  event.own_answer = Choice<3>{2};
  auto ev = write_whole(event);
  // own answer sits before the empty names list (last byte): marker, tag.
  ev[ev.size() - 2] = 0x03;
  EXPECT_EQ(read_whole<GroupEvent>(ev).error(), WireError::BadVariant);
  // The option marker is read before its tag. Replacing marker 01 with 02 gives BadOption even
  // though the tag still holds 03.
  ev[ev.size() - 3] = 0x02;
  EXPECT_EQ(read_whole<GroupEvent>(ev).error(), WireError::BadOption);

  GroupLine line;
  auto lb = write_whole(line);
  EXPECT_EQ(lb[lb.size() - 2], 0x00);  // empty reaction list, then the last flag

  // A default ChannelLine starts with key tag 00. A private key writes tag 02 and then its id.
  EXPECT_EQ(write_whole(ChannelLine{})[0], 0x00);
  ChannelLine seven;
  seven.channel = ChannelKey::private_channel(7);
  auto sb = write_whole(seven);
  EXPECT_EQ(sb[0], 0x02);
  EXPECT_EQ(sb[1], 0x07);
}

TEST(Profiles, OptionsAndChoices) {
  ProfileCard card;
  // Outer option present with an empty inner option is written as 01 00. It must read back as
  // present-but-empty, not as absent.
  card.standing = std::optional<TraderStanding>{};
  auto bytes = write_whole(card);
  // standing (01 00), empty block order (00), has played (00)
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_EQ(bytes[bytes.size() - 4], 0x01);
  EXPECT_EQ(bytes[bytes.size() - 3], 0x00);
  auto back = read_whole<ProfileCard>(bytes);
  ASSERT_TRUE(back.has_value());
  EXPECT_TRUE(back->standing.has_value() && !back->standing->has_value());
  card.standing.reset();
  EXPECT_FALSE(read_whole<ProfileCard>(write_whole(card))->standing.has_value());

  // A one-block list with block tag 6 fails, and a location with tag 4 fails, both with
  // BadVariant.
  auto block6 = bytes_of({0x01, 0x06});
  EXPECT_EQ(read_whole<std::vector<ProfileBlock>>(block6).error(), WireError::BadVariant);
  auto place4 = bytes_of({0x04, 0x00});
  EXPECT_EQ(read_whole<ProfileLocation>(place4).error(), WireError::BadVariant);

  ProfileNameplate plate;
  auto pb = write_whole(plate);
  pb.back() = 0x02;  // the main guild marker is the last byte
  EXPECT_EQ(read_whole<ProfileNameplate>(pb).error(), WireError::BadOption);

  // An empty order gives the default 0 to 5. Repeats are dropped while keeping first positions, so
  // {3,3,1} gives {3,1}. A full permutation is returned unchanged.
  EXPECT_EQ(profile_block_order({}), (std::vector<std::uint8_t>{0, 1, 2, 3, 4, 5}));
  std::vector<std::uint8_t> s1 = {3, 3, 1};
  EXPECT_EQ(profile_block_order(s1), (std::vector<std::uint8_t>{3, 1}));
  std::vector<std::uint8_t> s2 = {5, 4, 3, 2, 1, 0};
  EXPECT_EQ(profile_block_order(s2), s2);
}

TEST(Together, SuggestionsAndPlaying) {
  // Three zero fields, then state tag 0 for waiting. Tag 1 is followed by an answer, here 3.
  auto waiting = bytes_of({0x00, 0x00, 0x00, 0x00});
  EXPECT_TRUE(std::holds_alternative<SuggestionWaiting>(read_whole<PartySuggestion>(waiting)->state));
  auto answered = bytes_of({0x00, 0x00, 0x00, 0x01, 0x03});
  EXPECT_EQ(std::get<SuggestionAnswered>(read_whole<PartySuggestion>(answered)->state).answer.value, 3u);
  // Answer 4 and state tag 2 are both out of range.
  for (auto bad : {bytes_of({0x00, 0x00, 0x00, 0x01, 0x04}), bytes_of({0x00, 0x00, 0x00, 0x02})})
    EXPECT_EQ(read_whole<PartySuggestion>(bad).error(), WireError::BadVariant);
  // An option marker of 00 means absent, 02 is refused with BadOption, and an empty list is its
  // count 00 alone.
  auto none = bytes_of({0x00});
  EXPECT_FALSE(read_whole<std::optional<PartyNowPlaying>>(none)->has_value());
  auto bad_marker = bytes_of({0x02});
  EXPECT_EQ(read_whole<std::optional<PartyNowPlaying>>(bad_marker).error(), WireError::BadOption);
  EXPECT_EQ(write_whole(std::vector<PartySuggestion>{}), bytes_of({0x00}));
}

TEST(ClientMessages, WorkedBytes) {
  // kHello is tag 00 followed by 01. Channel requests are tag 0x0A, then the nested kind, here 00
  // with no fields.
  EXPECT_EQ(write_client_message(kHello), bytes_of({0x00, 0x01}));
  EXPECT_EQ(write_client_message(channel_request(ListChannels{})), bytes_of({0x0A, 0x00}));
  EXPECT_EQ(write_client_message(Client2{}), bytes_of({0x02}));
  // Tag 03, then the 1, then the string as length 04 followed by its four ASCII bytes.
  EXPECT_EQ(write_client_message(FriendAction{1, "AB12"}), bytes_of({0x03, 0x01, 0x04, 0x41, 0x42, 0x31, 0x32}));
  // 300 becomes AC 02: the low seven bits 0x2C with the continue bit set, then 2.
  EXPECT_EQ(write_client_message(channel_request(AnswerChannelInvite{ChannelKey::private_channel(300), false})),
            bytes_of({0x0A, 0x04, 0x02, 0xAC, 0x02, 0x00}));
  EXPECT_EQ(write_client_message(channel_request(OpenChannel{ChannelKey::lfg(), 0})),
            bytes_of({0x0A, 0x07, 0x01, 0x00}));
  // 02 is the ReportPlayerName tag, placed before the length-prefixed name. Reason 2 is last.
  EXPECT_EQ(write_client_message(PlayerReport{ReportPlayerName{"Ann"}, 2}),
            bytes_of({0x0E, 0x02, 0x03, 0x41, 0x6E, 0x6E, 0x02}));
  EXPECT_EQ(write_client_message(profile_request(OwnProfile{})), bytes_of({0x0F, 0x00}));
  EXPECT_EQ(write_client_message(together_request(NewInvite{})), bytes_of({0x11, 0x01}));
  // The 200-byte text length takes two varint bytes, C8 01, after the tag, length 1 and 'a'.
  auto whisper = write_client_message(Whisper{"a", std::string(200, 'x')});
  EXPECT_EQ(whisper[3], 0xC8);
  EXPECT_EQ(whisper[4], 0x01);
  Client8 floats;
  floats.floats = {1.0f, 0, 0, 0};
  auto fb = write_client_message(floats);
  // The float goes out as little-endian IEEE bits, so 1.0f is 00 00 80 3F.
  EXPECT_EQ(std::vector<std::uint8_t>(fb.begin() + 1, fb.begin() + 5), bytes_of({0x00, 0x00, 0x80, 0x3F}));
}

TEST(GroupRequests, WorkedBytes) {
  // After tag 0x10 comes the nested index: 0x12 for FetchGroup and 0x28 for AnswerGroupEvent.
  EXPECT_EQ(write_client_message(group_request(FetchGroup{5})), bytes_of({0x10, 0x12, 0x05}));
  EXPECT_EQ(write_client_message(group_request(AnswerGroupEvent{1, 300, 1})),
            bytes_of({0x10, 0x28, 0x01, 0xAC, 0x02, 0x01}));
  EXPECT_EQ(write_client_message(group_request(ReactToEntry{1, 2, std::string(kClapText), false})),
            bytes_of({0x10, 0x2B, 0x01, 0x02, 0x04, 0xF0, 0x9F, 0x91, 0x8F, 0x00}));
  // An empty string is just its length byte 00.
  EXPECT_EQ(write_client_message(group_request(AnswerGroupInvite{7, 0, ""})), bytes_of({0x10, 0x04, 0x07, 0x00, 0x00}));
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
