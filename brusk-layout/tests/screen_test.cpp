// Screen and part files, elements and element patches.
#include <gtest/gtest.h>

#include <string>

#include "brusk-layout/screen.h"

namespace brusk::layout {
namespace {

// Reads the text expecting a failure and returns the whole error text, which for placed faults
// spans several lines; a read that succeeds is flagged as a test failure and gives an empty
// string.
std::string error_of(std::string_view text) {
  auto read = read_screen_text(text);
  EXPECT_FALSE(read.has_value()) << text;
  return read ? std::string() : read.error();
}

// The last line of a placed text: the message itself.
std::string message_of(std::string_view text) {
  // Trailing line ends go first, so the last non-empty line is taken; with no line end at all,
  // rfind gives npos and npos + 1 wraps to 0, so the whole text comes back.
  std::string e = error_of(text);
  while (!e.empty() && e.back() == '\n') e.pop_back();
  return e.substr(e.rfind('\n') + 1);
}

TEST(ScreenFile, MinimalFileTakesDefaults) {
  // Windows line ends are accepted; everything but the screen id and one element's id takes its
  // default, and the element's kind defaults to Panel.
  auto read = read_screen_text("id = \"s\"\r\n[[element]]\r\nid = \"root\"\r\n");
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->format, 1u);
  EXPECT_EQ(read->id, "s");
  EXPECT_EQ(read->note, "");
  EXPECT_TRUE(read->sheets.empty());
  EXPECT_FALSE(read->design);
  EXPECT_FALSE(read->theme);
  ASSERT_EQ(read->element.size(), 1u);
  const Element& e = read->element[0];
  EXPECT_EQ(e.kind, ElementKind::Panel);
  EXPECT_FALSE(e.parent || e.bind || e.custom || e.only || e.use);
  EXPECT_TRUE(e.class_list.empty() && e.with.empty() && e.note.empty());
}

TEST(ScreenFile, ByteOrderMarkAndFormatsAndDesign) {
  const std::string body = "id = \"s\"\n[[element]]\nid = \"r\"\n";
  // A UTF-8 byte order mark before the first key does not stop the read.
  EXPECT_TRUE(read_screen_text("\xEF\xBB\xBF" + body));
  // Format 0 is accepted and reported as format 1.
  auto zero = read_screen_text("format = 0\n" + body);
  ASSERT_TRUE(zero);
  EXPECT_EQ(zero->format, 1u);
  // Only the first two numbers of design are kept; a third is passed over without a fault.
  auto design = read_screen_text("design = [1252, 732, 9]\n" + body);
  ASSERT_TRUE(design);
  EXPECT_EQ(design->design, (DesignSize{1252, 732}));
  // Floats and integers may be mixed in design, each read as f32.
  auto mixed = read_screen_text("design = [0.5, 2]\n" + body);
  ASSERT_TRUE(mixed);
  EXPECT_EQ(mixed->design, (DesignSize{0.5f, 2}));
  // A theme key after the first element header belongs to that element.
  auto theme = read_screen_text(body + "theme = \"stone\"\n");
  ASSERT_TRUE(theme);
  EXPECT_FALSE(theme->theme);
}

// Each case is checked against the message line alone, via message_of, so the placement lines do
// not matter here; the last two cases use the inline array form of element.
TEST(ScreenFile, ValueMessages) {
  const std::string body = "id = \"s\"\n[[element]]\nid = \"r\"\n";
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {"format = 2\n" + body, "screen s: format 2 is newer than this program reads (1)"},
      {"format = -1\n" + body, "invalid value: integer `-1`, expected u32"},
      {"format = 4294967296\n" + body, "invalid value: integer `4294967296`, expected u32"},
      {"format = \"1\"\n" + body, "invalid type: string \"1\", expected u32"},
      {"format = 1.0\n" + body, "invalid type: floating point `1.0`, expected u32"},
      {"design = [1252]\n" + body, "invalid length 1, expected an array of length 2"},
      {"design = []\n" + body, "invalid length 0, expected an array of length 2"},
      {"design = [1, true]\n" + body, "invalid type: boolean `true`, expected f32"},
      {"design = 5\n" + body, "invalid type: integer `5`, expected an array of length 2"},
      {"sheets = \"a\"\n" + body, "invalid type: string \"a\", expected a sequence"},
      {"sheets = [1]\n" + body, "invalid type: integer `1`, expected a string"},
      {"note = {a = 1}\n" + body, "invalid type: map, expected a string"},
      {"theme = [1]\n" + body, "invalid type: sequence, expected a string"},
      {"element = 3\nid = \"s\"\n", "invalid type: integer `3`, expected a sequence"},
      {"id = \"s\"\nelement = [3]\n", "invalid type: integer `3`, expected struct Element"},
      {"id = \"s\"\nelement = [[]]\n", "invalid length 0, expected struct Element with 10 elements"},
  };
  for (const auto& c : cases) EXPECT_EQ(message_of(c.text), c.message) << c.text;
}

TEST(ScreenFile, PlacedTextsGiveLineAndColumn) {
  // Column 10 is where -1 begins, since "format = " takes nine columns; the carets cover both of
  // its characters, giving ^^.
  const std::string e = error_of("id = \"s\"\nformat = -1\n");
  EXPECT_TRUE(e.starts_with("TOML parse error at line 2, column 10\n")) << e;
  EXPECT_NE(e.find("2 | format = -1\n"), std::string::npos) << e;
  EXPECT_NE(e.find("^^"), std::string::npos) << e;
  // A syntax fault and a repeated key are the TOML reader's, placed the same way.
  EXPECT_TRUE(error_of("id = \"s\"\nformat = \n").starts_with("TOML parse error at line 2, column"));
  const std::string twice = error_of("id = \"s\"\nformat = 1\nformat = 1\n");
  EXPECT_TRUE(twice.starts_with("TOML parse error at line 3, column")) << twice;
  EXPECT_NE(twice.find("duplicate key `format` in document root"), std::string::npos) << twice;
  // The latest header above the repeated id is [[element]], so the message names table element.
  const std::string in_element = error_of("id = \"s\"\n[[element]]\nid = \"a\"\nid = \"b\"\n");
  EXPECT_NE(in_element.find("duplicate key `id` in table `element`"), std::string::npos) << in_element;
}

TEST(ScreenFile, MissingIdComesBeforeVersionAndTree) {
  // This message has no line and column heading. The id = "" sits under [[element]], so the top
  // level has no id, and that is reported ahead of format 7 being too new.
  EXPECT_EQ(error_of("format = 7\n[[element]]\nid = \"\"\n"), "missing field `id`");
  // Unknown keys are skipped, whatever their value.
  EXPECT_EQ(error_of("id = \"s\"\nversion = [1, {a = 2}]\nFormat = \"x\"\n[[elements]]\nid = \"r\"\n"),
            "screen s: 0 elements have no parent (one root wanted)");
}

// Every case sits under screen id s; in the second case there is still one root, so the name clash
// is what gets reported.
TEST(ScreenFile, TreeMessages) {
  struct Case {
    std::string elements;
    std::string message;
  } cases[] = {
      {"[[element]]\nid = \"\"\n[[element]]\nid = \"b\"\n", "screen s: an element has no id"},
      {"[[element]]\nid = \"a\"\n[[element]]\nid = \"a\"\nparent = \"a\"\n", "screen s: two elements are called a"},
      {"[[element]]\nid = \"a\"\n[[element]]\nid = \"b\"\n", "screen s: 2 elements have no parent (one root wanted)"},
      {"[[element]]\nid = \"root\"\n[[element]]\nid = \"a\"\nparent = \"b\"\n[[element]]\nid = \"b\"\nparent = \"x\"\n",
       "screen s: b's parent x is not in it"},
      {"[[element]]\nid = \"root\"\n[[element]]\nid = \"a\"\nparent = \"b\"\n[[element]]\nid = \"b\"\nparent = \"a\"\n",
       "screen s: a's parents loop"},
  };
  // In the fourth case only b's parent x is absent, and the message names b; in the fifth a and b
  // point at each other, and the loop is named from a.
  for (const auto& c : cases) EXPECT_EQ(error_of("id = \"s\"\n" + c.elements), c.message) << c.elements;
  // A screen with no elements at all gets the root count message.
  EXPECT_EQ(error_of("id = \"s\"\n"), "screen s: 0 elements have no parent (one root wanted)");
}

TEST(Element, KeysShapesAndMessages) {
  // Only the key class fills class_list; classes and Class are unknown and dropped. Inside a with
  // entry, id and parent are ignored, and the patch names title and Title stay separate.
  auto read = read_screen_text(
      "id = \"s\"\n[[element]]\nid = \"r\"\nkind = \"box\"\nclass = [\"a\", \"b\"]\nclasses = [\"x\"]\nClass = [\"y\"]\n"
      "bind = \"news.title\"\ncustom = \"c\"\nonly = \"game\"\nnote = \"n\"\nuse = \"part\"\n"
      "[element.with.title]\nbind = \"b\"\nid = \"ignored\"\nparent = \"ignored\"\n"
      "[element.with.Title]\nkind = \"text\"\n");
  ASSERT_TRUE(read) << read.error();
  const Element& e = read->element[0];
  EXPECT_EQ(e.kind, ElementKind::Box);
  EXPECT_EQ(e.class_list, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(e.bind, "news.title");
  EXPECT_EQ(e.custom, "c");
  EXPECT_EQ(e.only, "game");
  EXPECT_EQ(e.use, "part");
  ASSERT_EQ(e.with.size(), 2u);
  Patch title;
  title.bind = "b";
  EXPECT_EQ(e.with.at("title"), title);
  Patch capital;
  capital.kind = ElementKind::Text;
  EXPECT_EQ(e.with.at("Title"), capital);

  // The kinds in the order the reader lists them when a kind is refused.
  const std::string words = "one of `window`, `panel`, `box`, `text`, `image`, `button`, `toggle`, `tabs`, `list`, `divider`";
  struct Case {
    std::string element;
    std::string message;
  } cases[] = {
      {"id = \"r\"\nkind = \"Box\"", "unknown variant `Box`, expected " + words},
      {"id = \"r\"\nkind = \" box\"", "unknown variant ` box`, expected " + words},
      {"id = \"r\"\nkind = 3", "wanted string or table"},
      {"id = \"r\"\nclass = \"a\"", "invalid type: string \"a\", expected a sequence"},
      {"id = \"r\"\nclass = [\"a\", 2]", "invalid type: integer `2`, expected a string"},
      {"id = \"r\"\nwith = [1]", "invalid type: sequence, expected a map"},
      {"id = \"r\"\nwith = { title = \"x\" }", "invalid type: string \"x\", expected struct Patch"},
      {"id = \"r\"\nwith = { title = { kind = \"nope\" } }", "unknown variant `nope`, expected " + words},
      {"id = 5", "invalid type: integer `5`, expected a string"},
      {"kind = \"Box\"", "unknown variant `Box`, expected " + words},
      {"note = \"x\"", "missing field `id`"},
  };
  // Each element text goes under one [[element]] header; kinds match case and spacing exactly, a
  // non-string kind gets its own wording, and a bad kind is reported before a missing id.
  for (const auto& c : cases)
    EXPECT_EQ(message_of("id = \"s\"\n[[element]]\n" + c.element + "\n"), c.message) << c.element;
}

TEST(Element, ArrayFormsAndEmptyId) {
  // Inline elements come as arrays read by position as id, parent and kind, or as inline tables;
  // an empty array under with reads as a patch with nothing set.
  auto read = read_screen_text(
      "id = \"s\"\nelement = [[\"root\"], [\"a\", \"root\", \"box\"], { id = \"b\", parent = \"root\", with = { x = [] } }]\n");
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->element[1].parent, "root");
  EXPECT_EQ(read->element[1].kind, ElementKind::Box);
  EXPECT_EQ(read->element[2].with.at("x"), Patch{});
  // An empty id reads as an element; the tree check refuses it.
  EXPECT_EQ(error_of("id = \"s\"\nelement = [[\"\"]]\n"), "screen s: an element has no id");
}

TEST(ApplyPatch, ReplacesOnlyGivenKeysAndClassesWhole) {
  // apply_patch copies only the fields a patch sets: bind alone leaves class list, note and kind
  // as they were, a class list replaces the old one whole rather than adding to it, and id and
  // parent are left alone.
  Element e;
  e.id = "title";
  e.parent = "box";
  e.kind = ElementKind::Text;
  e.class_list = {"a", "b"};
  e.note = "kept";
  Patch bind_only;
  bind_only.bind = "class.kit";
  apply_patch(bind_only, e);
  EXPECT_EQ(e.bind, "class.kit");
  EXPECT_EQ(e.class_list, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(e.note, "kept");
  EXPECT_EQ(e.kind, ElementKind::Text);
  Patch more;
  more.kind = ElementKind::Box;
  more.class_list = std::vector<std::string>{"c"};
  more.note = "new";
  apply_patch(more, e);
  EXPECT_EQ(e.class_list, (std::vector<std::string>{"c"}));
  EXPECT_EQ(e.kind, ElementKind::Box);
  EXPECT_EQ(e.note, "new");
  EXPECT_EQ(e.id, "title");
  EXPECT_EQ(e.parent, "box");
}

}  // namespace
}  // namespace brusk::layout
