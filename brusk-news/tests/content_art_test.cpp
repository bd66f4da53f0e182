#include "brusk-news/content_art.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "temp_folder.h"

namespace brusk::news {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// A stand-in for the game's sealed-file reader: the "sealed texts" are plain
// files "<name>.sealed-text" of lines "key=file", and a sealed file is
// "SEALED:" followed by its content.
struct FakeSealed {
  std::atomic<int> text_reads = 0;
  std::atomic<int> opens = 0;

  SealedReader reader() {
    SealedReader r;
    r.read_sealed_text = [this](const fs::path& folder, std::string_view name) -> std::optional<std::string> {
      ++text_reads;
      std::ifstream in(folder / (std::string(name) + ".sealed-text"), std::ios::binary);
      if (!in) return std::nullopt;
      return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    r.read_sealed_art_index = [](std::string_view text, std::vector<SealedArtEntry>& entries) {
      while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = text.substr(0, end);
        if (const std::size_t eq = line.find('='); eq != std::string_view::npos)
          entries.push_back({std::string(line.substr(0, eq)), std::string(line.substr(eq + 1))});
        text.remove_prefix(std::min(end + 1, text.size()));
      }
    };
    r.open_sealed_file = [this](std::string_view bytes) -> std::optional<std::string> {
      ++opens;
      if (!bytes.starts_with("SEALED:")) return std::nullopt;
      return std::string(bytes.substr(7));
    };
    r.largest_overhead = 7;
    return r;
  }
};

TEST(ContentArt, KeysAndTypes) {
  EXPECT_EQ(content_art_key("BruskMenu\\Kit\\Assets\\DeveloperPortrait.tga"),
            "brusk-settings/AddOns/BruskMenu/Kit/Assets/DeveloperPortrait.tga");
  EXPECT_TRUE(is_sealed_type("brusk-settings/addons/bruskmenu/kit/assets/developerportrait.tga"));
  for (std::string_view type : {".tga", ".png", ".webp", ".blp", ".jpg", ".jpeg", ".wav", ".ogg", ".mp3", ".gltf",
                                ".glb", ".bin", ".m2"})
    EXPECT_TRUE(is_sealed_type(std::string("x").append(type))) << type;
  EXPECT_FALSE(is_sealed_type("x.txt"));
  EXPECT_FALSE(is_sealed_type("x.json"));
}

TEST(ContentArt, SealedTypesComeFromTheIndexOnly) {
  TempFolder game;
  game.write("bin/own-content/index.sealed-text",
             "brusk-settings/addons/bruskmenu/kit/assets/developerportrait.tga=f1\n"
             "brusk-settings/addons/bruskmenu/too-big.png=f2\n"
             "brusk-settings/addons/bruskmenu/escape.png=../outside\n"
             "brusk-settings/addons/bruskmenu/damaged.wav=f3\n");
  game.write("bin/own-content/art-index.sealed-text", "Brusk-Settings/AddOns/BruskMenu/Song.MP3=f4\n");
  game.write("bin/own-content/f1", "SEALED:portrait");
  game.write("bin/own-content/f2", "SEALED:" + std::string(100, 'x'));
  game.write("bin/own-content/f3", "garbage");
  game.write("bin/own-content/f4", "SEALED:song");
  game.write("bin/outside", "SEALED:outside");
  game.write("addons/BruskMenu/Unlisted.tga", "plain copy");
  game.write("addons/BruskMenu/notes.txt", "plain text");

  FakeSealed sealed;
  ArtIndexCache cache(sealed.reader());
  EXPECT_EQ(cache.load_content_art(game.path(), "BruskMenu\\Kit\\Assets\\DeveloperPortrait.TGA", 1000), "portrait");
  EXPECT_EQ(cache.load_content_art(game.path(), "BruskMenu/song.mp3", 4), "song");  // keys listed in capitals too
  EXPECT_EQ(cache.load_content_art(game.path(), "BruskMenu\\song.mp3", 3), std::nullopt);  // content over the cap
  // Not listed: none, even with a plain copy on disk.
  EXPECT_EQ(cache.load_content_art(game.path(), "BruskMenu\\Unlisted.tga", 1000), std::nullopt);
  // A non-sealed type is always the plain file.
  EXPECT_EQ(cache.load_content_art(game.path(), "BruskMenu\\notes.txt", 1000), "plain text");
  EXPECT_EQ(cache.load_content_art(game.path(), "BruskMenu\\notes.txt", 5), std::nullopt);
  EXPECT_EQ(cache.load_content_art(game.path(), "BruskMenu\\damaged.wav", 1000), std::nullopt);
  // The index may only name files of the own-content folder.
  const int opens_before = sealed.opens;
  EXPECT_EQ(cache.load_content_art(game.path(), "BruskMenu\\escape.png", 1000), std::nullopt);
  EXPECT_EQ(sealed.opens, opens_before);
  // A sealed file larger than the cap plus the container's overhead is
  // refused before it is read or opened.
  EXPECT_EQ(cache.load_content_art(game.path(), "BruskMenu\\too-big.png", 99), std::nullopt);
  EXPECT_EQ(sealed.opens, opens_before);
  EXPECT_EQ(cache.load_content_art(game.path(), "BruskMenu\\too-big.png", 100), std::string(100, 'x'));
  EXPECT_EQ(sealed.opens, opens_before + 1);

  // The index was read once for all of these.
  EXPECT_EQ(sealed.text_reads, 2);
  auto index = cache.read_art_index(game.path() / "." / "");
  ASSERT_TRUE(index);
  EXPECT_EQ(index->own_content_folder, game.path() / "bin/own-content");
  EXPECT_EQ(index->files.size(), 5u);
  EXPECT_EQ(sealed.text_reads, 2);
}

TEST(ContentArt, WithoutAnIndexEveryNameIsAPlainFile) {
  TempFolder game;
  game.write("addons/BruskMenu/Kit/portrait.tga", "plain portrait");
  FakeSealed sealed;
  ArtIndexCache cache(sealed.reader());
  EXPECT_EQ(cache.read_art_index(game.path()), nullptr);
  EXPECT_EQ(cache.load_content_art(game.path(), "BruskMenu\\Kit\\portrait.tga", 100), "plain portrait");
  EXPECT_EQ(cache.load_content_art(game.path(), "BruskMenu\\Kit\\portrait.tga", 5), std::nullopt);
  EXPECT_EQ(cache.load_content_art(game.path(), "BruskMenu\\..\\..\\etc\\passwd", 100000), std::nullopt);
  // Empty index texts count as none, and the folder is not tried again.
  game.write("bin/own-content/index.sealed-text", "");
  EXPECT_EQ(cache.read_art_index(game.path()), nullptr);
  EXPECT_EQ(sealed.text_reads, 2);

  // Without an installed sealed reader the program-wide cache has no index.
  EXPECT_EQ(read_art_index(game.path()), nullptr);
  EXPECT_EQ(load_content_art(game.path(), "BruskMenu\\Kit\\portrait.tga", 100), "plain portrait");
}

TEST(ContentArt, ConcurrentCallersShareOneRead) {
  TempFolder game;
  game.write("bin/own-content/index.sealed-text", "brusk-settings/addons/a.png=f\n");
  FakeSealed sealed;
  ArtIndexCache cache(sealed.reader());
  std::vector<std::shared_ptr<const ArtIndex>> seen(8);
  {
    std::vector<std::jthread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
      threads.emplace_back([&, i] { seen[i] = cache.read_art_index(game.path()); });
  }
  EXPECT_EQ(sealed.text_reads, 2);
  for (const auto& index : seen) EXPECT_EQ(index, seen[0]);
  EXPECT_TRUE(seen[0]);
}

}  // namespace
}  // namespace brusk::news
