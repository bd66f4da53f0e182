/*
 * Tests how a news item's picture name becomes a file under the game folder, and PictureCache,
 * which decodes each picture at most once. The cache remembers each result, failures included,
 * under keys that keep news pictures and built-in ones apart. news_picture maps the name with
 * news_picture_path and reads the file within kNewsPictureCap. It then passes the bytes and a
 * 'news-' texture name to the caller's decoder.
 */
#include "brusk-news/news_pictures.h"

#include <gtest/gtest.h>

#include "temp_folder.h"

namespace brusk::news {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

TEST(NewsPicturePath, NameRules) {
  // This folder need not exist, since the expected results are built paths and no file is opened.
  const fs::path game = "/games/kbt";
  struct Case {
    std::string_view name;
    std::optional<fs::path> file;
  };
  // A plain name has no separator or colon and lives in data/news. An 'art:' name is a
  // forward-slash path from the game folder that must end in .png and must contain no empty, '.'
  // or '..' part, backslash or colon.
  const Case cases[] = {
      {"card.png", game / "data/news/card.png"},
      {"no-extension", game / "data/news/no-extension"},
      {"art:BruskMenu/News/Big.png", game / "BruskMenu/News/Big.png"},
      {"art:x/Y.PNG", game / "x/Y.PNG"},  // ending compared without case, path kept as written
      {"art:.png", game / ".png"},
      {"", std::nullopt},
      {"art:", std::nullopt},
      {"art:/etc/x.png", std::nullopt},
      {"art:a//b.png", std::nullopt},
      {"art:a/../b.png", std::nullopt},
      {"art:./b.png", std::nullopt},
      {"art:a\\b.png", std::nullopt},
      {"art:a/b.jpg", std::nullopt},
      {"art:a:b.png", std::nullopt},
      {"art:a/", std::nullopt},
      {"art:png", std::nullopt},
      {"a/b.png", std::nullopt},
      {"a\\b.png", std::nullopt},
      {"c:b.png", std::nullopt},
      {"..", std::nullopt},
      {".", std::nullopt},
      {"https://example.invalid/p.png", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(news_picture_path(game, c.name), c.file) << c.name;
  // A NUL byte is refused in both forms.
  EXPECT_EQ(news_picture_path(game, std::string_view("a\0b.png", 7)), std::nullopt);
  EXPECT_EQ(news_picture_path(game, std::string_view("art:a\0b.png", 11)), std::nullopt);
  // 200 bytes after "art:" pass, 201 do not.
  EXPECT_TRUE(news_picture_path(game, "art:" + std::string(196, 'a') + ".png"));
  EXPECT_FALSE(news_picture_path(game, "art:" + std::string(197, 'a') + ".png"));
  // The texture name puts 'news-' before the whole picture name, prefix included.
  EXPECT_EQ(news_texture_name("art:x/y.png"), "news-art:x/y.png");
}

struct Decoder {
  int calls = 0;
  // Returns a decoder that counts its calls and fails any bytes that do not start with PNG.
  // Otherwise it joins the texture name and the bytes with '=', so a test can see both.
  PictureCache<std::string>::Decode fn() {
    return [this](std::string_view texture_name, std::string_view bytes) -> std::optional<std::string> {
      ++calls;
      if (!bytes.starts_with("PNG")) return std::nullopt;
      return std::string(texture_name) + "=" + std::string(bytes);
    };
  }
};

TEST(PictureCache, ReadsEachNameOnceAndKeepsFailures) {
  TempFolder game;
  game.write("data/news/good.png", "PNG1");
  game.write("data/news/bad.png", "not a picture");
  // The file is three bytes over the cap, so it is refused before decoding.
  game.write("art/big.png", "PNG" + std::string(kNewsPictureCap, 'x'));
  PictureCache<std::string> cache;
  Decoder decoder;
  const std::optional<fs::path> folder = game.path();

  // The decoder receives the texture name news-good.png, not the file path.
  EXPECT_EQ(cache.news_picture(folder, std::string("good.png"), decoder.fn()), "news-good.png=PNG1");
  game.write("data/news/good.png", "PNG2");  // a changed file is not read again
  EXPECT_EQ(cache.news_picture(folder, std::string("good.png"), decoder.fn()), "news-good.png=PNG1");
  // The second request was served from the cache without calling the decoder.
  EXPECT_EQ(decoder.calls, 1);

  // A picture that does not decode is kept as none: fixing the file does not help.
  EXPECT_EQ(cache.news_picture(folder, std::string("bad.png"), decoder.fn()), std::nullopt);
  game.write("data/news/bad.png", "PNG3");
  EXPECT_EQ(cache.news_picture(folder, std::string("bad.png"), decoder.fn()), std::nullopt);
  // Only good.png and the first try of bad.png reached the decoder.
  EXPECT_EQ(decoder.calls, 2);

  // Missing and over-sized files are kept as none without decoding.
  EXPECT_EQ(cache.news_picture(folder, std::string("missing.png"), decoder.fn()), std::nullopt);
  EXPECT_EQ(cache.news_picture(folder, std::string("art:art/big.png"), decoder.fn()), std::nullopt);
  EXPECT_EQ(decoder.calls, 2);
  EXPECT_TRUE(cache.contains(news_picture_key("art:art/big.png")));
  // good, bad, missing and big each hold one entry.
  EXPECT_EQ(cache.size(), 4u);

  // Refused names, no name and no game folder keep nothing.
  EXPECT_EQ(cache.news_picture(folder, std::string("../good.png"), decoder.fn()), std::nullopt);
  EXPECT_EQ(cache.news_picture(folder, std::nullopt, decoder.fn()), std::nullopt);
  EXPECT_EQ(cache.news_picture(std::nullopt, std::string("good.png"), decoder.fn()), std::nullopt);
  PictureCache<std::string> fresh;
  EXPECT_EQ(fresh.news_picture(std::nullopt, std::string("good.png"), decoder.fn()), std::nullopt);
  EXPECT_EQ(fresh.size(), 0u);
  // None of the refused requests added an entry to either cache.
  EXPECT_EQ(cache.size(), 4u);
}

TEST(PictureCache, BuiltInAndNewsNamesNeverShareAnEntry) {
  TempFolder game;
  game.write("data/news/home-welcome", "PNGnews");
  PictureCache<std::string> cache;
  Decoder decoder;
  int made = 0;
  // make counts how often the built-in picture is built, which should happen only on the first
  // request.
  auto make = [&]() -> std::optional<std::string> {
    ++made;
    return std::string("built-in");
  };
  EXPECT_EQ(cache.builtin_picture("home-welcome", make), "built-in");
  EXPECT_EQ(cache.builtin_picture("home-welcome", make), "built-in");
  EXPECT_EQ(made, 1);
  // A news item naming the built-in picture gets its own file, not the built-in texture.
  EXPECT_EQ(cache.news_picture(game.path(), std::string("home-welcome"), decoder.fn()), "news-home-welcome=PNGnews");
  EXPECT_EQ(cache.builtin_picture("home-welcome", make), "built-in");
  // The built-in entry and the news entry share a name but not a key.
  EXPECT_EQ(cache.size(), 2u);
  EXPECT_NE(builtin_picture_key("x"), news_picture_key("x"));
  // clear drops every entry.
  cache.clear();
  EXPECT_EQ(cache.size(), 0u);
}

}  // namespace
}  // namespace brusk::news
