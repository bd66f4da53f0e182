#pragma once
// The news feed shown on Home: the kept copy in the pass folder (written by
// the live-board thread), else the game's own file, else two built-in items.
// The record, its JSON reader and its compact writer are the account
// client's (the service's news answer is the same record), so both sides
// read and write one form.
#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "account/news_feed.h"

namespace brusk::news {

using NewsItem = account::NewsItem;
using NewsFeed = account::NewsFeed;

// The news answer's reader: no size cap, no byte-order mark skipped, any
// fault rejects the whole feed. A feed with no items is a valid answer.
using account::parse_news_feed;
// Compact JSON on one line: {"items":[...]} with keys in field order.
using account::news_feed_json;

inline constexpr std::size_t kNewsFileCap = 262144;
inline constexpr std::string_view kNewsFileName = "news.json";

// The maker's web site, opened by the first built-in item.
std::string_view maker_web_site();

// An item with an empty date and body and no picture.
NewsItem make_news_item(std::string_view id, std::string_view tag, std::string_view title,
                        std::string_view text, std::optional<std::string_view> link);

// The two built-in items, in order: "welcome-alpha" and "trading-post".
NewsFeed builtin_news_feed();

// news.json in the run's pass folder; none without a pass folder.
std::optional<std::filesystem::path> news_cache_path();

// One news file, read as text (at most 256 KiB, invalid UTF-8 replaced, one
// byte-order mark dropped, CR LF made LF), further U+FEFF characters at its
// start dropped, then read as a feed. None for an unreadable or malformed
// file and for a feed with no items.
std::optional<NewsFeed> read_news_file(const std::filesystem::path& path);

// The feed from the first source that yields one; never fails.
NewsFeed load_news_feed(const std::optional<std::filesystem::path>& game_folder);
// The same with the kept copy's path given (tests, or a caller that knows it).
NewsFeed load_news_feed(const std::optional<std::filesystem::path>& cache_path,
                        const std::optional<std::filesystem::path>& game_folder);

// The kept copy's last-write time (links followed); none without a pass
// folder or while the file cannot be examined.
std::optional<std::filesystem::file_time_type> news_feed_modified();
std::optional<std::filesystem::file_time_type> file_modified(const std::filesystem::path& path);

// The Home page's look at the news file: at most every 5 seconds it reads the
// kept copy's time and, when it differs from the time seen last (absent
// versus present counts), loads the feed anew.
class NewsWatch {
 public:
  using Clock = std::chrono::steady_clock;
  using Modified = std::function<std::optional<std::filesystem::file_time_type>()>;
  using Load = std::function<NewsFeed()>;

  static constexpr Clock::duration kInterval = std::chrono::seconds(5);

  // `checked_at` and `file_time` are what the first load saw.
  NewsWatch(Clock::time_point checked_at, std::optional<std::filesystem::file_time_type> file_time)
      : checked_at_(checked_at), file_time_(file_time) {}

  // A new feed when it was read again this time, else none.
  std::optional<NewsFeed> poll(Clock::time_point now, const Modified& modified, const Load& load);

  Clock::time_point checked_at() const { return checked_at_; }
  const std::optional<std::filesystem::file_time_type>& file_time() const { return file_time_; }

 private:
  Clock::time_point checked_at_;
  std::optional<std::filesystem::file_time_type> file_time_;
};

}  // namespace brusk::news
