#include "minigames/settings.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "brusk-basics/activity_log.h"
#include "brusk-basics/files.h"
#include "brusk-basics/strict_json.h"
#include "minigames/game_files.h"

namespace brusk::minigames {

namespace {

// A background value: a string, or null for none; anything else is a fault.
std::optional<std::optional<std::string>> background_value(const basics::JsonValue& v) {
  if (v.is_null()) return std::optional<std::string>();
  if (v.is_string()) return std::optional<std::string>(v.text);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> parse_background(std::string_view text) {
  // Other keys are thrown away whatever they hold, repeated or not; only a
  // second `background` is a fault.
  basics::JsonReadOptions options;
  options.repeated_keys = basics::RepeatedKeys::keep;
  auto doc = basics::parse_strict_json(text, options);
  if (!doc) return std::nullopt;
  if (doc->is_object()) {
    if (doc->count("background") > 1) return std::nullopt;
    const basics::JsonValue* v = doc->find("background");
    if (!v) return std::nullopt;
    auto value = background_value(*v);
    return value ? *value : std::nullopt;
  }
  if (doc->is_array()) {
    if (doc->items.size() != 1) return std::nullopt;
    auto value = background_value(doc->items[0]);
    return value ? *value : std::nullopt;
  }
  return std::nullopt;
}

std::string background_file_text(std::string_view key) {
  return fmt::format("{{\n  \"background\": {}\n}}", nlohmann::json(std::string(key)).dump());
}

std::optional<std::string> read_background(const std::filesystem::path& launcher_folder) {
  const CappedFile f = read_plain_file(launcher_folder / kSettingsFileName, kSettingsFileCap);
  if (f.state != FileRead::Read) return std::nullopt;
  return parse_background(f.bytes);
}

bool save_background(const std::filesystem::path& launcher_folder, std::string_view key) {
  std::error_code ec;
  std::filesystem::create_directories(launcher_folder, ec);  // a failure shows in the save below
  auto saved = basics::save_file_atomic(launcher_folder / kSettingsFileName, background_file_text(key));
  if (!saved) {
    basics::log_activity(fmt::format("Could not save the mini-games background: {}", saved.error()));
    return false;
  }
  return true;
}

}  // namespace brusk::minigames
