#pragma once
// The update lock, the recovery journal and the staging files through which
// game files are replaced, and the recovery that puts a game folder right
// after an interrupted update.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "format/manifest.h"
#include "platform/file_lock.h"

namespace brusk::update {

inline constexpr std::string_view kUpdateLockName = "update.lock";
inline constexpr std::string_view kRecoveryFolderName = "update-recovery";
inline constexpr std::string_view kJournalName = "journal.json";
inline constexpr std::string_view kCommittedName = "committed";
// Left in the game folder when a recovery could not put every file back: the
// files then need a full check before the game is trusted again.
inline constexpr std::string_view kCheckNeededName = "update-check-needed";
inline constexpr std::size_t kJournalLimit = 67108864;

inline constexpr std::string_view kBeingUpdatedText =
    "the game is being updated right now; wait until that has finished";

struct JournalFile {
  std::string path;
  bool existed = false;
  std::optional<std::uint64_t> size;  // present exactly when existed
  bool operator==(const JournalFile&) const = default;
};

struct Journal {
  std::uint32_t schema_version = 1;
  std::string phase = "prepared";
  std::vector<JournalFile> files;
  // The folders the apply makes for new files, outermost first; a roll-back
  // removes them again when they are empty. Written only when there are any.
  std::vector<std::string> folders;
  bool operator==(const Journal&) const = default;
};

// Pretty JSON, two spaces, no line end after the closing brace.
std::string serialize_journal(const Journal& journal);
// The reader's rules; the error is "the update recovery record is not understood".
std::expected<Journal, std::string> parse_journal(std::string_view bytes);

// The held update lock (closing it, or the end of the process, frees it).
struct UpdateLock {
  platform::FileLock lock;
};

// Takes update.lock inside the game folder. Only another holder gives the
// "being updated" text; any other failure names what failed.
std::expected<UpdateLock, std::string> refuse_while_updating(const std::filesystem::path& game_folder);

// Puts an interrupted update right; true when a recovery folder was found.
std::expected<bool, std::string> recover_update(const std::filesystem::path& game_folder);
// The silent variant: only when a recovery folder is there, under the lock.
void recover_if_interrupted(const std::filesystem::path& game_folder);
// The same, telling what came of it: true when an interrupted update was put
// right, false when there was nothing to put right, or the text of what
// stood in the way (the lock held by another, a record not understood).
std::expected<bool, std::string> put_right_if_interrupted(const std::filesystem::path& game_folder);
std::expected<void, std::string> remove_recovery_folder(const std::filesystem::path& game_folder);

// True while the marker of an incomplete recovery is in the folder.
bool files_need_full_check(const std::filesystem::path& game_folder);
// Removes that marker (after the files were checked or replaced whole).
void clear_full_check_mark(const std::filesystem::path& game_folder);

std::expected<void, std::string> write_journal(const std::filesystem::path& recovery_folder, const Journal& journal);

struct ExpectedContent {
  std::uint64_t size = 0;
  std::string sha256;
};

// Copies the source to "{target}.kbt-update.tmp", flushes it, optionally
// checks it again, and renames it over the target. The copy keeps the
// source's permission bits (programs stay runnable).
std::expected<void, std::string> install_checked_file(const std::filesystem::path& source,
                                                      const std::filesystem::path& target,
                                                      const std::optional<ExpectedContent>& expected);
// Bytes to a file through its staging file.
std::expected<void, std::string> write_staged_file(const std::filesystem::path& target, std::string_view bytes);
// Copies a game file to its backup and flushes it; the bytes copied.
std::expected<std::uint64_t, std::string> back_up_file(const std::filesystem::path& game_file,
                                                       const std::filesystem::path& backup);

// The step callback of an apply: 0 go on, 1 fail, anything else halt.
using StepCallback = std::function<std::uint8_t(std::string_view step)>;
enum class Checkpoint : std::uint8_t { GoOn, Halt };
std::expected<Checkpoint, std::string> apply_checkpoint(const StepCallback& callback, std::string_view step);

void without_version_txt(std::vector<std::string>& paths);
std::unordered_map<std::string, format::RawEntry> index_by_lower_path(const std::vector<format::RawEntry>& entries);

// Copies a file whole to a new file with the given permission bits, flushed
// to disk; the bytes copied. Shared by the staging and backup copies.
std::expected<std::uint64_t, std::string> copy_file_flushed(const std::filesystem::path& source,
                                                            const std::filesystem::path& target);

}  // namespace brusk::update
