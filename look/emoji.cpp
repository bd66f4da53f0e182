#include "look/emoji.h"

#include <fmt/format.h>

#include <filesystem>

#include "brusk-basics/files.h"
#include "look/textures.h"

namespace brusk::look {

std::optional<std::vector<std::uint8_t>> read_loose_content_file(const std::string& location, const std::string& file,
                                                                 std::size_t limit) {
  std::string relative = file;
  for (char& c : relative)
    if (c == '\\') c = '/';
  auto bytes = basics::read_file_capped(std::filesystem::path(location) / relative, limit);
  if (!bytes) return std::nullopt;
  return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

namespace {

// An emoji name becomes part of a file name: anything that could leave the
// emoji folder is refused outright.
bool safe_name(std::string_view name) {
  return name.find('/') == std::string_view::npos && name.find('\\') == std::string_view::npos &&
         name.find("..") == std::string_view::npos && name.find('\0') == std::string_view::npos &&
         name.find(':') == std::string_view::npos;
}

// One UTF-8 character at `s`; a broken sequence counts as U+FFFD, one byte.
unsigned decode_utf8(const unsigned char*& s, const unsigned char* end) {
  const unsigned c = *s;
  int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
  if (n < 0 || end - s <= n) {
    ++s;
    return n == 0 ? c : 0xFFFD;
  }
  unsigned cp = n == 0 ? c : c & (0x3F >> n);
  for (int i = 1; i <= n; ++i) {
    if ((s[i] & 0xC0) != 0x80) {
      ++s;
      return 0xFFFD;
    }
    cp = (cp << 6) | (s[i] & 0x3F);
  }
  s += n + 1;
  return cp;
}

}  // namespace

Texture emoji_picture(EmojiPictures& cache, UiContext& ctx, std::string_view name) {
  if (auto it = cache.pictures.find(name); it != cache.pictures.end()) return it->second;
  Texture& slot = cache.pictures[std::string(name)];
  if (!cache.content_location || !safe_name(name) || !cache.reader) return slot;
  auto bytes = cache.reader(*cache.content_location, "BruskMenu\\EmojiAssets\\" + std::string(name) + ".tga",
                            kEmojiFileLimit);
  if (!bytes || bytes->size() > kEmojiFileLimit) return slot;
  slot = texture_from_tga(ctx, "emoji-" + std::string(name), *bytes);
  return slot;
}

std::string emoji_name_for_text(std::string_view text) {
  auto s = reinterpret_cast<const unsigned char*>(text.data());
  const auto end = s + text.size();
  while (s < end) {
    const unsigned c = decode_utf8(s, end);
    if (c == 0xFE0F) continue;
    return fmt::format("{:x}", c);
  }
  return {};
}

Texture emoji_picture_for_text(EmojiPictures& cache, UiContext& ctx, std::string_view text) {
  return emoji_picture(cache, ctx, emoji_name_for_text(text));
}

}  // namespace brusk::look
