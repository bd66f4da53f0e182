/*
 * Installs an offered game release into a game folder, working in a sibling '<name>.update' folder
 * guarded by a '<name>.update.lock' file that take_update_lock takes without waiting. install_game
 * recovers an interrupted job, reads the installed release, checks that the offer is needed and
 * the folder writable, then tries a changes package through install_delta when one fits the
 * installed release. install_delta answers with a summary, an error text or UseFullPackage; the
 * last sends install_game on to download, unpack and verify the full package. Both paths check the
 * release against the offer, pass the stop switch's point of no return, apply the files and verify
 * the result.
 */
#include "update/install.h"

#include <sys/stat.h>

#include <fmt/format.h>

#include "brusk-basics/io_error.h"
#include "format/package_path.h"
#include "package/archive.h"
#include "package/files.h"
#include "package/release.h"
#include "package/verify.h"
#include "update/apply.h"
#include "update/download.h"
#include "update/journal.h"

namespace brusk::update {
namespace fs = std::filesystem;

namespace {

// lstat sees a symbolic link as itself; an unreadable path is not a link.
bool is_link(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The final name of a folder; a path ending in "/" has its last real part.
std::string final_name(const fs::path& folder) {
  fs::path p = folder;
  // Example: '/games/kbt/' has an empty filename, so its parent '/games/kbt' gives 'kbt'; the root
  // stays as it is and gives an empty name.
  if (!p.has_filename() && p.has_parent_path() && p != p.root_path()) p = p.parent_path();
  return p.filename().string();
}

// Drops a trailing separator the same way, then takes the parent: '/games/kbt/' and '/games/kbt'
// both give '/games'; the root, or a bare name with no parent, gives itself.
fs::path parent_of(const fs::path& folder) {
  fs::path p = folder;
  if (!p.has_filename() && p != p.root_path()) p = p.parent_path();
  return p.has_parent_path() && p != p.root_path() ? p.parent_path() : p;
}

// The lambda holds progress by reference, so it must only be used while the caller's sink is
// alive, as during the one download it is passed to.
DownloadProgress downloading(const ProgressSink& progress) {
  return [&progress](std::uint64_t done, std::uint64_t total) {
    if (progress) progress(UpdateStage::Downloading, done, total);
  };
}

// Only the manifest's SHA-256, version text and publication take part in release_matches_offer.
ReleaseFacts facts_of(const package::VerifiedPackage& v) {
  return ReleaseFacts{v.manifest_sha256, v.version_text, v.manifest.publication};
}

}  // namespace

// Example: '/games/kbt' gives '/games/kbt.update', a sibling of the game folder rather than a
// folder inside it.
fs::path update_folder_for(const fs::path& game_folder) {
  return parent_of(game_folder) / (final_name(game_folder) + ".update");
}

std::expected<JobLock, std::string> take_update_lock(const fs::path& game_folder) {
  const fs::path folder = update_folder_for(game_folder);
  // The lock file sits beside the update folder, e.g. '/games/kbt.update.lock', so removing the
  // update folder after a job leaves it in place.
  const fs::path lock_path = folder.parent_path() / (folder.filename().string() + ".lock");
  if (is_link(lock_path) || is_link(lock_path.parent_path())) {
    return std::unexpected(std::string("the update lock is a link; it was not used"));
  }
  std::error_code ec;
  fs::create_directories(lock_path.parent_path(), ec);
  if (ec) return std::unexpected(fmt::format("could not make the game's folder ({})", basics::os_error_text(ec.value())));
  // A zero wait makes a second job fail at once: resource_unavailable_try_again means another
  // holder has the lock and yields kBeingUpdatedText, any other error yields the OS text.
  auto lock = platform::FileLock::acquire(lock_path, std::chrono::milliseconds(0));
  if (!lock) {
    if (lock.error() == std::errc::resource_unavailable_try_again) return std::unexpected(std::string(kBeingUpdatedText));
    return std::unexpected(fmt::format("could not open the update lock ({})", basics::os_error_text(lock.error().value())));
  }
  return JobLock{std::move(*lock)};
}

std::expected<UpdateSummary, std::string> install_game(net::NetClient& client, const UpdateOffer& offer,
                                                       const fs::path& game, std::span<const package::TrustedKey> keys,
                                                       StopSwitch& stop, const ProgressSink& progress,
                                                       const DriveFacts& drives) {
  // cancel is read between steps; once pass_the_point succeeds it is no longer consulted.
  const std::atomic<bool>& cancel = stop.flag();
  const std::string stopped = "stopped";
  if (cancel.load()) return std::unexpected(stopped);
  // Runs before read_installed_release, so the release read is the one left after recovery.
  recover_if_interrupted(game);
  auto installed = package::read_installed_release(game, keys);
  if (!installed) {
    // Picking another, empty folder is the whole advice: nobody is told to
    // delete a folder that may hold anything.
    return std::unexpected(fmt::format(
        "the game folder already holds files that are not a complete install ({}). Pick an empty folder",
        installed.error()));
  }
  const Current& current = offer.current;
  // An offer that is not needed comes back as update_needed's own error text.
  if (auto needed = update_needed(current, *installed); !needed) return std::unexpected(needed.error());

  const fs::path updates = update_folder_for(game);
  // Only the update folder itself is tested as a link here; prepare_unpack_folder later tests
  // 'unpacked' and, as its parent, this folder again.
  if (is_link(updates)) return std::unexpected(std::string("the update folder is a link; it was not used"));
  std::error_code ec;
  fs::create_directories(updates, ec);
  if (ec) return std::unexpected(fmt::format("could not make the update folder ({})", basics::os_error_text(ec.value())));
  // A game folder that can't take the files is told before the download,
  // not after it.
  if (auto r = check_game_folder_writable(game, drives); !r) return std::unexpected(r.error());

  // Schema version 1 offers pick a changes package by the installed version file, later schemas by
  // the installed release's publication. An empty optional means no changes package fits, so the
  // full package is used.
  std::optional<Changes> delta = current.schema_version == 1 ? delta_for_version(current, read_installed_version(game))
                                                             : delta_for_publication(current, *installed);
  if (delta) {
    // The room check uses the changes package size, which may be far below the full package's.
    if (auto r = check_game_folder_room(game, updates, delta->size, drives); !r) return std::unexpected(r.error());
    DeltaOutcome outcome = install_delta(client, offer, *delta, game, updates, keys, stop, progress);
    // A summary ends the job and clears the update folder; an error text ends it as a failure;
    // UseFullPackage falls through to the full download below in the same update folder.
    if (auto* summary = std::get_if<UpdateSummary>(&outcome)) {
      fs::remove_all(updates, ec);
      return std::move(*summary);
    }
    if (auto* text = std::get_if<std::string>(&outcome)) return std::unexpected(std::move(*text));
  }

  if (cancel.load()) return std::unexpected(stopped);
  if (auto r = check_game_folder_room(game, updates, current.game.full.size, drives); !r) {
    return std::unexpected(r.error());
  }
  // Naming the archive by its SHA-256 lets download_file reuse a finished file from an earlier
  // attempt whose hash still matches.
  const std::string name = fmt::format("game-{}.zip", current.game.full.sha256);
  // Three copies: besides the missing archive bytes, download_space_need asks for two more package
  // sizes, e.g. a 1 GB package with nothing held needs 3 GB plus the margin.
  auto download = fetch_release_file(client, record_of(current.game.full), updates, name, 3, cancel, downloading(progress));
  if (!download) return std::unexpected(download.error());
  if (cancel.load()) return std::unexpected(stopped);
  const fs::path unpacked = updates / "unpacked";
  if (auto r = prepare_unpack_folder(unpacked); !r) return std::unexpected(r.error());
  // unpack_and_verify yields the unpacked root, which apply_update installs, and the verified
  // package, whose facts are compared with the offer.
  auto verified = package::unpack_and_verify(*download, unpacked, keys, [&](std::uint64_t d, std::uint64_t t) {
    if (progress) progress(UpdateStage::Unpacking, d, t);
  });
  if (!verified) return std::unexpected(verified.error());
  // A signed package that is not the offered release is refused, not installed.
  if (!release_matches_offer(current, facts_of(verified->second))) {
    return std::unexpected(std::string("the download is not the version the update notice names; it was not installed"));
  }
  // From here the game folder changes: no stopping until it is done.
  if (!stop.pass_the_point()) return std::unexpected(stopped);
  // apply_update changes the game folder; verify_after_update then checks the result against the
  // offer, and its error text is returned as is.
  auto summary = apply_update(verified->first, game, keys, progress);
  if (!summary) return std::unexpected(summary.error());
  if (auto r = verify_after_update(current, game, keys, progress); !r) return std::unexpected(r.error().text);
  // The update folder is cleared only after success; failures return with it left as it is.
  fs::remove_all(updates, ec);
  return std::move(*summary);
}

DeltaOutcome install_delta(net::NetClient& client, const UpdateOffer& offer, const Changes& changes,
                           const fs::path& game, const fs::path& updates, std::span<const package::TrustedKey> keys,
                           StopSwitch& stop, const ProgressSink& progress) {
  const std::atomic<bool>& cancel = stop.flag();
  const std::string stopped = "stopped";
  // A fault of the package means the full package; a fault of this PC is reported.
  auto by_flag = [](bool local, std::string text) -> DeltaOutcome {
    if (local) return text;
    return UseFullPackage{};
  };
  const std::string name = fmt::format("changes-{}.zip", changes.sha256);
  // One copy: the changes package asks only for its missing bytes plus the margin; the space for
  // the files it completes is checked later by check_update_space.
  auto download = download_file(client, record_of(changes), updates, name, 1, cancel, downloading(progress));
  // Cancel is read before the result, so a stop that came during a download that still finished
  // reports stopped.
  if (cancel.load()) return stopped;
  if (!download) {
    // Failed is this PC's fault and is reported; a Retry fault of the transfer or checksum gives
    // up on the changes package rather than fetching it again.
    switch (download.error().kind) {
      case DownloadError::Kind::Failed:
        return download.error().text;
      case DownloadError::Kind::Stopped:
        return stopped;
      case DownloadError::Kind::Retry:
        return UseFullPackage{};
    }
  }
  const fs::path unpacked = updates / "unpacked";
  if (auto r = prepare_unpack_folder(unpacked); !r) return r.error();
  auto root = package::unpack_download(*download, unpacked, [&](std::uint64_t d, std::uint64_t t) {
    if (progress) progress(UpdateStage::Unpacking, d, t);
  });
  if (!root) return by_flag(root.error().local, root.error().message);

  // A manifest path that can't be resolved inside the root returns its error text rather than
  // falling back to the full package.
  auto manifest_path = format::resolve_package_path(*root, "package-manifest.json");
  if (!manifest_path) return manifest_path.error();
  auto manifest_bytes = package::read_download_small_file(*manifest_path, package::manifest_limit);
  if (!manifest_bytes) return by_flag(manifest_bytes.error().local, manifest_bytes.error().message);
  auto sig_path = format::resolve_package_path(*root, "package-manifest.sig");
  if (!sig_path) return sig_path.error();
  auto sig_bytes = package::read_download_small_file(*sig_path, package::signature_limit);
  if (!sig_bytes) return by_flag(sig_bytes.error().local, sig_bytes.error().message);
  // A bad signature or an unreadable manifest is a fault of the package, so the full package is
  // tried.
  if (!package::verify_signature_file(*manifest_bytes, *sig_bytes, keys)) return UseFullPackage{};
  auto manifest = package::read_manifest_for_install(*manifest_bytes);
  if (!manifest) return UseFullPackage{};

  // installed holds an optional release: empty for a game folder without one, which then has no
  // old files to compare.
  auto installed = package::read_installed_release(game, keys);
  if (!installed) return installed.error();
  // A published changes package must name the installed release as its base; an unpublished one is
  // refused over a published install.
  if (manifest->publication) {
    if (!version::check_publication_base(*manifest->publication, package::release_identity(*installed))) {
      return UseFullPackage{};
    }
  } else if (*installed && (*installed)->manifest.publication) {
    return UseFullPackage{};  // a legacy changes package never goes over a published release
  }
  const std::vector<format::RawEntry> no_files;
  const auto& old_files = *installed ? (*installed)->manifest.files : no_files;
  // The byte need comes from the package's list, the old install's list and the game folder, and
  // is then checked against the update folder's free space.
  auto need = package::update_bytes_needed(*root, game, manifest->files, old_files);
  if (!need) return by_flag(need.error().local, need.error().message);
  if (auto r = check_update_space(updates, *need); !r) return r.error();

  std::uint64_t counter = 0;
  const std::uint64_t total = manifest->files.size();
  // Completes the unpacked root into a whole release: a listed file the package ships is kept,
  // every other one is copied from the game folder after its size and SHA-256 match the listing,
  // and any mismatch means the full package.
  for (const format::RawEntry& entry : manifest->files) {
    auto target = format::resolve_package_path(*root, entry.path);
    if (!target) return target.error();
    // counter counts every entry, skipped ones too, but a report only follows a copy: with 250
    // entries all copied, reports come at 100, 200 and 250.
    ++counter;
    struct stat st {};
    if (::stat(target->c_str(), &st) == 0) continue;
    auto source = format::resolve_package_path(game, entry.path);
    if (!source) return source.error();
    auto state = package::check_listed_file(*source, entry.size, entry.sha256);
    if (!state) return state.error();
    if (*state != package::ListedFileState::Matches) return UseFullPackage{};
    std::error_code ec;
    fs::create_directories(target->parent_path(), ec);
    if (ec) {
      auto e = package::folder_error(basics::os_error_text(ec.value()));
      return by_flag(e.local, e.message);
    }
    if (auto copied = copy_file_flushed(*source, *target); !copied) {
      auto e = package::copy_error(entry.path, copied.error());
      return by_flag(e.local, e.message);
    }
    if ((counter % 100 == 0 || counter == total) && progress) progress(UpdateStage::Unpacking, counter, total);
  }
  // The completed folder is verified as a whole package before anything touches the game folder.
  auto verified = package::verify_package_folder(*root, keys);
  if (cancel.load()) return stopped;
  if (!verified) return by_flag(verified.error().local, verified.error().message);
  if (!release_matches_offer(offer.current, facts_of(*verified))) return UseFullPackage{};
  // From here the game folder changes: no stopping until it is done.
  if (!stop.pass_the_point()) return stopped;
  auto summary = apply_update(*root, game, keys, progress);
  if (!summary) return summary.error();
  // After apply, a failure to read the result is reported; any other mismatch sends install_game
  // on to the full package over the already changed folder.
  if (auto r = verify_after_update(offer.current, game, keys, progress); !r) {
    if (r.error().cannot_look) return r.error().text;
    return UseFullPackage{};
  }
  return std::move(*summary);
}

}  // namespace brusk::update
