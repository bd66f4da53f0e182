/*
 * Unpacks a downloaded zip package with libzip, through a source that reads the file with pread.
 * The archive is opened once plainly to count entries, then again with consistency checks, and
 * only that checked reading is used. Every entry is validated before anything is written: top
 * folder, path rules, no links, no duplicate names ignoring case, and count and size caps. Then
 * each file is created exclusively, without following links. Errors are split into local faults
 * and download faults. A system read error the reader remembered turns an archive error into a
 * local one. Helpers also read small files, size existing files and estimate the bytes an update
 * needs.
 */
#include "package/archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <limits>
#include <optional>
#include <unordered_set>

#include <fmt/format.h>

#include "brusk-basics/io_error.h"
#include "format/package_path.h"
#include "format/version.h"
#include "package/release.h"

namespace brusk::package {
namespace {

using Fail = std::unexpected<UnpackError>;

// Caps: at most 100000 entries, 2 GiB per entry and 8 GiB in all, going by declared sizes.
constexpr std::uint64_t max_entries = 100000;
constexpr std::uint64_t max_entry_size = 2147483648ULL;
constexpr std::uint64_t max_total_size = 8589934592ULL;
constexpr std::size_t copy_buffer_size = 65536;

// Local faults carry true in their first field and faults of the download carry false. The other
// functions pick one of these two makers.
UnpackError local(std::string message) { return UnpackError{true, std::move(message)}; }
UnpackError download_fault(std::string message) { return UnpackError{false, std::move(message)}; }

std::string excerpt(std::string_view name) { return format::text_excerpt(name, 200); }

// Reads the download for the archive reader and remembers the first read or
// seek error the system gave.
struct DownloadReader {
  // Borrowed from the caller's Fd, which closes it. The reader never closes it.
  int fd = -1;
  std::uint64_t size = 0;
  std::uint64_t offset = 0;
  // Holds the text of the first system error only. Later errors still update error for libzip.
  std::optional<std::string> slot;
  zip_error_t error{};

  void remember(int err) {
    if (!slot) slot = basics::os_error_text(err);
    zip_error_set(&error, ZIP_ER_READ, err);
  }

  static zip_int64_t callback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto& self = *static_cast<DownloadReader*>(state);
    switch (command) {
      case ZIP_SOURCE_OPEN:
        // Opening rewinds. Reads take their position from offset, not from the file descriptor, so
        // reopening the source starts at byte 0.
        self.offset = 0;
        return 0;
      case ZIP_SOURCE_READ: {
        while (true) {
          // pread leaves the descriptor's own position untouched. An interrupted call is retried,
          // and 0 is returned at end of file.
          const ssize_t n = ::pread(self.fd, data, length, static_cast<off_t>(self.offset));
          if (n < 0) {
            if (errno == EINTR) continue;
            self.remember(errno);
            return -1;
          }
          self.offset += static_cast<std::uint64_t>(n);
          return n;
        }
      }
      case ZIP_SOURCE_CLOSE:
      case ZIP_SOURCE_FREE:
        return 0;
      case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        // The source is described as one stored, unencrypted blob the size of the download. libzip
        // then parses the zip structure out of it.
        st->size = self.size;
        st->comp_size = self.size;
        st->comp_method = ZIP_CM_STORE;
        st->encryption_method = ZIP_EM_NONE;
        st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
        return sizeof(zip_stat_t);
      }
      case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&self.error, data, length);
      case ZIP_SOURCE_SEEK: {
        // libzip's helper applies the seek's whence and refuses targets outside 0..size.
        const zip_int64_t to = zip_source_seek_compute_offset(self.offset, self.size, data, length, &self.error);
        if (to < 0) return -1;
        self.offset = static_cast<std::uint64_t>(to);
        return 0;
      }
      case ZIP_SOURCE_TELL:
        return static_cast<zip_int64_t>(self.offset);
      case ZIP_SOURCE_SUPPORTS:
        // Advertises a seekable source. The -1 ends the list of commands.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                              ZIP_SOURCE_SUPPORTS, -1);
      default:
        // Any command not listed in the supports bitmap is refused with "not supported".
        zip_error_set(&self.error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
  }
};

struct Archive {
  // Discarded on destruction, because the archive is read-only and nothing is written back.
  zip_t* zip = nullptr;
  ~Archive() {
    if (zip != nullptr) zip_discard(zip);
  }
};

struct FileCloser {
  zip_file_t* file = nullptr;
  ~FileCloser() {
    if (file != nullptr) zip_fclose(file);
  }
};

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// Opens the archive over the reader; `checks` asks the reader to compare
// every local header with its central directory entry as well.
std::expected<zip_t*, UnpackError> open_archive(DownloadReader& reader, bool checks, std::string_view fault_words) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_function_create(&DownloadReader::callback, &reader, &error);
  if (source == nullptr) {
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return Fail(local(fmt::format("could not read the download ({})", text)));
  }
  zip_t* zip = zip_open_from_source(source, ZIP_RDONLY | (checks ? ZIP_CHECKCONS : 0), &error);
  if (zip == nullptr) {
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    zip_source_free(source);
    if (reader.slot) return Fail(local(fmt::format("could not read the download ({})", *reader.slot)));
    return Fail(download_fault(fmt::format("{} ({})", fault_words, text)));
  }
  zip_error_fini(&error);
  return zip;
}

// Same precedence as in open_archive: a remembered system read error outranks the libzip message.
UnpackError archive_fault(const DownloadReader& reader, std::string message) {
  if (reader.slot) return local(fmt::format("could not read the download ({})", *reader.slot));
  return download_fault(std::move(message));
}

bool make_folders(const std::filesystem::path& folder, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    error = basics::os_error_text(ec.value());
    return false;
  }
  return true;
}

struct UnpackEntry {
  std::string name;
  bool is_folder = false;
  std::uint64_t size = 0;
  // Set only when the entry was made on Unix and any of its execute bits is set.
  bool program = false;  // made on Unix with an execute bit
};

}  // namespace

std::expected<std::filesystem::path, UnpackError> unpack_download(
    const std::filesystem::path& download, const std::filesystem::path& unpack_folder,
    const std::function<void(std::uint64_t, std::uint64_t)>& progress) {
  DownloadReader reader;
  // The guard finishes reader.error on every return path, including early failures.
  zip_error_init(&reader.error);
  struct ErrorFini {
    zip_error_t* e;
    ~ErrorFini() { zip_error_fini(e); }
  } fini{&reader.error};
  Fd file{::open(download.c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.fd < 0) return Fail(local(fmt::format("could not open the download ({})", basics::os_error_text(errno))));
  struct stat st {};
  if (::fstat(file.fd, &st) != 0) {
    return Fail(local(fmt::format("could not read the download ({})", basics::os_error_text(errno))));
  }
  reader.fd = file.fd;
  // The reader serves exactly this many bytes, as fstat reported them.
  reader.size = static_cast<std::uint64_t>(st.st_size);

  auto opened = open_archive(reader, false, "the download is not a package");
  if (!opened) return Fail(opened.error());
  Archive archive{*opened};

  const zip_int64_t count = zip_get_num_entries(archive.zip, 0);
  // A negative count, which means a libzip error, is refused along with zero entries and more than
  // 100000 entries.
  if (count <= 0 || static_cast<std::uint64_t>(count) > max_entries) {
    return Fail(download_fault("the download has no entries or too many"));
  }
  const auto entries = static_cast<std::uint64_t>(count);
  {
    std::string error;
    if (!make_folders(unpack_folder, error)) {
      return Fail(local(fmt::format("could not make the unpack folder ({})", error)));
    }
  }

  // Every local header against its central entry, before any name is
  // trusted; this reading of the archive is the one used from here on.
  {
    // The first archive is discarded and replaced. Every name and size below comes from the
    // reading that checked local headers against the central directory.
    auto checked = open_archive(reader, true, "the download is damaged");
    if (!checked) return Fail(checked.error());
    zip_discard(archive.zip);
    archive.zip = *checked;
  }

  // The prefix is lowercased so entries under the top folder match in any case. The folder's own
  // entry must match it exactly.
  const std::string top_prefix = format::ascii_lower(std::string(package_top_folder) + "/");
  std::unordered_set<std::string> names;
  names.reserve(entries);
  std::vector<UnpackEntry> accepted;
  accepted.reserve(entries);
  std::uint64_t total = 0;
  for (std::uint64_t i = 0; i < entries; ++i) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive.zip, i, ZIP_FL_ENC_GUESS, &stat) != 0 || (stat.valid & ZIP_STAT_NAME) == 0 ||
        (stat.valid & ZIP_STAT_SIZE) == 0) {
      return Fail(archive_fault(reader, fmt::format("the download is damaged ({})", zip_strerror(archive.zip))));
    }
    // Backslashes become slashes and trailing slashes are dropped. For example, a raw name
    // "Top\a\" becomes "Top/a". The raw form is kept to tell folders apart later.
    const std::string raw = stat.name;
    std::string name = raw;
    for (char& c : name) {
      if (c == '\\') c = '/';
    }
    while (!name.empty() && name.back() == '/') name.pop_back();

    const bool top_itself = name == package_top_folder;
    const bool under_top = name.size() >= top_prefix.size() &&
                           format::ascii_lower(std::string_view(name).substr(0, top_prefix.size())) == top_prefix;
    if (!top_itself && !under_top) return Fail(download_fault("the download has an unexpected top folder"));
    if (auto ok = format::check_package_path(name); !ok) return Fail(download_fault(ok.error()));

    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive.zip, i, 0, &opsys, &attributes) != 0) {
      return Fail(archive_fault(reader, fmt::format("the download is damaged ({})", zip_strerror(archive.zip))));
    }
    // For entries made on Unix, the upper 16 bits hold the Unix mode. File type 0xA000 there is a
    // symbolic link.
    const std::uint32_t unix_mode = attributes >> 16;
    const bool made_on_unix = opsys == ZIP_OPSYS_UNIX;
    if (attributes != 0 && made_on_unix && (unix_mode & 0xF000) == 0xA000) {
      return Fail(download_fault(fmt::format("the download holds a link: {}", excerpt(name))));
    }
    // Names are compared lowercased, so "A/b" and "a/B" count as the same entry.
    if (!names.insert(format::ascii_lower(name)).second) {
      return Fail(download_fault(fmt::format("the download names {} twice", excerpt(name))));
    }
    // The addition saturates at the maximum, so a huge declared size cannot wrap the total back
    // under the cap.
    total = stat.size > std::numeric_limits<std::uint64_t>::max() - total ? std::numeric_limits<std::uint64_t>::max()
                                                                          : total + stat.size;
    if (stat.size > max_entry_size || total > max_total_size) {
      return Fail(download_fault("the download is larger than a package may be"));
    }
    const bool is_folder = !raw.empty() && (raw.back() == '/' || raw.back() == '\\');
    accepted.push_back(UnpackEntry{std::move(name), is_folder, stat.size, made_on_unix && (unix_mode & 0111) != 0});
  }

  std::vector<char> buffer(copy_buffer_size);
  // Every archive entry was either pushed or made the loop above return. So accepted[i] is archive
  // entry i, and zip_fopen_index can use i directly.
  for (std::uint64_t i = 0; i < accepted.size(); ++i) {
    const UnpackEntry& entry = accepted[i];
    auto path = format::resolve_package_path(unpack_folder, entry.name);
    if (!path) return Fail(local(path.error()));
    if (entry.is_folder) {
      std::string error;
      if (!make_folders(*path, error)) {
        return Fail(local(fmt::format("could not make {} ({})", excerpt(entry.name), error)));
      }
    } else {
      std::string error;
      if (path->has_parent_path() && !make_folders(path->parent_path(), error)) {
        return Fail(local(fmt::format("could not make a folder for {} ({})", excerpt(entry.name), error)));
      }
      // Once more, so that no link made meanwhile is followed.
      path = format::resolve_package_path(unpack_folder, entry.name);
      if (!path) return Fail(local(path.error()));

      zip_stat_t stat;
      zip_stat_init(&stat);
      // Stat is read again without name flags, to get the compression and encryption fields
      // checked next.
      if (zip_stat_index(archive.zip, i, 0, &stat) != 0) {
        return Fail(archive_fault(reader, fmt::format("the download is damaged ({})", zip_strerror(archive.zip))));
      }
      // Only what a package may use: stored or deflated, never encrypted.
      if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE) {
        return Fail(download_fault("the download is damaged (an entry is encrypted)"));
      }
      if (!(stat.valid & ZIP_STAT_COMP_METHOD) ||
          (stat.comp_method != ZIP_CM_STORE && stat.comp_method != ZIP_CM_DEFLATE)) {
        return Fail(download_fault("the download is damaged (an entry uses an unsupported compression method)"));
      }
      FileCloser source{zip_fopen_index(archive.zip, i, 0)};
      if (source.file == nullptr) {
        return Fail(archive_fault(reader, fmt::format("the download is damaged ({})", zip_strerror(archive.zip))));
      }
      // O_EXCL fails if anything already exists at the path. O_NOFOLLOW refuses a link as the last
      // component.
      Fd out{::open(path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, entry.program ? 0755 : 0644)};
      if (out.fd < 0) {
        return Fail(local(fmt::format("could not write {} ({})", excerpt(entry.name), basics::os_error_text(errno))));
      }
      std::uint64_t written = 0;
      while (true) {
        const zip_int64_t n = zip_fread(source.file, buffer.data(), buffer.size());
        if (n < 0) {
          // The reader's own size check meets content that ends early.
          const zip_error_t* error = zip_file_get_error(source.file);
          // If libzip reports an inconsistency, the system gave no error, and fewer bytes than
          // declared have arrived, the entry was cut short.
          if (!reader.slot && zip_error_code_zip(error) == ZIP_ER_INCONS && written < entry.size) {
            return Fail(download_fault("an entry is cut short"));
          }
          return Fail(archive_fault(reader, fmt::format("the download is damaged at {} ({})", excerpt(entry.name),
                                                        zip_file_strerror(source.file))));
        }
        if (n == 0) break;
        written += static_cast<std::uint64_t>(n);
        // Reading stops as soon as an entry yields more than its declared size. Nothing past that
        // size is written.
        if (written > entry.size) return Fail(download_fault("an entry unpacks beyond its declared size"));
        const char* at = buffer.data();
        std::size_t left = static_cast<std::size_t>(n);
        // Partial writes continue from where they stopped. A write returning 0 is reported as a
        // failed whole-buffer write.
        while (left > 0) {
          const ssize_t w = ::write(out.fd, at, left);
          if (w < 0 && errno == EINTR) continue;
          if (w <= 0) {
            const int err = w < 0 ? errno : EIO;
            return Fail(local(fmt::format("could not write {} ({})", excerpt(entry.name),
                                          w < 0 ? basics::os_error_text(err) : std::string("failed to write whole buffer"))));
          }
          at += w;
          left -= static_cast<std::size_t>(w);
        }
      }
      // Catches a stream that ended cleanly but early.
      if (written != entry.size) return Fail(download_fault("an entry is cut short"));
      // The umask may have taken execute bits the package asked for.
      if (entry.program) ::fchmod(out.fd, 0755);
    }
    const std::uint64_t done = i + 1;
    // Reports after every 50th entry and after the last one. Folder entries count as well.
    if (progress && (done == accepted.size() || done % 50 == 0)) progress(done, accepted.size());
  }

  std::filesystem::path folder = unpack_folder / std::string(package_top_folder);
  struct stat top {};
  // lstat refuses a link standing in for the top folder. The package folder must be a real
  // directory.
  if (::lstat(folder.c_str(), &top) != 0 || !S_ISDIR(top.st_mode)) {
    return Fail(download_fault("the download has no package folder"));
  }
  return folder;
}

// stat follows links to get the size, and lstat finds the link itself. A missing path is a
// download fault, and other stat errors are local. A folder, a link, or a file over limit is a
// download fault.
std::expected<std::string, UnpackError> read_download_small_file(const std::filesystem::path& path, std::size_t limit) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    const int err = errno;
    if (err == ENOENT || err == ENOTDIR) return Fail(download_fault(fmt::format("the download has no '{}'", path.string())));
    return Fail(local(fmt::format("could not look at '{}' ({})", path.string(), basics::os_error_text(err))));
  }
  struct stat own {};
  const bool link = ::lstat(path.c_str(), &own) == 0 && S_ISLNK(own.st_mode);
  if (S_ISDIR(st.st_mode) || link || static_cast<std::uint64_t>(st.st_size) > limit) {
    return Fail(download_fault(fmt::format("the download's '{}' is not a small file", path.string())));
  }
  // Reading goes through read_file_limited, and any error it gives is reported as local.
  auto bytes = read_file_limited(path, limit);
  if (!bytes) return Fail(local(bytes.error()));
  return std::move(*bytes);
}

// A missing path, a folder or a link counts as 0 bytes. Only other stat errors fail.
std::expected<std::uint64_t, UnpackError> existing_package_file_size(const std::filesystem::path& folder,
                                                                     std::string_view relative_path) {
  auto path = format::resolve_package_path(folder, relative_path);
  if (!path) return Fail(local(path.error()));
  struct stat st {};
  if (::stat(path->c_str(), &st) != 0) {
    const int err = errno;
    if (err == ENOENT || err == ENOTDIR) return 0;
    return Fail(local(fmt::format("could not look at '{}' ({})", path->string(), basics::os_error_text(err))));
  }
  struct stat own {};
  if (S_ISDIR(st.st_mode) || (::lstat(path->c_str(), &own) == 0 && S_ISLNK(own.st_mode))) return 0;
  return static_cast<std::uint64_t>(st.st_size);
}

// Saturating sum of: every new entry's declared size, plus the current size in the game folder of
// each new file the download carries (counted once per lowercased path), plus old files that are
// not new, plus the two manifest files. For example, new a (10 declared, 7 on disk) and old b (5
// on disk) give 22 plus the manifests.
std::expected<std::uint64_t, UnpackError> update_bytes_needed(const std::filesystem::path& package_folder,
                                                              const std::filesystem::path& game_folder,
                                                              const std::vector<format::RawEntry>& new_files,
                                                              const std::vector<format::RawEntry>& old_files) {
  std::uint64_t total = 0;
  auto add = [&](std::uint64_t n) {
    total = n > std::numeric_limits<std::uint64_t>::max() - total ? std::numeric_limits<std::uint64_t>::max() : total + n;
  };
  std::unordered_set<std::string> new_paths;
  for (const format::RawEntry& e : new_files) new_paths.insert(format::ascii_lower(e.path));
  std::unordered_set<std::string> counted;
  for (const format::RawEntry& e : new_files) {
    add(e.size);
    auto in_package = format::resolve_package_path(package_folder, e.path);
    if (!in_package) return Fail(local(in_package.error()));
    struct stat st {};
    // A new file missing from the download adds only its declared size.
    if (::stat(in_package->c_str(), &st) != 0) continue;  // the download does not carry it
    if (!counted.insert(format::ascii_lower(e.path)).second) continue;
    auto size = existing_package_file_size(game_folder, e.path);
    if (!size) return Fail(size.error());
    add(*size);
  }
  for (const format::RawEntry& e : old_files) {
    const std::string lower = format::ascii_lower(e.path);
    // Old files whose path is also a new path are skipped, and repeated old entries are counted
    // once.
    if (new_paths.contains(lower) || counted.contains(lower)) continue;
    counted.insert(lower);
    auto size = existing_package_file_size(game_folder, e.path);
    if (!size) return Fail(size.error());
    add(*size);
  }
  for (std::string_view name : {"package-manifest.json", "package-manifest.sig"}) {
    auto size = existing_package_file_size(game_folder, name);
    if (!size) return Fail(size.error());
    add(*size);
  }
  return total;
}

// A refused publication is treated as a fault of the download, not a local fault.
UnpackError publication_refused_error() { return download_fault("Publication identity or lineage was refused"); }

// Folder and copy failures are local. They carry the system's error text.
UnpackError folder_error(std::string_view system_error) {
  return local(fmt::format("could not make a folder ({})", system_error));
}

UnpackError copy_error(std::string_view name, std::string_view system_error) {
  return local(fmt::format("could not copy {} ({})", excerpt(name), system_error));
}

}  // namespace brusk::package
