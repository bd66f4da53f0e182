#include "format/package_path.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <vector>

#include <fmt/format.h>
#include <unicode/ustring.h>
#include <unicode/utypes.h>

#include "format/utf8.h"
#include "format/version.h"

namespace brusk::format {
namespace {

std::string path_for_message(std::string_view path) {
  // The first 120 characters, control characters shown as "?".
  std::string out;
  std::size_t at = 0;
  std::size_t count = 0;
  while (at < path.size() && count < 120) {
    const std::size_t before = at;
    const char32_t c = next_code_point(path, at);
    if (c < 0x20) {
      out += '?';
    } else {
      out.append(path.substr(before, at - before));
    }
    ++count;
  }
  return out;
}

// Upper-cases by the full Unicode mapping (so "ı" becomes "I").
std::u16string unicode_upper(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  std::u16string utf16(text.size() + 1, u'\0');
  int32_t length = 0;
  u_strFromUTF8WithSub(utf16.data(), static_cast<int32_t>(utf16.size()), &length, text.data(),
                       static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
  if (U_FAILURE(status)) return {};
  utf16.resize(static_cast<std::size_t>(length));
  std::u16string upper(utf16.size() * 3 + 1, u'\0');
  status = U_ZERO_ERROR;
  const int32_t n = u_strToUpper(upper.data(), static_cast<int32_t>(upper.size()), utf16.data(),
                                 static_cast<int32_t>(utf16.size()), "", &status);
  if (U_FAILURE(status)) return {};
  upper.resize(static_cast<std::size_t>(n));
  return upper;
}

bool names_device(std::string_view component) {
  std::string_view stem = component.substr(0, component.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  if (stem.empty()) return false;
  const std::u16string upper = unicode_upper(stem);
  static constexpr std::array<std::u16string_view, 7> names{u"CON", u"PRN", u"AUX", u"NUL",
                                                            u"CONIN$", u"CONOUT$", u"CLOCK$"};
  if (std::find(names.begin(), names.end(), upper) != names.end()) return true;
  // Four characters: no character of "COM"/"LPT" or a digit needs a surrogate pair.
  if (upper.size() == 4) {
    const std::u16string_view head(upper.data(), 3);
    const char16_t last = upper[3];
    const bool numbered = (last >= u'1' && last <= u'9') || last == 0x00B9 || last == 0x00B2 || last == 0x00B3;
    return (head == u"COM" || head == u"LPT") && numbered;
  }
  return false;
}

}  // namespace

std::expected<void, std::string> check_package_path(std::string_view path) {
  const bool invalid = path.empty() || path.front() == '/' ||
                       std::any_of(path.begin(), path.end(), [](char c) {
                         return c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20;
                       });
  if (invalid) return std::unexpected(fmt::format("invalid package path '{}'", path_for_message(path)));
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = path.find('/', start);
    const std::string_view component = path.substr(start, slash == std::string_view::npos ? path.npos : slash - start);
    if (component.empty() || component == "." || component == ".." || component.back() == ' ' ||
        component.back() == '.' || names_device(component)) {
      return std::unexpected(fmt::format("ambiguous package path '{}'", path_for_message(path)));
    }
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return {};
}

namespace {

bool is_link_at(const std::filesystem::path& p) {
  // A trailing "/" would make lstat look through the link.
  std::string text = p.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  struct stat st {};
  return ::lstat(text.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace

std::expected<std::filesystem::path, std::string> resolve_package_path(const std::filesystem::path& root,
                                                                       std::string_view path) {
  if (auto checked = check_package_path(path); !checked) return std::unexpected(checked.error());
  if (is_link_at(root)) return std::unexpected(std::string("linked game folders are not supported"));
  std::filesystem::path joined = root;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = path.find('/', start);
    joined /= std::string(path.substr(start, slash == std::string_view::npos ? path.npos : slash - start));
    if (is_link_at(joined)) {
      return std::unexpected(fmt::format("linked package paths are not supported ('{}')", text_excerpt(path, 200)));
    }
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return joined;
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool eq_name_ignore_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

bool is_ascii_without_tilde(std::string_view text) {
  return std::none_of(text.begin(), text.end(),
                      [](char c) { return static_cast<unsigned char>(c) >= 0x80 || c == '~'; });
}

namespace {

bool is_or_under(std::string_view path, std::string_view entry) {
  return path == entry || (path.size() > entry.size() && path.starts_with(entry) && path[entry.size()] == '/');
}

}  // namespace

bool is_player_own_path(std::string_view path) {
  const std::string lower = ascii_lower(path);
  static constexpr std::array<std::string_view, 6> trees{".model-cache", "game/data", "brusk-settings/config.toml",
                                                         "brusk-settings/savedvariables", "pellock-config",
                                                         "update-recovery"};
  for (std::string_view entry : trees) {
    if (is_or_under(lower, entry)) return true;
  }
  static constexpr std::array<std::string_view, 5> root_files{"login.txt", "settings.txt", "local-login.txt",
                                                              "model-cache.local.json", "crash-report-consent.txt"};
  if (std::find(root_files.begin(), root_files.end(), lower) != root_files.end()) return true;
  constexpr std::string_view head = ".model-cache-";
  constexpr std::string_view tail = ".json";
  if (lower.size() > head.size() + tail.size() && lower.starts_with(head) && lower.ends_with(tail)) {
    const std::string_view middle = std::string_view(lower).substr(head.size(), lower.size() - head.size() - tail.size());
    return std::all_of(middle.begin(), middle.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; });
  }
  return false;
}

bool is_kept_player_file(std::string_view path) {
  if (is_player_own_path(path)) return true;
  const std::string lower = ascii_lower(path);
  if (lower.starts_with("game/data") || lower.starts_with("update-recovery/") || lower.starts_with("pellock-config/"))
    return true;
  if (lower.starts_with("brusk-settings/") && !lower.starts_with("brusk-settings/addons/")) return true;
  const std::size_t slash = lower.rfind('/');
  const std::string_view last = slash == std::string::npos ? std::string_view(lower) : std::string_view(lower).substr(slash + 1);
  return last == "login.txt" || last == "local-login.txt" || last == "crash-report-consent.txt";
}

}  // namespace brusk::format
