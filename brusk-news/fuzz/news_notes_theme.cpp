// Any bytes as the news file, the patch notes, the two theme colour files
// and the theme window's place: each reader gives its record (or its
// default), never a crash; a colour or a window place that reads writes back
// to a text that reads the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "account/news_feed.h"
#include "brusk-news/game_files.h"
#include "brusk-news/patch_notes.h"
#include "brusk-news/theme_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brusk::news;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string text = text_from_bytes(bytes);

  (void)brusk::account::parse_news_feed(text);
  (void)patch_notes_from_text(text, "1.2.3");

  for (auto colour :
       {read_backdrop_text(text, brusk::color_pick::READY_BACKDROPS), read_dust_text(text), parse_colour_code(text)}) {
    if (colour && read_dust_text(colour_file_text(*colour)) != colour) std::abort();
  }
  // Written places are rounded: once written, a place reads and writes the same.
  const ThemeWindowPlace written = parse_theme_window_text(theme_window_text(parse_theme_window_text(text)));
  if (parse_theme_window_text(theme_window_text(written)) != written) std::abort();
  return 0;
}
