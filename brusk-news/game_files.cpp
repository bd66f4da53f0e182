/*
 * Reads whole files from the game folder and finds content files among its add-on folders.
 * read_file_bytes opens one path, refuses anything but a plain file within the cap and reads it in
 * chunks, and text_from_bytes turns bytes into normalised text. join_content_path splits a name
 * with content_path_parts, gathers every root next_content_root accepts, then answers the first
 * root that holds the file; every failure is an empty optional.
 */
#include "brusk-news/game_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "format/utf8.h"

namespace brusk::news {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Owns one descriptor and closes it when it leaves scope, so each early return in read_file_bytes
// closes the file; copying is deleted so no two owners close it. A negative value means nothing
// was opened.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// The error_code overload turns a failure to examine the path into false instead of throwing.
bool is_folder(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

bool is_plain_file(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

// True only for one ASCII letter and a colon, such as "C:" or "d:"; "1:" or "C:x" are not drives.
bool is_drive(std::string_view part) {
  return part.size() == 2 && part[1] == ':' &&
         ((part[0] >= 'A' && part[0] <= 'Z') || (part[0] >= 'a' && part[0] <= 'z'));
}

}  // namespace

std::optional<std::string> read_file_bytes(const fs::path& path, std::size_t cap) {
  // A path holding NUL would be cut short by the system and name another file.
  if (path.native().find('\0') != std::string::npos) return std::nullopt;
  // O_NONBLOCK keeps a pipe at the path from holding the caller; O_NOFOLLOW
  // refuses a link at the path itself.
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) return std::nullopt;
  struct stat st{};
  // The type is checked on the opened descriptor, so it is the same file that is then read.
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  if (st.st_size < 0 || static_cast<std::uintmax_t>(st.st_size) > cap) return std::nullopt;

  std::string out;
  // The size is only a hint for the reservation; the loop rechecks the cap against the bytes
  // actually read.
  out.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) break;
    // The file may have grown since it was examined.
    if (out.size() + static_cast<std::size_t>(n) > cap) return std::nullopt;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

std::string text_from_bytes(std::string_view bytes) {
  std::string text = format::lossy_utf8(bytes);
  std::string_view view = text;
  if (view.starts_with(kByteOrderMark)) view.remove_prefix(kByteOrderMark.size());
  std::string out;
  out.reserve(view.size());
  for (std::size_t i = 0; i < view.size(); ++i) {
    // A CR is dropped only when an LF follows it, so "a\r\nb\r" becomes "a\nb\r".
    if (view[i] == '\r' && i + 1 < view.size() && view[i + 1] == '\n') continue;
    out.push_back(view[i]);
  }
  return out;
}

std::optional<std::string> read_text_file(const fs::path& path, std::size_t cap) {
  auto bytes = read_file_bytes(path, cap);
  if (!bytes) return std::nullopt;
  return text_from_bytes(*bytes);
}

std::optional<std::vector<std::string>> content_path_parts(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.front() == '\\') return std::nullopt;
  if (name.find('\0') != std::string_view::npos) return std::nullopt;
  std::vector<std::string> parts;
  std::size_t start = 0;
  // The "<=" lets the part after the last separator be taken; a trailing separator gives an empty
  // part that is skipped, so "a/b/" yields "a" and "b".
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    const std::string_view part = name.substr(start, end - start);
    if (part == "." || part == "..") return std::nullopt;
    // Only the first kept part is tested as a drive, so "C:/x" is refused.
    if (parts.empty() && is_drive(part)) return std::nullopt;
    if (!part.empty()) parts.emplace_back(part);
    start = end + 1;
  }
  if (parts.empty()) return std::nullopt;
  return parts;
}

std::optional<fs::path> next_content_root(std::span<const std::string_view>& candidates,
                                          const fs::path& game_folder) {
  while (!candidates.empty()) {
    const fs::path root = game_folder / fs::path(candidates.front());
    // The front candidate is consumed before it is tested, so the next call resumes after the root
    // just answered.
    candidates = candidates.subspan(1);
    if (is_folder(root / "BruskMenu")) return root;
  }
  return std::nullopt;
}

std::optional<fs::path> join_content_path(const fs::path& game_folder, std::string_view name) {
  auto parts = content_path_parts(name);
  if (!parts) return std::nullopt;
  fs::path relative;
  for (const std::string& part : *parts) relative /= part;

  std::vector<fs::path> roots;
  std::span<const std::string_view> candidates(kContentRootCandidates);
  while (auto root = next_content_root(candidates, game_folder)) roots.push_back(std::move(*root));

  for (const fs::path& root : roots) {
    fs::path path = root / relative;
    if (is_plain_file(path)) return path;
  }
  return std::nullopt;
}

}  // namespace brusk::news
