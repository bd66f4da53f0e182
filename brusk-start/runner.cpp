#include "brusk-start/runner.h"

#include <charconv>
#include <cstdlib>
#include <fstream>

#include <fmt/format.h>
#include <iterator>

namespace brusk::start {

namespace {
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

bool valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<unsigned char>(s[i]);
    std::size_t extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : 9;
    if (extra == 9 || b == 0xC0 || b == 0xC1 || i + extra >= s.size() + (extra == 0 ? 1 : 0)) return false;
    for (std::size_t k = 1; k <= extra; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += 1 + extra;
  }
  return true;
}
}  // namespace

std::optional<std::string> json_field_text(std::string_view json, std::string_view key) {
  // Walks the top level of one object; strings are skipped whole so a key
  // inside a value is never taken for a key.
  std::size_t i = json.find('{');
  if (i == std::string_view::npos) return std::nullopt;
  ++i;
  auto read_string = [&](std::size_t& p) -> std::optional<std::string_view> {
    if (p >= json.size() || json[p] != '"') return std::nullopt;
    std::size_t start = ++p;
    while (p < json.size() && json[p] != '"') p += json[p] == '\\' ? 2 : 1;
    if (p >= json.size()) return std::nullopt;
    return json.substr(start, p++ - start);
  };
  while (i < json.size()) {
    while (i < json.size() && (is_space(json[i]) || json[i] == ',')) ++i;
    if (i >= json.size() || json[i] == '}') return std::nullopt;
    auto name = read_string(i);
    if (!name) return std::nullopt;
    while (i < json.size() && is_space(json[i])) ++i;
    if (i >= json.size() || json[i] != ':') return std::nullopt;
    ++i;
    while (i < json.size() && is_space(json[i])) ++i;
    std::string_view value;
    if (i < json.size() && json[i] == '"') {
      auto s = read_string(i);
      if (!s) return std::nullopt;
      value = *s;
    } else {
      std::size_t start = i;
      int depth = 0;
      while (i < json.size()) {
        char c = json[i];
        if (c == '{' || c == '[') ++depth;
        else if (c == '}' || c == ']') {
          if (depth == 0) break;
          --depth;
        } else if (c == ',' && depth == 0) break;
        ++i;
      }
      value = trim(json.substr(start, i - start));
    }
    if (*name == key) return std::string(value);
  }
  return std::nullopt;
}

RunnerCheck runner_json_is_valid(std::string_view json) {
  auto format = json_field_text(json, "format");
  if (!format) return {};
  struct Fixed {
    std::string_view format;
    const char* frames;
    const char* run;
    const char* start;
    const char* count;
    std::uint32_t knockdown;
  };
  static constexpr Fixed kForms[] = {{kRunnerFormatV4, "72", "12", "12", "60", 60},
                                     {kRunnerFormatV3, "32", "12", "12", "20", 20}};
  for (const auto& f : kForms) {
    if (*format != f.format) continue;
    bool ok = json_field_text(json, "frames") == f.frames && json_field_text(json, "runFrames") == f.run &&
              json_field_text(json, "knockdownStart") == f.start &&
              json_field_text(json, "knockdownFrames") == f.count && json_field_text(json, "knockdownId") == "121";
    return ok ? RunnerCheck{true, f.knockdown} : RunnerCheck{};
  }
  return {};
}

std::optional<RunnerAnimation> read_runner_animation(std::string_view json) {
  if (!runner_json_is_valid(json).ok) return std::nullopt;
  bool ok = true;
  auto whole = [&](std::string_view key) -> std::uint64_t {
    auto text = json_field_text(json, key);
    std::uint64_t v = 0;
    if (!text || text->empty()) {
      ok = false;
      return 0;
    }
    auto [p, ec] = std::from_chars(text->data(), text->data() + text->size(), v);
    if (ec != std::errc{} || p != text->data() + text->size()) ok = false;
    return v;
  };
  auto real = [&](std::string_view key) -> double {
    auto text = json_field_text(json, key);
    if (!text || text->empty()) {
      ok = false;
      return 0;
    }
    char* end = nullptr;
    double v = std::strtod(text->c_str(), &end);
    if (end != text->c_str() + text->size()) ok = false;
    return v;
  };
  RunnerAnimation r;
  r.format = json_field_text(json, "format").value_or("");
  r.image = json_field_text(json, "image").value_or("");
  r.frames = static_cast<std::uint32_t>(whole("frames"));
  r.frame_width = static_cast<std::uint32_t>(whole("frameWidth"));
  r.frame_height = static_cast<std::uint32_t>(whole("frameHeight"));
  r.fps = real("fps");
  r.image_bytes = whole("imageBytes");
  r.image_fnv1a64 = json_field_text(json, "imageFnv1a64").value_or("");
  r.run_frames = static_cast<std::uint32_t>(whole("runFrames"));
  r.knockdown_start = static_cast<std::uint32_t>(whole("knockdownStart"));
  r.knockdown_frames = static_cast<std::uint32_t>(whole("knockdownFrames"));
  r.knockdown_id = static_cast<std::uint32_t>(whole("knockdownId"));
  r.knockdown_duration = real("knockdownDuration");
  r.preset = json_field_text(json, "preset").value_or("");
  r.tag = json_field_text(json, "tag").value_or("");
  r.name = json_field_text(json, "name").value_or("");
  r.source = json_field_text(json, "source").value_or("");
  if (!ok || r.image.empty()) return std::nullopt;
  return r;
}

std::string fnv1a64_text(std::string_view bytes) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (unsigned char b : bytes) {
    h ^= b;
    h *= 0x100000001b3ULL;
  }
  return fmt::format("{:016x}", h);
}

std::optional<std::string> read_key_value_setting(const std::filesystem::path& file, std::string_view key) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return key_value_setting_in(text, key);
}

std::optional<std::string> key_value_setting_in(std::string_view text, std::string_view key) {
  if (!valid_utf8(text)) return std::nullopt;
  std::string_view rest = text;
  if (rest.starts_with("\xEF\xBB\xBF")) rest.remove_prefix(3);
  std::optional<std::string> found;
  while (!rest.empty()) {
    auto nl = rest.find('\n');
    auto line = trim(rest.substr(0, nl));
    rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
    if (line.empty() || line.front() == '#') continue;
    auto eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    if (trim(line.substr(0, eq)) == key) found = std::string(trim(line.substr(eq + 1)));
  }
  return found;
}

}  // namespace brusk::start
