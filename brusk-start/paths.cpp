#include "brusk-start/paths.h"

#include <fmt/format.h>
#include <sys/stat.h>

namespace brusk::start {

namespace {
bool is_linked(const std::filesystem::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}
}  // namespace

std::expected<std::filesystem::path, std::string> join_refusing_links(const std::filesystem::path& folder,
                                                                      std::string_view relative, PathCheck check) {
  if (check != nullptr) {
    if (auto ok = check(relative); !ok) return std::unexpected(ok.error());
  }
  if (is_linked(folder)) return std::unexpected(std::string("linked game folders are not supported"));
  std::filesystem::path joined = folder;
  std::string_view rest = relative;
  while (!rest.empty()) {
    auto slash = rest.find('/');
    joined /= std::string(rest.substr(0, slash));
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    if (is_linked(joined)) return std::unexpected(fmt::format("linked package paths are not supported ('{}')", relative));
  }
  return joined;
}

bool same_path(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto norm = [](char c) {
      if (c == '/') return '\\';
      if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
      return c;
    };
    if (norm(a[i]) != norm(b[i])) return false;
  }
  return true;
}

}  // namespace brusk::start
