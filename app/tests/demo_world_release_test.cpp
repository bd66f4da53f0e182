// The demo world's release of the fake game carries what a game folder
// gives the launcher, in forms the launcher's own readers take: installing
// it must make the pages richer, never poorer.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

#include "brusk-basics/testing/temp_folder.h"
#include "brusk-music/catalog.h"
#include "brusk-ui-catalogs/developer_texts.h"
#include "brusk-ui-catalogs/how_to_play.h"
#include "format/policy.h"
#include "look/tga.h"
#include "tools/demo-world/demo_world.h"
#include "tools/demo-world/game_content.h"

namespace brusk::app {
namespace {

namespace dw = demo_world;
namespace fs = std::filesystem;

const std::string& bytes_of(const std::map<std::string, std::string>& files, const std::string& path) {
  static const std::string none;
  auto it = files.find(path);
  EXPECT_NE(it, files.end()) << path;
  return it == files.end() ? none : it->second;
}

bool decodes(const std::string& tga) {
  auto picture = look::decode_tga_rgba({reinterpret_cast<const std::uint8_t*>(tga.data()), tga.size()});
  return picture && picture->width > 0 && picture->height > 0;
}

TEST(DemoWorldRelease, CarriesTheGameContentInTheFormsTheLauncherReads) {
  basics::testing::TempDir t("brusk-demo-release");
  auto keys = dw::load_or_make_keys(t.path / "keys");
  ASSERT_TRUE(keys) << keys.error();
  dw::ReleaseOptions options;
  options.world_port = 27350;
  options.leaderboard_url = "http://127.0.0.1:4242/leaderboard";
  auto files = dw::release_files(*keys, {FAKE_GAME, FAKE_SERVER, FAKE_LOADING}, options);
  ASSERT_TRUE(files) << files.error();

  // A dotted release text, the same version the feed offers, and notes
  // headed as the game heads them.
  EXPECT_EQ(bytes_of(*files, "release.txt"), "1.4.0\n");
  EXPECT_EQ(bytes_of(*files, "version.txt"), "1.4.0\n");
  EXPECT_TRUE(bytes_of(*files, "CHANGELOG.md").starts_with("# Kalum Brusk Thandrels - v1.4.0\n"));

  // Every file is one the release's own policy lets a package carry.
  auto policy = format::read_package_policy(bytes_of(*files, "package-policy.json"));
  ASSERT_TRUE(policy) << policy.error();
  for (const auto& [path, bytes] : *files) {
    if (path == "package-manifest.json" || path == "package-manifest.sig") continue;
    EXPECT_TRUE(format::policy_allows_path(*policy, path)) << path;
  }

  // A picture of every emoji of the chat's table, each a TGA the launcher
  // decodes.
  std::ifstream table(dw::built_source_folder() / "assets/chat/emoji-table.txt");
  std::size_t emoji = 0;
  for (std::string line; std::getline(table, line);) {
    const std::string code = line.substr(0, line.find('\t'));
    const std::string& tga = bytes_of(*files, "addons/BruskMenu/EmojiAssets/" + code + ".tga");
    EXPECT_TRUE(decodes(tga)) << code;
    ++emoji;
  }
  EXPECT_GT(emoji, 4000u);

  // How to Play's catalog and every picture it names (a .tga, or the .png
  // beside it).
  auto how_to = ui_catalogs::parse_how_to_play(bytes_of(*files, "addons/BruskMenu/Catalogs/how-to-play.json"));
  ASSERT_TRUE(how_to);
  const std::string catalog_text = bytes_of(*files, "addons/BruskMenu/Catalogs/how-to-play.json");
  std::set<std::string> pictures;
  for (std::size_t at = catalog_text.find("Textures/"); at != std::string::npos; at = catalog_text.find("Textures/", at + 1))
    pictures.insert(catalog_text.substr(at, catalog_text.find('"', at) - at));
  EXPECT_GT(pictures.size(), 10u);
  for (const std::string& picture : pictures) {
    const std::string tga = "addons/BruskMenu/" + picture;
    const std::string png = tga.substr(0, tga.rfind('.')) + ".png";
    EXPECT_TRUE(files->contains(tga) || files->contains(png)) << picture;
  }

  // The music catalog names only songs the release carries.
  auto music = music::parse_music_catalog(bytes_of(*files, "addons/BruskMenu/Catalogs/music.json"));
  ASSERT_TRUE(music);
  EXPECT_EQ(music->tracks.size(), 3u);
  for (const auto& track : music->tracks) {
    const std::string name = track.file.substr(track.file.rfind('\\') + 1);
    EXPECT_GT(bytes_of(*files, "addons/BruskMenu/Music/" + name).size(), 100000u) << name;
  }

  // The developer page's texts and portrait.
  const auto texts = ui_catalogs::developer_page_texts(bytes_of(*files, "addons/BruskMenu/Catalogs/developer-profile.json"), false);
  EXPECT_EQ(texts.heading, "Meet Zarnet");
  EXPECT_FALSE(texts.mission.empty());
  EXPECT_EQ(texts.bio.find("not available"), std::string::npos) << texts.bio;
  EXPECT_TRUE(decodes(bytes_of(*files, "addons/BruskMenu/Kit/Assets/DeveloperPortrait.tga")));

  // The leaderboard the game names.
  EXPECT_EQ(bytes_of(*files, "content/leaderboard.txt"), "url = http://127.0.0.1:4242/leaderboard\n");
}

// scripts/run's demo game folder gets the same content as the release.
TEST(DemoWorldRelease, TheDemoGameFolderHasTheSameContent) {
  basics::testing::TempDir t("brusk-demo-content");
  auto content = dw::game_content({dw::built_source_folder(), "http://127.0.0.1:4242/leaderboard"});
  ASSERT_TRUE(content) << content.error();
  ASSERT_TRUE(dw::write_files(t.path, *content));
  auto keys = dw::load_or_make_keys(t.path / "keys");
  ASSERT_TRUE(keys) << keys.error();
  dw::ReleaseOptions options;
  options.leaderboard_url = "http://127.0.0.1:4242/leaderboard";
  auto release = dw::release_files(*keys, {FAKE_GAME, FAKE_SERVER, FAKE_LOADING}, options);
  ASSERT_TRUE(release) << release.error();
  for (const auto& [path, bytes] : *content) {
    std::ifstream in(t.path / path, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, bytes) << path;
    EXPECT_EQ(bytes_of(*release, path), bytes) << path;
  }
}

}  // namespace
}  // namespace brusk::app
