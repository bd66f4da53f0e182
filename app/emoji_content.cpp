/*
 * Builds the emoji picture source for a game folder, with the folder as content location and a
 * reader that loads art from it.
 */
#include "app/emoji_content.h"

#include "brusk-news/content_art.h"

namespace brusk::app {

look::EmojiPictures game_emoji_pictures(const std::filesystem::path& game_folder) {
  look::EmojiPictures pictures;
  if (game_folder.empty()) return pictures;  // no game content known: no pictures
  pictures.content_location = game_folder.string();
  // A failed load gives nothing; loaded bytes are copied into a plain byte vector.
  pictures.reader = [](const std::string& location, const std::string& file,
                       std::size_t limit) -> std::optional<std::vector<std::uint8_t>> {
    auto bytes = news::load_content_art(location, file, limit);
    if (!bytes) return std::nullopt;
    return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
  };
  return pictures;
}

}  // namespace brusk::app
