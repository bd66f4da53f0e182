// Layout sources, loading with parts and sheets, and the screen cache.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "brusk-layout/load.h"

namespace brusk::layout {
namespace {

// A part whose root box carries the class titled, a note and a bind, with three children under it.
// The tests check which of these survive on the element that uses the part.
const char* kPart =
    "id = \"titled-box\"\nsheets = [\"titled-box\"]\n"
    "[[element]]\nid = \"box\"\nkind = \"box\"\nclass = [\"titled\"]\nnote = \"part root\"\nbind = \"root.bind\"\n"
    "[[element]]\nid = \"title\"\nparent = \"box\"\nkind = \"text\"\nclass = [\"titled-title\"]\nnote = \"t\"\n"
    "[[element]]\nid = \"rule\"\nparent = \"box\"\nkind = \"divider\"\n"
    "[[element]]\nid = \"body\"\nparent = \"box\"\nclass = [\"titled-body\", \"x\"]\n";

// Adds the titled-box part and two sheets to the given files. Both sheets set the variable a, to 1
// and 2, so the merge order of the sheets shows in the result.
SourceReader reader_with(std::vector<std::pair<std::string, std::string>> files) {
  files.emplace_back("titled-box.part", kPart);
  files.emplace_back("titled-box.sheet", "id = \"titled-box\"\n[var]\na = 1\n");
  files.emplace_back("class-window.sheet", "[var]\na = 2\n");
  return fixed_reader(std::move(files));
}

// Wraps element text in a screen called cw whose first element, root, has no parent. The appended
// elements must name their own parents.
std::string screen_with(std::string_view sheets, std::string_view elements) {
  return std::string("id = \"cw\"\nsheets = ") + std::string(sheets) + "\n[[element]]\nid = \"root\"\n" +
         std::string(elements);
}

TEST(Registry, KeepsTheFirstTextAndReadsCopies) {
  // The same name appears twice in one call and again in a later call. Only the first text, first,
  // is kept, and the generation stays at 0.
  const LayoutSource first[] = {{"lt-reg.sheet", "first", ""}, {"lt-reg.sheet", "second", ""}};
  register_layout_sources(first);
  const LayoutSource again[] = {{"lt-reg.sheet", "third", "disk"}};
  register_layout_sources(again);
  EXPECT_EQ(registry_reader("lt-reg.sheet"), "first");
  EXPECT_EQ(registry_reader("lt-nothing.sheet").error(), "lt-nothing.sheet is not in this build");
  EXPECT_EQ(layout_source_generation(), 0u);
}

TEST(LoadScreen, PartsAreWorkedOut) {
  const std::string screen = screen_with(
      "[\"class-window\", \"titled-box\"]",
      "[[element]]\nid = \"kit\"\nparent = \"root\"\nuse = \"titled-box\"\nclass = [\"wide\", \"titled\"]\n"
      "[element.with.title]\nbind = \"class.kit\"\n[element.with.nothing]\nbind = \"lost\"\n"
      "[[element]]\nid = \"starter\"\nparent = \"root\"\nuse = \"titled-box\"\nkind = \"list\"\nnote = \"mine\"\n"
      "[element.with.box]\nclass = [\"patched\"]\n");
  // kit uses the part, so the part's elements are copied under ids prefixed with kit-, and the
  // part root takes the id kit. with.title sets the title child's bind, while with.nothing names
  // no part element and is dropped without an error. starter overrides the part root's kind and
  // note, and through with.box its classes.
  auto loaded = load_screen("cw", reader_with({{"cw.screen", screen}}));
  ASSERT_TRUE(loaded) << loaded.error();
  const auto& elements = loaded->resolved.element;
  std::vector<std::string> ids;
  for (const auto& e : elements) ids.push_back(e.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"root", "kit", "kit-title", "kit-rule", "kit-body", "starter", "starter-title",
                                           "starter-rule", "starter-body"}));
  const Element& kit = elements[1];
  EXPECT_EQ(kit.kind, ElementKind::Box);
  // The part's titled comes first, and the use's own titled is not added a second time.
  EXPECT_EQ(kit.class_list, (std::vector<std::string>{"titled", "wide"}));
  EXPECT_EQ(kit.note, "part root");
  EXPECT_EQ(kit.bind, "root.bind");
  EXPECT_FALSE(kit.use);
  EXPECT_TRUE(kit.with.empty());
  EXPECT_EQ(elements[2].parent, "kit");
  EXPECT_EQ(elements[2].bind, "class.kit");
  EXPECT_EQ(elements[2].class_list, (std::vector<std::string>{"titled-title"}));
  EXPECT_FALSE(elements[3].bind);
  const Element& starter = elements[5];
  EXPECT_EQ(starter.kind, ElementKind::List);
  EXPECT_EQ(starter.note, "mine");
  EXPECT_EQ(starter.class_list, (std::vector<std::string>{"patched"}));
  // The bind set through kit's with reaches only kit-title, not starter-title.
  EXPECT_FALSE(elements[6].bind);
  // The part's sheets come first; each name once.
  EXPECT_EQ(loaded->resolved.sheets, (std::vector<std::string>{"titled-box", "class-window"}));
  ASSERT_EQ(loaded->sheets.size(), 2u);
  EXPECT_EQ(loaded->sheets[1].id, "class-window");  // a sheet without id takes its name
  // class-window comes later in the resolved order, so its a = 2 wins over the a = 1 of
  // titled-box.
  EXPECT_EQ(merged_sheet_vars(loaded->sheets).at("a"), 2);
  // The file as read keeps its use and with.
  EXPECT_EQ(loaded->file.element[1].use, "titled-box");
}

TEST(LoadScreen, PartsNestEightDeepAndNoFurther) {
  std::vector<std::pair<std::string, std::string>> files;
  for (int i = 0; i < 9; ++i) {
    std::string part = "id = \"p" + std::to_string(i) + "\"\n[[element]]\nid = \"r\"\n";
    if (i < 8) part += "[[element]]\nid = \"e" + std::to_string(i) + "\"\nparent = \"r\"\nuse = \"p" + std::to_string(i + 1) + "\"\n";
    files.emplace_back("p" + std::to_string(i) + ".part", part);
  }
  files.emplace_back("deep.screen", screen_with("[]", "[[element]]\nid = \"k\"\nparent = \"root\"\nuse = \"p1\"\n"));
  files.emplace_back("too-deep.screen", screen_with("[]", "[[element]]\nid = \"k\"\nparent = \"root\"\nuse = \"p0\"\n"));
  files.emplace_back("self.part", "id = \"self\"\n[[element]]\nid = \"r\"\n[[element]]\nid = \"s\"\nparent = \"r\"\nuse = \"self\"\n");
  files.emplace_back("self.screen", screen_with("[]", "[[element]]\nid = \"k\"\nparent = \"root\"\nuse = \"self\"\n"));
  const auto reader = fixed_reader(files);
  // deep uses p1, so p1 to p8 nest exactly eight parts. too-deep starts one higher at p0, and the
  // error names the id path built so far. self.part uses itself and is cut off at the same depth.
  EXPECT_TRUE(load_screen("deep", reader));
  EXPECT_EQ(load_screen("too-deep", reader).error(),
            "k-e0-e1-e2-e3-e4-e5-e6-e7: parts sit more than 8 deep (a part uses itself?)");
  EXPECT_EQ(load_screen("self", reader).error(), "k-s-s-s-s-s-s-s-s: parts sit more than 8 deep (a part uses itself?)");
}

TEST(LoadScreen, Messages) {
  const auto reader = reader_with({
      {"bad-part.part", "id = \"bp\"\n"},
      {"uses-bad.screen", screen_with("[]", "[[element]]\nid = \"kit\"\nparent = \"root\"\nuse = \"bad-part\"\n")},
      {"uses-missing.screen", screen_with("[]", "[[element]]\nid = \"kit\"\nparent = \"root\"\nuse = \"gone\"\n")},
      {"clash.screen", screen_with("[]", "[[element]]\nid = \"kit-title\"\nparent = \"root\"\n"
                                         "[[element]]\nid = \"kit\"\nparent = \"root\"\nuse = \"titled-box\"\n")},
      {"no-sheet.screen", screen_with("[\"y\"]", "")},
      {"bad-sheet.screen", screen_with("[\"bad\"]", "")},
      {"bad.sheet", "id = \"b\"\nformat = 3\n"},
      {"unreadable.screen", "id = \"u\"\n"},
  });
  EXPECT_EQ(load_screen("x", reader).error(), "x.screen is not in this build");
  // A screen with no elements has zero roots and is refused.
  EXPECT_EQ(load_screen("unreadable", reader).error(), "screen u: 0 elements have no parent (one root wanted)");
  EXPECT_EQ(load_screen("uses-bad", reader).error(),
            "kit: part bad-part: bad-part.part: screen bp: 0 elements have no parent (one root wanted)");
  EXPECT_EQ(load_screen("uses-missing", reader).error(), "kit: part gone: gone.part: gone.part is not in this build");
  // The screen's own kit-title clashes with the id generated for the title child of kit's part.
  // The check runs after the parts are expanded.
  EXPECT_EQ(load_screen("clash", reader).error(), "screen cw: two elements are called kit-title (after its parts were worked out)");
  EXPECT_EQ(load_screen("no-sheet", reader).error(), "y.sheet is not in this build");
  // The sheet's format 3 is above the 1 that this build reads.
  EXPECT_EQ(load_screen("bad-sheet", reader).error(), "bad.sheet: sheet b: format 3 is newer than this program reads (1)");
}

TEST(ScreenCache, ReadsOnceKeepsErrorsAndOlderScreens) {
  std::atomic<int> reads = 0;
  std::atomic<std::uint64_t> generation = 0;
  std::string text = screen_with("[]", "");
  bool explode = false;
  ScreenCache cache(
      [&](std::string_view name) -> std::expected<std::string, std::string> {
        ++reads;
        if (explode) throw std::runtime_error("reader broke");
        if (name == "cw.screen") return text;
        return std::unexpected(std::string(name) + " is not in this build");
      },
      [&] { return generation.load(); });
  // A missing screen is kept as an error, so the second get and error() do not call the reader
  // again.
  EXPECT_EQ(cache.get("x").error(), "x.screen is not in this build");
  EXPECT_EQ(cache.get("x").error(), "x.screen is not in this build");
  EXPECT_EQ(cache.error("x"), "x.screen is not in this build");
  EXPECT_EQ(reads, 1);  // a failed read is not tried again
  auto first = cache.get("cw");
  ASSERT_TRUE(first);
  // A good screen is read once, and later calls to get return an equal value.
  EXPECT_EQ(*cache.get("cw"), *first);
  EXPECT_EQ(cache.error("cw"), std::nullopt);
  EXPECT_EQ(reads, 2);
  // A new generation reads again; a failure keeps the older screen.
  text = "broken = [";
  generation = 1;
  // The new text fails to parse. get still returns the first screen, and error() reports the parse
  // failure.
  EXPECT_EQ(*cache.get("cw"), *first);
  ASSERT_TRUE(cache.error("cw"));
  EXPECT_TRUE(cache.error("cw")->starts_with("TOML parse error"));
  // A read that ends abnormally leaves an entry with neither.
  explode = true;
  // A reader that throws makes get report that the screen did not read.
  EXPECT_EQ(cache.get("odd").error(), "odd.screen did not read");
}

TEST(ScreenCache, ProcessWideCacheUsesTheRegistry) {
  const LayoutSource files[] = {{"lt-cache.screen", screen_with("[\"lt-cache\"]", ""), ""},
                                {"lt-cache.sheet", "[var]\nk = 3\n", ""}};
  register_layout_sources(files);
  // cached_screen reads through the process-wide registry, which keeps the first text for each
  // name. That is why these lt-cache names appear in no other test in this file.
  auto screen = cached_screen("lt-cache");
  ASSERT_TRUE(screen) << screen.error();
  EXPECT_EQ((*screen)->sheets[0].vars.at("k"), 3);
  EXPECT_EQ(cached_screen("lt-nothing").error(), "lt-nothing.screen is not in this build");
  EXPECT_EQ(screen_error("lt-nothing"), "lt-nothing.screen is not in this build");
  EXPECT_EQ(screen_error("lt-cache"), std::nullopt);
}

}  // namespace
}  // namespace brusk::layout
