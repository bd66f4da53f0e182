#pragma once
// Files the launcher rewrites for a program that polls them while it runs
// (the widget records, the frame counts): small, replaced many times a
// second, and of no use after the run.
#include <filesystem>
#include <string_view>

namespace brusk::app {

// Replaces the file's content whole: written beside it and swapped in, so a
// reader sees the old text or the new one, never half of one. Not flushed
// to disk. False when the text could not be written or swapped in.
bool replace_polled_file(const std::filesystem::path& target, std::string_view text);

}  // namespace brusk::app
