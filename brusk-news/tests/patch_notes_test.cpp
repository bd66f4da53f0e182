/*
 * Tests the release label read from the first usable release.txt, and the patch notes read from
 * the first usable CHANGELOG.md with the light markup cleaning of patch_notes_from_text. The label
 * is passed to the notes, which use it for the title unless a product heading supplies a version.
 */
#include "brusk-news/patch_notes.h"

#include <gtest/gtest.h>

#include "temp_folder.h"

namespace brusk::news {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// Level 0 is plain text, and level 1 is a heading.
PatchLine plain(std::string text) { return PatchLine{std::move(text), 0}; }
PatchLine heading(std::string text) { return PatchLine{std::move(text), 1}; }

TEST(ReleaseLabel, ReadsTheFirstUsableReleaseFile) {
  // Without a game folder, or with no release file, the label is the development text.
  EXPECT_EQ(read_release_label(std::nullopt), "Development build");

  TempFolder root;
  const fs::path game = root.path() / "game";
  fs::create_directories(game);
  EXPECT_EQ(read_release_label(game), "Development build");

  root.write("game/data/release.txt", "v0.01\r\n");
  // A label taken from data/release.txt is marked as dev, and its line end is dropped.
  EXPECT_EQ(read_release_label(game), "v0.01 (dev)");
  root.write("game/release.txt", "\xEF\xBB\xBF v0.01\r\nnext line\r\n");
  // game/release.txt is tried before data/release.txt. A leading mark and leading spaces are
  // dropped, and only the first line counts.
  EXPECT_EQ(read_release_label(game), "v0.01");

  // Bad first lines are passed over for the next candidate.
  for (std::string_view bad : {"7\n", "1.2.3.4.5\n", "1.2a\n", "\n0.3", "", "V1.2", "1..2", ".1.2", "1.2.",
                               "1.\xFF"}) {
    // A first line must be two to four dot-separated digit groups, with an optional lowercase 'v'
    // in front. Anything else falls through to the next file.
    root.write("game/release.txt", bad);
    EXPECT_EQ(read_release_label(game), "v0.01 (dev)") << bad;
  }
  fs::remove(game / "data/release.txt");
  root.write("release.txt", "1.2.3.4");
  // The folder above the game is the last candidate, and a label without a 'v' gets one.
  EXPECT_EQ(read_release_label(game), "v1.2.3.4");  // ../release.txt

  // 4,096 bytes is one over the cap, however good its first line.
  root.write("game/release.txt", "0.5\n" + std::string(4092, ' '));
  // 4 + 4092 = 4096 bytes is refused, so the label falls back to ../release.txt, while 4 + 4091 =
  // 4095 bytes is accepted.
  EXPECT_EQ(read_release_label(game), "v1.2.3.4");
  root.write("game/release.txt", "0.5\n" + std::string(4091, ' '));
  EXPECT_EQ(read_release_label(game), "v0.5");
}

TEST(PatchNotesText, MarkupAndTitles) {
  // '#' or '##' followed by a space starts a heading. '###', and '#' without a space, stay plain
  // text with their marks kept.
  const PatchNotes notes = patch_notes_from_text(
      "# Kalum Brusk Thandrels - v0.3.1 (Ember)\n"
      "## The **Forge** | now open\n"
      "### Kept whole\n"
      "#NoSpace\n"
      "\n"
      "a^b|c **x***y\n"
      "# Kalum Brusk Thandrels - v\n"
      "   \t\n",
      "v0.01");
  // The version comes from the product heading. The later heading with a bare 'v' has no version
  // and does not replace it.
  EXPECT_EQ(notes.title, "Patch Notes - v0.3.1");
  const std::vector<PatchLine> expected{
      heading("Kalum Brusk Thandrels - v0.3.1 (Ember)"),
      heading("The Forge   now open"),
      plain("### Kept whole"),
      plain("#NoSpace"),
      plain(""),
      plain("a b c x*y"),
      heading("Kalum Brusk Thandrels - v"),
  };
  // Each '**' pair is removed, '^' and '|' become spaces, and the final line of only white space
  // is dropped.
  EXPECT_EQ(notes.lines, expected);

  // The last product heading wins; one with no version leaves the title.
  EXPECT_EQ(patch_notes_from_text("# Kalum Brusk Thandrels - v1.0\n# Kalum Brusk Thandrels - v2.0.1-beta", "x").title,
            "Patch Notes - v2.0.1");
  // Above, the version run stops before '-beta'. Here the bare 'v' leaves the given label as the
  // title.
  EXPECT_EQ(patch_notes_from_text("# Kalum Brusk Thandrels - v", "v0.01").title, "Patch Notes - v0.01");
  // The run is cut at the marks: "^" becomes a space before the run is read.
  EXPECT_EQ(patch_notes_from_text("# Kalum Brusk Thandrels - v1^2", "x").title, "Patch Notes - v1");
}

TEST(PatchNotesText, CommentsAndLineLimits) {
  // A file holding only a comment still gives one empty line, never an empty list.
  EXPECT_EQ(patch_notes_from_text("<!-- only a comment -->", "v1.0"),
            (PatchNotes{"Patch Notes - v1.0", {plain("")}}));
  // An unclosed comment removes everything to the end of the text, across lines.
  EXPECT_EQ(patch_notes_from_text("<!-- a -->b<!-- unclosed\nmore", "v").lines, std::vector<PatchLine>{plain("b")});
  // '<!-->' does not close the comment it opens; the first later '-->' does.
  EXPECT_EQ(patch_notes_from_text("x<!-->y-->z", "v").lines, std::vector<PatchLine>{plain("xz")});
  // Trailing Unicode white space (here U+3000 and a no-break space) goes.
  EXPECT_EQ(patch_notes_from_text("a\n\nb \xE3\x80\x80\xC2\xA0\n\n", "v").lines,
            (std::vector<PatchLine>{plain("a"), plain(""), plain("b")}));

  std::string long_text;
  for (int i = 1; i <= 600; ++i) long_text += "line " + std::to_string(i) + "\n";
  const PatchNotes notes = patch_notes_from_text(long_text, "v");
  // Lines past the 500th are dropped.
  ASSERT_EQ(notes.lines.size(), 500u);
  EXPECT_EQ(notes.lines.back(), plain("line 500"));
}

TEST(PatchNotesFiles, CandidatesAndFallback) {
  // With no game folder, the notes are the fallback text titled with the label.
  EXPECT_EQ(read_patch_notes(std::nullopt, "Development build"),
            (PatchNotes{"Patch Notes - Development build",
                        {plain("Patch notes are not included in this installation yet.")}}));

  TempFolder root;
  const fs::path game = root.path() / "game";
  fs::create_directories(game);
  // If the folder exists but no file is found, the result is missing_patch_notes for the same
  // label.
  EXPECT_EQ(read_patch_notes(game, "v1"), missing_patch_notes("v1"));

  // The candidates are, in order, the game folder, the folder above it, and data/update. A file
  // that is empty once its mark is dropped is passed over.
  root.write("game/data/update/CHANGELOG.md", "## third\n");
  root.write("CHANGELOG.md", "\xEF\xBB\xBF## second\r\nline\r\n");
  root.write("game/CHANGELOG.md", "\xEF\xBB\xBF");  // empty once its mark is dropped
  // CR LF reads the same as LF.
  EXPECT_EQ(read_patch_notes(game, "v1"), (PatchNotes{"Patch Notes - v1", {heading("second"), plain("line")}}));

  // One byte over kPatchNotesCap refuses ../CHANGELOG.md, so the file in data/update is read
  // instead.
  root.write("CHANGELOG.md", std::string(kPatchNotesCap + 1, 'x'));
  EXPECT_EQ(read_patch_notes(game, "v1").lines, std::vector<PatchLine>{heading("third")});
}

}  // namespace
}  // namespace brusk::news
