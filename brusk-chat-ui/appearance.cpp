/*
 * Checks and converts the chat's six-digit hexadecimal colour codes: normalise_chat_colour
 * validates and lower-cases a code, and parse_chat_colour builds on it to turn each digit pair
 * into a 0-to-1 channel.
 */
#include "brusk-chat-ui/appearance.h"

namespace brusk::chat_ui {

namespace {
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::string normalise_chat_colour(std::string_view text) {
  if (text.size() != 6) return {};
  std::string out;
  for (char c : text) {
    if (hex_value(c) < 0) return {};
    out += (c >= 'A' && c <= 'F') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return out;
}

ChatColour parse_chat_colour(std::string_view text) {
  const std::string code = normalise_chat_colour(text);
  if (code.empty()) return {};
  // Each digit pair is one channel; for "ff0080" the third pair is 8*16+0 = 128, giving 128/255.
  auto pair = [&](std::size_t i) { return static_cast<float>(hex_value(code[i]) * 16 + hex_value(code[i + 1])) / 255.0f; };
  return {pair(0), pair(2), pair(4)};
}

}  // namespace brusk::chat_ui
