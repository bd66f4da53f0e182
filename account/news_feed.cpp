/*
 * Reads the account service's news answer into a NewsFeed, and writes a NewsFeed back out as
 * compact JSON. parse_news_feed reads the whole document first, then walks it as a record with one
 * "items" field. Each element of that field is walked as a NewsItem record, and each field is
 * routed by its index into the matching member. Unknown keys are skipped at both levels, and the
 * first walk error becomes the failure message. news_feed_json writes every item in a fixed key
 * order, passing keys and values through append_json_string.
 */
#include "account/news_feed.h"

#include <array>

#include "account/wiping_text.h"
#include "brusk-basics/strict_json.h"

namespace brusk::account {
namespace {

using basics::JsonField;
using basics::JsonValue;

constexpr std::array<JsonField, 1> kFeedFields{{{"items", true}}};
// The position in this array is the field index the item callback receives. Indices 0 to 5 land in
// the string members in exactly this order, and 6 and 7 land in picture and link. Reordering the
// array would write values into the wrong members.
constexpr std::array<JsonField, 8> kItemFields{{{"id", true},
                                                {"date", false},
                                                {"tag", false},
                                                {"title", true},
                                                {"text", false},
                                                {"body", false},
                                                {"picture", false},
                                                {"link", false}}};

}  // namespace

std::expected<NewsFeed, std::string> parse_news_feed(std::string_view bytes) {
  // Keys the feed does not name are skipped however often they stand; the
  // record walk refuses a known key given twice.
  basics::JsonReadOptions options;
  options.repeated_keys = basics::RepeatedKeys::keep;
  auto document = basics::read_json_document(bytes, options);
  basics::JsonWalk walk(document);
  NewsFeed feed;
  // Only a complete scalar root is refused here: "42" gets this message. A truncated text such as
  // {"items" is not complete, so it falls through and the walk reports the reader's own error.
  if (!walk.root().is_object() && !walk.root().is_array() && walk.root().complete)
    return std::unexpected(std::string("the news is not an object or an array"));
  walk.record(
      walk.root(), "struct NewsFeed", kFeedFields,
      [&](std::size_t, const JsonValue& list) {
        // "a sequence" is the type name the walk uses in its messages when the items value is not
        // an array.
        walk.array(list, "a sequence", [&](const JsonValue& item) {
          NewsItem n;
          walk.record(
              item, "struct NewsItem", kItemFields,
              [&](std::size_t f, const JsonValue& v) {
                // The optional members accept JSON null, which makes the slot absent again. A
                // string fills the slot. For any other value walk.string yields nothing, and the
                // slot keeps what it had.
                if (f >= 6) {
                  std::optional<std::string>& slot = f == 6 ? n.picture : n.link;
                  if (v.is_null()) slot.reset();
                  else if (auto s = walk.string(v)) slot = std::move(*s);
                  return;
                }
                // A non-string value leaves the member as it was. Whether the item survives is
                // decided by the walk's state just after the record.
                auto s = walk.string(v);
                if (!s) return;
                std::string* fields[] = {&n.id, &n.date, &n.tag, &n.title, &n.text, &n.body};
                *fields[f] = std::move(*s);
              },
              basics::UnknownKeys::skip, true);
          // An item is kept only while the walk has no error. A walk that has erred returns its
          // message below instead of the feed, so a partly read feed is never handed out.
          if (walk.ok()) feed.items.push_back(std::move(n));
        });
      },
      basics::UnknownKeys::skip, true);
  if (auto error = walk.error()) return std::unexpected(error->message());
  return feed;
}

// Example: one item with id "a", all other strings empty and no picture or link, gives
// {"items":[{"id":"a","date":"","tag":"","title":"","text":"","picture":null,"link":null}]}.
std::string news_feed_json(const NewsFeed& feed) {
  std::string out = "{\"items\":[";
  for (std::size_t i = 0; i < feed.items.size(); ++i) {
    const NewsItem& n = feed.items[i];
    if (i) out += ',';
    auto field = [&](std::string_view key, std::string_view value, bool first = false) {
      if (!first) out += ',';
      append_json_string(out, key);
      out += ':';
      append_json_string(out, value);
    };
    out += '{';
    field("id", n.id, true);
    field("date", n.date);
    field("tag", n.tag);
    field("title", n.title);
    field("text", n.text);
    // An empty body and an absent body write the same text. Reading that text back gives an empty
    // body, so the written form still compares equal to the feed it came from.
    if (!n.body.empty()) field("body", n.body);
    // Picture and link are always written, as null when absent. The parser's null branch then
    // resets them, so absence survives a write and re-read.
    auto optional = [&](std::string_view key, const std::optional<std::string>& value) {
      out += ',';
      append_json_string(out, key);
      out += ':';
      if (value) append_json_string(out, *value);
      else out += "null";
    };
    optional("picture", n.picture);
    optional("link", n.link);
    out += '}';
  }
  out += "]}";
  return out;
}

}  // namespace brusk::account
