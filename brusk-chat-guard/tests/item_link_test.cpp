/*
 * Checks `check_room_line` against a table of lines and the text each should send, or none when it
 * should be refused. The cases cover trimming, the 240-character limit counted in characters, "|"
 * and control characters, and the letter case and shape of item links. The second test reads one
 * detailed link field by field. It then lists detailed forms that must fail, and checks the two
 * small helpers the reader uses.
 */
#include <gtest/gtest.h>

#include "brusk-chat-guard/item_link.h"

namespace brusk::chat_guard {
namespace {

TEST(ItemLinks, RoomLinesKeepTheirRules) {
  // Exactly at the limit; r240 + "a" is one character over.
  const std::string r240(240, 'a');
  std::string accented;
  // Each "é" is two bytes, so the line is 480 bytes but 240 characters and still passes.
  for (int i = 0; i < 240; ++i) accented += "\xC3\xA9";
  struct Case {
    std::string line;
    std::optional<std::string> sent;
  };
  const std::vector<Case> cases = {
      {"  hello there \t", "hello there"},
      {"   ", std::nullopt},
      {"", std::nullopt},
      {r240, r240},
      {r240 + "a", std::nullopt},
      {accented, accented},  // counted in characters, not bytes
      {"a\tb", std::nullopt},
      {"a\nb", std::nullopt},
      {"a|b", std::nullopt},
      {"a\xC2\x85" "b", std::nullopt},  // U+0085
      {"look {bruskitem:12345}", "look {bruskitem:12345}"},
      {"{BRUSKITEM:12345}", std::nullopt},
      {"{BruskItem:12345}", std::nullopt},
      {"{bruskitem:012345}", std::nullopt},
      {"{bruskitem:0}", std::nullopt},
      {"{bruskitem:1234567890}", std::nullopt},
      {"{bruskitem:999999999}", "{bruskitem:999999999}"},
      {"{bruskitem:12 and nothing", std::nullopt},
      {"{bruskitem}", std::nullopt},
      {"{bruskitem12}", std::nullopt},
      {"{bruskitem:1:2}", std::nullopt},
      {"{bruskitem:1:2:3:4}", std::nullopt},
      {"{bruskitem:7:3:1-2-3-4-5}", std::nullopt},  // well formed but detailed
      {"{bruskitem:1}{bruskitem:2}{bruskitem:3}{bruskitem:4}{bruskitem:5}",
       "{bruskitem:1}{bruskitem:2}{bruskitem:3}{bruskitem:4}{bruskitem:5}"},
      {"{bruskitem:1}{bruskitem:2}{bruskitem:3}{bruskitem:4}{bruskitem:5}{bruskitem:6}", std::nullopt},
      {"{not an item}", "{not an item}"},
  };
  for (const auto& c : cases) EXPECT_EQ(check_room_line(c.line), c.sent) << c.line;
  EXPECT_EQ(room_line_rule_text(), "A line is 1-240 characters, without '|'.");
}

TEST(ItemLinks, DetailedLinksAreReadWithTheirNumbers) {
  // "{bruskitem:7:3:1-20-300-4000-0}" is 31 bytes starting after "x ", so start is 2 and end is 2
  // + 31 = 33.
  auto links = read_item_links("x {bruskitem:7:3:1-20-300-4000-0} y");
  ASSERT_TRUE(links.has_value());
  ASSERT_EQ(links->size(), 1u);
  const ItemLink& l = (*links)[0];
  EXPECT_EQ(l.start, 2u);
  EXPECT_EQ(l.end, 33u);
  EXPECT_EQ(l.item, 7u);
  EXPECT_TRUE(l.detailed);
  EXPECT_EQ(l.grade, 3);
  EXPECT_EQ(l.numbers, (std::array<std::uint16_t, 5>{1, 20, 300, 4000, 0}));
  // In order, these are refused for: grade 5 above 4, four numbers, six numbers, a five-digit
  // number, a leading zero in "03", and a two-digit grade.
  for (const char* bad : {"{bruskitem:7:5:1-2-3-4-5}", "{bruskitem:7:3:1-2-3-4}", "{bruskitem:7:3:1-2-3-4-5-6}",
                          "{bruskitem:7:3:1-2-3-4-10000}", "{bruskitem:7:3:1-2-03-4-5}", "{bruskitem:7:33:1-2-3-4-5}"})
    EXPECT_FALSE(read_item_links(bad).has_value()) << bad;
  EXPECT_EQ(parse_link_digit("4"), std::optional<std::uint8_t>(4));
  EXPECT_FALSE(parse_link_digit("44").has_value());
  // The trailing dash leaves an empty sixth piece, which counts.
  EXPECT_TRUE(has_piece_after_fifth("1-2-3-4-5-"));
  EXPECT_FALSE(has_piece_after_fifth("1-2-3-4-5"));
}

}  // namespace
}  // namespace brusk::chat_guard
