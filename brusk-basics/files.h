#pragma once
// Small file routines the update code and every owner of a file rest on.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "brusk-basics/io_error.h"

namespace brusk::basics {

// The path with ".kbt-update.tmp" appended to its whole text.
std::filesystem::path update_temp_path(const std::filesystem::path& path);

// Removes a file. Nothing at the path, or a real folder (not a link), counts
// as success; any other failure is the removal's own error.
std::expected<void, IoError> remove_file_if_present(const std::filesystem::path& path);

// Whether a replaced file is flushed to disk before and after the rename.
// Files the program keeps (settings, records, keys) are; output that is
// only looked at, such as a screenshot, need not wait for the disk.
enum class Flush { ToDisk, NotNeeded };

// Writes the bytes to `temporary` (made new, never reused), flushes them to
// disk, renames over `target`, then flushes the folder. On any failure the
// temporary file is gone and the target is as it was. `mode` is the new
// file's permission bits (0600 for a file holding a secret).
std::expected<void, IoError> write_file_atomically(const std::filesystem::path& target,
                                                   const std::filesystem::path& temporary,
                                                   std::string_view bytes, unsigned mode = 0644,
                                                   Flush flush = Flush::ToDisk);

// The target with its extension replaced by "tmp" (settings.json -> settings.tmp).
std::filesystem::path sibling_tmp_path(const std::filesystem::path& target);

// Flushes a folder's entries to disk (after a rename into it).
std::expected<void, IoError> fsync_folder(const std::filesystem::path& folder);

// True when something is at the path and it is a symbolic link.
bool is_link(const std::filesystem::path& path);

// Reads a whole file, refusing a link at the path and anything larger than
// `cap` bytes (the cap error reads "the file is larger than N bytes").
std::expected<std::string, IoError> read_file_capped(const std::filesystem::path& path,
                                                     std::size_t cap, bool refuse_link = true);

// Writes the bytes through the sibling temporary with the extension "tmp"
// and a rename over the target; the target's folder must exist. Saves whose
// temporaries share a name (a.json and a.txt both use a.tmp) take turns
// inside this process. Error: "could not save '{}' ({})".
std::expected<void, std::string> save_file_atomic(const std::filesystem::path& path, std::string_view bytes);

}  // namespace brusk::basics
