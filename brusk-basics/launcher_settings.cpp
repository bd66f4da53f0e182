/*
 * Reads and writes the launcher's settings file in the launcher folder. Parsing runs nlohmann's
 * event parser over the bytes with SettingsSax, which tracks nesting depth and which known member
 * the last top-level key named, then stores each string or null given to that member. Serializing
 * builds a fixed four-line text, quoting each path through the JSON library.
 * read_launcher_settings falls back to empty settings on any failure. write_launcher_settings
 * makes the folder, serializes, then hands the text to save_file_atomic.
 */
#include "brusk-basics/launcher_settings.h"

#include <fstream>
#include <system_error>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "brusk-basics/files.h"
#include "brusk-basics/io_error.h"
#include "brusk-basics/user_folder.h"

namespace brusk::basics {
namespace fs = std::filesystem;

namespace {

// Reads the top-level object only; the two known members must be a string
// or null and may occur once. Everything else is checked for being JSON and
// skipped.
class SettingsSax : public nlohmann::json_sax<nlohmann::json> {
 public:
  // Filled as values arrive; it counts only when complete() is true after the parse.
  LauncherSettings settings;
  // Cleared by fail(), which also stops the parser by returning false.
  bool ok = true;

  // A null under a known member makes that field absent, for example {"gameFolder": null}; a
  // top-level null fails in value().
  bool null() override { return value(std::nullopt); }
  // The other scalars are refused at the top level or as a known member's value, so {"gameFolder":
  // 3} fails, while {"other": 3} is skipped.
  bool boolean(bool) override { return other(); }
  bool number_integer(number_integer_t) override { return other(); }
  bool number_unsigned(number_unsigned_t) override { return other(); }
  bool number_float(number_float_t, const string_t&) override { return other(); }
  bool string(string_t& s) override { return value(fs::path(s)); }
  bool binary(binary_t&) override { return other(); }
  // An object opened at depth 0 is the top value; one opened as a known member's value fails.
  // Deeper objects are only counted.
  bool start_object(std::size_t) override {
    if (depth_ == 0) top_is_object_ = true;
    else if (depth_ == 1 && member_ != Member::None) return fail();
    ++depth_;
    return true;
  }
  // Only keys of the top object pick a member; member_ is reset first, so a value under an unknown
  // key is skipped. A second "gameFolder" or "installFolder" fails, while unknown keys may repeat.
  bool key(string_t& k) override {
    if (depth_ != 1) return true;
    member_ = Member::None;
    if (k == "gameFolder") member_ = Member::Game;
    if (k == "installFolder") member_ = Member::Install;
    if (member_ == Member::Game && seen_game_) return fail();
    if (member_ == Member::Install && seen_install_) return fail();
    if (member_ == Member::Game) seen_game_ = true;
    if (member_ == Member::Install) seen_install_ = true;
    return true;
  }
  bool end_object() override {
    --depth_;
    return true;
  }
  // An array is refused as the top value or as a known member's value; elsewhere it is only
  // counted.
  bool start_array(std::size_t) override {
    if (depth_ == 0 || (depth_ == 1 && member_ != Member::None)) return fail();
    ++depth_;
    return true;
  }
  bool end_array() override {
    --depth_;
    return true;
  }
  // Any lexer or syntax fault makes the whole file unusable.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return fail(); }

  // Needs both no refusal and a top-level object.
  bool complete() const { return ok && top_is_object_; }

 private:
  enum class Member { None, Game, Install };

  bool fail() {
    ok = false;
    return false;
  }
  bool other() {
    if (depth_ == 0 || (depth_ == 1 && member_ != Member::None)) return fail();
    return true;
  }
  // Values nested deeper than the top object's members are ignored.
  bool value(std::optional<fs::path> v) {
    if (depth_ == 0) return fail();
    if (depth_ == 1) {
      if (member_ == Member::Game) settings.gameFolder = std::move(v);
      if (member_ == Member::Install) settings.installFolder = std::move(v);
    }
    return true;
  }

  // 0 outside every container, 1 inside the top object, more inside nested ones.
  int depth_ = 0;
  Member member_ = Member::None;
  bool seen_game_ = false, seen_install_ = false, top_is_object_ = false;
};

// An absent path becomes the literal null; otherwise the path's native text is dumped as a JSON
// string, and the library's exception text (for example on bytes that are not valid UTF-8) becomes
// the error.
std::expected<std::string, std::string> json_value(const std::optional<fs::path>& p) {
  if (!p) return std::string("null");
  try {
    return nlohmann::json(p->native()).dump();
  } catch (const nlohmann::json::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
}

}  // namespace

std::optional<LauncherSettings> parse_launcher_settings(std::string_view bytes) {
  // The JSON library would skip a byte-order mark silently; the file's rule
  // is that one makes it unusable.
  if (bytes.starts_with("\xEF\xBB\xBF")) return std::nullopt;
  SettingsSax sax;
  bool parsed = false;
  try {
    // Strict mode makes bytes left after the one value a parse error.
    parsed = nlohmann::json::sax_parse(bytes, &sax, nlohmann::json::input_format_t::json, true);
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
  if (!parsed || !sax.complete()) return std::nullopt;
  return sax.settings;
}

std::expected<std::string, std::string> serialize_launcher_settings(const LauncherSettings& s) {
  auto game = json_value(s.gameFolder);
  if (!game) return std::unexpected(game.error());
  auto install = json_value(s.installFolder);
  if (!install) return std::unexpected(install.error());
  // Example: both fields absent gives "{", then "  \"gameFolder\": null,", "  \"installFolder\":
  // null", "}" on four lines.
  return fmt::format("{{\n  \"gameFolder\": {},\n  \"installFolder\": {}\n}}", *game, *install);
}

// A missing file, a read error or unusable content all give both fields absent.
LauncherSettings read_launcher_settings() {
  std::ifstream in(launcher_folder() / kLauncherSettingsName, std::ios::binary);
  if (!in) return {};
  std::string bytes{std::istreambuf_iterator<char>(in), {}};
  if (in.bad()) return {};
  return parse_launcher_settings(bytes).value_or(LauncherSettings{});
}

// Folder errors return only the system's text for the error code.
std::expected<void, std::string> write_launcher_settings(const LauncherSettings& settings) {
  const fs::path folder = launcher_folder();
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return std::unexpected(os_error_text(ec.value()));
  auto text = serialize_launcher_settings(settings);
  if (!text) return std::unexpected(text.error());
  return save_file_atomic(folder / kLauncherSettingsName, *text);
}

}  // namespace brusk::basics
