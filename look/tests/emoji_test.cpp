// Emoji pictures: names from text, one read per name, the size limit, no
// file access without a content location, and names that would leave the
// emoji folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "brusk-basics/testing/temp_folder.h"
#include "look/emoji.h"

namespace brusk::look {
namespace {

TEST(Emoji, NamesFromText) {
  EXPECT_EQ(emoji_name_for_text("\u2764\ufe0f"), "2764");
  EXPECT_EQ(emoji_name_for_text("\ufe0f\U0001F44D"), "1f44d");
  EXPECT_EQ(emoji_name_for_text("\U0001F600 and more"), "1f600");
  EXPECT_EQ(emoji_name_for_text("A"), "41");
  EXPECT_EQ(emoji_name_for_text(""), "");
  EXPECT_EQ(emoji_name_for_text("\ufe0f"), "");
}

std::vector<std::uint8_t> tiny_tga() {
  std::vector<std::uint8_t> d(18, 0);
  d[2] = 3, d[12] = 1, d[14] = 1, d[16] = 8;
  d.push_back(200);
  return d;
}

TEST(Emoji, CachesEveryAnswerAndReadsOncePerName) {
  auto ctx = UiContext::headless({100, 100});
  std::vector<std::string> asked;
  EmojiPictures cache;
  cache.content_location = "/game/content";
  cache.reader = [&](const std::string& location, const std::string& file, std::size_t limit)
      -> std::optional<std::vector<std::uint8_t>> {
    asked.push_back(location + "|" + file + "|" + std::to_string(limit));
    if (file.find("1f600") != std::string::npos) return tiny_tga();
    if (file.find("2b50") != std::string::npos) return std::vector<std::uint8_t>(2 * 1024 * 1024, 0);
    return std::nullopt;
  };
  Texture smile = emoji_picture_for_text(cache, *ctx, "\U0001F600");
  ASSERT_TRUE(smile);
  EXPECT_EQ(smile->name, "emoji-1f600");
  EXPECT_EQ(emoji_picture(cache, *ctx, "1f600"), smile);
  EXPECT_FALSE(emoji_picture(cache, *ctx, "1f507"));
  EXPECT_FALSE(emoji_picture(cache, *ctx, "1f507"));
  EXPECT_FALSE(emoji_picture(cache, *ctx, "2b50"));  // over 1 MiB
  EXPECT_FALSE(emoji_picture(cache, *ctx, ""));      // asks for ".tga"
  ASSERT_EQ(asked.size(), 4u);
  EXPECT_EQ(asked[0], "/game/content|BruskMenu\\EmojiAssets\\1f600.tga|1048576");
  EXPECT_EQ(asked[3], "/game/content|BruskMenu\\EmojiAssets\\.tga|1048576");

  // Names that would leave the folder are refused without a read.
  for (const char* bad : {"../../secret", "a/b", "a\\..\\b", "c:x"}) EXPECT_FALSE(emoji_picture(cache, *ctx, bad));
  EXPECT_EQ(asked.size(), 4u);
  // Every name without a picture is noted once, in the order first asked,
  // for the records that journeys read.
  EXPECT_EQ(cache.missing,
            (std::vector<std::string>{"1f507", "2b50", "", "../../secret", "a/b", "a\\..\\b", "c:x"}));

  EmojiPictures nowhere;
  nowhere.reader = [&](const std::string&, const std::string&, std::size_t) -> std::optional<std::vector<std::uint8_t>> {
    ADD_FAILURE() << "read without a content location";
    return std::nullopt;
  };
  EXPECT_FALSE(emoji_picture(nowhere, *ctx, "1f600"));
  EXPECT_EQ(nowhere.pictures.count("1f600"), 1u);
  EXPECT_EQ(nowhere.missing, std::vector<std::string>{"1f600"});
}

TEST(Emoji, LooseFilesUnderTheContentFolder) {
  const basics::testing::TempDir scratch("look-emoji-test");
  const auto& root = scratch.path;
  std::filesystem::create_directories(root / "BruskMenu/EmojiAssets");
  const auto tga = tiny_tga();
  std::ofstream(root / "BruskMenu/EmojiAssets/1f600.tga", std::ios::binary)
      .write(reinterpret_cast<const char*>(tga.data()), std::streamsize(tga.size()));
  auto bytes = read_loose_content_file(root.string(), "BruskMenu\\EmojiAssets\\1f600.tga", 1024);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(*bytes, tga);
  EXPECT_FALSE(read_loose_content_file(root.string(), "BruskMenu\\EmojiAssets\\1f600.tga", 10));  // over the cap
  EXPECT_FALSE(read_loose_content_file(root.string(), "BruskMenu\\EmojiAssets\\none.tga", 1024));
}

}  // namespace
}  // namespace brusk::look
