// launcher-chat.json: what a file reads as, what a save writes, and where a
// save that fails is reported.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/social/settings.h"
#include "brusk-basics/testing/temp_folder.h"
#include "brusk-chat-ui/emoji.h"

namespace brusk::app::social {
namespace {

namespace fs = std::filesystem;

// Each case reads a text, clamps it and compares it with the defaults as changed by `want`; an
// empty `want` means the text must end as the plain defaults. The bounds trace out as font_size 25
// to 20 and 4.5 to 10, opacity 0.1 to 0.25 and 3 to 1, and fade_seconds 0 to 1 and 7200 to 3600.
TEST(ChatSettings, FilesReadAsTheirValuesOrAsDefaults) {
  const ChatPrefs defaults;
  EXPECT_EQ(defaults.reading.font_size, 13);
  EXPECT_TRUE(defaults.reading.timestamps);
  EXPECT_EQ(defaults.reading.fade_seconds, 180u);
  EXPECT_EQ(defaults.window.opacity, 0.6f);
  struct Case {
    std::string text;
    std::function<void(ChatPrefs&)> want;  // applied to the defaults
  };
  const std::vector<Case> cases = {
      {R"({"reading": {"font_size": 25}})", [](ChatPrefs& p) { p.reading.font_size = 20; }},
      {R"({"reading": {"font_size": 4.5}})", [](ChatPrefs& p) { p.reading.font_size = 10; }},
      {R"({"window": {"opacity": 0.1}})", [](ChatPrefs& p) { p.window.opacity = 0.25f; }},
      {R"({"window": {"opacity": 3}})", [](ChatPrefs& p) { p.window.opacity = 1; }},
      {R"({"window": {"opacity": 0.8}})", [](ChatPrefs& p) { p.window.opacity = 0.8f; }},
      {R"({"reading": {"fade_seconds": 0}})", [](ChatPrefs& p) { p.reading.fade_seconds = 1; }},
      {R"({"reading": {"fade_seconds": 7200}})", [](ChatPrefs& p) { p.reading.fade_seconds = 3600; }},
      {R"({"reading": {"fade_seconds": -5}})", {}},
      {R"({"reading": {"fade_seconds": 2.5}})", {}},
      {R"({"look": {"font": 300}})", {}},
      {R"({"reading": {"timestamps": "yes"}})", {}},
      {R"({"window": {"opacity": null}})", {}},
      {R"({"look": {"name_color": "FFD166"}})", [](ChatPrefs& p) { p.look.name_color = "ffd166"; }},
      {R"({"look": {"name_color": "#ffd166"}})", {}},
      {R"({"look": {"message_color": "ffd16g"}})", {}},
      {R"({"look": {"font": 0, "style": 5}})", {}},
      {R"({"look": {"font": 8, "style": 4}})", [](ChatPrefs& p) { p.look.style = 4; }},
      {R"({"extra": {"deep": [1, 2]}, "reading": {"unknown": true, "fade": true}})", [](ChatPrefs& p) { p.reading.fade = true; }},
      {R"({"reading": {}, "reading": {}})", {}},
      {R"({"reading": {"fade": true}} trailing)", {}},
      {R"([{"font_size": 12}, {"opacity": 0.5}])", [](ChatPrefs& p) {
         // A top-level array of objects lands each key in its own section, here font_size in
         // reading and opacity in window.
         p.reading.font_size = 12;
         p.window.opacity = 0.5f;
       }},
      {R"([{}, {}, {}, [], 1])", {}},
      {R"({"reading": [14, false]})", [](ChatPrefs& p) {
         // A section given as an array reads by position: 14 goes to font_size and false to
         // timestamps, the first two reading fields in the written order.
         p.reading.font_size = 14;
         p.reading.timestamps = false;
       }},
      {R"({"emoji_favorites": ["nope", "1f600", "2764", "1f600"]})",
       [](ChatPrefs& p) { p.emoji_favorites = {"1f600", "2764"}; }},
      {"not json", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    ChatPrefs want;
    if (c.want) c.want(want);
    // value_or turns a text that does not read into the defaults, so these cases cannot tell a
    // rejected file from one whose fields were all dropped.
    ChatPrefs got = read_chat_settings(c.text).value_or(ChatPrefs{});
    clamp_chat_settings(got);
    EXPECT_EQ(got, want) << c.text;
  }
  // 130 distinct known codes keep the first 120.
  ChatPrefs many;
  // Five known codes plus table entries 100 to 224 give 5 + 125 = 130, which needs the table to
  // hold at least 225 entries.
  for (const char* code : {"1f600", "1f603", "1f604", "1f601", "1f606"}) many.emoji_favorites.push_back(code);
  for (std::size_t i = 100; i < 225; ++i) many.emoji_favorites.emplace_back(chat_ui::emoji_table().entries[i].code);
  clamp_chat_settings(many);
  // The first 120 are kept in order, so the first code pushed stays at the front.
  EXPECT_EQ(many.emoji_favorites.size(), 120u);
  EXPECT_EQ(many.emoji_favorites.front(), "1f600");
}

// The exact text pins two-space indentation, font_size written as 13.0, opacity written as 0.6, an
// empty message_color as "" and no favourites as [].
TEST(ChatSettings, TheWrittenFormIsExact) {
  ChatPrefs p;
  p.look.name_color = "80cfff";
  EXPECT_EQ(write_chat_settings(p),
            "{\n"
            "  \"reading\": {\n"
            "    \"font_size\": 13.0,\n"
            "    \"timestamps\": true,\n"
            "    \"fade\": false,\n"
            "    \"fade_seconds\": 180,\n"
            "    \"hide_swears\": true\n"
            "  },\n"
            "  \"window\": {\n"
            "    \"opacity\": 0.6\n"
            "  },\n"
            "  \"look\": {\n"
            "    \"name_color\": \"80cfff\",\n"
            "    \"message_color\": \"\",\n"
            "    \"font\": 1,\n"
            "    \"style\": 1\n"
            "  },\n"
            "  \"emoji_favorites\": []\n"
            "}");
  p.emoji_favorites = {"1f600", "2764"};
  p.window.opacity = 0.8f;
  const std::string text = write_chat_settings(p);
  // 0.8f must be written as 0.8, not as the float's longer decimal expansion.
  EXPECT_NE(text.find("\"opacity\": 0.8\n"), std::string::npos);
  EXPECT_NE(text.find("  \"emoji_favorites\": [\n    \"1f600\",\n    \"2764\"\n  ]\n}"), std::string::npos);
  // The written text reads back to an equal value, favourites and the changed opacity included.
  EXPECT_EQ(read_chat_settings(text), p);
}

TEST(ChatSettings, SavingClampsWritesWholeAndLogsAFailure) {
  basics::testing::TempDir dir;
  const fs::path file = dir.path / "Launcher" / "launcher-chat.json";
  ChatPrefs p;
  p.reading.font_size = 99;
  // The Launcher folder does not exist yet, so the save has to create it.
  save_chat_settings(p, file);
  // Saving clamps the caller's object in place, 99 becoming the maximum 20, and that clamped value
  // is what loads back.
  EXPECT_EQ(p.reading.font_size, 20);
  EXPECT_EQ(load_chat_settings(file), p);
  EXPECT_EQ(load_chat_settings(dir.path / "missing.json"), ChatPrefs{});

  // A folder where the file should be: nothing is written, the log says why.
  basics::testing::ScopedEnv root("BRUSK_USER_ROOT", dir.path.string());
  const fs::path blocked = dir.path / "blocked.json";
  // A non-empty folder sits at the file's path, so the save cannot put its file there.
  fs::create_directories(blocked / "inside");
  save_chat_settings(p, blocked);
  // The failure is logged under BRUSK_USER_ROOT's Launcher folder, not beside the target file.
  std::ifstream log(dir.path / "Launcher" / "launcher-activity.txt");
  const std::string text{std::istreambuf_iterator<char>(log), {}};
  EXPECT_NE(text.find("Could not save the chat settings: could not save '"), std::string::npos) << text;
}

}  // namespace
}  // namespace brusk::app::social
