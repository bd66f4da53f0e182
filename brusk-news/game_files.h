#pragma once
// Plain files taken from the installed game: a size-capped reader that
// refuses links and anything but a plain file, its text form, and the lookup
// of a content file (a name under "BruskMenu") among the game's add-on
// folders. None of these fails loudly: every problem is a plain none, and the
// caller falls back to its next candidate or a built-in value.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brusk::news {

// Add-on folders that may hold the game's "BruskMenu" content, relative to
// the game folder, in the order they are searched.
inline constexpr std::string_view kContentRootCandidates[] = {
    "addons", "brusk-settings/AddOns", "pellock-config/AddOns", "AddOns", "."};

// The whole content of a plain file of at most `cap` bytes. None for a
// missing file, a folder, a link, a device or pipe, a file over the cap
// (refused from its size, before any byte is read) and a read failure.
std::optional<std::string> read_file_bytes(const std::filesystem::path& path, std::size_t cap);

// The same file as text: invalid UTF-8 replaced by U+FFFD, one leading
// byte-order mark dropped, every CR LF turned into LF (a lone CR stays).
std::optional<std::string> read_text_file(const std::filesystem::path& path, std::size_t cap);

// The text form of bytes as read_text_file makes it.
std::string text_from_bytes(std::string_view bytes);

// The parts of a game-relative name written with "/" or "\" between its
// parts. Doubled separators inside the name are dropped. None for an empty
// name, a rooted one (a leading separator or a drive such as "C:"), a "." or
// ".." part, or a NUL byte: such a name could reach outside the content
// folders.
std::optional<std::vector<std::string>> content_path_parts(std::string_view name);

// Steps through `candidates` (consuming them from the front) and answers the
// next one that is a content root of the game folder, that is, holds a
// folder "BruskMenu" (links followed); none once they run out.
std::optional<std::filesystem::path> next_content_root(std::span<const std::string_view>& candidates,
                                                       const std::filesystem::path& game_folder);

// The path of an existing plain file (links followed) with the name under the
// first content root that has it, or none. Names begin with the content
// folder, as in "BruskMenu\Catalogs\how-to-play.json".
std::optional<std::filesystem::path> join_content_path(const std::filesystem::path& game_folder,
                                                       std::string_view name);

}  // namespace brusk::news
