/*
 * Tests the news feed: how load_news_feed picks among a kept copy, the game's data/news/news.json
 * and the built-in items. It also checks which files read_news_file rejects or accepts, and the
 * strict parse_news_feed with its compact writer news_feed_json. NewsWatch polls a file time
 * through a caller-given function and reloads through another only when that time changes. A
 * source that fails to read, or that holds no items, hands over to the next source, and the
 * built-in items end the chain.
 */
#include "brusk-news/news_feed.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include "temp_folder.h"

namespace brusk::news {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// Builds an item with only an id and a title and leaves every other field at its default, to match
// files that set only those two keys.
NewsItem item(std::string id, std::string title) {
  NewsItem n;
  n.id = std::move(id);
  n.title = std::move(title);
  return n;
}

constexpr std::string_view kGameFile = R"({"items":[{"id":"game","title":"From the game"}]})";

TEST(NewsFile, SourcesInOrder) {
  TempFolder dir;
  // The kept copy's folder is never created here, so the first loads find no such file.
  const fs::path cache = dir.path() / "pass/news.json";
  const fs::path game = dir.path() / "game";
  fs::create_directories(game);

  // With neither file present, and with no paths at all, the result is the built-in items.
  EXPECT_EQ(load_news_feed(cache, game), builtin_news_feed());
  EXPECT_EQ(load_news_feed(std::nullopt, std::nullopt), builtin_news_feed());

  dir.write("game/data/news/news.json", kGameFile);
  const NewsFeed from_game{{item("game", "From the game")}};
  EXPECT_EQ(load_news_feed(cache, game), from_game);

  // An empty kept copy gives way to the game's file, then to the built-in items.
  dir.write("pass/news.json", R"({"items":[]})");
  // An empty items list counts as no feed, so the next source is tried.
  EXPECT_EQ(load_news_feed(cache, game), from_game);
  EXPECT_EQ(load_news_feed(cache, std::nullopt), builtin_news_feed());

  dir.write("pass/news.json", R"({"items":[{"id":"kept","title":"Kept"}]})");
  EXPECT_EQ(load_news_feed(cache, game), NewsFeed{{item("kept", "Kept")}});

  // A kept copy that is a link is passed over.
  fs::remove(cache);
  // The link points at a valid feed file, yet it is passed over, and with no game folder the
  // built-in items remain.
  fs::create_symlink(game / "data/news/news.json", cache);
  EXPECT_EQ(load_news_feed(cache, std::nullopt), builtin_news_feed());
}

TEST(NewsFile, RejectedFilesGiveWayToTheNextSource) {
  TempFolder dir;
  const fs::path game = dir.path() / "game";
  dir.write("game/data/news/news.json", kGameFile);
  const NewsFeed from_game{{item("game", "From the game")}};
  // Each text is wrong in exactly one way. The repeated-key cases show that a second copy of a
  // known key is an error, not a last-one-wins overwrite.
  const std::string_view rejected[] = {
      R"({"items":[{"id":"a"}]})",                                  // no title
      R"({"items":[{"id":"a","title":"T","date":null}]})",          // null text field
      R"({"items":[{"id":"a","title":"T"}]} x)",                    // trailing text
      R"({"items":[{"id":"a","title":"T","id":"b"}]})",             // a known key twice
      R"({"items":[{"id":"a","title":"T"}],"items":[]})",           // "items" twice
      R"({"news":[]})",                                             // no "items"
      R"([])",                                                      // positional, no list
      R"([[["a","","","T"]],[]])",                                  // positional, two values
      R"([[["a"]]])",                                               // positional item without title
      R"([[["a","","","T","","",null,null,"x"]]])",                 // nine values
      R"({"items":{"id":"a","title":"T"}})",                        // list not an array
      R"({"items":["a"]})",                                         // item neither object nor array
      R"("items")",
      R"({"items":[{"id":"a","title":"T\ud800"}]})",                // unpaired surrogate
      "{\"items\":[{\"id\":\"a\",\"title\":\"T\x01\"}]}",           // raw control character
      R"({"items":[{"id":"a","title":"T","picture":5}]})",
  };
  // Each rejected kept copy must read as nothing and must also leave load_news_feed with the
  // game's file.
  for (std::string_view text : rejected) {
    dir.write("pass/news.json", text);
    EXPECT_EQ(read_news_file(dir.path() / "pass/news.json"), std::nullopt) << text;
    EXPECT_EQ(load_news_feed(dir.path() / "pass/news.json", game), from_game) << text;
  }

  // 300 KiB of a valid feed is over the cap.
  std::string big = R"({"items":[{"id":"big","title":"Big"}],"pad":")" + std::string(300 * 1024, 'p') + "\"}";
  dir.write("pass/news.json", big);
  EXPECT_EQ(load_news_feed(dir.path() / "pass/news.json", game), from_game);
}

TEST(NewsFile, AcceptedFormsInSourceOrder) {
  TempFolder dir;
  const fs::path file = dir.path() / "news.json";
  // The two items share an id and differ in which optional keys they set. A null picture reads as
  // none.
  const std::string plain =
      R"({"items":[{"id":"a","title":"T","picture":null,"link":"https://x.invalid/"},{"id":"a","title":"U"}]})";
  dir.write("news.json", plain);
  auto expected = read_news_file(file);
  ASSERT_TRUE(expected);
  ASSERT_EQ(expected->items.size(), 2u);  // two items with one id are both kept, in file order
  EXPECT_EQ(expected->items[0].title, "T");
  EXPECT_EQ(expected->items[0].picture, std::nullopt);
  EXPECT_EQ(expected->items[0].link, "https://x.invalid/");
  EXPECT_EQ(expected->items[1].title, "U");

  // Two byte-order marks, CR LF line ends and unknown keys holding any nested value read the same.
  dir.write("news.json",
            "\xEF\xBB\xBF\xEF\xBB\xBF{\r\n\"extra\":{\"deep\":[[[{\"x\":[1,2.5e3,true,null,\"s\"]}]]]},\r\n"
            "\"items\":[{\"id\":\"a\",\"title\":\"T\",\"picture\":null,\"link\":\"https://x.invalid/\",\"z\":{}},\r\n"
            "{\"id\":\"a\",\"title\":\"U\",\"other\":[]}]}\r\n");
  // Leading marks, CR LF line ends and unknown keys change nothing, so the result equals the plain
  // file's.
  EXPECT_EQ(read_news_file(file), expected);

  // A file's invalid UTF-8 becomes U+FFFD before it is read as JSON.
  dir.write("news.json", "{\"items\":[{\"id\":\"a\",\"title\":\"T\xFF\"}]}");
  EXPECT_EQ(read_news_file(file), NewsFeed{{item("a", "T\xEF\xBF\xBD")}});

  // Both levels in positional form.
  dir.write("news.json", R"( [[["a","","","T"]]] )");
  // In the positional form, an outer array holds the item list, and each item is an array of
  // values in field order: id, date, tag, title, text, body, picture, link. Trailing values may be
  // left off, and white space around the document is allowed.
  EXPECT_EQ(read_news_file(file), NewsFeed{{item("a", "T")}});
  dir.write("news.json", R"([[["a","d","g","T","x","b","p.png",null]]])");
  NewsItem full{"a", "d", "g", "T", "x", "b", "p.png", std::nullopt};
  EXPECT_EQ(read_news_file(file), NewsFeed{{full}});
}

TEST(NewsAnswer, ParsesStrictlyAndWritesCompactBytes) {
  // The service's answer: no mark skipped, empty lists valid.
  EXPECT_FALSE(parse_news_feed("\xEF\xBB\xBF{\"items\":[]}"));
  // An invalid byte inside a string fails here, where read_news_file would have turned it into
  // U+FFFD.
  EXPECT_FALSE(parse_news_feed("{\"items\":[{\"id\":\"\xFF\",\"title\":\"T\"}]}"));
  // An empty list is a valid answer for the parser, even though load_news_feed passes an empty
  // list over.
  ASSERT_TRUE(parse_news_feed(R"({"items":[]})"));
  EXPECT_TRUE(parse_news_feed(R"({"items":[]})")->items.empty());

  // The first id holds each character JSON must escape plus two raw control bytes, and the title
  // is UTF-8 that must be written unchanged.
  NewsFeed feed{{NewsItem{"q\"\\/\b\f\n\r\t\x01\x1f", "2026-12-13", "Tag", "\xC3\xA9t\xC3\xA9", "", "", std::nullopt,
                          "https://a/b"},
                 NewsItem{"p", "", "", "P", "t", "long", "art:x/y.png", std::nullopt}}};
  const std::string written = news_feed_json(feed);
  EXPECT_EQ(written,
            "{\"items\":[{\"id\":\"q\\\"\\\\/\\b\\f\\n\\r\\t\\u0001\\u001f\",\"date\":\"2026-12-13\",\"tag\":\"Tag\","
            "\"title\":\"\xC3\xA9t\xC3\xA9\",\"text\":\"\",\"picture\":null,\"link\":\"https://a/b\"},"
            "{\"id\":\"p\",\"date\":\"\",\"tag\":\"\",\"title\":\"P\",\"text\":\"t\",\"body\":\"long\","
            "\"picture\":\"art:x/y.png\",\"link\":null}]}");
  // Parsing the written bytes gives back the same feed, so writer and parser agree on every field.
  EXPECT_EQ(parse_news_feed(written), feed);

  TempFolder dir;
  dir.write("news.json", written);
  // The same bytes read as a file give the same feed.
  EXPECT_EQ(read_news_file(dir.path() / "news.json"), feed);
}

TEST(NewsFeed, BuiltInItems) {
  const NewsFeed feed = builtin_news_feed();
  // The built-in list holds exactly two items, in this order.
  ASSERT_EQ(feed.items.size(), 2u);
  const NewsItem& welcome = feed.items[0];
  EXPECT_EQ(welcome.id, "welcome-alpha");
  EXPECT_EQ(welcome.tag, "Alpha");
  EXPECT_EQ(welcome.title, "Welcome to the Alpha");
  EXPECT_EQ(welcome.text, "Thank you for playing early. Progress may be reset while the game grows.");
  ASSERT_TRUE(welcome.link);
  EXPECT_TRUE(welcome.link->starts_with("https://"));
  // Comparing with make_news_item avoids repeating each field, and the next check confirms that
  // date, body and picture stay empty.
  EXPECT_EQ(feed.items[1], make_news_item("trading-post", "Feature", "Trading Post",
                                          "Buy and sell gear with other thandrels.", std::nullopt));
  EXPECT_TRUE(feed.items[1].date.empty() && feed.items[1].body.empty() && !feed.items[1].picture);
}

TEST(NewsFeed, KeptCopyTimeAndWatch) {
  TempFolder dir;
  ::setenv("BRUSK_PASS_DIR", dir.path().c_str(), 1);
  // news_cache_path puts news.json directly in the folder named by BRUSK_PASS_DIR.
  EXPECT_EQ(news_cache_path(), dir.path() / "news.json");
  // Before the file exists there is no time to report.
  EXPECT_EQ(news_feed_modified(), std::nullopt);
  dir.write("news.json", R"({"items":[{"id":"kept","title":"Kept"}]})");
  const auto time = news_feed_modified();
  ASSERT_TRUE(time);
  // The one-argument load with no game folder still finds the kept copy through the same variable.
  EXPECT_EQ(load_news_feed(std::nullopt), NewsFeed{{item("kept", "Kept")}});
  ::unsetenv("BRUSK_PASS_DIR");

  using Clock = NewsWatch::Clock;
  // The watch starts at time zero knowing no file time, so a file that is still absent is no
  // change.
  const Clock::time_point start{};
  NewsWatch watch(start, std::nullopt);
  std::optional<fs::file_time_type> file_time;
  int loads = 0;
  // modified and load are plain lambdas the test controls. loads counts how often poll asks for a
  // fresh feed.
  auto modified = [&] { return file_time; };
  auto load = [&] {
    ++loads;
    return NewsFeed{{item("n", std::to_string(loads))}};
  };
  EXPECT_EQ(watch.poll(start + std::chrono::seconds(10), modified, load), std::nullopt);  // still absent
  file_time = *time;
  EXPECT_EQ(watch.poll(start + std::chrono::seconds(12), modified, load), std::nullopt);  // looked 2 s ago
  // By 15 s enough time has passed since the last look, so the move from no time to a time counts
  // as a change, and poll calls load once and returns its feed.
  auto fresh = watch.poll(start + std::chrono::seconds(15), modified, load);             // none -> a time
  ASSERT_TRUE(fresh);
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(watch.poll(start + std::chrono::seconds(30), modified, load), std::nullopt);  // unchanged
  file_time.reset();
  EXPECT_TRUE(watch.poll(start + std::chrono::seconds(40), modified, load));  // a time -> none is a change too
  // Each reported change called load exactly once.
  EXPECT_EQ(loads, 2);
}

}  // namespace
}  // namespace brusk::news
