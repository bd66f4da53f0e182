// Name rules and swear masking, over a small list of harmless made-up
// "slurs" so the cases read plainly; the embedded lists are checked for
// their shape only.
#include <gtest/gtest.h>

#include "assets/embedded.h"
#include "brusk-chat-guard/names.h"

namespace brusk::chat_guard {
namespace {

const BlockedNames& test_list() {
  static const BlockedNames list = read_blocked_names(
      "# test list\r\n"
      "\n"
      "stem grelk\n"
      "stem bottle\n"
      "word zorp\n"
      "word vek\n"
      "allow ungrelked\n"
      "bogus something\n"
      "stem ...\n");
  return list;
}

TEST(Names, NormaliseKeepsLettersAndReadsLookAlikes) {
  EXPECT_EQ(normalise("A!1|$5034@7 b-c.d_é 2689"), "aiiissoeaatbcd2689");
  EXPECT_EQ(normalise("..--"), "");
  EXPECT_EQ(letter_runs("aab"), (LetterRuns{{U'a', 2}, {U'b', 1}}));
}

TEST(Names, TheReaderSkipsCommentsUnknownKeywordsAndEmptyLetters) {
  const auto& l = test_list();
  EXPECT_EQ(l.stems.size(), 2u);
  EXPECT_EQ(l.words.size(), 2u);
  ASSERT_EQ(l.allows.size(), 1u);
  EXPECT_EQ(l.allows[0], "ungrelked");
}

TEST(Names, ChecksAgainstStemsWordsAndAllows) {
  struct Case {
    const char* name;
    bool allowed;
  };
  const Case cases[] = {
      {"Greenleaf", true},
      {"grelk", false},
      {"G r e l k", false},           // separators do not hide a stem
      {"GRELK the Bold", false},      // upper case
      {"grrrellllk", false},          // letters typed several times
      {"xxgrelkxx", false},           // anywhere in the name
      {"Botle", true},                // a double letter of a rule needs a double letter
      {"bottle", false},
      {"B0TTL3", false},              // look-alike digits
      {"ungrelked", true},            // the allowed word holds the stem
      {"UnGrelked", true},            // in any case
      {"ungrelked grelk", false},     // the stem outside the allowed word
      {"zorp", false},
      {"zorps", false},               // one plural letter
      {"zorpz", false},
      {"zorpsss", false},             // one run of it
      {"zorpy", true},                // any other letter
      {"zorpsz", true},               // two different letters
      {"bizorp", true},               // inside a longer word
      {"Ana zorp", false},            // a word of the name, after a space
      {"Ana.zorp", false},
      {"Ana,zorp", false},
      {"Ana-zorp", false},
      {"Ana_zorp", false},
      {"Anazorp", true},              // joined without a separator
      {"...--", true},                // nothing survives normalising
      {"\xC3\xA9\xC3\xA8", true},     // only letters outside ASCII
      {"", true},
  };
  for (const auto& c : cases) EXPECT_EQ(check_player_name(c.name, test_list()), c.allowed) << c.name;
}

TEST(Names, SwearWordsAreMaskedWordByWord) {
  const SwearTable table = read_swear_table(
      "# table\n"
      "word drat\n"
      "word heck\n"
      "prefix blast 5\n"
      "prefix fiddle 8\n");
  ASSERT_EQ(table.words.size(), 2u);
  ASSERT_EQ(table.prefixes.size(), 2u);
  struct Case {
    const char* word;
    const char* shown;
  };
  const Case cases[] = {
      {"drat", "****"},
      {"DR4T", "****"},          // a look-alike digit, masked too
      {"blast!", "******"},      // "!" reads as "i" and is starred with the word
      {"heck!", "heck!"},        // "hecki" is no table word
      {"d.r.a.t", "*.*.*.*"},    // dots stay
      {"blast", "*****"},        // the prefix alone
      {"blasted", "*******"},    // a longer word beginning with it
      {"unblasted", "unblasted"},  // the prefix only in the middle
      {"fiddler", "fiddler"},    // shorter than its prefix's least length
      {"fiddlers", "********"},
      {"hello", "hello"},
      {"", ""},
  };
  for (const auto& c : cases) {
    std::string word = c.word, out = ">";
    hide_swear_word(word, out, table);
    EXPECT_EQ(out, std::string(">") + c.shown) << c.word;
    EXPECT_TRUE(word.empty());
  }
}

TEST(Names, EmbeddedListsHaveTheirRuleCounts) {
  const auto text = assets::find_text("chat/blocked-names.txt");
  ASSERT_TRUE(text.has_value());
  const auto& list = blocked_names();
  EXPECT_EQ(list.stems.size(), 20u);
  EXPECT_EQ(list.words.size(), 29u);
  EXPECT_EQ(list.allows.size(), 2u);
  for (const char* heading : {"# Racial and ethnic slurs", "# Homophobic and transphobic slurs", "# Ableist slurs",
                              "# Hate terms", "# Innocent words that hold a stem"})
    EXPECT_NE(text->find(std::string(heading) + "\n"), std::string_view::npos) << heading;
  // Each allow is innocent although it holds a stem.
  for (const auto& allow : list.allows) EXPECT_TRUE(check_player_name(allow)) << allow;
  const auto& swears = swear_table();
  EXPECT_EQ(swears.words.size(), 33u);
  ASSERT_EQ(swears.prefixes.size(), 7u);
  int four = 0;
  for (const auto& [prefix, least] : swears.prefixes) {
    EXPECT_EQ(prefix.size(), least);
    four += least == 4;
  }
  EXPECT_EQ(four, 5);
  EXPECT_TRUE(check_player_name("Brannoc"));
  EXPECT_TRUE(check_player_name("Niger Valley"));  // a single g where the stem has two
}

}  // namespace
}  // namespace brusk::chat_guard
