#pragma once
// Writes what the current OpenGL frame buffer shows as a PNG picture.
#include <expected>
#include <filesystem>
#include <string>

namespace brusk::app {

// Reads the back buffer (before the swap) of the given size; rows are
// flipped so the picture stands the right way up.
std::expected<void, std::string> write_screenshot_png(const std::filesystem::path& path, int width, int height);

}  // namespace brusk::app
