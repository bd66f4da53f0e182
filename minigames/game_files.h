#pragma once
// Reads of files the game (or the player) keeps: every one is capped, and a
// link, a folder or any other thing that is not a plain file is refused, so
// a strange game folder can neither stall the frame nor point us elsewhere.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace brusk::minigames {

enum class FileRead : unsigned char { Read, Missing, Refused };

struct CappedFile {
  FileRead state = FileRead::Missing;
  std::string bytes;  // when Read
};

// The whole file when it is a plain file (not a link) of at most `cap` bytes.
CappedFile read_plain_file(const std::filesystem::path& path, std::size_t cap);

// True when the path is a folder and not a link.
bool is_plain_folder(const std::filesystem::path& path);

// The size of a plain file (not a link); none otherwise.
std::optional<std::uintmax_t> plain_file_size(const std::filesystem::path& path);

}  // namespace brusk::minigames
