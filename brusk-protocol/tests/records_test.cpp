/*
 * Checks field-level decoding rules on single records through write_whole and read_whole. It
 * covers out-of-range kind tags, bad varints, option markers read before their choice tags, nested
 * options, block-order normalisation and suggestion states. Each malformed byte string is matched
 * to the exact WireError it must produce.
 */
#include <gtest/gtest.h>

#include "brusk-protocol/server_message.h"
#include "brusk-protocol/tests/sample.h"

namespace brusk::protocol {
namespace {

using testing::bytes_of;

TEST(Records, FieldChecks) {
  GroupInfo info;
  auto bytes = write_whole(info);
  bytes[1] = 0x02;  // kind tag after the id
  // With kind tag 2 the read fails as BadVariant, while tag 1 reads back as Allegiance.
  EXPECT_EQ(read_whole<GroupInfo>(bytes).error(), WireError::BadVariant);
  bytes[1] = 0x01;
  EXPECT_EQ(read_whole<GroupInfo>(bytes)->kind, GroupKind::Allegiance);

  auto rank = bytes_of({0x00, 0x00, 0x80, 0x80, 0x04});
  // Two zero bytes, then the varint 80 80 04, which is refused with BadVarint.
  EXPECT_EQ(read_whole<GroupRank>(rank).error(), WireError::BadVarint);

  GroupEvent event;
  event.own_answer = Choice<3>{2};
  auto ev = write_whole(event);
  // own answer sits before the empty names list (last byte): marker, tag.
  ev[ev.size() - 2] = 0x03;
  EXPECT_EQ(read_whole<GroupEvent>(ev).error(), WireError::BadVariant);
  // Changing marker 01 to 02 reports BadOption, because the marker is checked before the tag byte
  // that still holds 03.
  ev[ev.size() - 3] = 0x02;
  EXPECT_EQ(read_whole<GroupEvent>(ev).error(), WireError::BadOption);

  GroupLine line;
  auto lb = write_whole(line);
  EXPECT_EQ(lb[lb.size() - 2], 0x00);  // empty reaction list, then the last flag

  EXPECT_EQ(write_whole(ChannelLine{})[0], 0x00);
  ChannelLine seven;
  seven.channel = ChannelKey::private_channel(7);
  auto sb = write_whole(seven);
  EXPECT_EQ(sb[0], 0x02);
  EXPECT_EQ(sb[1], 0x07);
}

TEST(Profiles, OptionsAndChoices) {
  ProfileCard card;
  // Outer present, inner empty: this must survive as present-but-empty and not collapse to absent.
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

  auto block6 = bytes_of({0x01, 0x06});
  // Block tag 6 and location tag 4 are both refused with BadVariant.
  EXPECT_EQ(read_whole<std::vector<ProfileBlock>>(block6).error(), WireError::BadVariant);
  auto place4 = bytes_of({0x04, 0x00});
  EXPECT_EQ(read_whole<ProfileLocation>(place4).error(), WireError::BadVariant);

  ProfileNameplate plate;
  auto pb = write_whole(plate);
  pb.back() = 0x02;  // the main guild marker is the last byte
  EXPECT_EQ(read_whole<ProfileNameplate>(pb).error(), WireError::BadOption);

  // Duplicates are dropped while keeping first positions, and only an empty input falls back to
  // the default order 0 to 5.
  EXPECT_EQ(profile_block_order({}), (std::vector<std::uint8_t>{0, 1, 2, 3, 4, 5}));
  std::vector<std::uint8_t> s1 = {3, 3, 1};
  EXPECT_EQ(profile_block_order(s1), (std::vector<std::uint8_t>{3, 1}));
  std::vector<std::uint8_t> s2 = {5, 4, 3, 2, 1, 0};
  EXPECT_EQ(profile_block_order(s2), s2);
}

TEST(Together, SuggestionsAndPlaying) {
  // Three zero fields and state tag 0 read as waiting. Tag 1 carries an answer, where 4 and state
  // tag 2 are refused.
  auto waiting = bytes_of({0x00, 0x00, 0x00, 0x00});
  EXPECT_TRUE(std::holds_alternative<SuggestionWaiting>(read_whole<PartySuggestion>(waiting)->state));
  auto answered = bytes_of({0x00, 0x00, 0x00, 0x01, 0x03});
  EXPECT_EQ(std::get<SuggestionAnswered>(read_whole<PartySuggestion>(answered)->state).answer.value, 3u);
  for (auto bad : {bytes_of({0x00, 0x00, 0x00, 0x01, 0x04}), bytes_of({0x00, 0x00, 0x00, 0x02})})
    EXPECT_EQ(read_whole<PartySuggestion>(bad).error(), WireError::BadVariant);
  auto none = bytes_of({0x00});
  EXPECT_FALSE(read_whole<std::optional<PartyNowPlaying>>(none)->has_value());
  auto bad_marker = bytes_of({0x02});
  // An option marker may only be 00 or 01, so 02 gives BadOption.
  EXPECT_EQ(read_whole<std::optional<PartyNowPlaying>>(bad_marker).error(), WireError::BadOption);
  EXPECT_EQ(write_whole(std::vector<PartySuggestion>{}), bytes_of({0x00}));
}

}  // namespace
}  // namespace brusk::protocol
