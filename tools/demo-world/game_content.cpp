/*
 * Gathers the fake game's add-on content into a map from relative path to file bytes, and writes
 * such a map out under a folder. game_content copies the add-on tree kept in the source. It then
 * adds the how-to-play catalog, a music catalog cut down to the carried songs with their mp3s, the
 * portrait converted from PNG to TGA, and one TGA per emoji table line. Any unreadable input ends
 * it with a message. Later insertions replace earlier ones at the same path, so a generated file
 * overrides a tree file of that name.
 */
#include "tools/demo-world/game_content.h"

#include <stb_image.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "tools/demo-world/emoji_art.h"

namespace brusk::demo_world {

namespace fs = std::filesystem;

namespace {

// Prefix of every add-on path in the map; its trailing slash lets names join on directly.
constexpr std::string_view kAddOn = "addons/BruskMenu/";

// Reads the whole file as raw bytes; nullopt only when the file cannot be opened.
std::optional<std::string> slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The songs the launcher carries are the ones the fake game carries too.
constexpr std::string_view kSongs[] = {"main_menu_v3", "hollowmere_green_v3", "ashfield_v3"};

// The game's music catalog: the launcher's built-in one cut down to the
// songs this game carries.
std::expected<std::string, std::string> music_catalog(const fs::path& source) {
  auto text = slurp(source / "assets/music/music.json");
  if (!text) return std::unexpected("assets/music/music.json could not be read");
  // Parsed without exceptions, so malformed JSON shows up as a discarded value; ordered_json keeps
  // the key order for the dump.
  auto doc = nlohmann::ordered_json::parse(*text, nullptr, false);
  if (doc.is_discarded() || !doc.contains("tracks")) return std::unexpected("assets/music/music.json is not a catalog");
  nlohmann::ordered_json kept = nlohmann::ordered_json::array();
  // Kept tracks follow the catalog's order, not kSongs' order; a track with no id or an id
  // matching no song is dropped.
  for (const auto& track : doc["tracks"])
    for (std::string_view song : kSongs)
      if (track.value("id", "") == song) kept.push_back(track);
  doc["tracks"] = kept;
  // Indented by one space, ending in a newline.
  return doc.dump(1) + "\n";
}

// The developer's portrait, from the launcher's own still of it.
std::expected<std::string, std::string> portrait(const fs::path& source) {
  auto png = slurp(source / "assets/look/stills/home-portrait.png");
  if (!png) return std::unexpected("assets/look/stills/home-portrait.png could not be read");
  int w = 0, h = 0, n = 0;
  // Asking for 4 channels makes the buffer RGBA whatever the PNG holds; n receives the file's own
  // channel count and is not used.
  unsigned char* rgba = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(png->data()),
                                              static_cast<int>(png->size()), &w, &h, &n, 4);
  if (!rgba) return std::unexpected("the portrait still could not be decoded");
  // Written without run-length coding, the default.
  std::string tga = tga_of_rgba(w, h, rgba);
  stbi_image_free(rgba);
  return tga;
}

// Every emoji of the chat's table: the drawn pictures of the chat's tests
// where there is one, our generated ones for the rest.
std::expected<void, std::string> emoji(const fs::path& source, std::map<std::string, std::string>& files) {
  auto table = slurp(source / "assets/chat/emoji-table.txt");
  if (!table) return std::unexpected("assets/chat/emoji-table.txt could not be read");
  const fs::path drawn = source / "app/social/tests/game/BruskMenu/EmojiAssets";
  std::istringstream lines(*table);
  std::size_t count = 0;
  for (std::string line; std::getline(lines, line);) {
    // A line reads code, name and category separated by tabs, and anything after a third tab is
    // ignored. For example, "1f600\tgrinning face\tSmileys\tx" gives code 1f600, name "grinning
    // face" and category Smileys.
    const std::size_t t1 = line.find('\t'), t2 = line.find('\t', t1 + 1), t3 = line.find('\t', t2 + 1);
    // Lines with fewer than two tabs are skipped and not counted.
    if (t1 == std::string::npos || t2 == std::string::npos) continue;
    const std::string code = line.substr(0, t1);
    const std::string name = line.substr(t1 + 1, t2 - t1 - 1);
    // With no third tab, the category runs to the end of the line.
    const std::string category = line.substr(t2 + 1, t3 == std::string::npos ? std::string::npos : t3 - t2 - 1);
    const std::string path = fmt::format("{}EmojiAssets/{}.tga", kAddOn, code);
    // A hand-drawn picture named after the code wins; otherwise one is generated from name and
    // category.
    if (auto own = slurp(drawn / (code + ".tga"))) files[path] = std::move(*own);
    else files[path] = emoji_picture_tga(code, name, category);
    ++count;
  }
  // Also reached when the table has lines but none with two tabs.
  if (count == 0) return std::unexpected("the emoji table is empty");
  return {};
}

}  // namespace

fs::path built_source_folder() { return BRUSK_DEMO_SOURCE_DIR; }

std::expected<std::map<std::string, std::string>, std::string> game_content(const ContentOptions& options) {
  std::map<std::string, std::string> files;
  const fs::path& source = options.source;
  // The add-on folder kept in the tree: How to Play's pictures and the
  // developer's profile.
  const fs::path tree = source / "tools/fake-game/addons/BruskMenu";
  std::error_code ec;
  // The error_code form makes a missing or unreadable tree stop the loop instead of throwing; the
  // check after the loop turns that into a failure.
  for (fs::recursive_directory_iterator it(tree, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    auto bytes = slurp(it->path());
    if (!bytes) return std::unexpected(fmt::format("{} could not be read", it->path().string()));
    // generic_string gives forward slashes, so keys look the same on every platform.
    files[std::string(kAddOn) + fs::relative(it->path(), tree).generic_string()] = std::move(*bytes);
  }
  if (ec || files.empty()) return std::unexpected(fmt::format("{} could not be read", tree.string()));

  auto how_to = slurp(source / "assets/catalogs/how-to-play.json");
  if (!how_to) return std::unexpected("assets/catalogs/how-to-play.json could not be read");
  files[std::string(kAddOn) + "Catalogs/how-to-play.json"] = std::move(*how_to);

  auto catalog = music_catalog(source);
  if (!catalog) return std::unexpected(catalog.error());
  files[std::string(kAddOn) + "Catalogs/music.json"] = std::move(*catalog);
  for (std::string_view song : kSongs) {
    auto bytes = slurp(source / "assets/music" / fmt::format("{}.mp3", song));
    if (!bytes) return std::unexpected(fmt::format("the song {} could not be read", song));
    files[fmt::format("{}Music/{}.mp3", kAddOn, song)] = std::move(*bytes);
  }

  auto face = portrait(source);
  if (!face) return std::unexpected(face.error());
  files[std::string(kAddOn) + "Kit/Assets/DeveloperPortrait.tga"] = std::move(*face);

  if (auto drawn = emoji(source, files); !drawn) return std::unexpected(drawn.error());

  // The leaderboard file exists only when a URL was given.
  if (!options.leaderboard_url.empty()) files["content/leaderboard.txt"] = fmt::format("url = {}\n", options.leaderboard_url);
  return files;
}

std::expected<void, std::string> write_files(const fs::path& folder, const std::map<std::string, std::string>& files) {
  for (const auto& [path, bytes] : files) {
    const fs::path target = folder / path;
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (ec) return std::unexpected(fmt::format("{} could not be made: {}", target.parent_path().string(), ec.message()));
    // Written beside the target and renamed over it, so an existing file is replaced only after
    // the new bytes are fully written.
    const fs::path temporary = target.string() + ".new";
    {
      std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      if (!out) return std::unexpected(fmt::format("{} could not be written", target.string()));
    }
    // Programs stay runnable, as the package's entries say.
    if (path.starts_with("bin/")) fs::permissions(temporary, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                                                  fs::perm_options::add, ec);
    // rename replaces any existing target.
    fs::rename(temporary, target, ec);
    if (ec) return std::unexpected(fmt::format("{} could not be written: {}", target.string(), ec.message()));
  }
  return {};
}

}  // namespace brusk::demo_world
