#pragma once
// File-level checks of package files: digests, listed-file states and the
// walk of every file under a folder.
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brusk::package {

struct FileDigest {
  std::uint64_t size = 0;
  std::array<std::uint8_t, 32> sha256{};
};

enum class ListedFileState : std::uint8_t { Matches, Differs, Missing };

// True when the path itself (not what it points to) is a link.
bool is_link(const std::filesystem::path& path);

// Size and SHA-256 of a plain file, streamed through one 1 MiB buffer; none
// when nothing plain is at the path; "linked file refused ('{}')" for a link.
std::expected<std::optional<FileDigest>, std::string> hash_file(const std::filesystem::path& path);

// Same as hash_file, reusing the caller's buffer (at least 64 KiB).
std::expected<std::optional<FileDigest>, std::string> hash_file(const std::filesystem::path& path,
                                                                std::vector<std::uint8_t>& buffer);

// True when the file has the size and the lower-case SHA-256 text. The size
// is compared before anything is hashed.
std::expected<bool, std::string> file_matches(const std::filesystem::path& path, std::uint64_t size,
                                              std::string_view sha256);

std::expected<ListedFileState, std::string> check_listed_file(const std::filesystem::path& path, std::uint64_t size,
                                                              std::string_view sha256);

// One file to check: where it is and what its list says.
struct ListedFileCheck {
  std::filesystem::path path;
  std::uint64_t size = 0;
  std::string sha256;
};

// check_listed_file for every item, on up to `threads` threads (0: one per
// core). The answers are in the items' order; after the first item that
// does not match (or fails), later items may be left unchecked (their slot
// holds nothing), so a caller that walks the answers in order and stops at
// the first non-match sees exactly what one thread would have shown it.
std::vector<std::optional<std::expected<ListedFileState, std::string>>> check_listed_files(
    const std::vector<ListedFileCheck>& items, unsigned threads = 0);

// Every file under the folder as package-relative paths, sorted by bytes;
// refuses links, names that are not valid text and more than `limit` files.
std::expected<std::vector<std::string>, std::string> walk_package_files(const std::filesystem::path& folder,
                                                                        std::size_t limit);

}  // namespace brusk::package
