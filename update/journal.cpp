/*
 * Keeps a recovery record that lets a game folder survive an interrupted update. A JSON journal in
 * the recovery folder lists each file an update touches, whether it existed before and its old
 * size, plus the folders the update creates. Files are replaced by copying into a staging path
 * beside the target, flushing it, optionally re-checking size and digest, and renaming it over the
 * target; backups are flushed copies made the same way. recover_update reads the journal under the
 * update lock and rolls back only a "prepared" update with no committed marker. In either phase it
 * then deletes the recovery folder, journal first.
 */
#include "update/journal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "brusk-basics/activity_log.h"
#include "brusk-basics/files.h"
#include "brusk-basics/io_error.h"
#include "brusk-basics/strict_json.h"
#include "format/package_path.h"
#include "format/version.h"
#include "package/files.h"
#include "package/release.h"
#include "brusk-basics/files.h"

namespace brusk::update {
namespace fs = std::filesystem;

namespace {

using basics::JsonField;
using basics::JsonValue;
using basics::JsonWalk;

// nlohmann's dump yields a quoted, escaped JSON string literal, so paths holding quotes or control
// characters still give valid JSON.
std::string json_quoted(std::string_view text) { return nlohmann::json(std::string(text)).dump(); }

// Shortens paths shown in messages, with a limit of 200 passed to format::text_excerpt.
std::string excerpt(std::string_view path) { return format::text_excerpt(path, 200); }

std::string errno_text(int err) { return basics::os_error_text(err); }

// lstat: 0 missing, 1 plain file, 2 folder, 3 anything else (a link); -1 look-up failed.
int kind_no_follow(const fs::path& p) {
  struct stat st {};
  // ENOTDIR counts as missing because a component of the path is not a folder, so the entry cannot
  // exist. Other failures, such as EACCES, give -1.
  if (::lstat(p.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR ? 0 : -1;
  if (S_ISREG(st.st_mode)) return 1;
  if (S_ISDIR(st.st_mode)) return 2;
  return 3;
}

// lstat does not follow links, so a dangling link also counts as present.
bool exists_no_follow(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0;
}

// A failed flush of the parent folder is ignored. The flush is what makes a preceding rename or
// unlink durable.
void sync_parent(const fs::path& p) { (void)basics::fsync_folder(p.parent_path()); }

// The position in each array is the field index that the parse_journal callbacks switch on (0 to
// 3, and 0 to 2). The two fields flagged false, folders and size, are the ones serialize_journal
// may leave out.
constexpr std::array<JsonField, 4> journal_fields{
    {{"schemaVersion", true}, {"phase", true}, {"files", true}, {"folders", false}}};
constexpr std::array<JsonField, 3> entry_fields{{{"path", true}, {"existed", true}, {"size", false}}};

// Folders under `folder` (no links: the caller's walk refused them), deepest first.
void folders_bottom_up(const fs::path& folder, std::vector<fs::path>& out) {
  // Post-order: children are pushed before their parent, so a/b/c gives c, b, a, and rmdir in that
  // order empties inner folders first. A folder that cannot be opened is still pushed.
  DIR* dir = ::opendir(folder.c_str());
  if (dir != nullptr) {
    while (const dirent* e = ::readdir(dir)) {
      std::string_view name = e->d_name;
      if (name == "." || name == "..") continue;
      fs::path child = folder / std::string(name);
      // kind_no_follow uses lstat, so a link to a folder is never descended.
      if (kind_no_follow(child) == 2) folders_bottom_up(child, out);
    }
    ::closedir(dir);
  }
  out.push_back(folder);
}

}  // namespace

// Builds the text by hand so the layout is fixed. "files" is always written, as [] when empty;
// "size" only when set; "folders" only when non-empty. A file "a" that existed with size 5 gives
// "path": "a", "existed": true, "size": 5 on three lines.
std::string serialize_journal(const Journal& journal) {
  std::string out = "{\n";
  out += fmt::format("  \"schemaVersion\": {},\n", journal.schema_version);
  out += fmt::format("  \"phase\": {},\n", json_quoted(journal.phase));
  if (journal.files.empty()) {
    out += "  \"files\": []";
  } else {
    out += "  \"files\": [\n";
    for (std::size_t i = 0; i < journal.files.size(); ++i) {
      const JournalFile& f = journal.files[i];
      out += "    {\n";
      out += fmt::format("      \"path\": {},\n", json_quoted(f.path));
      out += fmt::format("      \"existed\": {}", f.existed ? "true" : "false");
      if (f.size) out += fmt::format(",\n      \"size\": {}", *f.size);
      out += "\n    }";
      // A comma follows every array item except the last.
      out += i + 1 < journal.files.size() ? ",\n" : "\n";
    }
    out += "  ]";
  }
  if (!journal.folders.empty()) {
    out += ",\n  \"folders\": [\n";
    for (std::size_t i = 0; i < journal.folders.size(); ++i) {
      out += "    " + json_quoted(journal.folders[i]);
      out += i + 1 < journal.folders.size() ? ",\n" : "\n";
    }
    out += "  ]";
  }
  out += "\n}";
  return out;
}

// A leading byte order mark and unknown keys are skipped. Any walk error, including a missing
// required field or a wrong type, ends in the single error text below.
std::expected<Journal, std::string> parse_journal(std::string_view bytes) {
  basics::JsonReadOptions options;
  options.byte_order_mark = basics::ByteOrderMark::skip;
  const basics::JsonDocument document = basics::read_json_document(bytes, options);
  JsonWalk walk(document);
  Journal journal;
  journal.files.clear();
  walk.record(
      document.root, "struct Journal", journal_fields,
      [&](std::size_t field, const JsonValue& v) {
        switch (field) {
          case 0:
            // Values above 32 bits are rejected rather than truncated.
            if (auto n = walk.unsigned_integer(v, 0xFFFFFFFFu, "u32")) journal.schema_version = static_cast<std::uint32_t>(*n);
            break;
          case 1:
            if (auto s = walk.string(v)) journal.phase = *s;
            break;
          case 2:
            walk.array(v, "a sequence", [&](const JsonValue& item) {
              JournalFile file;
              walk.record(
                  item, "struct JournalFile", entry_fields,
                  [&](std::size_t f, const JsonValue& fv) {
                    if (f == 0) {
                      if (auto s = walk.string(fv)) file.path = *s;
                    } else if (f == 1) {
                      if (auto b = walk.boolean(fv)) file.existed = *b;
                    } else if (!fv.is_null() || !fv.complete) {
                      if (auto n = walk.unsigned_integer(fv, 0xFFFFFFFFFFFFFFFFull, "u64")) file.size = *n;
                    }
                  },
                  basics::UnknownKeys::skip, true);
              // An entry is kept only while the walk is still sound; otherwise the failure
              // surfaces at the check below.
              if (walk.ok()) journal.files.push_back(std::move(file));
            });
            break;
          case 3:
            walk.array(v, "a sequence", [&](const JsonValue& item) {
              if (auto folder = walk.string(item)) journal.folders.push_back(std::move(*folder));
            });
            break;
        }
      },
      basics::UnknownKeys::skip, true);
  if (walk.error() || !walk.ok()) return std::unexpected(std::string("the update recovery record is not understood"));
  return journal;
}

// Creates the game folder first so the lock file can be made inside it. The zero timeout means
// another holder is reported at once, with kBeingUpdatedText, instead of being waited for.
std::expected<UpdateLock, std::string> refuse_while_updating(const fs::path& game_folder) {
  std::error_code ec;
  fs::create_directories(game_folder, ec);
  if (ec) return std::unexpected(fmt::format("could not make the game folder ({})", errno_text(ec.value())));
  auto path = format::resolve_package_path(game_folder, kUpdateLockName);
  if (!path) return std::unexpected(path.error());
  auto lock = platform::FileLock::acquire(*path, std::chrono::milliseconds(0));
  if (!lock) {
    if (lock.error() == std::errc::resource_unavailable_try_again) return std::unexpected(std::string(kBeingUpdatedText));
    return std::unexpected(fmt::format("could not open the update lock ({})", errno_text(lock.error().value())));
  }
  return UpdateLock{std::move(*lock)};
}

// The size limit of size_t(-1) places no cap on the walk. Order of removal: the journal, then the
// committed marker, then every other file, then the folders innermost first, and finally a flush
// of the game folder.
std::expected<void, std::string> remove_recovery_folder(const fs::path& game_folder) {
  auto folder = format::resolve_package_path(game_folder, kRecoveryFolderName);
  if (!folder) return std::unexpected(folder.error());
  if (!exists_no_follow(*folder)) return {};
  auto files = package::walk_package_files(*folder, static_cast<std::size_t>(-1));
  if (!files) return std::unexpected(files.error());
  auto remove_one = [&](std::string_view relative) -> std::expected<void, std::string> {
    auto path = format::resolve_package_path(*folder, relative);
    if (!path) return std::unexpected(path.error());
    // ENOENT is tolerated so that repeating a half-finished clean-up still succeeds.
    if (::unlink(path->c_str()) != 0 && errno != ENOENT) {
      return std::unexpected(fmt::format("could not clean up ({})", errno_text(errno)));
    }
    return {};
  };
  // The journal goes first, and for good: a folder whose journal is gone is
  // only removed by a later recovery, never rolled back from backups that
  // this clean-up may already have deleted.
  for (std::string_view first : {kJournalName, kCommittedName}) {
    // Each of the two names is looked up in the full listing. The folder is flushed after each
    // removal so the removal is on disk before any backup goes.
    for (const std::string& f : *files) {
      if (f == first) {
        if (auto r = remove_one(f); !r) return r;
        (void)basics::fsync_folder(*folder);
      }
    }
  }
  for (const std::string& f : *files) {
    if (f == kJournalName || f == kCommittedName) continue;
    if (auto r = remove_one(f); !r) return r;
  }
  std::vector<fs::path> folders;
  // The list ends with the recovery folder itself, so the last rmdir removes it.
  folders_bottom_up(*folder, folders);
  for (const fs::path& f : folders) {
    if (::rmdir(f.c_str()) != 0 && errno != ENOENT) {
      return std::unexpected(fmt::format("could not clean up ({})", errno_text(errno)));
    }
  }
  sync_parent(*folder);
  return {};
}

bool files_need_full_check(const fs::path& game_folder) {
  return exists_no_follow(game_folder / std::string(kCheckNeededName));
}

void clear_full_check_mark(const fs::path& game_folder) {
  (void)basics::remove_file_if_present(game_folder / std::string(kCheckNeededName));
}

// Returns false only when there is no recovery folder. Every path in the record is validated
// before anything is touched, so a bad record leaves the folder as it was.
std::expected<bool, std::string> recover_update(const fs::path& game_folder) {
  auto recovery = format::resolve_package_path(game_folder, kRecoveryFolderName);
  if (!recovery) return std::unexpected(recovery.error());
  if (!exists_no_follow(*recovery)) return false;

  const fs::path journal_path = *recovery / std::string(kJournalName);
  struct stat st {};
  // Without a regular journal file there is nothing to roll back from, so the folder is only
  // removed.
  if (::stat(journal_path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    if (auto r = remove_recovery_folder(game_folder); !r) return std::unexpected(r.error());
    return true;
  }
  auto bytes = package::read_file_limited(journal_path, kJournalLimit);
  if (!bytes) return std::unexpected(bytes.error());
  auto journal = parse_journal(*bytes);
  if (!journal) return std::unexpected(journal.error());
  // Only schema 1 and the two known phases are acted on; any other value leaves the recovery
  // folder untouched.
  if (journal->schema_version != 1 || (journal->phase != "prepared" && journal->phase != "committed")) {
    return std::unexpected(std::string("the update recovery record has an unknown format"));
  }
  for (const JournalFile& f : journal->files) {
    if (format::is_kept_player_file(f.path) || !format::is_ascii_without_tilde(f.path)) {
      return std::unexpected(
          fmt::format("the recovery record names a player's own file ({}); nothing was changed", excerpt(f.path)));
    }
    auto target = format::resolve_package_path(game_folder, f.path);
    if (!target) return std::unexpected(target.error());
  }
  for (const std::string& folder : journal->folders) {
    if (!format::is_ascii_without_tilde(folder)) {
      return std::unexpected(
          fmt::format("the recovery record names a player's own file ({}); nothing was changed", excerpt(folder)));
    }
    auto target = format::resolve_package_path(game_folder, folder);
    if (!target) return std::unexpected(target.error());
  }

  // A half-copied file of an interrupted install goes first: it would keep a
  // folder the update made from being taken away again.
  for (const JournalFile& f : journal->files) {
    auto target = format::resolve_package_path(game_folder, f.path);
    if (!target) return std::unexpected(target.error());
    const fs::path staging = basics::update_temp_path(*target);
    if (kind_no_follow(staging) == 1) ::unlink(staging.c_str());
  }

  // A "committed" phase, or the committed marker file, means the new files are kept. In that case
  // only the staging files and the recovery folder go.
  const bool roll_back = journal->phase == "prepared" && !exists_no_follow(*recovery / std::string(kCommittedName));
  if (roll_back) {
    std::vector<std::string> passed_over;
    for (const JournalFile& f : journal->files) {
      auto target = format::resolve_package_path(game_folder, f.path);
      if (!target) return std::unexpected(target.error());
      if (f.existed) {
        auto backup = format::resolve_package_path(*recovery, f.path);
        if (!backup) return std::unexpected(backup.error());
        struct stat bst {};
        // A backup is usable only as a regular file whose size matches the recorded size, when a
        // size was recorded. For example, a recorded size of 5 against a 3-byte backup puts the
        // file on the passed-over list.
        const bool usable = ::stat(backup->c_str(), &bst) == 0 && S_ISREG(bst.st_mode) &&
                            (!f.size || static_cast<std::uint64_t>(bst.st_size) == *f.size);
        if (usable) {
          // Restores without a content check, through the same staging-and-rename path as an
          // install.
          if (auto r = install_checked_file(*backup, *target, std::nullopt); !r) return std::unexpected(r.error());
        } else {
          passed_over.push_back(f.path);
        }
      } else if (kind_no_follow(*target) == 1) {
        if (::unlink(target->c_str()) != 0 && errno != ENOENT) {
          return std::unexpected(fmt::format("could not undo '{}' ({})", excerpt(f.path), errno_text(errno)));
        }
      }
    }
    // The folders the apply made go again, innermost first, once their new
    // files are gone; one that holds anything else stays, and so do the
    // player's own folders.
    for (auto it = journal->folders.rbegin(); it != journal->folders.rend(); ++it) {
      // Iterating in reverse over the outermost-first list gives innermost first. rmdir fails on a
      // non-empty folder, and that failure is ignored.
      if (format::is_kept_player_file(*it)) continue;
      auto folder = format::resolve_package_path(game_folder, *it);
      if (!folder) return std::unexpected(folder.error());
      if (kind_no_follow(*folder) == 2) (void)::rmdir(folder->c_str());
    }
    if (!passed_over.empty()) {
      // The folder is neither release whole: say so and have the files
      // checked in full before they are trusted again.
      (void)basics::save_file_atomic(game_folder / std::string(kCheckNeededName), "1");
      for (const std::string& p : passed_over) {
        basics::log_activity(fmt::format(
            "Update recovery could not put back '{}': its backup is unusable; the game files need a full check",
            excerpt(p)));
      }
    }
  }
  if (auto r = remove_recovery_folder(game_folder); !r) return std::unexpected(r.error());
  return true;
}

std::expected<bool, std::string> put_right_if_interrupted(const fs::path& game_folder) {
  // The cheap existence check keeps the lock untouched when there is nothing to recover. The lock
  // is held until this function returns.
  if (!exists_no_follow(game_folder / std::string(kRecoveryFolderName))) return false;
  auto lock = refuse_while_updating(game_folder);
  if (!lock) return std::unexpected(lock.error());
  return recover_update(game_folder);
}

// Any failure, including a lock held by another process, is dropped.
void recover_if_interrupted(const fs::path& game_folder) { (void)put_right_if_interrupted(game_folder); }

std::expected<void, std::string> write_journal(const fs::path& recovery_folder, const Journal& journal) {
  // Saved atomically, so a crash leaves either the old journal or the new one, never a partial
  // one.
  return basics::save_file_atomic(recovery_folder / std::string(kJournalName), serialize_journal(journal));
}

// The target is opened with O_NOFOLLOW, so a link at the target is refused. O_TRUNC overwrites an
// existing file. Only the 0777 permission bits of the source are carried over.
std::expected<std::uint64_t, std::string> copy_file_flushed(const fs::path& source, const fs::path& target) {
  int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return std::unexpected(errno_text(errno));
  struct stat st {};
  if (::fstat(in, &st) != 0) {
    const int err = errno;
    ::close(in);
    return std::unexpected(errno_text(err));
  }
  const mode_t mode = st.st_mode & 0777;
  int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, mode);
  if (out < 0) {
    const int err = errno;
    ::close(in);
    return std::unexpected(errno_text(err));
  }
  auto fail = [&](int err) -> std::expected<std::uint64_t, std::string> {
    ::close(in);
    ::close(out);
    return std::unexpected(errno_text(err));
  };
  std::vector<char> buffer(1 << 16);
  std::uint64_t total = 0;
  for (;;) {
    ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0) {
      // Interrupted reads and writes are retried.
      if (errno == EINTR) continue;
      return fail(errno);
    }
    if (n == 0) break;
    std::size_t done = 0;
    while (done < static_cast<std::size_t>(n)) {
      ssize_t w = ::write(out, buffer.data() + done, static_cast<std::size_t>(n) - done);
      if (w < 0) {
        if (errno == EINTR) continue;
        return fail(errno);
      }
      // A write of zero bytes is reported as EIO so the loop cannot spin forever.
      if (w == 0) return fail(EIO);
      done += static_cast<std::size_t>(w);
    }
    total += static_cast<std::uint64_t>(n);
  }
  // The creation mode is filtered by the umask; programs must stay runnable.
  if (::fchmod(out, mode) != 0) return fail(errno);
  // The data reaches disk before the caller renames the file or relies on it as a backup.
  if (::fsync(out) != 0) return fail(errno);
  ::close(in);
  // The result of close is checked because it can report delayed write errors.
  if (::close(out) != 0) return std::unexpected(errno_text(errno));
  return total;
}

std::expected<void, std::string> install_checked_file(const fs::path& source, const fs::path& target,
                                                      const std::optional<ExpectedContent>& expected) {
  // Order: refuse a linked source or staging file, make the parent folders, clear old staging,
  // copy, optionally check, rename, and flush the parent. Every failure after the copy starts
  // deletes the staging file.
  if (kind_no_follow(source) == 3) return std::unexpected(std::string("linked update file refused"));
  const fs::path staging = basics::update_temp_path(target);
  if (basics::is_link(staging)) return std::unexpected(std::string("linked update staging file refused"));
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);
  if (ec) return std::unexpected(fmt::format("could not make a folder ({})", errno_text(ec.value())));
  auto fail = [&](const std::string& error) -> std::expected<void, std::string> {
    ::unlink(staging.c_str());
    return std::unexpected(fmt::format("could not replace a game file ({})", error));
  };
  if (auto r = basics::remove_file_if_present(staging); !r) return fail(r.error().message());
  auto copied = copy_file_flushed(source, staging);
  if (!copied) return fail(copied.error());
  if (expected) {
    // Re-reading the staged copy catches a source that changed after it was checked earlier.
    auto same = package::file_matches(staging, expected->size, expected->sha256);
    if (!same) {
      ::unlink(staging.c_str());
      return std::unexpected(same.error());
    }
    if (!*same) {
      ::unlink(staging.c_str());
      return std::unexpected(
          std::string("a checked update file changed before it was installed; the update was stopped"));
    }
  }
  // rename replaces the target atomically, so readers see either the whole old file or the whole
  // new one.
  if (::rename(staging.c_str(), target.c_str()) != 0) return fail(errno_text(errno));
  sync_parent(target);
  return {};
}

std::expected<void, std::string> write_staged_file(const fs::path& target, std::string_view bytes) {
  const fs::path staging = basics::update_temp_path(target);
  if (basics::is_link(staging)) return std::unexpected(std::string("linked update staging file refused"));
  if (!basics::write_file_atomically(target, staging, bytes)) {
    return std::unexpected(std::string("could not write a game file"));
  }
  return {};
}

std::expected<std::uint64_t, std::string> back_up_file(const fs::path& game_file, const fs::path& backup) {
  auto copied = copy_file_flushed(game_file, backup);
  if (!copied) return std::unexpected(fmt::format("could not back up a game file ({})", copied.error()));
  return *copied;
}

std::expected<Checkpoint, std::string> apply_checkpoint(const StepCallback& callback, std::string_view step) {
  const std::uint8_t answer = callback ? callback(step) : 0;
  if (answer == 0) return Checkpoint::GoOn;
  // For example, a callback answering 1 at step "x" gives the error "stopped at x", an answer of 2
  // gives Halt, and no callback at all gives GoOn.
  if (answer == 1) return std::unexpected(fmt::format("stopped at {}", step));
  return Checkpoint::Halt;
}

void without_version_txt(std::vector<std::string>& paths) {
  // Drops every path equal to version.txt, ignoring case.
  std::erase_if(paths, [](const std::string& p) { return format::eq_name_ignore_case(p, "version.txt"); });
}

std::unordered_map<std::string, format::RawEntry> index_by_lower_path(const std::vector<format::RawEntry>& entries) {
  std::unordered_map<std::string, format::RawEntry> index;
  // Keys are lower-cased paths. A later entry with the same lower-cased path overwrites an earlier
  // one.
  for (const format::RawEntry& e : entries) index[format::ascii_lower(e.path)] = e;
  return index;
}

}  // namespace brusk::update
