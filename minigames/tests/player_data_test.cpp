// What the game folder says for the mini-games: the leaderboard link, the
// player id and hero, the line files' rules, the settings folder and the
// building of a fresh record.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "minigames/player_data.h"
#include "minigames/tests/test_files.h"

namespace brusk::minigames {
namespace {

namespace fs = std::filesystem;

// A game folder with its data and content folders.
struct GameFolder : testing::TempDir {
  // A temporary game folder with data and content subfolders; write puts text at a path inside it.
  GameFolder() {
    fs::create_directories(path / "data");
    fs::create_directories(path / "content");
  }
  void write(const fs::path& name, std::string_view text) const { testing::write_file(path / name, text); }
};

// The address the hosted keyword stands for in these tests.
constexpr std::string_view kHosted = "https://maker.invalid/api/leaderboard";

TEST(LeaderboardLinkReading, AddressForms) {
  struct Case {
    const char* text;
    std::optional<std::string> url;
  };
  // The keyword matches in any case and with a trailing slash. Spaces and trailing slashes are
  // trimmed, and only a lowercase https scheme passes. Plain http is kept only for a loopback host
  // with a port, with localhost rewritten to 127.0.0.1. Other schemes are refused.
  const Case cases[] = {
      {"hosted", std::string(kHosted)},
      {"HOSTED/", std::string(kHosted)},
      {"  https://lb.example/x/ ", "https://lb.example/x"},
      {"https://lb.example//", "https://lb.example"},
      {"HTTPS://lb.example", std::nullopt},
      {"http://example.org:80/lb", std::nullopt},
      {"http://127.0.0.1:8080/lb", "http://127.0.0.1:8080/lb"},
      {"http://localhost:8080/lb", "http://127.0.0.1:8080/lb"},
      {"http://localhost/lb", std::nullopt},
      {"ftp://x", std::nullopt},
  };
  // Streaming the text names the failing case.
  for (const Case& c : cases) EXPECT_EQ(accept_leaderboard_address(c.text, kHosted), c.url) << c.text;
}

TEST(LeaderboardLinkReading, FilesAndFallbacks) {
  {
    GameFolder g;  // an empty key falls back to content/leaderboard.txt
    // The key is present but empty.
    g.write("data/settings.txt", "leaderboard_url =\n");
    g.write("content/leaderboard.txt", "# the board\nurl = http://127.0.0.1:9/lb\nother = x\n");
    // Only the first line of the id counts, trimmed of spaces and the carriage return, and it
    // comes back lowercased.
    g.write("data/player-id.txt", "  0123456789ABCDEF  \r\nsecond line");
    g.write("data/last-character.txt", "  Thandrel \n");
    const auto link = read_leaderboard_link(g.path, kHosted);
    ASSERT_TRUE(link);
    // The loopback http address sets allow_local.
    EXPECT_EQ(*link, (LeaderboardLink{"http://127.0.0.1:9/lb", "0123456789abcdef", "Thandrel", true}));
  }
  {
    GameFolder g;  // an unusable address is no link; the fallback file is not read
    g.write("data/settings.txt", "leaderboard_url = http://elsewhere:9\n");
    g.write("content/leaderboard.txt", "url = https://lb.example\n");
    EXPECT_EQ(read_leaderboard_link(g.path, kHosted), std::nullopt);
  }
  struct Id {
    std::string file;
    std::optional<std::string> id;
  };
  // The id must be hex digits of a valid length: 15 and 65 characters fail, as does a g, while 64
  // uppercase F pass and come back lowercased.
  const Id ids[] = {{"0123456789abcde\n", std::nullopt}, {std::string(65, 'a'), std::nullopt},
                    {"0123456789abcdeg", std::nullopt}, {std::string(64, 'F'), std::string(64, 'f')}};
  for (const Id& c : ids) {
    GameFolder g;
    g.write("data/settings.txt", "leaderboard_url = https://lb.example\n");
    g.write("data/player-id.txt", c.file);
    const auto link = read_leaderboard_link(g.path, kHosted);
    ASSERT_TRUE(link);
    EXPECT_EQ(link->player_id, c.id) << c.file;
    // An https address never allows local.
    EXPECT_FALSE(link->allow_local);
  }
  // A space, 25 letters or a caret makes the hero refused, while the link itself is still
  // returned.
  for (const char* hero : {"Two words", "abcdefghijklmnopqrstuvwxy", "A^b"}) {
    GameFolder g;
    g.write("data/settings.txt", "leaderboard_url = hosted\n");
    g.write("data/last-character.txt", hero);
    EXPECT_EQ(read_leaderboard_link(g.path, kHosted)->hero, std::nullopt) << hero;
  }
}

TEST(LeaderboardLinkReading, LineFilesAreCappedAndRefuseLinks) {
  GameFolder g;
  g.write("data/a.txt", "\nsecond");
  // A first line that is empty reads as an empty string, but an empty file reads as nothing.
  EXPECT_EQ(read_game_file_line(g.path, "data/a.txt"), "");
  g.write("data/b.txt", "");
  EXPECT_EQ(read_game_file_line(g.path, "data/b.txt"), std::nullopt);
  g.write("data/c.txt", "no line end");
  EXPECT_EQ(read_game_file_line(g.path, "data/c.txt"), "no line end");
  // A 0xFF byte makes the whole line refused.
  g.write("data/d.txt", "\xFF\n");
  EXPECT_EQ(read_game_file_line(g.path, "data/d.txt"), std::nullopt);
  // One byte over the cap is refused, even with no line end.
  g.write("data/e.txt", std::string(kLineFileCap + 1, 'a'));
  EXPECT_EQ(read_game_file_line(g.path, "data/e.txt"), std::nullopt);
  // A symbolic link is refused even when its target reads fine.
  fs::create_symlink(g.path / "data/c.txt", g.path / "data/link.txt");
  EXPECT_EQ(read_game_file_line(g.path, "data/link.txt"), std::nullopt);
  // A settings file that is a link names no leaderboard.
  g.write("elsewhere.txt", "leaderboard_url = hosted\n");
  // The link's target names the hosted board, yet nothing is returned.
  fs::create_symlink(g.path / "elsewhere.txt", g.path / "data/settings.txt");
  EXPECT_EQ(read_leaderboard_link(g.path, kHosted), std::nullopt);
}

TEST(GameRecord, TheGamesClockRunsAsFastAsATestAsks) {
  const RecordSources sources{std::string(kHosted), std::make_shared<LeaderboardTransport>()};
  {
    // The variable is unset for this block and put back when the guard ends.
    const basics::testing::ScopedEnv unset("BRUSK_MINIGAMES_CLOCK", std::nullopt);
    EXPECT_EQ(clock_rate_from_environment(), 1);
    EXPECT_EQ(build_mini_games(std::nullopt, GameChoice::CircleOnly, sources).clock_rate, 1);
  }
  // Rates from 1 to 10 are kept. Anything below, above, non-finite or not a number falls back to
  // 1, while a leading space is accepted.
  const std::pair<const char*, double> cases[] = {
      {"2", 2}, {"1.5", 1.5}, {"10", 10}, {"1", 1},
      // Never slower than a player's games, nor beyond what the fixed steps follow.
      {"0.5", 1}, {"0", 1}, {"-3", 1}, {"10.5", 1}, {"inf", 1}, {"nan", 1},
      // Not a number.
      {"", 1}, {"2x", 1}, {"fast", 1}, {" 2", 2}};
  for (const auto& [text, rate] : cases) {
    // Each case sets the variable only for its own pass of the loop.
    const basics::testing::ScopedEnv set("BRUSK_MINIGAMES_CLOCK", std::string(text));
    EXPECT_EQ(clock_rate_from_environment(), rate) << "'" << text << "'";
    EXPECT_EQ(build_mini_games(std::nullopt, GameChoice::CircleOnly, sources).clock_rate, rate) << "'" << text << "'";
  }
}

TEST(GameRecord, FoldersNamesAndFreshRecords) {
  // A trailing slash does not matter and case does. Two absent folders match, but one absent
  // folder does not.
  EXPECT_TRUE(same_game_folder(fs::path("/games/kbt"), fs::path("/games/kbt/")));
  EXPECT_FALSE(same_game_folder(fs::path("/games/kbt"), fs::path("/games/KBT")));
  EXPECT_TRUE(same_game_folder(std::nullopt, std::nullopt));
  EXPECT_FALSE(same_game_folder(fs::path("/a"), std::nullopt));

  GameFolder g;
  g.write("data/settings.txt", "leaderboard_url = http://localhost:7/lb\n");
  g.write("data/player-id.txt", "0123456789abcdef");
  g.write("data/last-character.txt", "Thandrel");
  RecordSources sources{std::string(kHosted), std::make_shared<LeaderboardTransport>()};
  std::optional<std::string> failure;
  MiniGames m = build_mini_games(g.path, GameChoice::Both, sources, &failure);
  EXPECT_EQ(failure, std::nullopt);
  // The settings folder is made as a subfolder of the game folder.
  EXPECT_EQ(m.settings_folder, g.path / "brusk-settings");
  EXPECT_EQ(m.choice, GameChoice::Both);
  ASSERT_TRUE(m.online);
  EXPECT_EQ(m.online->base, "http://127.0.0.1:7/lb");
  EXPECT_TRUE(m.online->allow_local);
  // Fresh countdowns: the obstacle timer starts in [3.3, 5.7) and the pickup timer in [20, 40).
  EXPECT_GE(m.runner.obstacle_timer, 3.3);
  EXPECT_LT(m.runner.obstacle_timer, 5.7);
  EXPECT_GE(m.runner.pickup_timer, 20);
  EXPECT_LT(m.runner.pickup_timer, 40);
  // The name that goes with a score.
  EXPECT_EQ(score_player_name(m), "Thandrel");
  m.runner.hero_name = "Runner Hero";  // refused by the name rule: the game's hero
  EXPECT_EQ(score_player_name(m), "Thandrel");
  m.runner.hero_name = "Ann";
  EXPECT_EQ(score_player_name(m), "Ann");
  // No game folder: no settings folder and no link.
  const MiniGames none = build_mini_games(std::nullopt, GameChoice::CircleOnly, sources);
  EXPECT_FALSE(none.settings_folder);
  EXPECT_FALSE(none.online);
  // A settings copy that fails leaves the record without local scores and says why.
  GameFolder broken;
  fs::create_directories(broken.path / "pellock-config");
  broken.write("brusk-settings", "a file where the folder belongs");
  broken.write("pellock-config/a.txt", "x");
  const MiniGames b = build_mini_games(broken.path, GameChoice::CircleOnly, sources, &failure);
  EXPECT_FALSE(b.settings_folder);
  ASSERT_TRUE(failure);
  EXPECT_NE(failure->find("Settings could not be copied"), std::string::npos) << *failure;
}

}  // namespace
}  // namespace brusk::minigames
