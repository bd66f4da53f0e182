#pragma once
// Whether a file is in use by a running process: the Linux form of a file
// that cannot be opened without sharing. A file counts as in use when some
// process this user may look at holds it open, runs it as its program or has
// it mapped (a loaded library).
#include <cstdint>
#include <filesystem>
#include <set>
#include <utility>

namespace brusk::platform {

// Device and inode of a file.
using FileIdentity = std::pair<std::uint64_t, std::uint64_t>;

// Every file that the processes visible in /proc hold open, run or map, at
// the moment of the call. Processes that cannot be looked at are passed
// over.
std::set<FileIdentity> files_in_use();

// The identity of the file at the path (links followed), or nothing.
bool file_identity(const std::filesystem::path& path, FileIdentity& out);

// One file against a fresh look at /proc.
bool file_in_use(const std::filesystem::path& path);

}  // namespace brusk::platform
