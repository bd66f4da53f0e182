#pragma once
// The game's release label (from release.txt) and its patch notes (from
// CHANGELOG.md), turned into a title and a list of heading and plain lines.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brusk::news {

struct PatchLine {
  std::string text;         // without its markup
  std::uint8_t heading = 0;  // 1 for a heading line, 0 for a plain line

  bool operator==(const PatchLine&) const = default;
};

// The name the page drawing code uses for one line.
using PatchNoteLine = PatchLine;

struct PatchNotes {
  std::string title;
  std::vector<PatchLine> lines;

  bool operator==(const PatchNotes&) const = default;
};

inline constexpr std::size_t kReleaseFileCap = 4095;
inline constexpr std::size_t kPatchNotesCap = 262144;
inline constexpr std::size_t kPatchNotesMaxLines = 500;

inline constexpr std::string_view kDevelopmentBuild = "Development build";
inline constexpr std::string_view kPatchNotesTitlePrefix = "Patch Notes - ";
inline constexpr std::string_view kNoPatchNotes = "Patch notes are not included in this installation yet.";

// Release files, relative to the game folder, in the order they are tried.
inline constexpr std::string_view kReleaseFileCandidates[] = {"release.txt", "data/release.txt",
                                                              "../release.txt"};
// Patch notes files, relative to the game folder, in the order they are tried.
inline constexpr std::string_view kPatchNotesCandidates[] = {"CHANGELOG.md", "../CHANGELOG.md",
                                                             "data/update/CHANGELOG.md"};

// "v" and the first release file's dotted version (" (dev)" after it for the
// data folder's file), or "Development build".
std::string read_release_label(const std::optional<std::filesystem::path>& game_folder);

// The notes of the first patch notes file that is not empty, or
// missing_patch_notes(release_label).
PatchNotes read_patch_notes(const std::optional<std::filesystem::path>& game_folder,
                            std::string_view release_label);

// The notes of one change log text (already read as text).
PatchNotes patch_notes_from_text(std::string_view text, std::string_view release_label);

// Title with the label and the one line saying the notes are not included.
PatchNotes missing_patch_notes(std::string_view release_label);

}  // namespace brusk::news
