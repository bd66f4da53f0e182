/*
 * Installs a signed update package into a game folder so that a failed or interrupted apply can be
 * put back from a recovery folder. replace_game_files takes the update lock, finishes any earlier
 * recovery, then runs apply_verified_package. That function checks the package and release order,
 * plans which files to replace or retire, backs each existing target up, writes the journal,
 * changes the files, writes a commit marker and removes the recovery folder, asking the step
 * callback at each stage whether to go on. A failed apply triggers recovery again, while
 * apply_update and verify_after_update wrap the apply and check the result against the notice.
 */
#include "update/apply.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <unordered_set>

#include <fmt/format.h>

#include "brusk-basics/hex.h"
#include "brusk-basics/io_error.h"
#include "brusk-version/publication.h"
#include "format/package_path.h"
#include "format/policy.h"
#include "format/utf8.h"
#include "format/version.h"
#include "package/files.h"
#include "package/release.h"
#include "package/verify.h"
#include "platform/file_use.h"
#include "update/leftovers.h"
#include "brusk-basics/files.h"

namespace brusk::update {
namespace fs = std::filesystem;

namespace {

using format::ascii_lower;

// Shortens a path for error texts to the limit of 200 given to format::text_excerpt.
std::string excerpt(std::string_view path) { return format::text_excerpt(path, 200); }

// How an apply ended. `committed` tells that every file was in place when a
// later step failed.
struct ApplyFailure {
  std::string text;
  bool committed = false;
};
struct ApplyDone {};
using ApplyOutcome = std::variant<ApplyDone, Halted, ApplyFailure>;

// lstat does not follow links, so a symbolic link, a folder or a missing path all give false.
bool is_plain_file(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// True for any entry at the path, including a link whose target is gone.
bool exists_no_follow(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0;
}

// The folders that installing a new file at `path` will make, outermost
// first, added to `folders` once each.
std::expected<void, std::string> note_missing_folders(const fs::path& game, std::string_view path,
                                                      std::vector<std::string>& folders) {
  // Walks each '/' in turn, so "a/b/c.txt" checks "a" and then "a/b" and never the file itself.
  // Folders that exist, are kept player files or are already noted are skipped.
  for (std::size_t slash = path.find('/'); slash != std::string_view::npos; slash = path.find('/', slash + 1)) {
    const std::string folder(path.substr(0, slash));
    auto resolved = format::resolve_package_path(game, folder);
    if (!resolved) return std::unexpected(resolved.error());
    if (exists_no_follow(*resolved) || format::is_kept_player_file(folder) ||
        std::find(folders.begin(), folders.end(), folder) != folders.end()) {
      continue;
    }
    folders.push_back(folder);
  }
  return {};
}

ApplyOutcome apply_verified_package(const fs::path& package_folder, const fs::path& game,
                                    std::span<const package::TrustedKey> keys, const StepCallback& step,
                                    const ApplyProgress& progress, UpdateSummary& summary) {
  bool committed = false;
  // Captures `committed` by reference, so any failure after the commit marker is written reports
  // committed = true.
  auto fail = [&](std::string text) -> ApplyOutcome { return ApplyFailure{std::move(text), committed}; };
  // Asks the step callback; nothing when the apply goes on.
  auto checkpoint = [&](std::string_view name) -> std::optional<ApplyOutcome> {
    auto answer = apply_checkpoint(step, name);
    if (!answer) return fail(answer.error());
    if (*answer == Checkpoint::Halt) return ApplyOutcome{Halted{}};
    return std::nullopt;
  };
  auto resolve = [](const fs::path& root, std::string_view p) { return format::resolve_package_path(root, p); };

  // The first checkpoint comes before anything is read, so a halt here leaves the folder
  // untouched.
  if (auto o = checkpoint("locked")) return *o;
  auto verified = package::verify_package_folder_text(package_folder, keys);
  if (!verified) return fail(verified.error());
  summary.version = verified->version_text;
  auto installed = package::read_installed_release(game, keys);
  if (!installed) return fail(installed.error());

  const auto& new_publication = verified->manifest.publication;
  // A package without a publication may not replace a publication-scheme install. Its version must
  // not be lower than version.txt: with 1.4 installed, 1.3 is refused, while an equal version
  // passes because the test is strict. An unparseable installed version skips the test.
  if (!new_publication) {
    if (*installed && (*installed)->manifest.publication) {
      return fail("legacy package cannot replace a publication-scheme install");
    }
    auto offered = format::parse_version(verified->version_text);
    if (!offered) return fail("package artifact version is invalid");
    auto have = format::parse_version(read_installed_version(game));
    if (have && *have > *offered) return fail("legacy package rollback refused");
  } else {
    // Reinstalling the exact same signed manifest and publication is allowed even where
    // publication_may_follow would refuse it.
    const bool same_release = *installed && (*installed)->manifest_sha256 == verified->manifest_sha256 &&
                              (*installed)->manifest.publication &&
                              same_publication(*(*installed)->manifest.publication, *new_publication);
    if (!same_release && !version::publication_may_follow(*new_publication, package::release_identity(*installed))) {
      return fail(std::string(version::publication_refused_text));
    }
  }
  if (auto o = checkpoint("checked")) return *o;

  // The plan.
  const auto& new_files = verified->manifest.files;
  // Candidates keep manifest order, then the manifest and signature, then retired files.
  // Lowercased keys make every later lookup ignore ASCII case.
  std::vector<std::string> candidates;
  std::unordered_set<std::string> new_set;
  std::unordered_map<std::string, std::string> new_digests;
  std::optional<std::string> version_path;
  for (const auto& e : new_files) {
    candidates.push_back(e.path);
    new_set.insert(ascii_lower(e.path));
    new_digests[ascii_lower(e.path)] = e.sha256;
    if (format::eq_name_ignore_case(e.path, "version.txt")) version_path = e.path;
  }
  candidates.emplace_back("package-manifest.json");
  candidates.emplace_back("package-manifest.sig");
  // Listing the manifest and signature in new_set keeps them from being retired. Because they have
  // no entry in new_digests, they are always planned and rewritten.
  new_set.insert("package-manifest.json");
  new_set.insert("package-manifest.sig");

  std::unordered_set<std::string> retired_set;
  // An old file is retired only if the new release drops it, it is not update-keys.json or a
  // player's file, the old policy allows its path, and it still matches its recorded size and
  // hash. A file the player changed is left in place.
  if (auto old = package::read_installed_policy(game, keys)) {
    for (const auto& e : old->files) {
      const std::string lower = ascii_lower(e.path);
      if (new_set.contains(lower) || format::eq_name_ignore_case(e.path, "update-keys.json") ||
          format::is_kept_player_file(e.path) || !format::policy_allows_path(old->policy, e.path)) {
        continue;
      }
      auto path = resolve(game, e.path);
      if (!path) return fail(path.error());
      auto same = package::file_matches(*path, e.size, e.sha256);
      if (!same) return fail(same.error());
      if (*same) {
        retired_set.insert(lower);
        candidates.push_back(e.path);
      }
    }
  }
  // version.txt is moved to the end, so it changes only after every other planned file.
  without_version_txt(candidates);
  if (version_path) candidates.push_back(*version_path);

  std::vector<std::string> planned;
  for (const std::string& p : candidates) {
    // One kept player file in the plan aborts the whole apply before anything is written.
    if (format::is_kept_player_file(p)) return fail(fmt::format("refused to change a player's own file ({})", excerpt(p)));
    auto target = resolve(game, p);
    if (!target) return fail(target.error());
    const std::string lower = ascii_lower(p);
    if (retired_set.contains(lower)) {
      planned.push_back(p);
    } else if (auto digest = new_digests.find(lower); digest != new_digests.end()) {
      // A new file already matching its digest is skipped. A hash failure or a missing file counts
      // as not matching, so it is planned.
      auto hashed = package::hash_file(*target);
      const bool right = hashed && *hashed && basics::hex_lower((*hashed)->sha256) == digest->second;
      if (!right) planned.push_back(p);
    } else {
      planned.push_back(p);
    }
  }

  // Nothing is written while the game holds a planned file.
  if (!planned.empty()) {
    // The in-use list is read once, and only plain files are compared against it by identity.
    const auto in_use = platform::files_in_use();
    for (const std::string& p : planned) {
      auto target = resolve(game, p);
      if (!target) return fail(target.error());
      platform::FileIdentity id;
      if (is_plain_file(*target) && platform::file_identity(*target, id) && in_use.contains(id)) {
        return fail(fmt::format("a game file is in use ({}); close the game and try again", excerpt(p)));
      }
    }
  }
  if (auto o = checkpoint("planned")) return *o;

  auto recovery = resolve(game, kRecoveryFolderName);
  if (!recovery) return fail(recovery.error());
  // recover_update has already run, so a recovery folder that still exists is refused rather than
  // overwritten.
  if (exists_no_follow(*recovery)) return fail("a previous update still needs recovery; nothing was changed");
  std::error_code ec;
  fs::create_directories(*recovery, ec);
  if (ec) return fail(fmt::format("could not make the recovery folder ({})", basics::os_error_text(ec.value())));

  Journal journal;
  // `existed` is true only for plain files, and only those are copied into the recovery folder
  // with their size recorded. For a new file, the folders it will create are noted so they can be
  // removed again.
  for (std::size_t i = 0; i < planned.size(); ++i) {
    const std::string& p = planned[i];
    auto target = resolve(game, p);
    if (!target) return fail(target.error());
    JournalFile entry{p, is_plain_file(*target), std::nullopt};
    if (entry.existed) {
      auto backup = resolve(*recovery, p);
      if (!backup) return fail(backup.error());
      fs::create_directories(backup->parent_path(), ec);
      if (ec) return fail(fmt::format("could not back up ({})", basics::os_error_text(ec.value())));
      auto size = back_up_file(*target, *backup);
      if (!size) return fail(size.error());
      entry.size = *size;
    } else if (!retired_set.contains(ascii_lower(p))) {
      if (auto noted = note_missing_folders(game, p, journal.folders); !noted) return fail(noted.error());
    }
    journal.files.push_back(std::move(entry));
    if (auto o = checkpoint(fmt::format("backup {}", i))) return *o;
  }
  // The journal is written after every backup and before any game file is changed.
  if (auto r = write_journal(*recovery, journal); !r) return fail(r.error());
  if (auto o = checkpoint("journal")) return *o;

  const auto index = index_by_lower_path(new_files);
  for (std::size_t i = 0; i < planned.size(); ++i) {
    const std::string& p = planned[i];
    auto target = resolve(game, p);
    if (!target) return fail(target.error());
    const std::string lower = ascii_lower(p);
    if (retired_set.contains(lower)) {
      // ENOENT is tolerated, so a retired file that is already gone still counts as retired.
      if (::unlink(target->c_str()) != 0 && errno != ENOENT) {
        return fail(fmt::format("could not retire '{}' ({})", excerpt(p), basics::os_error_text(errno)));
      }
      ++summary.retired;
    } else {
      // The manifest and signature are written from the bytes that were verified, not copied from
      // the package folder.
      if (format::eq_name_ignore_case(p, "package-manifest.json")) {
        if (auto r = write_staged_file(*target, verified->manifest_bytes); !r) return fail(r.error());
      } else if (format::eq_name_ignore_case(p, "package-manifest.sig")) {
        if (auto r = write_staged_file(*target, verified->signature_bytes); !r) return fail(r.error());
      } else {
        auto entry = index.find(lower);
        if (entry == index.end()) return fail(fmt::format("'{}' is not in the checked list", excerpt(p)));
        auto source = resolve(package_folder, p);
        if (!source) return fail(source.error());
        // The copy is checked against the size and hash from the verified manifest.
        if (auto r = install_checked_file(*source, *target, ExpectedContent{entry->second.size, entry->second.sha256});
            !r) {
          return fail(r.error());
        }
      }
      ++summary.replaced;
    }
    // `done` runs from 1 to planned.size(), counting both replaced and retired files.
    if (progress) progress(i + 1, planned.size());
    if (auto o = checkpoint(fmt::format("replace {}", i))) return *o;
  }

  // The marker is saved atomically. From here on, the new files are all in place and failures are
  // reported as committed.
  if (auto r = basics::save_file_atomic(*recovery / std::string(kCommittedName), "1"); !r) return fail(r.error());
  committed = true;
  if (auto o = checkpoint("committed")) return *o;
  if (auto r = remove_recovery_folder(game); !r) {
    return fail(fmt::format("the update is in place, but cleaning up failed ({})", r.error()));
  }
  if (auto o = checkpoint("cleaned")) return *o;
  return ApplyDone{};
}

}  // namespace

// Returns the summary, Halted when a checkpoint stops the apply, or an error text.
std::variant<UpdateSummary, Halted, std::string> replace_game_files(const fs::path& package_folder,
                                                                    const fs::path& game_folder,
                                                                    std::span<const package::TrustedKey> keys,
                                                                    const StepCallback& step,
                                                                    const ApplyProgress& progress) {
  auto lock = refuse_while_updating(game_folder);
  if (!lock) return lock.error();
  // The result of recover_update becomes put_right_first in the summary.
  auto recovered = recover_update(game_folder);
  if (!recovered) return recovered.error();
  UpdateSummary summary;
  summary.put_right_first = *recovered;
  ApplyOutcome outcome = apply_verified_package(package_folder, game_folder, keys, step, progress, summary);
  if (std::holds_alternative<Halted>(outcome)) return Halted{};
  // Every failure gets another recovery pass. A failure before the commit returns its text, and a
  // committed one continues as a success.
  if (auto* failure = std::get_if<ApplyFailure>(&outcome)) {
    auto again = recover_update(game_folder);
    if (!again) {
      return fmt::format("{}; putting the old files back also failed ({}): the next start tries again", failure->text,
                         again.error());
    }
    // After the commit marker the new release is whole; a recovery that
    // finished the clean-up leaves nothing to report.
    if (!failure->committed) return failure->text;
  }
  // Runs after a success or after a committed failure whose recovery went through.
  clear_full_check_mark(game_folder);
  retire_leftovers(package_folder, game_folder, summary.notes);
  return summary;
}

std::expected<UpdateSummary, std::string> apply_update(const fs::path& package_folder, const fs::path& game_folder,
                                                       std::span<const package::TrustedKey> keys,
                                                       const ProgressSink& progress) {
  // The step callback always answers 0, and progress is reported only as the Installing stage.
  auto result = replace_game_files(
      package_folder, game_folder, keys, [](std::string_view) -> std::uint8_t { return 0; },
      [&](std::uint64_t done, std::uint64_t total) {
        if (progress) progress(UpdateStage::Installing, done, total);
      });
  if (auto* summary = std::get_if<UpdateSummary>(&result)) return std::move(*summary);
  if (std::holds_alternative<Halted>(result)) return std::unexpected(std::string("stopped"));
  return std::unexpected(std::get<std::string>(result));
}

// The first VerifyFailure field is true where reading or resolving failed and false where the
// installed content did not match.
std::expected<void, VerifyFailure> verify_after_update(const Current& offer, const fs::path& game_folder,
                                                       std::span<const package::TrustedKey> keys,
                                                       const ProgressSink& progress) {
  auto installed = package::read_installed_release(game_folder, keys);
  if (!installed) return std::unexpected(VerifyFailure{true, installed.error()});
  if (!*installed) return std::unexpected(VerifyFailure{false, "nothing is installed after the update"});
  const package::ReleaseEvidence& evidence = **installed;
  bool same;
  // A schema-1 notice names a legacy release, which must have no publication and a version.txt
  // equal to the offered version.
  if (offer.schema_version == 1) {
    same = !evidence.manifest.publication && read_installed_version(game_folder) == offer.game.version;
  } else {
    same = offer.game.manifest_sha256 && *offer.game.manifest_sha256 == evidence.manifest_sha256 &&
           same_publication(offer.game.publication, evidence.manifest.publication);
  }
  if (!same) return std::unexpected(VerifyFailure{false, "the installed game is not the version the update notice names"});
  // Every listed file is checked and mismatches are counted rather than stopping at the first one,
  // so the error gives the total.
  std::uint64_t wrong = 0;
  const auto& files = evidence.manifest.files;
  for (std::size_t i = 0; i < files.size(); ++i) {
    auto path = format::resolve_package_path(game_folder, files[i].path);
    if (!path) return std::unexpected(VerifyFailure{true, path.error()});
    auto state = package::check_listed_file(*path, files[i].size, files[i].sha256);
    if (!state) return std::unexpected(VerifyFailure{true, state.error()});
    if (*state != package::ListedFileState::Matches) ++wrong;
    if (progress) progress(UpdateStage::CheckingFiles, i + 1, files.size());
  }
  if (wrong > 0) {
    return std::unexpected(
        VerifyFailure{false, fmt::format("{} game files do not match the signed file list after the update", wrong)});
  }
  return {};
}

// Returns an empty string when the path cannot be resolved or the file cannot be read within 4096
// bytes.
std::string read_installed_version(const fs::path& game_folder) {
  auto path = format::resolve_package_path(game_folder, "version.txt");
  if (!path) return {};
  auto bytes = package::read_file_limited(*path, 4096);
  if (!bytes) return {};
  return package::read_version_text(*bytes);
}

}  // namespace brusk::update
