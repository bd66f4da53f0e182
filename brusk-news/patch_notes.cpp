/*
 * Builds the patch notes page from the game's change log. read_release_label takes a label from
 * the first release file with a dotted version, read_patch_notes reads the first non-empty change
 * log, and patch_notes_from_text strips HTML comments and trailing space, then turns each line
 * into a heading or plain PatchLine under a title that a product heading in the text may replace.
 */
#include "brusk-news/patch_notes.h"

#include "brusk-news/game_files.h"
#include "brusk-basics/text.h"
#include "brusk-version/version_text.h"
#include "format/utf8.h"

namespace brusk::news {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kProductHeading = "# Kalum Brusk Thandrels - v";

std::string title_for(std::string_view label) {
  std::string title(kPatchNotesTitlePrefix);
  title += label;
  return title;
}

// Everything but "<!-- ... -->" runs; an unclosed one takes the rest.
std::string without_comments(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t open = text.find("<!--", at);
    if (open == std::string_view::npos) {
      out.append(text.substr(at));
      break;
    }
    out.append(text.substr(at, open - at));
    // The search starts after "<!--", so "<!-->x-->" is closed only by the second "-->" and leaves
    // nothing.
    const std::size_t close = text.find("-->", open + 4);
    if (close == std::string_view::npos) break;
    at = close + 3;
  }
  return out;
}

std::string_view without_trailing_space(std::string_view text) {
  const std::string_view trimmed = basics::trim_unicode_space(text);
  // An all-space text gives an empty view rather than the untrimmed one.
  if (trimmed.empty()) return text.substr(0, 0);
  // The end is taken from where the trimmed part sits within text, so leading space stays and only
  // the end is cut.
  const auto end = static_cast<std::size_t>(trimmed.data() - text.data()) + trimmed.size();
  return text.substr(0, end);
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  std::size_t at = 0;
  while ((at = text.find(from, at)) != std::string::npos) {
    text.replace(at, from.size(), to);
    // Scanning resumes past the replacement so it is not matched again; removing "**" from "***"
    // leaves "*".
    at += to.size();
  }
}

}  // namespace

std::string read_release_label(const std::optional<fs::path>& game_folder) {
  if (!game_folder) return std::string(kDevelopmentBuild);
  for (std::string_view candidate : kReleaseFileCandidates) {
    auto bytes = read_file_bytes(*game_folder / fs::path(candidate), kReleaseFileCap);
    if (!bytes) continue;
    const std::string text = format::lossy_utf8(*bytes);
    const std::string_view line = version::version_line(text);
    if (!version::parse_dotted_version(line)) continue;
    std::string label = "v";
    label += line;
    // For example "data/release.txt" holding "1.4.0" gives "v1.4.0 (dev)".
    if (candidate.starts_with("data/")) label += " (dev)";
    return label;
  }
  return std::string(kDevelopmentBuild);
}

PatchNotes missing_patch_notes(std::string_view release_label) {
  return PatchNotes{title_for(release_label), {PatchLine{std::string(kNoPatchNotes), 0}}};
}

PatchNotes patch_notes_from_text(std::string_view text, std::string_view release_label) {
  PatchNotes notes{title_for(release_label), {}};
  const std::string kept = without_comments(text);
  std::string_view rest = without_trailing_space(kept);

  // After kPatchNotesMaxLines lines the rest of the text is dropped.
  for (std::size_t count = 0; count < kPatchNotesMaxLines; ++count) {
    const std::size_t feed = rest.find('\n');
    std::string line(rest.substr(0, feed));

    for (char& c : line) {
      if (c == '^' || c == '|') c = ' ';
    }
    if (line.size() >= kProductHeading.size() && line.starts_with(kProductHeading)) {
      std::size_t end = kProductHeading.size();
      while (end < line.size() && ((line[end] >= '0' && line[end] <= '9') || line[end] == '.')) ++end;
      // The title changes only when a digit or dot follows the heading; "1.2.3 beta" after it
      // gives the label "v1.2.3".
      if (end > kProductHeading.size()) {
        // (Appended: "v" + a string makes g++ 12 at -O3 warn falsely, GCC bug 105329.)
        notes.title = title_for(std::string("v").append(line, kProductHeading.size(), end - kProductHeading.size()));
      }
    }
    std::uint8_t heading = 0;
    // "### x" matches neither test and stays a plain line with its marks.
    if (line.starts_with("## ")) {
      line.erase(0, 3);
      heading = 1;
    } else if (line.starts_with("# ")) {
      line.erase(0, 2);
      heading = 1;
    }
    // Bold markers are removed; a single "*" stays.
    replace_all(line, "**", "");
    notes.lines.push_back(PatchLine{std::move(line), heading});

    if (feed == std::string_view::npos) break;
    rest.remove_prefix(feed + 1);
  }
  return notes;
}

PatchNotes read_patch_notes(const std::optional<fs::path>& game_folder, std::string_view release_label) {
  if (!game_folder) return missing_patch_notes(release_label);
  for (std::string_view candidate : kPatchNotesCandidates) {
    auto text = read_text_file(*game_folder / fs::path(candidate), kPatchNotesCap);
    // An empty file is passed over like a missing one.
    if (text && !text->empty()) return patch_notes_from_text(*text, release_label);
  }
  return missing_patch_notes(release_label);
}

}  // namespace brusk::news
