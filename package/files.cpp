/*
 * Checks files on disk against a listed size and lower-case SHA-256 text, and lists every file
 * under a folder, refusing links throughout. hash_file streams a plain file through a reusable
 * buffer into an OpenSSL SHA-256 context. file_matches and check_listed_file_with compare stat
 * results and size first and only hash when the size agrees. check_listed_files spreads
 * check_listed_file_with over threads that share an atomic index and one earliest-failure mark,
 * each thread keeping its own buffer. walk_package_files walks folders with an explicit stack and
 * returns sorted relative paths.
 */
#include "package/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

#include <fmt/format.h>
#include <openssl/evp.h>

#include "brusk-basics/hex.h"
#include "brusk-basics/io_error.h"
#include "format/utf8.h"
#include "format/version.h"

namespace brusk::package {
namespace {

// Read size of 1 MiB; hash_file grows a smaller caller buffer to it, so a buffer reused across
// calls is allocated once.
constexpr std::size_t hash_block = 1 << 20;

// lstat on a path ending in '/' resolves a link, so slashes are dropped first to see the link
// itself; "a/b//" becomes "a/b", while "/" stays because of the size check.
std::string strip_trailing_slashes(const std::filesystem::path& path) {
  std::string text = path.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

// The file descriptor closes itself on every way out.
struct Fd {
  // -1 means nothing to close, which also covers a failed open.
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

struct DigestContext {
  // May be null when allocation fails; hash_file checks it before any use.
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  ~DigestContext() { EVP_MD_CTX_free(ctx); }
};

}  // namespace

// False also when lstat fails, so a missing path is not a link.
bool is_link(const std::filesystem::path& path) {
  struct stat st {};
  return ::lstat(strip_trailing_slashes(path).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// A link is an error, while a missing or non-regular path is an empty answer; the size counted is
// what was actually read.
std::expected<std::optional<FileDigest>, std::string> hash_file(const std::filesystem::path& path,
                                                                std::vector<std::uint8_t>& buffer) {
  const std::string text = strip_trailing_slashes(path);
  struct stat st {};
  if (::lstat(text.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    return std::unexpected(fmt::format("linked file refused ('{}')", path.string()));
  }
  // Any stat failure, including a missing file or no permission, counts as nothing plain here
  // rather than an error.
  if (::stat(text.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::optional<FileDigest>{};
  // O_NOFOLLOW: a link put in place after the look above is refused too.
  Fd file{::open(text.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK)};
  // ELOOP is how O_NOFOLLOW reports a link, so it gets the same refusal as the earlier lstat.
  if (file.fd < 0) {
    const int err = errno;
    if (err == ELOOP) return std::unexpected(fmt::format("linked file refused ('{}')", path.string()));
    return std::unexpected(fmt::format("could not open '{}' ({})", path.string(), basics::os_error_text(err)));
  }
  // Swapped for something else since the look above: nothing plain is here.
  if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::optional<FileDigest>{};
  ::posix_fadvise(file.fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  // The buffer only grows: a caller's 64 KiB buffer is replaced with 1 MiB, and a larger one is
  // kept and used whole.
  if (buffer.size() < hash_block) buffer.assign(hash_block, 0);
  DigestContext digest;
  if (digest.ctx == nullptr || EVP_DigestInit_ex(digest.ctx, EVP_sha256(), nullptr) != 1) {
    return std::unexpected(fmt::format("could not read '{}' (out of memory)", path.string()));
  }
  FileDigest result;
  while (true) {
    const ssize_t n = ::read(file.fd, buffer.data(), buffer.size());
    if (n < 0) {
      const int err = errno;
      // A read cut short by a signal is retried.
      if (err == EINTR) continue;
      if (err == EPIPE) break;
      return std::unexpected(fmt::format("could not read '{}' ({})", path.string(), basics::os_error_text(err)));
    }
    if (n == 0) break;
    EVP_DigestUpdate(digest.ctx, buffer.data(), static_cast<std::size_t>(n));
    // Counts bytes actually read, so a file that changed length since stat yields that new size,
    // and digest_equals then compares it against the listed size.
    result.size += static_cast<std::uint64_t>(n);
  }
  unsigned int length = 0;
  EVP_DigestFinal_ex(digest.ctx, result.sha256.data(), &length);
  return std::optional<FileDigest>{result};
}

// Allocates a fresh buffer on each call; callers hashing many files use the other overload.
std::expected<std::optional<FileDigest>, std::string> hash_file(const std::filesystem::path& path) {
  std::vector<std::uint8_t> buffer;
  return hash_file(path, buffer);
}

namespace {

// The text comparison is exact, so listed upper-case hex never matches.
bool digest_equals(const FileDigest& digest, std::uint64_t size, std::string_view sha256) {
  return digest.size == size && basics::hex_lower(std::span<const std::uint8_t>(digest.sha256)) == sha256;
}

// Link gives Differs, not an error; ENOENT or ENOTDIR gives Missing; a non-regular file or wrong
// size gives Differs without hashing.
std::expected<ListedFileState, std::string> check_listed_file_with(const std::filesystem::path& path,
                                                                   std::uint64_t size, std::string_view sha256,
                                                                   std::vector<std::uint8_t>& buffer) {
  const std::string text = strip_trailing_slashes(path);
  struct stat st {};
  if (::lstat(text.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return ListedFileState::Differs;
  if (::stat(text.c_str(), &st) != 0) {
    const int err = errno;
    // ENOTDIR arises when a parent in the path is a file, e.g. "game/01" is a file so
    // "game/01/x.pak" cannot exist.
    if (err == ENOENT || err == ENOTDIR) return ListedFileState::Missing;
    return std::unexpected(fmt::format("could not look at '{}' ({})", path.string(), basics::os_error_text(err)));
  }
  if (!S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) != size) return ListedFileState::Differs;
  auto digest = hash_file(path, buffer);
  if (!digest) return std::unexpected(digest.error());
  // The file was replaced by something non-plain between the stat above and the open in hash_file.
  if (!*digest) return ListedFileState::Missing;
  return digest_equals(**digest, size, sha256) ? ListedFileState::Matches : ListedFileState::Differs;
}

}  // namespace

std::expected<bool, std::string> file_matches(const std::filesystem::path& path, std::uint64_t size,
                                              std::string_view sha256) {
  const std::string text = strip_trailing_slashes(path);
  struct stat st {};
  // stat follows links, so is_link is asked separately; every failure to look answers false, and
  // only open or read errors are errors.
  if (::stat(text.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || is_link(path) ||
      static_cast<std::uint64_t>(st.st_size) != size) {
    return false;
  }
  auto digest = hash_file(path);
  if (!digest) return std::unexpected(digest.error());
  if (!*digest) return false;
  return digest_equals(**digest, size, sha256);
}

std::expected<ListedFileState, std::string> check_listed_file(const std::filesystem::path& path, std::uint64_t size,
                                                              std::string_view sha256) {
  std::vector<std::uint8_t> buffer;
  return check_listed_file_with(path, size, sha256, buffer);
}

std::vector<std::optional<std::expected<ListedFileState, std::string>>> check_listed_files(
    const std::vector<ListedFileCheck>& items, unsigned threads) {
  std::vector<std::optional<std::expected<ListedFileState, std::string>>> results(items.size());
  // hardware_concurrency may return 0, hence the floor of one.
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  // No more threads than items: 8 cores and 3 items give 3 threads; an empty list still gets one,
  // which returns at once.
  threads = static_cast<unsigned>(std::min<std::size_t>(threads, std::max<std::size_t>(1, items.size())));
  std::atomic<std::size_t> next{0};
  // The earliest item known not to match: items after it need no hashing.
  std::atomic<std::size_t> first_bad{items.size()};
  // Indexes are handed out in increasing order, so every index below the final first_bad has been
  // claimed and checked.
  auto work = [&] {
    std::vector<std::uint8_t> buffer;
    while (true) {
      const std::size_t i = next.fetch_add(1);
      // The item at first_bad itself is still checked; only later indexes are skipped and keep an
      // empty slot.
      if (i >= items.size() || i > first_bad.load()) return;
      auto state = check_listed_file_with(items[i].path, items[i].size, items[i].sha256, buffer);
      const bool bad = !state || *state != ListedFileState::Matches;
      // Each index is handed out once, so each slot has one writer and needs no lock.
      results[i] = std::move(state);
      if (bad) {
        std::size_t seen = first_bad.load();
        // Lowers first_bad to i only if i is smaller; a failed exchange reloads seen. Example:
        // first_bad 10, thread at 4 stores 4; a thread at 7 then sees 4 and leaves it.
        while (i < seen && !first_bad.compare_exchange_weak(seen, i)) {
        }
      }
    }
  };
  if (threads <= 1) {
    work();
  } else {
    // The jthreads join when pool leaves this block, so every result is written before the return.
    std::vector<std::jthread> pool;
    for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);
  }
  return results;
}

std::expected<std::vector<std::string>, std::string> walk_package_files(const std::filesystem::path& folder,
                                                                        std::size_t limit) {
  // Only the top folder is checked here; links inside are refused entry by entry below.
  if (is_link(folder)) return std::unexpected(std::string("linked game folders are not supported"));
  std::vector<std::string> result;
  // Pairs of disk path and package-relative path; the top folder's relative path is empty.
  std::vector<std::pair<std::filesystem::path, std::string>> stack{{folder, std::string()}};
  while (!stack.empty()) {
    auto [path, relative] = std::move(stack.back());
    stack.pop_back();
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) {
      return std::unexpected(
          fmt::format("could not list '{}' ({})", path.string(), basics::os_error_text(errno)));
    }
    // Closes the folder on every return inside the loop, including errors.
    struct Closer {
      DIR* d;
      ~Closer() { ::closedir(d); }
    } closer{dir};
    while (true) {
      // readdir returns null both at the end and on failure; only errno tells them apart.
      errno = 0;
      const dirent* entry = ::readdir(dir);
      if (entry == nullptr) {
        if (errno != 0) {
          return std::unexpected(
              fmt::format("could not list '{}' ({})", path.string(), basics::os_error_text(errno)));
        }
        break;
      }
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      if (!format::is_utf8(name)) return std::unexpected(std::string("a file name is not valid text"));
      // Relative "game" and name "a.pak" give "game/a.pak".
      std::string child_relative = relative.empty() ? std::string(name) : relative + "/" + std::string(name);
      const std::filesystem::path child = path / std::string(name);
      struct stat st {};
      // lstat so that a link is seen rather than followed.
      if (::lstat(child.c_str(), &st) != 0) {
        return std::unexpected(
            fmt::format("could not list '{}' ({})", path.string(), basics::os_error_text(errno)));
      }
      if (S_ISLNK(st.st_mode)) {
        return std::unexpected(fmt::format("linked package files are not supported ('{}')",
                                           format::text_excerpt(child_relative, 200)));
      }
      // Folders are walked but not listed; anything not a link or folder is listed as a file.
      if (S_ISDIR(st.st_mode)) {
        stack.emplace_back(child, std::move(child_relative));
      } else {
        result.push_back(std::move(child_relative));
        // Exactly `limit` files pass; one more fails. Folders do not count.
        if (result.size() > limit) return std::unexpected(std::string("too many files"));
      }
    }
  }
  // The stack visits folders in no fixed order, so sorting gives the same list on every run;
  // std::string compares bytes as unsigned.
  std::sort(result.begin(), result.end());
  return result;
}

}  // namespace brusk::package
