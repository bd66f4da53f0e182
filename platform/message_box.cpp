/*
 * Writes fatal and tool messages to standard error first. Then, only when a display seems present,
 * it shows them in an SDL simple message box whose text has been wrapped by hand. The wrapper
 * walks the text word by word, counting UTF-8 characters rather than bytes.
 */
#include "platform/message_box.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace brusk::platform {

std::string message_box_lines(std::string_view text, std::size_t width) {
  std::string out;
  std::size_t line = 0;  // characters on the current line
  std::size_t at = 0;
  // Runs while at is at most the size, so a trailing empty word is handled once. For "ab cd" at
  // width 3: "ab" leaves line at 2, then 2+1+2 > 3 puts "cd" on a new line, giving "ab\ncd", and
  // at becomes 6 and ends the loop.
  while (at <= text.size()) {
    std::size_t end = text.find_first_of(" \n", at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(at, end - at);
    std::size_t chars = 0;
    // A byte with top bits 10 continues a character, so a two-byte "é" counts once.
    for (unsigned char c : word) chars += (c & 0xC0) != 0x80;  // UTF-8 continuation bytes are no characters
    // The break replaces the space; a word wider than the width on an empty line is still written
    // whole.
    if (line > 0 && line + 1 + chars > width) {
      out += '\n';
      line = 0;
    } else if (at > 0 && text[at - 1] == ' ') {
      out += ' ';
      ++line;
    }
    out += word;
    line += chars;
    if (end < text.size() && text[end] == '\n') {
      out += '\n';
      line = 0;
    }
    at = end + 1;
  }
  return out;
}

bool message_box_display_available() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  // These SDL drivers show nothing on screen, so a box would only block.
  if (driver != nullptr && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0)) {
    return false;
  }
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // A variable that is set but empty counts as no display.
  return (display != nullptr && *display != '\0') || (wayland != nullptr && *wayland != '\0');
}

void show_fatal_error(std::string_view text) {
  // Copied so that %s gets a NUL-terminated string, which a string_view need not be.
  const std::string owned(text);
  std::fprintf(stderr, "%s: %s\n", kProductTitle, owned.c_str());
  std::fflush(stderr);
  if (!message_box_display_available()) return;
  // Works with or without SDL's video system initialised; a failure leaves
  // the text on standard error only.
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, kProductTitle, message_box_lines(owned).c_str(), nullptr);
}

void show_tool_message(MessageLevel level, std::string_view caption, std::string_view text) {
  const std::string owned_caption(caption);
  const std::string owned(text);
  std::fprintf(stderr, "%s: %s\n", owned_caption.c_str(), owned.c_str());
  std::fflush(stderr);
  if (!message_box_display_available()) return;
  Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
  if (level == MessageLevel::Warning) flags = SDL_MESSAGEBOX_WARNING;
  if (level == MessageLevel::Error) flags = SDL_MESSAGEBOX_ERROR;
  // The caption and wrapped text must stay alive until the box returns, which the local strings
  // ensure.
  SDL_ShowSimpleMessageBox(flags, owned_caption.c_str(), message_box_lines(owned).c_str(), nullptr);
}

}  // namespace brusk::platform
