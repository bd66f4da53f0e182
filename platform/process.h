#pragma once
// The running program's image path and starting programs.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace brusk::platform {

// /proc/self/exe, or the system's error text.
std::expected<std::filesystem::path, std::string> process_image_path();

// The image path of another process (/proc/<pid>/exe), or nothing.
std::optional<std::filesystem::path> process_image_path_of(int pid);

// Starts the program with the arguments in its own session, its working
// folder set, not waited for and not kept: it outlives this process. The
// error is the system's text " (os error N)" when the program could not be
// started (exec failures included).
std::expected<void, std::string> start_detached(const std::filesystem::path& program,
                                                const std::vector<std::string>& args,
                                                const std::filesystem::path& working_folder);

// Lets any process take the foreground. Nothing to do on Linux.
inline void allow_any_foreground() {}

// The whole text of a small file under /proc, read with plain reads: a
// process that ends while it is read makes the read fail with ESRCH, which
// gives nothing here instead of an exception.
std::optional<std::string> read_proc_text(const std::string& path);

}  // namespace brusk::platform
