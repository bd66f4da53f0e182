#pragma once
// The startup runner description ("brusk-startup-runner/v4", runner.json)
// as far as the sprite strip reader needs it, and the key=value settings
// files the game keeps.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace brusk::start {

inline constexpr std::string_view kRunnerFormatV4 = "brusk-startup-runner/v4";
inline constexpr std::string_view kRunnerFormatV3 = "brusk-startup-runner/v3";

// The raw text of a key's value in a flat JSON object: a string without its
// quotes (escapes left as written), a number or literal as written; none
// when the key is absent.
std::optional<std::string> json_field_text(std::string_view json, std::string_view key);

struct RunnerCheck {
  bool ok = false;
  std::uint32_t knockdown_frames = 0;
};
// ok for the v4 form (72 frames, 12 run frames, knockdown from 12 for 60)
// or the v3 form (32, 12, 12, 20), knockdownId 121 in both.
RunnerCheck runner_json_is_valid(std::string_view json);

// A runner description read whole. Numbers are parsed from their raw text;
// a v3 or v4 description must also pass runner_json_is_valid.
struct RunnerAnimation {
  std::string format;
  std::string image;
  std::uint32_t frames = 0;
  std::uint32_t frame_width = 0;
  std::uint32_t frame_height = 0;
  double fps = 0;
  std::uint64_t image_bytes = 0;
  std::string image_fnv1a64;  // 16 lower-case hexadecimal digits, as written
  std::uint32_t run_frames = 0;
  std::uint32_t knockdown_start = 0;
  std::uint32_t knockdown_frames = 0;
  std::uint32_t knockdown_id = 0;
  double knockdown_duration = 0;
  std::string preset, tag, name, source;  // empty when absent
};
// None when a number field is missing or not a number, or the form check fails.
std::optional<RunnerAnimation> read_runner_animation(std::string_view json);

// The 64-bit FNV-1a digest of the bytes as 16 lower-case hexadecimal digits.
std::string fnv1a64_text(std::string_view bytes);

// The last "key = value" line of a UTF-8 file whose trimmed key equals `key`.
std::optional<std::string> read_key_value_setting(const std::filesystem::path& file, std::string_view key);
// The same over a file's text already read (none when it is not UTF-8).
std::optional<std::string> key_value_setting_in(std::string_view text, std::string_view key);

}  // namespace brusk::start
