/*
 * Reads a How to Play catalog from strict JSON into the HowToPlay tree and picks between the
 * game's catalog and the built-in one. parse_how_to_play parses the text with repeated keys kept
 * and a leading byte-order mark skipped, then hands the root to a Reader. The Reader's methods
 * descend record by record, from catalog to group, page, section, picture, prompt and callout,
 * each through object() with its known field names. All of them share the Reader's ok flag: the
 * first wrong value clears it, every loop stops on it, and the caller then discards the whole
 * result. choose_how_to_play tries the game's text first, then the embedded text, then an empty
 * catalog.
 */
#include "brusk-ui-catalogs/how_to_play.h"

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <cmath>
#include <limits>

#include "assets/embedded.h"
#include "brusk-basics/strict_json.h"

namespace brusk::ui_catalogs {

namespace {

using basics::JsonKind;
using basics::JsonValue;

// Reading stops at the first wrong value: there is no partial catalog.
class Reader {
 public:
  // Cleared only by fail() and never set back; every loop checks it after each nested read, so
  // nothing after the first failure is read or stored.
  bool ok = true;

  void text(const JsonValue& v, std::string& out) {
    // A wrong kind leaves `out` as it was; `return fail();` compiles because fail() returns void.
    if (v.kind != JsonKind::string) return fail();
    out = v.text;
  }

  void flag(const JsonValue& v, bool& out) {
    if (v.kind != JsonKind::boolean) return fail();
    out = v.boolean;
  }

  void number(const JsonValue& v, float& out) {
    if (v.kind != JsonKind::number) return fail();
    // Converts the number's written text straight to float, so rounding happens once; "9.41e2"
    // gives 941.
    out = nearest_float(v.text);
  }

  void texts(const JsonValue& v, std::vector<std::string>& out) {
    list(v, out, [this](const JsonValue& item, std::string& s) { text(item, s); });
  }

  void pairs(const JsonValue& v, std::vector<HowToPair>& out) {
    list(v, out, [this](const JsonValue& item, HowToPair& p) {
      // A pair must be an array of exactly two strings; ["W"] or ["W", "S", "X"] rejects the whole
      // text.
      if (item.kind != JsonKind::array || item.items.size() != 2) return fail();
      text(item.items[0], p.first);
      text(item.items[1], p.second);
    });
  }

  template <class T, class F>
  void list(const JsonValue& v, std::vector<T>& out, F&& each) {
    if (v.kind != JsonKind::array) return fail();
    // The list replaces anything the field already held.
    out.clear();
    for (const JsonValue& item : v.items) {
      // Each element starts value-initialised, so fields its object leaves out keep their defaults
      // (empty strings, zero sizes, wide false).
      T t{};
      each(item, t);
      // The failing element is not stored and the loop stops; the caller sees ok false.
      if (!ok) return;
      out.push_back(std::move(t));
    }
  }

  // An object's members to `on_key`; keys other than `fields` are skipped
  // however often they stand, and a field given twice rejects the text.
  template <class F>
  void object(const JsonValue& v, std::initializer_list<std::string_view> fields, F&& on_key) {
    if (v.kind != JsonKind::object) return fail();
    for (std::size_t i = 0; i < v.members.size(); ++i) {
      const auto& m = v.members[i];
      // Unknown keys are skipped before the repeat check, so {"note": 1, "note": 2} is accepted
      // while a known key given twice is not.
      if (std::find(fields.begin(), fields.end(), m.key) == fields.end()) continue;
      // The second occurrence of a known field fails before its value is read.
      for (std::size_t j = 0; j < i; ++j)
        if (v.members[j].key == m.key) return fail();
      on_key(m.key, m.value);
      if (!ok) return;
    }
  }

  // A record that takes null as absent.
  template <class T, class F>
  void optional_record(const JsonValue& v, std::optional<T>& out, F&& read) {
    // Null is accepted only where this is used (picture, prompt, callout); anywhere else null is a
    // wrong kind.
    if (v.kind == JsonKind::null) {
      out.reset();
      return;
    }
    T t{};
    read(v, t);
    // On failure `out` keeps its earlier value, but the whole result is discarded by the caller
    // anyway.
    if (ok) out = std::move(t);
  }

  void picture(const JsonValue& v, HowToPicture& p) {
    object(v, {"file", "w", "h", "label"}, [&](std::string_view k, const JsonValue& m) {
      if (k == "file") text(m, p.file);
      else if (k == "w") number(m, p.w);
      else if (k == "h") number(m, p.h);
      else if (k == "label") text(m, p.label);
    });
  }

  void prompt(const JsonValue& v, HowToPrompt& p) {
    object(v, {"emblem", "title", "line", "buttons"}, [&](std::string_view k, const JsonValue& m) {
      if (k == "emblem") text(m, p.emblem);
      else if (k == "title") text(m, p.title);
      else if (k == "line") text(m, p.line);
      else if (k == "buttons") pairs(m, p.buttons);
    });
  }

  void callout(const JsonValue& v, HowToCallout& c) {
    object(v, {"icon", "title", "text"}, [&](std::string_view k, const JsonValue& m) {
      if (k == "icon") text(m, c.icon);
      else if (k == "title") text(m, c.title);
      else if (k == "text") text(m, c.text);
    });
  }

  void section(const JsonValue& v, HowToSection& s) {
    object(v, {"heading", "icon", "wide", "bullets", "keys", "pictures"}, [&](std::string_view k, const JsonValue& m) {
      if (k == "heading") text(m, s.heading);
      else if (k == "icon") text(m, s.icon);
      else if (k == "wide") flag(m, s.wide);
      else if (k == "bullets") texts(m, s.bullets);
      else if (k == "keys") pairs(m, s.keys);
      else if (k == "pictures") list(m, s.pictures, [this](const JsonValue& i, HowToPicture& p) { picture(i, p); });
    });
  }

  void page(const JsonValue& v, HowToPage& p) {
    object(v, {"tab", "icon", "title", "lead", "picture", "prompt", "sections", "callout"}, [&](std::string_view k, const JsonValue& m) {
      if (k == "tab") text(m, p.tab);
      else if (k == "icon") text(m, p.icon);
      else if (k == "title") text(m, p.title);
      else if (k == "lead") text(m, p.lead);
      else if (k == "picture") optional_record(m, p.picture, [this](const JsonValue& i, HowToPicture& x) { picture(i, x); });
      else if (k == "prompt") optional_record(m, p.prompt, [this](const JsonValue& i, HowToPrompt& x) { prompt(i, x); });
      else if (k == "sections") list(m, p.sections, [this](const JsonValue& i, HowToSection& s) { section(i, s); });
      else if (k == "callout") optional_record(m, p.callout, [this](const JsonValue& i, HowToCallout& x) { callout(i, x); });
    });
  }

  void group(const JsonValue& v, HowToGroup& g) {
    object(v, {"name", "pages"}, [&](std::string_view k, const JsonValue& m) {
      if (k == "name") text(m, g.name);
      else if (k == "pages") list(m, g.pages, [this](const JsonValue& i, HowToPage& p) { page(i, p); });
    });
  }

  void catalog(const JsonValue& v, HowToPlay& c) {
    object(v, {"title", "footer", "close", "groups"}, [&](std::string_view k, const JsonValue& m) {
      if (k == "title") text(m, c.title);
      else if (k == "footer") text(m, c.footer);
      else if (k == "close") text(m, c.close);
      else if (k == "groups") list(m, c.groups, [this](const JsonValue& i, HowToGroup& g) { group(i, g); });
    });
  }

 private:
  void fail() { ok = false; }

  // The JSON number's nearest 32-bit float; beyond the float's range a
  // number is infinite or zero, as the nearest value is.
  static float nearest_float(std::string_view written) {
    float value = 0;
    // For a value outside float's range from_chars reports an error rather than success, and the
    // code below picks infinity or zero itself.
    const auto [end, ec] = std::from_chars(written.data(), written.data() + written.size(), value);
    if (ec == std::errc()) return value;
    const bool negative = written.starts_with('-');
    bool huge;
    if (const auto e = written.find_first_of("eE"); e != std::string_view::npos) {
      // With an exponent its sign decides: "1e300" has no "-" after the e and becomes infinity,
      // while "1e-300" becomes zero.
      huge = written.substr(e + 1).find('-') == std::string_view::npos;
    } else {
      // Without an exponent only an integer part holding a non-zero digit can be too large; a long
      // "0.000…1" has whole part "0" and becomes zero.
      const std::string_view whole = written.substr(negative ? 1 : 0, written.find('.'));
      huge = whole.find_first_not_of('0') != std::string_view::npos;
    }
    const float magnitude = huge ? std::numeric_limits<float>::infinity() : 0.0f;
    return negative ? -magnitude : magnitude;
  }
};

}  // namespace

std::optional<HowToPlay> parse_how_to_play(std::string_view text) {
  basics::JsonReadOptions options;
  options.byte_order_mark = basics::ByteOrderMark::skip;
  // Keeping both members lets the Reader reject a repeated known key and skip a repeated unknown
  // one.
  options.repeated_keys = basics::RepeatedKeys::keep;  // judged per record below
  auto doc = basics::parse_strict_json(text, options);
  // Text that is not strict JSON gives none before any record is read.
  if (!doc) return std::nullopt;
  Reader reader;
  HowToPlay catalog;
  reader.catalog(*doc, catalog);
  if (!reader.ok) return std::nullopt;
  return catalog;
}

std::string_view builtin_how_to_play_text() {
  // If the asset is not found the view is empty, which fails to parse, so choose_how_to_play then
  // returns an empty catalog.
  return assets::find_text("catalogs/how-to-play.json").value_or(std::string_view());
}

std::size_t how_to_page_count(const HowToPlay& catalog) {
  std::size_t n = 0;
  for (const HowToGroup& g : catalog.groups) n += g.pages.size();
  return n;
}

HowToPlay choose_how_to_play(const std::optional<std::string>& game_text) {
  if (game_text) {
    // A game catalog that reads but has no page in any group falls through to the built-in one.
    if (auto catalog = parse_how_to_play(*game_text); catalog && how_to_page_count(*catalog) > 0) return *catalog;
  }
  // The built-in text is parsed again on every call.
  if (auto builtin = parse_how_to_play(builtin_how_to_play_text())) return *builtin;
  return {};
}

}  // namespace brusk::ui_catalogs
