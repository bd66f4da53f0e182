/*
 * Checks the profile rules against fixed cases: how typed names are cleaned, which lines of a
 * profiles file are read back, the exact bytes written, and how saving, renaming and deleting
 * change a list. Most file text is built with encode_theme_code, so these tests follow the share
 * code's encoding, except where a literal code is compared on purpose.
 */
#include "brusk-color-pick/theme_profiles.h"

#include <gtest/gtest.h>

#include "brusk-color-pick/theme_code.h"

namespace brusk::color_pick {
namespace {

const BackdropTheme kFrost{{65, 128, 167}, {213, 173, 97}};
const BackdropTheme kRed{{200, 10, 10}, {1, 2, 3}};

// One profiles-file line in the form theme_profiles_text writes: name, tab, share code, line feed.
std::string line(std::string_view name, const BackdropTheme& t) {
  return std::string(name) + "\t" + encode_theme_code(t.backdrop, t.dust) + "\n";
}

TEST(ProfileNames, Cleaning) {
  struct Case {
    std::string_view typed;
    std::optional<std::string_view> name;
  };
  // Each typed text with the cleaned name expected, or nullopt where nothing is left or the text
  // is not UTF-8. The "cut, then trimmed" case has 33 characters; the first 32 end in the space,
  // and trimming that space leaves 31.
  const Case cases[] = {
      {"Dusk", "Dusk"},
      {"  Dusk  ", "Dusk"},
      {"Du\tsk\n", "Dusk"},
      {"a\xC2\x85" "b", "ab"},                                // U+0085 is a control character
      {"Ember\xC2\xA0", "Ember"},                             // no-break space trimmed
      {"1234567890123456789012345678901234567890", "12345678901234567890123456789012"},
      {"\xC3\xA9" "23456789012345678901234567890123", "\xC3\xA9" "2345678901234567890123456789012"},  // characters, not bytes
      {"1234567890123456789012345678901 X", "1234567890123456789012345678901"},  // cut, then trimmed
      {"   ", std::nullopt},
      {"\t\x01\x7F", std::nullopt},
      {"", std::nullopt},
      {"bad \xFF", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(clean_profile_name(c.typed), c.name) << c.typed;
}

TEST(ProfilesFile, Reading) {
  // Six lines, of which only the first and last are good: one has no tab, one has an empty name,
  // one has a version-2 code (read as newer), and one has a name that cleans to "Red" but is
  // followed by no code.
  const std::string text = line("Dusk", kFrost) + "no tab here\n" + "\t" +
                           encode_theme_code(kRed.backdrop, kRed.dust) + "\n" + "Broken\tBRUSK-THEME-2:abc\n" +
                           "Red\r\tnot a code\n" + line("Red", kRed);
  const auto got = parse_theme_profiles(text);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], (ThemeProfile{"Dusk", kFrost}));
  EXPECT_EQ(got[1], (ThemeProfile{"Red", kRed}));

  // CR LF line ends read the same as LF.
  std::string crlf = line("Dusk", kFrost);
  // Puts a CR just before the final LF.
  crlf.insert(crlf.size() - 1, "\r");
  EXPECT_EQ(parse_theme_profiles(crlf), parse_theme_profiles(line("Dusk", kFrost)));
  // A code without a dust piece takes the launcher's own dust.
  EXPECT_EQ(parse_theme_profiles("Plain\tBRUSK-THEME-1:Yj00MTgwYTc\n"),
            (std::vector<ThemeProfile>{{"Plain", {{65, 128, 167}, kLauncherDust}}}));
  // The first 50 good lines; duplicates kept as they are.
  std::string sixty;
  // Odd lines are all "Same" and even lines "Profile i"; only the first 50 lines are read, so
  // index 48 is "Profile 48" and the duplicates stay where they are.
  for (int i = 0; i < 60; ++i) sixty += line(i % 2 ? "Same" : "Profile " + std::to_string(i), kFrost);
  const auto fifty = parse_theme_profiles(sixty);
  ASSERT_EQ(fifty.size(), 50u);
  EXPECT_EQ(fifty[1].name, "Same");
  EXPECT_EQ(fifty[3].name, "Same");
  EXPECT_EQ(fifty[48].name, "Profile 48");
  // Not UTF-8 anywhere: an empty list.
  EXPECT_TRUE(parse_theme_profiles(line("Dusk", kFrost) + "\xFF\n").empty());
  EXPECT_TRUE(parse_theme_profiles("").empty());
}

TEST(ProfilesFile, WrittenBytes) {
  const std::vector<ThemeProfile> list = {{"Dusk", kLauncherTheme}, {"R\xC3\xA9" "d", kRed}};
  // The launcher theme's code is compared as a literal string, so any change in the encoding shows
  // up here.
  EXPECT_EQ(theme_profiles_text(list),
            "Dusk\tBRUSK-THEME-1:Yj00MjNkMzI7ZD1kNWFkNjE\nR\xC3\xA9" "d\t" + encode_theme_code(kRed.backdrop, kRed.dust) +
                "\n");
  EXPECT_EQ(theme_profiles_text({}), "");
  // Cleaned names hold no tab or line feed, so writing and then reading gives back the same list.
  EXPECT_EQ(parse_theme_profiles(theme_profiles_text(list)), list);
}

TEST(ProfileList, SaveRenameDelete) {
  std::vector<ThemeProfile> list;
  EXPECT_EQ(add_or_replace_profile(list, "  ", kFrost).status, kTypeAName);
  EXPECT_FALSE(add_or_replace_profile(list, "\t", kFrost).changed);
  EXPECT_TRUE(list.empty());

  auto saved = add_or_replace_profile(list, "Dusk", kFrost);
  EXPECT_TRUE(saved.changed);
  EXPECT_EQ(saved.status, "Saved \"Dusk\".");
  // Same name in another case: replaced, the stored name kept, the typed one reported.
  saved = add_or_replace_profile(list, " dUSK ", kRed);
  EXPECT_EQ(saved.status, "Saved \"dUSK\".");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0], (ThemeProfile{"Dusk", kRed}));
  // Only ASCII letters fold.
  add_or_replace_profile(list, "\xC3\x89t\xC3\xA9", kFrost);
  add_or_replace_profile(list, "\xC3\xA9t\xC3\xA9", kFrost);
  EXPECT_EQ(list.size(), 3u);

  // Fills the list up to 50 with "P3" through "P49".
  for (int i = list.size(); i < 50; ++i) add_or_replace_profile(list, "P" + std::to_string(i), kFrost);
  ASSERT_EQ(list.size(), 50u);
  saved = add_or_replace_profile(list, "One too many", kFrost);
  EXPECT_FALSE(saved.changed);
  EXPECT_EQ(saved.status, "Up to 50 profiles: delete one first.");
  saved = add_or_replace_profile(list, "p49", kLauncherTheme);  // replacing works even at 50
  EXPECT_TRUE(saved.changed);
  EXPECT_EQ(list[49], (ThemeProfile{"P49", kLauncherTheme}));

  EXPECT_FALSE(rename_profile(list, 0, "   "));
  EXPECT_FALSE(rename_profile(list, 50, "Anything"));
  EXPECT_EQ(list[0].name, "Dusk");
  // The last profile is already named "P49"; rename allows the duplicate.
  EXPECT_TRUE(rename_profile(list, 0, "P49"));  // no check against other names
  EXPECT_EQ(list[0], (ThemeProfile{"P49", kRed}));

  EXPECT_FALSE(delete_profile(list, 50));
  EXPECT_TRUE(delete_profile(list, 0));
  EXPECT_EQ(list.size(), 49u);
  // Deleting index 0 moves the first of the two non-ASCII names to the front.
  EXPECT_EQ(list[0].name, "\xC3\x89t\xC3\xA9");
}

}  // namespace
}  // namespace brusk::color_pick
