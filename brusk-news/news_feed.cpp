/*
 * Loads the Home news feed from the first source giving a non-empty one: the kept copy in the pass
 * folder, the game's data/news file, then two built-in items. NewsWatch::poll rechecks the kept
 * copy's write time at a fixed interval and, through the callbacks it is given, loads again only
 * when that time changed.
 */
#include "brusk-news/news_feed.h"

#include <system_error>

#include "brusk-news/game_files.h"
#include "brusk-pass/folder.h"

#ifndef BRUSK_MAKER_WEB_SITE
// The site can be set at build time; this is the value otherwise.
#define BRUSK_MAKER_WEB_SITE "https://www.kalum-brusk.invalid/"
#endif

namespace brusk::news {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kZeroWidthNoBreakSpace = "\xEF\xBB\xBF";  // U+FEFF in UTF-8

}  // namespace

std::string_view maker_web_site() { return BRUSK_MAKER_WEB_SITE; }

NewsItem make_news_item(std::string_view id, std::string_view tag, std::string_view title,
                        std::string_view text, std::optional<std::string_view> link) {
  NewsItem item;
  item.id = id;
  item.tag = tag;
  item.title = title;
  item.text = text;
  if (link) item.link = std::string(*link);
  return item;
}

NewsFeed builtin_news_feed() {
  NewsFeed feed;
  feed.items.push_back(make_news_item(
      "welcome-alpha", "Alpha", "Welcome to the Alpha",
      "Thank you for playing early. Progress may be reset while the game grows.", maker_web_site()));
  feed.items.push_back(make_news_item("trading-post", "Feature", "Trading Post",
                                      "Buy and sell gear with other thandrels.", std::nullopt));
  return feed;
}

std::optional<fs::path> news_cache_path() {
  auto folder = pass::pass_folder_path();
  if (!folder) return std::nullopt;
  return *folder / kNewsFileName;
}

std::optional<NewsFeed> read_news_file(const fs::path& path) {
  auto text = read_text_file(path, kNewsFileCap);
  if (!text) return std::nullopt;
  std::string_view rest = *text;
  while (rest.starts_with(kZeroWidthNoBreakSpace)) rest.remove_prefix(kZeroWidthNoBreakSpace.size());
  auto feed = parse_news_feed(rest);
  // An empty feed counts as none so load_news_feed goes on to the next source.
  if (!feed || feed->items.empty()) return std::nullopt;
  return std::move(*feed);
}

NewsFeed load_news_feed(const std::optional<fs::path>& cache_path, const std::optional<fs::path>& game_folder) {
  if (cache_path) {
    if (auto feed = read_news_file(*cache_path)) return std::move(*feed);
  }
  if (game_folder) {
    if (auto feed = read_news_file(*game_folder / "data" / "news" / kNewsFileName)) return std::move(*feed);
  }
  return builtin_news_feed();
}

NewsFeed load_news_feed(const std::optional<fs::path>& game_folder) {
  return load_news_feed(news_cache_path(), game_folder);
}

std::optional<fs::file_time_type> file_modified(const fs::path& path) {
  std::error_code ec;
  const fs::file_time_type time = fs::last_write_time(path, ec);
  if (ec) return std::nullopt;
  return time;
}

std::optional<fs::file_time_type> news_feed_modified() {
  auto path = news_cache_path();
  if (!path) return std::nullopt;
  return file_modified(*path);
}

std::optional<NewsFeed> NewsWatch::poll(Clock::time_point now, const Modified& modified, const Load& load) {
  // Before the interval has passed nothing is examined: last checked at 0 s and polled at 3 s
  // gives none without calling modified.
  if (now - checked_at_ < kInterval) return std::nullopt;
  checked_at_ = now;
  auto time = modified();
  // Comparing optionals makes a file appearing or vanishing count as a change too.
  if (time == file_time_) return std::nullopt;
  // The time is kept before loading, so one write is loaded only once.
  file_time_ = time;
  return load();
}

}  // namespace brusk::news
