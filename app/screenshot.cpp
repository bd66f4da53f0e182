/*
 * Copies the back buffer into memory as RGBA and writes it through stb_image_write as a PNG file.
 */
#include "app/screenshot.h"

#include <SDL_opengl.h>
#include <stb/stb_image_write.h>

#include <vector>

#include <fmt/format.h>

namespace brusk::app {

std::expected<void, std::string> write_screenshot_png(const std::filesystem::path& path, int width, int height) {
  if (width <= 0 || height <= 0) return std::unexpected(std::string("the window has no size to capture"));
  std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  glReadBuffer(GL_BACK);
  // Rows are packed without padding, so each row is exactly width * 4 bytes, the stride the PNG
  // write is given.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  // The picture is opaque whatever the frame buffer's alpha holds.
  for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
  // OpenGL hands rows bottom first; this flag is global to stb_image_write and stays on for later
  // writes.
  stbi_flip_vertically_on_write(1);
  const std::string file = path.string();
  if (stbi_write_png(file.c_str(), width, height, 4, pixels.data(), width * 4) == 0) {
    return std::unexpected(fmt::format("could not write the picture '{}'", file));
  }
  return {};
}

}  // namespace brusk::app
