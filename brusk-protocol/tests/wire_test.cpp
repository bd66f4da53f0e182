/*
 * Tests the low-level wire codec: varint reading at 16, 32 and 64 bits with its overflow and
 * cut-off errors, and varint writing in the shortest form. It also covers flags, options,
 * length-prefixed UTF-8 texts, little-endian floats, lists, channel keys, choices, and list or
 * text lengths far larger than the input.
 */
#include <gtest/gtest.h>

#include "brusk-protocol/tests/sample.h"
#include "brusk-protocol/wire.h"

namespace brusk::protocol {
namespace {

using testing::bytes_of;

// One varint reading: when value is empty, the read must fail with error.
struct VarintCase {
  std::vector<std::uint8_t> bytes;
  int width;  // 16, 32, 64
  std::optional<std::uint64_t> value;
  WireError error = WireError::InputEnded;
};

// Reads at the given width and widens the result to 64 bits, so one table covers all three
// readers. Any width other than 16 or 32 reads 64 bits.
std::expected<std::uint64_t, WireError> read_width(const std::vector<std::uint8_t>& bytes, int width) {
  WireReader r{std::span<const std::uint8_t>(bytes)};
  if (width == 16) {
    auto v = read_varint16(r);
    if (!v) return std::unexpected(v.error());
    return *v;
  }
  if (width == 32) {
    auto v = read_varint32(r);
    if (!v) return std::unexpected(v.error());
    return *v;
  }
  return read_varint64(r);
}

TEST(Varint, ReadsValuesAndRefusesWhatBreaksTheWidth) {
  // Each byte carries seven bits, lowest group first: 0xAC 0x02 is 0x2C + 2 × 128 = 300. A 32-bit
  // reading allows five bytes, the fifth holding only four bits, so 0x10 or a set continuation bit
  // there is refused. A 16-bit reading allows three bytes with two bits in the last, so 0x04 there
  // (65536) overflows.
  const std::vector<VarintCase> cases = {
      {bytes_of({0x00}), 64, 0},
      {bytes_of({0x7F}), 64, 127},
      {bytes_of({0x80, 0x01}), 64, 128},
      {bytes_of({0x80, 0x00}), 64, 0},  // padded form accepted
      {bytes_of({0xAC, 0x02}), 32, 300},
      {bytes_of({0x80, 0x80, 0x01}), 32, 16384},
      {bytes_of({0xFF, 0xFF, 0xFF, 0xFF, 0x0F}), 32, 4294967295u},
      {bytes_of({0xFF, 0xFF, 0xFF, 0xFF, 0x10}), 32, std::nullopt, WireError::BadVarint},
      {bytes_of({0xFF, 0xFF, 0xFF, 0xFF, 0x8F}), 32, std::nullopt, WireError::BadVarint},
      {bytes_of({0xFF, 0xFF, 0xFF, 0xFF}), 32, std::nullopt, WireError::InputEnded},
      {bytes_of({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}), 64, UINT64_MAX},
      {bytes_of({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02}), 64, std::nullopt, WireError::BadVarint},
      {bytes_of({0xFF, 0xFF, 0x03}), 16, 65535},
      {bytes_of({0xFF, 0xFF, 0x04}), 16, std::nullopt, WireError::BadVarint},
      {bytes_of({0x80, 0x80, 0x04}), 16, std::nullopt, WireError::BadVarint},
      {bytes_of({}), 64, std::nullopt, WireError::InputEnded},
  };
  for (const auto& c : cases) {
    auto got = read_width(c.bytes, c.width);
    if (c.value) {
      ASSERT_TRUE(got.has_value()) << "width " << c.width << " first byte " << int(c.bytes[0]);
      EXPECT_EQ(*got, *c.value);
    } else {
      ASSERT_FALSE(got.has_value()) << "width " << c.width;
      EXPECT_EQ(got.error(), c.error) << wire_error_name(got.error());
    }
  }
}

TEST(Varint, WriterUsesTheShortestForm) {
  // Each extra byte adds seven bits: 2^14 − 1 = 16383 still fits in two bytes, and 2^63 needs a
  // tenth byte.
  const std::vector<std::pair<std::uint64_t, std::size_t>> lengths = {
      {0, 1}, {127, 1}, {128, 2}, {16383, 2}, {16384, 3}, {2097151, 3}, {2097152, 4},
      {268435455, 4}, {268435456, 5}, {(1ull << 63) - 1, 9}, {1ull << 63, 10}, {UINT64_MAX, 10}};
  for (auto [value, length] : lengths) {
    WireWriter w;
    write_varint(w, value);
    EXPECT_EQ(w.bytes().size(), length) << value;
    WireReader r{std::span<const std::uint8_t>(w.bytes())};
    EXPECT_EQ(read_varint64(r).value(), value);
  }
  WireWriter w;
  write_varint(w, 300);
  EXPECT_EQ(w.bytes(), bytes_of({0xAC, 0x02}));
}

TEST(Wire, FlagsOptionsTextsAndFloats) {
  // A flag byte must be 0 or 1.
  auto flag = bytes_of({0x02});
  WireReader r1{std::span<const std::uint8_t>(flag)};
  EXPECT_EQ(read_flag(r1).error(), WireError::BadBool);

  // An option tag of 2 is refused, while 0 reads as absent.
  auto option = bytes_of({0x02, 0x00});
  EXPECT_EQ(read_whole<std::optional<std::uint8_t>>(option).error(), WireError::BadOption);
  auto absent = bytes_of({0x00});
  EXPECT_EQ(read_whole<std::optional<std::uint8_t>>(absent).value(), std::nullopt);

  // A length of 5 with only four bytes after it counts as cut short, not as refused.
  auto short_text = bytes_of({0x05, 'a', 'b', 'c', 'd'});
  EXPECT_EQ(read_whole<std::string>(short_text).error(), WireError::InputEnded);
  auto bad_utf8 = bytes_of({0x02, 0xC3, 0x28});
  EXPECT_EQ(read_whole<std::string>(bad_utf8).error(), WireError::BadUtf8);
  // Each of these breaks a rule of is_valid_utf8: a 0xC0 lead byte, 0xED followed by a second byte
  // above 0x9F, 0xF4 followed by one above 0x8F, and a 0xFF lead byte.
  for (auto bad : {bytes_of({0x02, 0xC0, 0x80}), bytes_of({0x03, 0xED, 0xA0, 0x80}),
                   bytes_of({0x04, 0xF4, 0x90, 0x80, 0x80}), bytes_of({0x01, 0xFF})})
    EXPECT_EQ(read_whole<std::string>(bad).error(), WireError::BadUtf8);
  // Eight ASCII bytes go through the fast path before the four-byte character is checked byte by
  // byte.
  auto good = bytes_of({0x0C, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0xF0, 0x9F, 0x91, 0x8F});
  EXPECT_EQ(read_whole<std::string>(good).value(), "abcdefgh\xF0\x9F\x91\x8F");

  WireWriter w;
  write_text(w, "abc");
  EXPECT_EQ(w.bytes(), bytes_of({0x03, 0x61, 0x62, 0x63}));
  EXPECT_EQ(write_whole(std::string()), bytes_of({0x00}));
  // Floats are written as four little-endian bytes, and a list is its count followed by each
  // varint.
  EXPECT_EQ(write_whole(1.0f), bytes_of({0x00, 0x00, 0x80, 0x3F}));
  EXPECT_EQ(write_whole(std::vector<std::uint64_t>{1, 128}), bytes_of({0x02, 0x01, 0x80, 0x01}));
}

TEST(Wire, ChannelKeysAndChoices) {
  // A private key is tag 2 followed by the id, and the lfg key is its tag alone.
  EXPECT_EQ(write_whole(ChannelKey::private_channel(5)), bytes_of({0x02, 0x05}));
  EXPECT_EQ(write_whole(ChannelKey::lfg()), bytes_of({0x01}));
  auto bad = bytes_of({0x03});
  EXPECT_EQ(read_whole<ChannelKey>(bad).error(), WireError::BadVariant);
  auto seven = bytes_of({0x02, 0x07});
  EXPECT_EQ(read_whole<ChannelKey>(seven).value(), ChannelKey::private_channel(7));
  auto no_id = bytes_of({0x02});
  EXPECT_EQ(read_whole<ChannelKey>(no_id).error(), WireError::InputEnded);
  auto four = bytes_of({0x04});
  // Choice<4> accepts 0 to 3.
  EXPECT_EQ(read_whole<Choice<4>>(four).error(), WireError::BadVariant);
  auto three = bytes_of({0x03});
  EXPECT_EQ(read_whole<Choice<4>>(three).value().value, 3u);
}

TEST(Wire, HugeListCountsReserveNothingAndEndCleanly) {
  // A count of 1,000,000 in a 10-byte frame.
  auto frame = bytes_of({0xC0, 0x84, 0x3D, 1, 2, 3, 4, 5, 6, 7});
  // The count is not used to reserve storage, so reading simply runs out of input partway through
  // the elements.
  auto got = read_whole<std::vector<std::string>>(frame);
  EXPECT_EQ(got.error(), WireError::InputEnded);
  // The largest count there is, and a count that would overflow a size.
  auto huge = bytes_of({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00});
  EXPECT_EQ(read_whole<std::vector<std::uint64_t>>(huge).error(), WireError::InputEnded);
  // A text length near 2^64 is checked against what is left, without overflow.
  EXPECT_EQ(read_whole<std::string>(huge).error(), WireError::InputEnded);
  // Bytes after a complete value are ignored.
  auto extra = bytes_of({0x01, 0x05, 0xFF, 0xFF});
  // The count is 1 and the element is 5; the two 0xFF bytes are left unread.
  EXPECT_EQ(read_whole<std::vector<std::uint8_t>>(extra).value(), std::vector<std::uint8_t>{5});
}

}  // namespace
}  // namespace brusk::protocol
