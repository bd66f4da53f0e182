/*
 * Tests the launcher's theme files: the backdrop and dust colour files, the theme profiles list
 * and the saved window place. Each is a small text file in the launcher folder. save_theme_colors
 * and save_theme_profiles find that folder from ThemeColours::backdrop_file, and the window
 * functions are given it directly. Reading accepts looser forms than writing produces, and each
 * writer tested here refuses to write through a link.
 */
#include "brusk-news/theme_files.h"

#include <gtest/gtest.h>

#include "temp_folder.h"

namespace brusk::news {
namespace {

namespace fs = std::filesystem;
using testing::read_all;
using testing::TempFolder;

// These are two presets for backdrop names. Their numbers are handed to color_pick, and the tests
// check only the colours that come out.
const color_pick::ReadyBackdrop kReady[] = {{"Frostguard", {true, 203, 0.44f, 1.0f}},
                                            {"Obsidian Gold", {true, 42, 0.14f, 0.5f}}};

TEST(ColourFiles, WrittenBytes) {
  // A colour is written as '#' and six lowercase hex digits, so 255, 209, 89 give ff, d1, 59.
  EXPECT_EQ(colour_file_text({255, 209, 89}), "#ffd159");
  EXPECT_EQ(colour_file_text({0, 0, 0}), "#000000");
  EXPECT_EQ(colour_file_text({10, 171, 205}), "#0aabcd");

  TempFolder dir;
  ThemeColours theme;
  theme.backdrop_file = dir.path() / "Launcher/launcher-backdrop.txt";  // folder made on save
  theme.backdrop = {65, 128, 167};
  theme.dust = {0xAB, 0xCD, 0xEF};
  theme.unsaved = true;
  // The dust file goes beside the backdrop file in the same folder, and that folder is created by
  // the save.
  save_theme_colors(theme);
  EXPECT_FALSE(theme.unsaved);
  EXPECT_EQ(read_all(dir.path() / "Launcher/launcher-backdrop.txt"), "#4180a7");
  EXPECT_EQ(read_all(dir.path() / "Launcher/launcher-dust.txt"), "#abcdef");
  // Nothing but the two files is left behind.
  std::size_t files = 0;
  // Counting the entries checks that no temporary or extra file is left over.
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path() / "Launcher")) ++files;
  EXPECT_EQ(files, 2u);
}

TEST(ColourFiles, SavingWithoutAPathOrThroughLinks) {
  ThemeColours none;
  none.unsaved = true;
  save_theme_colors(none);  // no launcher folder: nothing written, the flag cleared
  EXPECT_FALSE(none.unsaved);

  TempFolder dir;
  // The backdrop file is a link: refused, its target untouched; the dust is still written.
  const fs::path target = dir.write("elsewhere.txt", "keep me");
  fs::create_directories(dir.path() / "Launcher");
  fs::create_symlink(target, dir.path() / "Launcher/launcher-backdrop.txt");
  ThemeColours theme;
  theme.backdrop_file = dir.path() / "Launcher/launcher-backdrop.txt";
  theme.unsaved = true;
  save_theme_colors(theme);
  EXPECT_TRUE(fs::is_symlink(dir.path() / "Launcher/launcher-backdrop.txt"));
  EXPECT_EQ(read_all(target), "keep me");
  // The dust is still written, with the default colour of a fresh ThemeColours, even though the
  // backdrop was refused.
  EXPECT_EQ(read_all(dir.path() / "Launcher/launcher-dust.txt"), "#d5ad61");

  // A linked launcher folder is refused as a whole.
  fs::create_directories(dir.path() / "real");
  fs::create_directory_symlink(dir.path() / "real", dir.path() / "linked");
  theme.backdrop_file = dir.path() / "linked/launcher-backdrop.txt";
  // With the folder itself a link, neither file is written, so the folder it points to stays
  // empty.
  save_theme_colors(theme);
  EXPECT_TRUE(fs::is_empty(dir.path() / "real"));
}

TEST(ColourFiles, Reading) {
  struct Case {
    std::string_view text;
    std::optional<Rgb> backdrop;
    std::optional<Rgb> dust;
  };
  const Rgb frost{65, 128, 167};
  // The backdrop takes a preset name, matched ignoring ASCII case and surrounding white space, or
  // a 3- or 6-digit hex colour with an optional '#'. The dust takes only the hex forms. '#fa0'
  // doubles each digit to ff, aa, 00.
  const Case cases[] = {
      {"Frostguard", frost, std::nullopt},
      {"FROSTGUARD", frost, std::nullopt},
      {"  frostguard \r\n", frost, std::nullopt},
      {"obsidian gold", Rgb{66, 61, 50}, std::nullopt},
      {"#4180a7", frost, frost},
      {"4180A7", frost, frost},
      {" #4180a7\n", frost, frost},
      {"#fa0", Rgb{255, 170, 0}, Rgb{255, 170, 0}},
      {"#ff0000", Rgb{255, 0, 0}, Rgb{255, 0, 0}},
      {"##ff0000", std::nullopt, std::nullopt},
      {"#ff 000", std::nullopt, std::nullopt},
      {"#ff00", std::nullopt, std::nullopt},
      {"#", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
      {"+fff", std::nullopt, std::nullopt},
      {"Frostguardian", std::nullopt, std::nullopt},
      {"Fröstguard", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_backdrop_text(c.text, kReady), c.backdrop) << c.text;
    EXPECT_EQ(read_dust_text(c.text), c.dust) << c.text;
  }
  // A name of 16 bytes or more is never a preset name.
  const color_pick::ReadyBackdrop long_name[] = {{"Sixteen bytes ok", {true, 0, 0, 1}}};
  // 'Sixteen bytes ok' is exactly 16 bytes, so it does not match even though a preset has that
  // name.
  EXPECT_EQ(read_backdrop_text("Sixteen bytes ok", long_name), std::nullopt);

  TempFolder dir;
  ThemeColours theme;
  // With no files, the defaults stay, and backdrop_file is still set so a later save knows where
  // to write.
  load_theme_colours(theme, dir.path(), kReady);  // no files: defaults, path set
  EXPECT_EQ(theme.backdrop_file, dir.path() / "launcher-backdrop.txt");
  EXPECT_EQ(theme.backdrop, kDefaultBackdrop);
  EXPECT_EQ(theme.dust, kDefaultDust);
  dir.write("launcher-backdrop.txt", "frostguard\n");
  dir.write("launcher-dust.txt", "Frostguard");  // a name is not a dust colour
  load_theme_colours(theme, dir.path(), kReady);
  EXPECT_EQ(theme.backdrop, frost);
  // A dust file that does not parse leaves the dust at its default rather than failing the load.
  EXPECT_EQ(theme.dust, kDefaultDust);

  // Saved and read back, byte for byte.
  theme.dust = {1, 2, 255};
  // The save writes both files, and a fresh load gets the same values back.
  save_theme_colors(theme);
  ThemeColours again;
  load_theme_colours(again, dir.path(), kReady);
  EXPECT_EQ(again.backdrop, frost);
  EXPECT_EQ(again.dust, (Rgb{1, 2, 255}));
}

TEST(ProfilesFile, ReadAndWrittenWhole) {
  using color_pick::ThemeProfile;
  TempFolder dir;
  // A missing file reads as an empty list.
  EXPECT_TRUE(read_theme_profiles(dir.path()).empty());  // no file
  const std::vector<ThemeProfile> list = {{"Dusk", {{65, 128, 167}, kDefaultDust}}, {"Ember", {{1, 2, 3}, {4, 5, 6}}}};
  ThemeColours theme;
  // Profiles are saved beside the backdrop file, so without that path the save reports false.
  EXPECT_FALSE(save_theme_profiles(theme, list));  // no backdrop file path: nothing written
  theme.backdrop_file = dir.path() / "Launcher/launcher-backdrop.txt";
  ASSERT_TRUE(save_theme_profiles(theme, list));
  // Each profile is one line: its name, a tab and its encoded colours, ended by a newline.
  EXPECT_EQ(read_all(dir.path() / "Launcher/launcher-theme-profiles.txt"),
            "Dusk\tBRUSK-THEME-1:Yj00MTgwYTc7ZD1kNWFkNjE\nEmber\tBRUSK-THEME-1:Yj0wMTAyMDM7ZD0wNDA1MDY\n");
  // The reader is given the folder, not the file.
  EXPECT_EQ(read_theme_profiles(dir.path() / "Launcher"), list);
  // Deleting the only profile writes an empty file.
  ASSERT_TRUE(save_theme_profiles(theme, {}));
  EXPECT_EQ(read_all(dir.path() / "Launcher/launcher-theme-profiles.txt"), "");
  // Not UTF-8: no profiles.
  dir.write("Launcher/launcher-theme-profiles.txt", "Dusk\tBRUSK-THEME-1:Yj00MTgwYTc\n\xFF\n");
  // One bad byte anywhere rejects the whole file, including its valid first line.
  EXPECT_TRUE(read_theme_profiles(dir.path() / "Launcher").empty());
  // A linked file is neither read nor replaced.
  const fs::path target = dir.write("elsewhere.txt", "Dusk\tBRUSK-THEME-1:Yj00MTgwYTc\n");
  fs::remove(dir.path() / "Launcher/launcher-theme-profiles.txt");
  fs::create_symlink(target, dir.path() / "Launcher/launcher-theme-profiles.txt");
  EXPECT_TRUE(read_theme_profiles(dir.path() / "Launcher").empty());
  // The save is refused, and the link's target keeps its text.
  EXPECT_FALSE(save_theme_profiles(theme, list));
  EXPECT_EQ(read_all(target), "Dusk\tBRUSK-THEME-1:Yj00MTgwYTc\n");
}

TEST(ThemeWindowFile, TextBothWays) {
  struct Case {
    ThemeWindowPlace place;
    std::string_view text;
  };
  const Case written[] = {
      {{true, 10.0f, 20.0f, false}, "10 20\n"},
      {{true, 10.4f, -20.6f, true}, "10 -21 min\n"},
      {{true, -0.4f, 0.5f, false}, "0 1\n"},
      {{false, 5.0f, 5.0f, true}, "min\n"},
      {{false, 5.0f, 5.0f, false}, ""},
  };
  // Coordinates are rounded to whole numbers, -0.4 to a plain 0 and 0.5 up to 1, and ' min' is
  // added when minimised. With no place, only 'min' or nothing is written.
  for (const Case& c : written) EXPECT_EQ(theme_window_text(c.place), c.text);

  const Case read[] = {
      {{true, 10.0f, 20.0f, false}, "10 20\n"},
      {{true, 10.5f, -3.0f, true}, " 10.5\t-3 min\n"},
      {{false, 0, 0, false}, "10 x\n"},
      {{false, 0, 0, true}, "10 x min"},
      {{false, 0, 0, false}, "10\n"},
      {{false, 0, 0, false}, "inf 3\n"},
      {{false, 0, 0, false}, "nan 3\n"},
      {{false, 0, 0, true}, "min\n"},
      {{true, 1.0f, 2.0f, false}, "1 2 max"},
      {{false, 0, 0, false}, ""},
  };
  // Reading allows any white space between values and keeps fractions. A missing, non-numeric or
  // non-finite coordinate drops the place, but a 'min' word is still seen, and an unknown third
  // word is ignored.
  for (const Case& c : read) EXPECT_EQ(parse_theme_window_text(c.text), c.place) << c.text;

  TempFolder dir;
  // With no file, the place is the default.
  EXPECT_EQ(read_theme_window(dir.path()), ThemeWindowPlace{});
  ASSERT_TRUE(save_theme_window(dir.path(), {true, 100.0f, 200.0f, true}));
  EXPECT_EQ(read_all(dir.path() / "launcher-theme-window.txt"), "100 200 min\n");
  EXPECT_EQ(read_theme_window(dir.path()), (ThemeWindowPlace{true, 100.0f, 200.0f, true}));
  // A minimised window with no place also saves and reads back unchanged.
  ASSERT_TRUE(save_theme_window(dir.path(), {false, 0, 0, true}));
  EXPECT_EQ(read_theme_window(dir.path()), (ThemeWindowPlace{false, 0, 0, true}));

  const fs::path target = dir.write("target.txt", "x");
  fs::remove(dir.path() / "launcher-theme-window.txt");
  fs::create_symlink(target, dir.path() / "launcher-theme-window.txt");
  // Saving through a link fails and leaves the target's text alone.
  EXPECT_FALSE(save_theme_window(dir.path(), {true, 1, 2, false}));
  EXPECT_EQ(read_all(target), "x");
  EXPECT_EQ(read_theme_window(dir.path()), ThemeWindowPlace{});  // a linked file is not read either
}

}  // namespace
}  // namespace brusk::news
