#pragma once
// The news feed record as the account service's news answer carries it, its
// reader and its compact written form (the kept copy `news.json`).
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brusk::account {

struct NewsItem {
  std::string id;
  std::string date;
  std::string tag;
  std::string title;
  std::string text;
  std::string body;
  std::optional<std::string> picture;
  std::optional<std::string> link;
  bool operator==(const NewsItem&) const = default;
};

struct NewsFeed {
  std::vector<NewsItem> items;
  bool operator==(const NewsFeed&) const = default;
};

// Reads a news answer (object with "items", or the positional array form);
// the reader's message on failure. No byte-order mark is skipped.
std::expected<NewsFeed, std::string> parse_news_feed(std::string_view bytes);

// Compact JSON: {"items":[{...}]}, keys in field order, "body" left out when
// empty, "picture" and "link" null when absent.
std::string news_feed_json(const NewsFeed& feed);

}  // namespace brusk::account
