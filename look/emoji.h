#pragma once
// Emoji pictures from the installed game's own content, cached by name for
// the life of the cache (a failed lookup is remembered as none).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "look/ui.h"

namespace brusk::look {

// Reads one file of the game's content ("BruskMenu\EmojiAssets\1f600.tga")
// under the content location, refusing files over `limit` bytes.
using ContentReader = std::function<std::optional<std::vector<std::uint8_t>>(
    const std::string& location, const std::string& file, std::size_t limit)>;

// Loose files: the content location is a folder and the file's backslashes
// are folder separators. Links are refused.
std::optional<std::vector<std::uint8_t>> read_loose_content_file(const std::string& location, const std::string& file,
                                                                 std::size_t limit);

inline constexpr std::size_t kEmojiFileLimit = 1024 * 1024;

struct EmojiPictures {
  std::optional<std::string> content_location;
  std::map<std::string, Texture, std::less<>> pictures;  // null: no picture
  ContentReader reader = read_loose_content_file;
  // The names asked for that have no picture, in the order first asked
  // (shown as the drawn mark; the journeys look for them).
  std::vector<std::string> missing;
};

Texture emoji_picture(EmojiPictures& cache, UiContext& ctx, std::string_view name);
// Hands back the pictures (the picker's whole table among them); those still
// shown are read again as they are drawn. Names without a picture stay
// remembered as such.
void release_emoji_pictures(EmojiPictures& cache);
Texture emoji_picture_for_text(EmojiPictures& cache, UiContext& ctx, std::string_view text);

// Where the game has no picture: the text's characters drawn side by side
// with the emoji face, in white coverage to be tinted like text, `pixels`
// high (the font size in pixels) and as wide as the characters are. Cached
// by text and size; none when the face draws none of them.
Texture emoji_text_picture(EmojiPictures& cache, UiContext& ctx, std::string_view text, int pixels);

// The emoji name of the text's first character other than U+FE0F, in
// lower-case hexadecimal ("" for an empty text).
std::string emoji_name_for_text(std::string_view text);

}  // namespace brusk::look
