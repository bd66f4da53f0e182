/*
 * Tests the embedded emoji table against fixed counts and per-entry rules, the lookups and search
 * over it, chat colour parsing and the table reader's line skipping. The embedded-table test also
 * round-trips every code through its characters and back, so emoji_text_for_code and
 * emoji_code_for_text must agree on every entry.
 */
#include <gtest/gtest.h>

#include <set>

#include "assets/embedded.h"
#include "brusk-chat-ui/appearance.h"
#include "brusk-chat-ui/emoji.h"

namespace brusk::chat_ui {
namespace {

TEST(EmojiTable, TheEmbeddedTableHasItsLinesCategoriesAndUniqueKeys) {
  const auto text = assets::find_text("chat/emoji-table.txt");
  ASSERT_TRUE(text.has_value());
  // The newline count equals the entry count and the text ends in a newline, so every line of the
  // asset must yield an entry: no comments, blanks or short lines.
  EXPECT_EQ(std::count(text->begin(), text->end(), '\n'), 4009);
  EXPECT_EQ(text->back(), '\n');
  EXPECT_EQ(text->size(), 342'563u);

  const auto& t = emoji_table();
  ASSERT_EQ(t.entries.size(), 4009u);
  EXPECT_EQ(t.entries.front(), (EmojiEntry{"1f600", "grinning face", "Smileys & Emotion", "grinning"}));
  EXPECT_EQ(t.entries.back(), (EmojiEntry{"e50a", "twemoji legacy glyph", "Other", "twemoji_legacy_glyph"}));
  // Unicode's short names, the facing-right forms included.
  const auto walking = emoji_index_by_code("1f6b6-1f3fb-200d-27a1-fe0f");
  ASSERT_TRUE(walking);
  EXPECT_EQ(t.entries[*walking], (EmojiEntry{"1f6b6-1f3fb-200d-27a1-fe0f", "person walking facing right: light skin tone",
                                            "People & Body", "person_walking_facing_right_light_skin_tone"}));
  const auto wheelchair = emoji_index_by_code("1f469-200d-1f9bd-200d-27a1-fe0f");
  ASSERT_TRUE(wheelchair);
  EXPECT_EQ(t.entries[*wheelchair].name, "woman in manual wheelchair facing right");
  const std::vector<std::pair<std::string_view, std::size_t>> want = {
      {"Smileys & Emotion", 171}, {"People & Body", 2418}, {"Component", 9},   {"Animals & Nature", 160},
      {"Food & Drink", 131},      {"Travel & Places", 219}, {"Activities", 85}, {"Objects", 266},
      {"Symbols", 224},           {"Flags", 270},           {"Other", 56}};
  std::vector<std::pair<std::string_view, std::size_t>> got;
  for (const auto& e : t.entries) {
    // A new group starts whenever the category changes, so a category split into two runs would
    // appear twice and fail the comparison.
    if (got.empty() || got.back().first != e.category) got.emplace_back(e.category, 0);
    ++got.back().second;
  }
  EXPECT_EQ(got, want);  // each category contiguous, in this order

  std::set<std::string_view> codes, shortcodes, texts;
  std::size_t longest_code = 0;
  for (const auto& e : t.entries) {
    // insert's second member is false on a repeat, so any duplicate code or shortcode fails here.
    EXPECT_TRUE(codes.insert(e.code).second) << e.code;
    EXPECT_TRUE(shortcodes.insert(e.shortcode).second) << e.shortcode;
    EXPECT_LE(e.shortcode.size(), 75u);
    EXPECT_EQ(e.shortcode.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_"), std::string_view::npos);
    // U+FE0F stays only in joined sequences.
    if (e.code.find("fe0f") != std::string_view::npos) {
      EXPECT_NE(e.code.find("200d"), std::string_view::npos) << e.code;
    }
    // A code's length in code points is its dash count plus one.
    longest_code = std::max<std::size_t>(longest_code, std::count(e.code.begin(), e.code.end(), '-') + 1);
    auto text = emoji_text_for_code(e.code);
    ASSERT_TRUE(text.has_value()) << e.code;
    // The text of each code must map back to the same code, which fails if two entries share a
    // text, since text_index keeps the later code.
    EXPECT_EQ(emoji_code_for_text(*text), e.code);
  }
  EXPECT_EQ(longest_code, 10u);
}

TEST(EmojiTable, LookupsAndShortcodes) {
  // Lookup by code is case-sensitive: upper-case hex finds nothing.
  EXPECT_FALSE(emoji_index_by_code("1F600").has_value());
  EXPECT_EQ(emoji_index_by_code("1f600"), std::optional<std::size_t>(0));
  EXPECT_EQ(emoji_text_for_code("1f44d-1f3fd"), std::optional<std::string>("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"));
  // A trailing dash leaves an empty last part, which text_of_code rejects.
  EXPECT_FALSE(emoji_text_for_code("1f44d-1f3fd-").has_value());
  EXPECT_EQ(emoji_text_for_code("263a"), std::optional<std::string>("\xE2\x98\xBA"));
  const auto& t = emoji_table();
  auto shortcode = [&](std::string_view code) { return t.entries[*emoji_index_by_code(code)].shortcode; };
  EXPECT_EQ(shortcode("23-20e3"), "keycap");
  EXPECT_EQ(shortcode("2a-20e3"), "keycap_2a_20e3");
  EXPECT_EQ(shortcode("2705"), "white_check_mark");
  EXPECT_EQ(shortcode("1f44d"), "thumbsup");
  EXPECT_EQ(shortcode("1f1e6"), "regional_indicator_symbol_letter_a");
  EXPECT_EQ(shortcode("1f3f4-e0067-e0062-e0065-e006e-e0067-e007f"), "flag_england");
  EXPECT_GE(longest_emoji_text(), 28u);
  EXPECT_TRUE(may_start_emoji(U'\U0001F600'));
  EXPECT_FALSE(may_start_emoji(U'q'));
}

TEST(EmojiTable, SearchByWordsAndCategory) {
  auto smile = search_emoji("SMILE", std::nullopt);
  EXPECT_FALSE(smile.empty());
  EXPECT_NE(std::find_if(smile.begin(), smile.end(),
                         [](const EmojiEntry* e) { return e->name == "grinning face with smiling eyes"; }),
            smile.end());
  // An empty query matches every entry, so these counts are the category sizes.
  EXPECT_EQ(search_emoji("", std::string_view("Flags")).size(), 270u);
  EXPECT_EQ(search_emoji("", std::string_view("All")).size(), 4009u);
  // An unknown category name matches nothing rather than everything.
  EXPECT_TRUE(search_emoji("", std::string_view("Favorites")).empty());
  auto heart = search_emoji("heart", std::nullopt);
  ASSERT_FALSE(heart.empty());
  EXPECT_EQ(search_emoji("HeArT", std::nullopt), heart);
  // Across the space between name and shortcode.
  auto across = search_emoji("face grinning", std::nullopt);
  ASSERT_FALSE(across.empty());
  // The table's first entry comes first because a search without a list keeps table order.
  EXPECT_EQ(across.front()->code, "1f600");
  // A given list is searched in its own order, whatever the category.
  std::vector<const EmojiEntry*> list{&emoji_table().entries[5], &emoji_table().entries[0]};
  EXPECT_EQ(search_emoji("", std::string_view("Flags"), &list), list);
}

TEST(ChatColours, NormaliseAndParse) {
  EXPECT_EQ(normalise_chat_colour("FFD166"), "ffd166");
  // The leading "#" makes seven characters, so the length check fails.
  EXPECT_EQ(normalise_chat_colour("#ffd166"), "");
  EXPECT_EQ(normalise_chat_colour("fff"), "");
  EXPECT_EQ(normalise_chat_colour("ffd16g"), "");
  // Six characters pass the length check, but the leading space is not a hex digit.
  EXPECT_EQ(normalise_chat_colour(" ffd16"), "");
  EXPECT_EQ(parse_chat_colour(""), (ChatColour{1, 1, 1}));
  // 0x80 is 128, giving 128/255 for blue.
  EXPECT_EQ(parse_chat_colour("ff0080"), (ChatColour{1, 0, 128 / 255.0f}));
}

TEST(EmojiTable, ReaderSkipsShortCommentAndEmptyLines) {
  // Comment, empty and three-field lines are skipped, both trailing carriage returns are stripped
  // before a line is judged, and the five-field line keeps four fields.
  auto t = read_emoji_table("# x\n\na\tb\tc\r\r\n1\t2\t3\t4\t5\r\n");
  ASSERT_EQ(t.entries.size(), 1u);
  EXPECT_EQ(t.entries[0], (EmojiEntry{"1", "2", "3", "4"}));
}

}  // namespace
}  // namespace brusk::chat_ui
