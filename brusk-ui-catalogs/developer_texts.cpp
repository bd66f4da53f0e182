/*
 * Builds the developer page's texts from the optional developer-profile JSON text. It starts from
 * the built-in defaults and lets each non-blank string member overwrite its own field, so one bad
 * member never spoils the others.
 */
#include "brusk-ui-catalogs/developer_texts.h"

#include "brusk-basics/strict_json.h"
#include "brusk-basics/text.h"

namespace brusk::ui_catalogs {

namespace {

// A string member whose trimmed text is not empty replaces `out`.
void take(const basics::JsonValue& object, std::string_view key, std::string& out) {
  const basics::JsonValue* v = object.find(key);
  if (!v || !v->is_string()) return;
  // Trimming uses Unicode space, so a string of only spaces or line breaks counts as blank and
  // keeps the default.
  const std::string_view trimmed = basics::trim_unicode_space(v->text);
  if (!trimmed.empty()) out = std::string(trimmed);
}

}  // namespace

DeveloperPageTexts developer_page_texts(const std::optional<std::string>& text, bool payments_open) {
  DeveloperPageTexts texts;
  if (!text || text->empty()) return texts;
  basics::JsonReadOptions options;
  options.byte_order_mark = basics::ByteOrderMark::skip;
  const auto doc = basics::parse_strict_json(*text, options);
  if (!doc || !doc->is_object()) return texts;
  take(*doc, "heading", texts.heading);
  take(*doc, "mission", texts.mission);
  take(*doc, "bio", texts.bio);
  // Read after "bio", so a non-blank "bio_payments_open" replaces it when payments are open; a
  // blank one leaves "bio" as read.
  if (payments_open) take(*doc, "bio_payments_open", texts.bio);
  take(*doc, "story", texts.story);
  return texts;
}

}  // namespace brusk::ui_catalogs
