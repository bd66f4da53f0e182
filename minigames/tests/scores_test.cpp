// The local scores file (reading, writing byte for byte, the refusals), the
// settings file of the kalum background, and the end of a play period.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <fmt/format.h>

#include "minigames/record.h"
#include "minigames/scores.h"
#include "minigames/settings.h"
#include "minigames/tests/test_files.h"

namespace brusk::minigames {
namespace {

namespace fs = std::filesystem;

using testing::read_file;
using testing::TempDir;
using testing::write_file;

TEST(ScoreFile, LinesAsTheyRead) {
  struct Case {
    const char* line;
    std::optional<ScoreRow> row;
  };
  const Case cases[] = {
      {" 42 | 1 | Ann |  x", ScoreRow{"Ann", "  x", 42, 1, false}},
      {"+7|0|Bo", ScoreRow{"Bo", "", 7, 0, false}},
      {"0|1|Zero", std::nullopt},
      {"-3|1|Neg", std::nullopt},
      {"2147483648|1|Big", std::nullopt},
      {"2147483647|3|Top|d|e|f", ScoreRow{"Top", "d", 2147483647, 3, false}},
      {"5|4|Level", std::nullopt},
      {"5|1", std::nullopt},
      {"5|1|   ", ScoreRow{"You", "", 5, 1, false}},
      {"5|1|abcdefghijklmnopqrstuvwxyzabcd", ScoreRow{"abcdefghijklmnopqrstuvwx", "", 5, 1, false}},
      {"5|1|A\x01" "B", ScoreRow{"AB", "", 5, 1, false}},
      {"\xEF\xBB\xBF" "9|1|Mark", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto rows = parse_local_scores(std::string(c.line) + "\r\n");
    if (!c.row) {
      EXPECT_TRUE(rows.empty()) << c.line;
    } else {
      ASSERT_EQ(rows.size(), 1u) << c.line;
      EXPECT_EQ(rows[0], *c.row) << c.line;
    }
  }
  // Twelve lines: the ten best, equal scores in file order; line ends of both kinds.
  std::string text;
  for (int i = 0; i < 12; ++i) text += fmt::format("{}|0|n{}{}", i == 11 ? 5 : 100 + i, i, i % 2 ? "\n" : "\r\n");
  text += "5|0|last";  // no line end
  const auto rows = parse_local_scores(text);
  ASSERT_EQ(rows.size(), 10u);
  EXPECT_EQ(rows[0].name, "n10");
  EXPECT_EQ(rows[9].score, 101);
  EXPECT_TRUE(parse_local_scores("5|1|\xC3(").empty());  // not UTF-8: no rows at all
}

TEST(ScoreFile, WrittenByteForByte) {
  TempDir t;
  const auto when = std::chrono::sys_days{std::chrono::year{2026} / 1 / 2} + std::chrono::hours{3} +
                    std::chrono::minutes{4} + std::chrono::seconds{5};
  ASSERT_TRUE(add_local_score(t.path, "A|n\x1F" "n", 500, 2, when));
  ASSERT_TRUE(add_local_score(t.path, "Bo", 500, 1, when));
  ASSERT_TRUE(add_local_score(t.path, "Cy", 9000000000, 0, when));  // clamped
  EXPECT_EQ(read_file(t.path / kScoreFileName),
            "2147483647|0|Cy|2026-01-02T03:04:05Z\r\n500|2|Ann|2026-01-02T03:04:05Z\r\n"
            "500|1|Bo|2026-01-02T03:04:05Z\r\n");
  EXPECT_FALSE(add_local_score(t.path, "Nil", 0, 0, when));
  // Ten Hard rows, the lowest 500: an equal or lower Easy score stays out,
  // a higher one pushes the lowest Hard row out.
  TempDir h;
  std::string ten;
  for (int i = 0; i < 10; ++i) ten += fmt::format("{}|2|h{}|d\r\n", 1400 - 100 * i, i);
  write_file(h.path / kScoreFileName, ten);
  add_local_score(h.path, "E", 400, 0, when);
  add_local_score(h.path, "E", 500, 0, when);
  EXPECT_EQ(read_file(h.path / kScoreFileName), ten);
  add_local_score(h.path, "E", 600, 0, when);
  const auto rows = load_local_scores(h.path);
  ASSERT_EQ(rows.size(), 10u);
  EXPECT_EQ(rows[9].score, 600);
  EXPECT_EQ(rows[8].score, 600);  // 600|2|h8 was there first
  // Nothing but the file remains: the temporary went into the rename.
  EXPECT_EQ(std::distance(fs::directory_iterator(h.path), fs::directory_iterator()), 1);
  EXPECT_EQ(score_temp_name(12345, 678), "loading-scores.txt.12345678.tmp");
  EXPECT_EQ(utc_stamp(std::chrono::system_clock::time_point{}), "1970-01-01T00:00:00Z");
}

// A write killed between its temporary and the rename leaves a temporary of
// a name no later write uses: the next save removes the stale ones, and
// leaves alone one that may still be in use, other names and links.
TEST(ScoreFile, ASaveRemovesTemporariesThatKilledWritesLeft) {
  TempDir t, elsewhere;
  const auto old = fs::file_time_type::clock::now() - kStaleScoreTemp - std::chrono::seconds(5);
  const std::string left = score_temp_name(1700000000123456789ull, 4242);
  const std::string fresh = score_temp_name(1700000000999999999ull, 4243);
  const std::vector<std::string> kept = {fresh, "loading-scores.txt.12ab.tmp", "loading-scores.txt..tmp",
                                         "other.txt.123.tmp", "loading-scores.txt.123.tmp.bak"};
  write_file(t.path / left, "1|1|Half\r\n");
  fs::last_write_time(t.path / left, old);
  for (const auto& name : kept) {
    write_file(t.path / name, "x");
    if (name != fresh) fs::last_write_time(t.path / name, old);
  }
  write_file(elsewhere.path / "target.txt", "mine");
  fs::create_symlink(elsewhere.path / "target.txt", t.path / score_temp_name(1, 2));
  fs::last_write_time(elsewhere.path / "target.txt", old);

  ASSERT_TRUE(add_local_score(t.path, "Ann", 500, 1, std::chrono::system_clock::now()));
  EXPECT_FALSE(fs::exists(t.path / left));
  for (const auto& name : kept) EXPECT_TRUE(fs::exists(t.path / name)) << name;
  EXPECT_TRUE(fs::is_symlink(t.path / score_temp_name(1, 2)));
  EXPECT_EQ(read_file(elsewhere.path / "target.txt"), "mine");
  ASSERT_EQ(load_local_scores(t.path).size(), 1u);

  EXPECT_TRUE(is_score_temp_name(left));
  EXPECT_FALSE(is_score_temp_name("loading-scores.txt"));
  EXPECT_FALSE(is_score_temp_name("loading-scores.txt.-1.tmp"));
}

TEST(ScoreFile, WhatIsNeverReadOrOverwritten) {
  const auto now = std::chrono::system_clock::now();
  // A file that is there but is not UTF-8 is the player's: left alone.
  TempDir bad;
  write_file(bad.path / kScoreFileName, "100|1|\xFF\xFE\r\n");
  EXPECT_FALSE(add_local_score(bad.path, "Ann", 500, 1, now));
  EXPECT_EQ(read_file(bad.path / kScoreFileName), "100|1|\xFF\xFE\r\n");
  // Too large to read: left alone too.
  TempDir big;
  write_file(big.path / kScoreFileName, std::string(kScoreFileCap + 1, '1'));
  EXPECT_FALSE(add_local_score(big.path, "Ann", 500, 1, now));
  EXPECT_EQ(fs::file_size(big.path / kScoreFileName), kScoreFileCap + 1);
  // Links: a linked score file is neither read nor replaced; a linked folder is not written.
  TempDir real, other;
  write_file(real.path / "elsewhere.txt", "7|1|Elsewhere\r\n");
  fs::create_symlink(real.path / "elsewhere.txt", other.path / kScoreFileName);
  EXPECT_TRUE(load_local_scores(other.path).empty());
  EXPECT_FALSE(add_local_score(other.path, "Ann", 500, 1, now));
  EXPECT_EQ(read_file(real.path / "elsewhere.txt"), "7|1|Elsewhere\r\n");
  fs::create_directory_symlink(real.path, other.path / "linked");
  EXPECT_FALSE(add_local_score(other.path / "linked", "Ann", 500, 1, now));
  EXPECT_FALSE(add_local_score(other.path / "missing", "Ann", 500, 1, now));
  // A folder in the file's place reads as nothing.
  TempDir f;
  fs::create_directory(f.path / kScoreFileName);
  EXPECT_TRUE(load_local_scores(f.path).empty());
}

TEST(ScoreFile, LevelFilter) {
  const std::vector<ScoreRow> rows{{"a", "", 9, 1, false}, {"b", "", 8, 2, false}, {"c", "", 7, 1, false}};
  const auto one = local_scores_of_level(rows, 1);
  ASSERT_EQ(one.size(), 2u);
  EXPECT_EQ(one[1].name, "c");
  EXPECT_TRUE(local_scores_of_level(std::nullopt, 1).empty());
}

TEST(PlayPeriod, EndStepSavesOnceAndClosesTheGames) {
  TempDir t;
  MiniGames g = new_mini_games(1, 1, GameChoice::Both);
  g.settings_folder = t.path;
  g.runner.hero_name = "Ann";
  g.circle.score = 1200;
  g.circle.hits = 4;
  g.circle.totals = {0, 1200, 0, 0};
  g.confirm_open = true;
  g.circle.targets.push_back({});
  save_local_scores(g, 10);
  const auto rows = load_local_scores(t.path);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].name, "Ann");
  EXPECT_EQ(rows[0].score, 1200);
  EXPECT_EQ(rows[0].level, 1u);
  EXPECT_FALSE(g.play_open);
  EXPECT_FALSE(g.confirm_open);
  EXPECT_TRUE(g.circle.stopped);
  EXPECT_TRUE(g.circle.targets.empty());
  EXPECT_TRUE(g.runner.closed);
  save_local_scores(g, 20);  // a second end adds nothing
  EXPECT_EQ(load_local_scores(t.path).size(), 1u);
  // A period without points writes nothing; without a hero the name is "You".
  TempDir e;
  MiniGames nothing = new_mini_games(1, 1, GameChoice::Both);
  nothing.settings_folder = e.path;
  save_local_scores(nothing, 1);
  EXPECT_FALSE(fs::exists(e.path / kScoreFileName));
  EXPECT_EQ(score_player_name(nothing), "You");
}

TEST(BackgroundSettings, ReadingAndWriting) {
  struct Case {
    const char* text;
    std::optional<std::string> background;
  };
  const Case cases[] = {
      {R"({"background": "ashfield", "other": {"a": [1, {"b": null}]}})", "ashfield"},
      {R"(  ["tanglewater"]  )", "tanglewater"},
      {R"({"background": null})", std::nullopt},
      {R"({"other": 1})", std::nullopt},
      {R"([])", std::nullopt},
      {R"(["a", "b"])", std::nullopt},
      {R"({"background": "ashfield"}x)", std::nullopt},
      {R"({"background": 3})", std::nullopt},
      {R"({"background": "a", "background": "b"})", std::nullopt},
      {R"({"note": 1, "background": "gloamwood", "note": [2]})", "gloamwood"},
      {R"({"background": "a", "x": 1, "background": null})", std::nullopt},
      {R"("ashfield")", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_background(c.text), c.background) << c.text;
  TempDir t;
  EXPECT_EQ(read_background(t.path), std::nullopt);
  ASSERT_TRUE(save_background(t.path / "Launcher", "brinehook"));
  EXPECT_EQ(read_file(t.path / "Launcher/launcher-mini-games.json"), "{\n  \"background\": \"brinehook\"\n}");
  EXPECT_EQ(read_background(t.path / "Launcher"), "brinehook");
}

}  // namespace
}  // namespace brusk::minigames
