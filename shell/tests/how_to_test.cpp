// The How to Play page's rules apart from a window: markup runs, section
// pairing, the top row's column, key captions, picture names and sizes, the
// catalog loader on temporary game folders, the picture cache, and the page
// list's clicks in a headless toolkit context.
#include <gtest/gtest.h>

#include <fstream>

#include "brusk-basics/testing/temp_folder.h"
#include "look/fonts.h"
#include "look/window.h"
#include "shell/how_to_page.h"

namespace brusk::shell {
namespace {

namespace fs = std::filesystem;
using K = RunKind;

// Each case pairs a text with its expected warning flag and runs. A leading "!" counts as a
// warning only when a space follows, and both are dropped. Inside gold, brackets stay literal, and
// inside a key, asterisks stay literal. Adjacent keys merge into one run, as "[Shift][Tab]" gives
// "ShiftTab". An unclosed "**" stays gold to the end, while an unclosed "[" stays plain.
// Multi-byte UTF-8 passes through byte for byte, and empty text gives no runs.
TEST(HowToMarkup, Runs) {
  struct Case {
    std::string_view text;
    bool warning;
    std::vector<StyledRun> runs;
  };
  const Case cases[] = {
      {"Open **Character** [C] to compare stats, speed and rarity.",
       false,
       {{"Open ", K::Plain}, {"Character", K::Gold}, {" ", K::Plain}, {"C", K::Key},
        {" to compare stats, speed and rarity.", K::Plain}}},
      {"! You can't mount in combat, in a run's fight or while dead.",
       true,
       {{"You can't mount in combat, in a run's fight or while dead.", K::Plain}}},
      {"!No space", false, {{"!No space", K::Plain}}},
      {"Not ! first", false, {{"Not ! first", K::Plain}}},
      {"An [open bracket", false, {{"An [open bracket", K::Plain}}},
      {"**gold [not a key]**", false, {{"gold [not a key]", K::Gold}}},
      {"[**kept**]", false, {{"**kept**", K::Key}}},
      {"[Shift][Tab] together", false, {{"ShiftTab", K::Key}, {" together", K::Plain}}},
      {"[a] [b]", false, {{"a", K::Key}, {" ", K::Plain}, {"b", K::Key}}},
      {"**unclosed gold", false, {{"unclosed gold", K::Gold}}},
      {"[[x]", false, {{"[x", K::Key}}},
      {"caf\xC3\xA9 **\xC3\xA9t\xC3\xA9**", false, {{"caf\xC3\xA9 ", K::Plain}, {"\xC3\xA9t\xC3\xA9", K::Gold}}},
      {"! **Gold** stays gold", true, {{"Gold", K::Gold}, {" stays gold", K::Plain}}},
      {"", false, {}},
  };
  for (const Case& c : cases) {
    const StyledText t = how_to_markup_job(c.text, look::FontId::proportional(14));
    EXPECT_EQ(t.warning, c.warning) << c.text;
    EXPECT_EQ(t.runs, c.runs) << c.text;
  }
}

// Builds a section with the given wide flag and, when asked, one picture entry; the cases below
// show that such a picture changes how a wide section is placed.
htp::HowToSection section(bool wide, bool pictures = false) {
  htp::HowToSection s;
  s.wide = wide;
  if (pictures) s.pictures.push_back({"a.tga", 0, 0, "A"});
  return s;
}

// Rows are read as first section index, section count and a wide flag. Narrow sections pair two by
// two, and a narrow one before a wide one is left alone.
TEST(HowToLayout, SectionRows) {
  using R = SectionRow;
  struct Case {
    std::vector<htp::HowToSection> sections;
    std::vector<R> rows;
  };
  const Case cases[] = {
      {{}, {}},
      {{section(false), section(false), section(false)}, {{0, 2, false}, {2, 1, false}}},
      {{section(true), section(true), section(true)}, {{0, 1, false}, {1, 1, true}, {2, 1, true}}},
      {{section(false), section(true), section(false)}, {{0, 1, false}, {1, 1, true}, {2, 1, false}}},
      {{section(false), section(false), section(true, true)}, {{0, 2, false}, {2, 1, false}}},
      {{section(true, true), section(false), section(false)}, {{0, 1, false}, {1, 2, false}}},
      {{section(false)}, {{0, 1, false}}},
  };
  for (const Case& c : cases) EXPECT_EQ(how_to_section_rows(c.sections), c.rows);

  // With the flag set, the column narrows (300 gives 160, 900 gives 646); without it, the whole
  // width is kept.
  EXPECT_EQ(how_to_title_column_width(300, true), 160);
  EXPECT_EQ(how_to_title_column_width(900, true), 646);
  EXPECT_EQ(how_to_title_column_width(300, false), 300);

  // Keys split on spaces, runs of spaces give no empty piece, a dash stays a piece of its own, and
  // blank input gives nothing.
  EXPECT_EQ(how_to_key_pieces("F2 - F5"), (std::vector<std::string>{"F2", "-", "F5"}));
  EXPECT_EQ(how_to_key_pieces("Right mouse"), (std::vector<std::string>{"Right", "mouse"}));
  EXPECT_EQ(how_to_key_pieces("W  S"), (std::vector<std::string>{"W", "S"}));
  EXPECT_EQ(how_to_key_pieces(" "), std::vector<std::string>{});

  // The picture is scaled to fit 22 x 22 keeping its shape: 64 x 32 scales by 22/64 to 22 x 11. An
  // 8 x 8 picture grows to fill the box, so small pictures are enlarged too.
  const ImVec2 wide = fit_in_box({64, 32}, 22, 22), small = fit_in_box({8, 8}, 22, 22);
  EXPECT_FLOAT_EQ(wide.x, 22);
  EXPECT_FLOAT_EQ(wide.y, 11);
  EXPECT_FLOAT_EQ(small.x, 22);
  EXPECT_FLOAT_EQ(small.y, 22);
}

TEST(HowToPictures, Names) {
  // The file name goes under BruskMenu with its slashes turned into backslashes.
  EXPECT_EQ(how_to_picture_name("Textures/Controls/help.tga"), "BruskMenu\\Textures\\Controls\\help.tga");
  EXPECT_EQ(how_to_fallback_name("Textures/Controls/help.tga"), "BruskMenu\\Textures\\Controls\\help.png");
  // The fallback swaps .tga for .png, and there is no fallback when there is no extension. The
  // texture name keeps forward slashes behind a "howto-" prefix.
  EXPECT_EQ(how_to_texture_name("Textures/Controls/help.tga"), "howto-Textures/Controls/help.tga");
  EXPECT_EQ(how_to_fallback_name("Textures/noext"), std::nullopt);
}

// Creates missing parent folders and writes in binary mode, so CR LF bytes reach the file
// unchanged.
void write(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// The tab text is pasted into the JSON unescaped, so callers pass plain words only.
std::string one_page_catalog(std::string_view tab) {
  return R"({"groups": [{"name": "G", "pages": [{"tab": ")" + std::string(tab) + R"("}]}]})";
}

// at() throws on an empty catalog instead of reading past it, which fails the test.
const std::string& tab_of_first_page(const HowToPageState& s) { return s.catalog.groups.at(0).pages.at(0).tab; }

TEST(HowToLoading, FolderOrderFallbackAndLimit) {
  basics::testing::TempDir temp;
  const fs::path game = temp.path;
  const std::string catalog = "BruskMenu/Catalogs/how-to-play.json";
  HowToPageState state;

  // Without a game folder, the built-in catalog is loaded, and its first tab is "Your homestead".
  load_how_to_play(state, std::nullopt);  // no game folder: built in
  EXPECT_EQ(tab_of_first_page(state), "Your homestead");
  EXPECT_EQ(state.catalog_folder, std::nullopt);

  // A BruskMenu folder without a catalog does not hide a later one.
  fs::create_directories(game / "addons/BruskMenu");
  write(game / "brusk-settings/AddOns" / catalog, one_page_catalog("Settings"));
  load_how_to_play(state, game);
  EXPECT_EQ(tab_of_first_page(state), "Settings");
  // catalog_folder records the game folder, not the add-on folder where the file lay.
  EXPECT_EQ(state.catalog_folder, game);
  // An earlier add-on folder wins.
  write(game / "addons" / catalog, one_page_catalog("Addons"));
  load_how_to_play(state, game);
  EXPECT_EQ(tab_of_first_page(state), "Addons");
  // "BruskMenu" as a file does not count.
  fs::remove_all(game / "addons");
  write(game / "addons/BruskMenu", "a file");
  // The catalog nested under addons/x is never picked up, so the settings add-on folder is used.
  write(game / "addons/x" / catalog, one_page_catalog("Never"));
  load_how_to_play(state, game);
  EXPECT_EQ(tab_of_first_page(state), "Settings");
  // The game folder itself comes last.
  fs::remove_all(game / "brusk-settings");
  write(game / catalog, one_page_catalog("Root"));
  load_how_to_play(state, game);
  EXPECT_EQ(tab_of_first_page(state), "Root");

  // Exactly 1 MiB is read; one byte more is not.
  std::string text = one_page_catalog("Big");
  // Spaces pad the text to exactly kHowToPlayFileCap bytes, which is still valid JSON.
  text += std::string(htp::kHowToPlayFileCap - text.size(), ' ');
  write(game / catalog, text);
  load_how_to_play(state, game);
  EXPECT_EQ(tab_of_first_page(state), "Big");
  // One byte over the cap rejects the file entirely and loads the built-in catalog, rather than
  // cutting the text short.
  write(game / catalog, text + " ");
  load_how_to_play(state, game);
  EXPECT_EQ(tab_of_first_page(state), "Your homestead");

  // Byte-order mark, CR LF and invalid UTF-8 inside a string are accepted.
  write(game / catalog, "\xEF\xBB\xBF{\r\n\"groups\": [{\"pages\": [{\"tab\": \"Bad \xFF byte\"}]}]}\r\n");
  load_how_to_play(state, game);
  // The invalid byte 0xFF becomes U+FFFD, whose UTF-8 bytes are EF BF BD. A group without a name
  // is also accepted.
  EXPECT_EQ(tab_of_first_page(state), "Bad \xEF\xBF\xBD byte");
  // Groups without pages, a rejected text, and a link give the built-in one.
  for (std::string_view bad : {R"({"groups": [{"name": "a", "pages": []}]})", "{", R"({"groups": [{"pages": [{"sections": [{"wide": 1}]}]}]})"}) {
    write(game / catalog, bad);
    load_how_to_play(state, game);
    EXPECT_EQ(tab_of_first_page(state), "Your homestead") << bad;
  }
  write(game / "elsewhere.json", one_page_catalog("Linked"));
  fs::remove(game / catalog);
  // The catalog path is now a symbolic link to a valid file, and it is refused.
  fs::create_symlink(game / "elsewhere.json", game / catalog);
  load_how_to_play(state, game);
  EXPECT_EQ(tab_of_first_page(state), "Your homestead");
}

TEST(HowToLoading, SelectionStaysInsideTheNewCatalog) {
  basics::testing::TempDir temp;
  HowToPageState state;
  // Page 7 lies past the three pages (a, b, c) counted across both groups, so loading clamps it to
  // the last index, 2.
  state.selected_page = 7;
  write(temp.path / "addons/BruskMenu/Catalogs/how-to-play.json",
        R"({"groups": [{"pages": [{"tab": "a"}, {"tab": "b"}]}, {"pages": [{"tab": "c"}]}]})");
  load_how_to_play(state, temp.path);
  EXPECT_EQ(state.selected_page, 2u);
  state.selected_page = 1;
  load_how_to_play(state, std::nullopt);  // ten pages
  // Index 1 already fits the built-in catalog and is left unchanged.
  EXPECT_EQ(state.selected_page, 1u);
  state.page_changed = true;
  load_how_to_play(state, std::nullopt);
  EXPECT_TRUE(state.page_changed);  // loading leaves it alone
}

// A 2 x 2 picture as PNG bytes.
std::string tiny_png() {
  // The picture has 2 x 2 pixels at 4 bytes each, all set to 200. It goes through a temporary file
  // because the writer takes a path, and the bytes are read back.
  look::RgbaPicture p{2, 2, std::vector<std::uint8_t>(16, 200)};
  basics::testing::TempDir temp;
  const fs::path file = temp.path / "p.png";
  EXPECT_TRUE(look::write_png_file(file.string(), p).has_value());
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A 2 x 2, 32-bit uncompressed TGA.
std::string tiny_tga() {
  // The 18 zero bytes are the TGA header, filled in below; the 16 bytes appended after it are 2 x
  // 2 pixels at 4 bytes each.
  std::string t(18, '\0');
  t[2] = 2;
  t[12] = 2;
  t[14] = 2;
  t[16] = 32;
  t[17] = 8;
  return t + std::string(16, '\x7F');
}

// Files in the add-on's Textures folder are found through the catalog folder that loading records.
TEST(HowToPictures, FoundDecodedAndCachedOncePerLoad) {
  basics::testing::TempDir temp;
  const fs::path textures = temp.path / "addons/BruskMenu/Textures";
  write(textures / "a.tga", tiny_tga());
  write(textures / "png-inside.tga", tiny_png());  // named .tga, read as PNG
  write(textures / "only.png", tiny_png());        // found through the fallback
  write(textures / "broken.tga", "xyz");
  auto ctx = look::UiContext::headless({800, 600});
  HowToPageState state;
  EXPECT_EQ(how_to_picture(state, *ctx, "Textures/a.tga"), nullptr);  // no catalog folder yet
  load_how_to_play(state, temp.path);
  EXPECT_TRUE(state.picture_cache.empty());  // the load emptied it

  const look::Texture a = how_to_picture(state, *ctx, "Textures/a.tga");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->name, "howto-Textures/a.tga");
  EXPECT_EQ(a->width, 2u);
  EXPECT_TRUE(how_to_picture(state, *ctx, "Textures/png-inside.tga"));
  // only.tga does not exist, so the .png fallback name is what finds it.
  EXPECT_TRUE(how_to_picture(state, *ctx, "Textures/only.tga"));
  EXPECT_FALSE(how_to_picture(state, *ctx, "Textures/broken.tga"));
  // Without an extension there is no fallback name to try.
  EXPECT_FALSE(how_to_picture(state, *ctx, "Textures/missing"));
  EXPECT_FALSE(how_to_picture(state, *ctx, ""));
  EXPECT_EQ(state.picture_cache.size(), 5u);  // failures kept, the empty path not

  // Read once: a changed or new file is not looked at until the next load.
  fs::remove(textures / "a.tga");
  write(textures / "missing.png", tiny_png());
  // The cached handle is returned even though its file is gone.
  EXPECT_EQ(how_to_picture(state, *ctx, "Textures/a.tga"), a);
  EXPECT_FALSE(how_to_picture(state, *ctx, "Textures/missing"));
  load_how_to_play(state, temp.path);
  EXPECT_TRUE(state.picture_cache.empty());
  // After reloading, the cache is empty and the removed file now fails.
  EXPECT_FALSE(how_to_picture(state, *ctx, "Textures/a.tga"));
}

// The page list in a headless context: running numbers over the groups, a
// click on another page selects it, a click on the open page changes nothing.
TEST(HowToPageList, RunningNumbersAndClicks) {
  auto ctx = look::UiContext::headless({800, 600});
  look::install_fonts(*ctx);
  HowToPageState state;
  const std::vector<HowToListGroup> groups = {
      {"One", {{"p0", ""}, {"p1", ""}, {"p2", ""}}}, {"Empty", {}}, {"Three", {{"p3", ""}, {"p4", ""}}}};
  const look::LookKit kit{};
  double t = 0;
  // Each frame advances the clock by 1/60 s, passes the pointer position and button state, and
  // draws the list into a fresh Area.
  auto frame = [&](ImVec2 mouse, bool down) {
    ctx->begin_headless_frame(t += 1.0 / 60, mouse, down);
    look::Area area(*ctx);
    draw_how_to_page_list(area, groups, state, kit);
    ctx->end_frame();
  };
  // Finds the recorded widget by label; if none matches, it records a failure and returns an empty
  // rect.
  auto rect_of = [&](std::string_view label) {
    for (const auto& w : ctx->widgets())
      if (w.label == label) return w.rect;
    ADD_FAILURE() << label;
    return look::Rect{};
  };
  // Two idle frames with the pointer outside the window hover nothing.
  frame({-1, -1}, false);
  frame({-1, -1}, false);
  // In the default state, the first page is shown as selected.
  EXPECT_TRUE([&] {
    for (const auto& w : ctx->widgets())
      if (w.label == "p0") return w.selected;
    return false;
  }());
  const ImVec2 p3 = rect_of("p3").center();
  // List entries are 212 wide, within half a pixel.
  EXPECT_NEAR(rect_of("p3").width(), 212, 0.5f);
  // A click takes three frames: hover, press, then release over the same point.
  for (bool down : {false, true, false}) frame(p3, down);
  EXPECT_EQ(state.selected_page, 3u);
  EXPECT_TRUE(state.page_changed);
  // Cleared by hand so the next check shows that clicking the open page does not set it again.
  state.page_changed = false;
  for (bool down : {false, true, false}) frame(p3, down);
  EXPECT_FALSE(state.page_changed);
}

}  // namespace
}  // namespace brusk::shell
