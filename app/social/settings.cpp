/*
 * Reads, writes, clamps and loads the chat preferences file. Reading parses strict JSON into a
 * default ChatPrefs field by field through JsonWalk. Absent fields keep their defaults, and any
 * syntax or type fault rejects the whole text. Writing builds the pretty text by hand. Load and
 * save both clamp, so values in memory and on disk stay in range.
 */
#include "app/social/settings.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <set>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "brusk-basics/activity_log.h"
#include "brusk-basics/files.h"
#include "brusk-basics/strict_json.h"
#include "brusk-basics/user_folder.h"
#include "brusk-chat-ui/appearance.h"
#include "brusk-chat-ui/emoji.h"

namespace brusk::app::social {

namespace fs = std::filesystem;
using basics::JsonField;
using basics::JsonValue;
using basics::JsonWalk;

namespace {

// Does nothing once the walk has failed. Accepts only JSON numbers whose whole text from_chars
// reads. An out-of-range result is taken as infinity, signed by a leading minus, and later
// clamped.
std::optional<float> read_float(JsonWalk& walk, const JsonValue& v) {
  if (!walk.ok()) return std::nullopt;
  if (!v.is_number()) {
    walk.fail_type(v, "f32");
    return std::nullopt;
  }
  float out = 0;
  auto [end, ec] = std::from_chars(v.text.data(), v.text.data() + v.text.size(), out);
  if (ec == std::errc::result_out_of_range) {
    out = v.text.starts_with('-') ? -HUGE_VALF : HUGE_VALF;
  } else if (ec != std::errc() || end != v.text.data() + v.text.size()) {
    walk.fail_type(v, "f32");
    return std::nullopt;
  }
  return out;
}

// One record, as an object (keys in any order, unknown ones skipped) or as an
// array of its values in field order.
template <std::size_t N, class F>
void read_record(JsonWalk& walk, const JsonValue& v, std::string_view name, const JsonField (&fields)[N], F&& on_field) {
  walk.record(v, name, std::span<const JsonField>(fields, N), on_field, basics::UnknownKeys::skip, true);
}

// fmt's shortest form drops the point for whole values, so 13 becomes "13.0" while 0.6 stays
// "0.6". A text with an exponent or without digits is left as fmt writes it.
std::string float_text(float f) {
  std::string t = fmt::format("{}", f);
  if (t.find_first_of(".eE") == std::string::npos && t.find_first_of("0123456789") != std::string::npos) t += ".0";
  return t;
}

// nlohmann's dump gives a quoted, escaped JSON string.
std::string json_string(std::string_view s) { return nlohmann::json(std::string(s)).dump(); }

}  // namespace

// NaN would pass through min and max unchanged, so it is replaced by the default; infinities clamp
// to the ends.
void clamp_chat_settings(ChatPrefs& p) {
  auto& r = p.reading;
  r.font_size = std::isnan(r.font_size) ? 13.0f : std::min(std::max(r.font_size, 10.0f), 20.0f);
  r.fade_seconds = std::min<std::uint32_t>(std::max<std::uint32_t>(r.fade_seconds, 1), 3600);
  p.window.opacity = std::isnan(p.window.opacity) ? 0.6f : std::min(std::max(p.window.opacity, 0.25f), 1.0f);
  p.look.name_color = chat_ui::normalise_chat_colour(p.look.name_color);
  p.look.message_color = chat_ui::normalise_chat_colour(p.look.message_color);
  // An out-of-range font or style goes back to 1, not to the nearest end.
  if (p.look.font < 1 || p.look.font > 7) p.look.font = 1;
  if (p.look.style < 1 || p.look.style > 4) p.look.style = 1;
  std::vector<std::string> kept;
  // Keeps the first occurrence of each known code, in order, up to kMostEmojiFavourites; later
  // items are dropped.
  for (auto& code : p.emoji_favorites) {
    if (kept.size() == kMostEmojiFavourites) break;
    if (!chat_ui::emoji_index_by_code(code)) continue;
    if (std::find(kept.begin(), kept.end(), code) != kept.end()) continue;
    kept.push_back(std::move(code));
  }
  p.emoji_favorites = std::move(kept);
}

// Unknown keys are skipped, absent fields keep the ChatPrefs defaults, and a failure in any known
// field rejects the whole text.
std::optional<ChatPrefs> read_chat_settings(std::string_view text) {
  const basics::JsonDocument doc = basics::read_json_document(text);
  if (doc.syntax_fault) return std::nullopt;
  JsonWalk walk(doc);
  ChatPrefs p;
  // The order in each table gives the indexes the lambdas switch on and the value order of the
  // array form.
  static constexpr JsonField kTop[] = {{"reading"}, {"window"}, {"look"}, {"emoji_favorites"}};
  static constexpr JsonField kReading[] = {{"font_size"}, {"timestamps"}, {"fade"}, {"fade_seconds"}, {"hide_swears"}};
  static constexpr JsonField kWindow[] = {{"opacity"}};
  static constexpr JsonField kLook[] = {{"name_color"}, {"message_color"}, {"font"}, {"style"}};
  // Assigns only a value that was read; a failed read leaves the default and has already failed
  // the walk.
  auto set = [&](auto& field, auto value) {
    if (value) field = *value;
  };
  read_record(walk, doc.root, "ChatPrefs", kTop, [&](std::size_t i, const JsonValue& v) {
    switch (i) {
      case 0:
        read_record(walk, v, "ReadingOptions", kReading, [&](std::size_t k, const JsonValue& f) {
          switch (k) {
            case 0: set(p.reading.font_size, read_float(walk, f)); break;
            case 1: set(p.reading.timestamps, walk.boolean(f)); break;
            case 2: set(p.reading.fade, walk.boolean(f)); break;
            case 3:
              // Read up to the u32 limit; clamp_chat_settings brings it to 1..3600 afterwards.
              if (auto n = walk.unsigned_integer(f, 0xFFFFFFFFull, "u32")) p.reading.fade_seconds = static_cast<std::uint32_t>(*n);
              break;
            case 4: set(p.reading.hide_swears, walk.boolean(f)); break;
          }
        });
        break;
      case 1:
        read_record(walk, v, "WindowOptions", kWindow,
                    [&](std::size_t, const JsonValue& f) { set(p.window.opacity, read_float(walk, f)); });
        break;
      case 2:
        read_record(walk, v, "LocalTextLook", kLook, [&](std::size_t k, const JsonValue& f) {
          switch (k) {
            case 0: set(p.look.name_color, walk.string(f)); break;
            case 1: set(p.look.message_color, walk.string(f)); break;
            case 2:
            case 3:
              // Font and style accept 0..255 here and are brought into range by the clamp.
              if (auto n = walk.unsigned_integer(f, 255, "u8")) (k == 2 ? p.look.font : p.look.style) = static_cast<std::uint8_t>(*n);
              break;
          }
        });
        break;
      case 3:
        // Each item must be a string; repeats and unknown codes stay until the clamp drops them.
        walk.array(v, "a sequence", [&](const JsonValue& item) {
          if (auto s = walk.string(item)) p.emoji_favorites.push_back(std::move(*s));
        });
        break;
    }
  });
  if (!walk.ok()) return std::nullopt;
  return p;
}

// Keys go out in the reader's field order; fmt prints the bools as true or false and the u8 fields
// as numbers.
std::string write_chat_settings(const ChatPrefs& p) {
  std::string out = "{\n";
  out += "  \"reading\": {\n";
  out += fmt::format("    \"font_size\": {},\n", float_text(p.reading.font_size));
  out += fmt::format("    \"timestamps\": {},\n", p.reading.timestamps);
  out += fmt::format("    \"fade\": {},\n", p.reading.fade);
  out += fmt::format("    \"fade_seconds\": {},\n", p.reading.fade_seconds);
  out += fmt::format("    \"hide_swears\": {}\n", p.reading.hide_swears);
  out += "  },\n";
  out += "  \"window\": {\n";
  out += fmt::format("    \"opacity\": {}\n", float_text(p.window.opacity));
  out += "  },\n";
  out += "  \"look\": {\n";
  out += fmt::format("    \"name_color\": {},\n", json_string(p.look.name_color));
  out += fmt::format("    \"message_color\": {},\n", json_string(p.look.message_color));
  out += fmt::format("    \"font\": {},\n", p.look.font);
  out += fmt::format("    \"style\": {}\n", p.look.style);
  out += "  },\n";
  if (p.emoji_favorites.empty()) {
    out += "  \"emoji_favorites\": []\n";
  } else {
    out += "  \"emoji_favorites\": [\n";
    for (std::size_t i = 0; i < p.emoji_favorites.size(); ++i)
      out += fmt::format("    {}{}\n", json_string(p.emoji_favorites[i]), i + 1 < p.emoji_favorites.size() ? "," : "");
    out += "  ]\n";
  }
  out += "}";
  return out;
}

// Any none from read_file_capped, or a rejected text, leaves the defaults.
ChatPrefs load_chat_settings(const fs::path& file) {
  ChatPrefs prefs;
  // A settings file is small; anything over a megabyte is not one.
  if (auto text = basics::read_file_capped(file, 1 << 20)) {
    if (auto read = read_chat_settings(*text)) prefs = std::move(*read);
  }
  // Clamped after a successful read too, since reading keeps raw values.
  clamp_chat_settings(prefs);
  return prefs;
}

ChatPrefs load_chat_settings() { return load_chat_settings(basics::launcher_folder() / kChatSettingsFile); }

// Clamps the caller's prefs in place, so they match what is written.
void save_chat_settings(ChatPrefs& prefs, const fs::path& file) {
  clamp_chat_settings(prefs);
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);  // the write reports a failure
  // The failure text goes only to the activity log; the caller is told nothing.
  if (auto saved = basics::save_file_atomic(file, write_chat_settings(prefs)); !saved)
    basics::log_activity("Could not save the chat settings: " + saved.error());
}

void save_chat_settings(ChatPrefs& prefs) { save_chat_settings(prefs, basics::launcher_folder() / kChatSettingsFile); }

}  // namespace brusk::app::social
