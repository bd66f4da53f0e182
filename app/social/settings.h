#pragma once
// The player's chat reading and appearance choices (`ChatPrefs`) and their
// file, launcher-chat.json in the launcher folder. Reading never fails and
// never writes: a missing or unacceptable file gives the defaults. Values
// are kept in range on every read and before every write.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brusk::app::social {

struct ReadingOptions {
  float font_size = 13;          // points, 10 to 20
  bool timestamps = true;        // the clock beside each line
  bool fade = false;             // hide old lines
  std::uint32_t fade_seconds = 180;  // 1 to 3600
  bool hide_swears = true;       // other players' swear words as stars
  bool operator==(const ReadingOptions&) const = default;
};

struct WindowOptions {
  float opacity = 0.6f;  // the feed's background strength, 0.25 to 1
  bool operator==(const WindowOptions&) const = default;
};

struct LocalTextLook {
  std::string name_color;     // six lower-case hexadecimal digits, or empty
  std::string message_color;  // as name_color
  std::uint8_t font = 1;      // 1 to 7; kept, never shown
  std::uint8_t style = 1;     // 1 to 4; kept, never shown
  bool operator==(const LocalTextLook&) const = default;
};

inline constexpr std::size_t kMostEmojiFavourites = 120;

struct ChatPrefs {
  ReadingOptions reading;
  WindowOptions window;
  LocalTextLook look;
  std::vector<std::string> emoji_favorites;  // known codes, no repeats, at most 120
  bool operator==(const ChatPrefs&) const = default;
};

inline constexpr std::string_view kChatSettingsFile = "launcher-chat.json";

// Brings every value into range (and drops unknown or repeated favourites).
void clamp_chat_settings(ChatPrefs& prefs);

// The file's text as read: the record, or nothing when it is not accepted.
std::optional<ChatPrefs> read_chat_settings(std::string_view text);
// The file's written form (pretty-printed, keys in field order).
std::string write_chat_settings(const ChatPrefs& prefs);

// Reads the launcher folder's file; defaults on any failure; clamped.
ChatPrefs load_chat_settings();
ChatPrefs load_chat_settings(const std::filesystem::path& file);
// Clamps, then writes the file whole; a failure goes to the activity log as
// "Could not save the chat settings: ...".
void save_chat_settings(ChatPrefs& prefs);
void save_chat_settings(ChatPrefs& prefs, const std::filesystem::path& file);

}  // namespace brusk::app::social
