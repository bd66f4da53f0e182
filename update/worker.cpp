/*
 * Runs one update job to its end (an update check, a game install or update, a full check of the
 * game files, or the launcher's own update) and reports it on the job's channel and in the
 * activity log. update_worker picks the run_* routine from JobInput. Each routine ends by sending
 * one Checked, Finished or Exit message, with Progress and FilesChecked messages along the way.
 * The install and file-check jobs hold the game folder's update lock while they work. Launcher
 * hand-overs go through self_update_launcher after the launcher tab is saved, using the paths and
 * arguments in WorkerEnvironment.
 */
#include "update/worker.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include <fmt/format.h>

#include "brusk-basics/activity_log.h"
#include "brusk-basics/hex.h"
#include "brusk-basics/launcher_tab.h"
#include "brusk-basics/process_flags.h"
#include "brusk-basics/user_folder.h"
#include "format/package_path.h"
#include "net/connect.h"
#include "package/files.h"
#include "package/release.h"
#include "package/verify.h"
#include "update/check.h"
#include "update/download.h"
#include "update/install.h"
#include "update/journal.h"

namespace brusk::update {
namespace fs = std::filesystem;

namespace {

using basics::log_activity;

// Every job's network client is built here: 10 seconds to connect, 60 seconds without progress
// before a transfer counts as stalled, and plain local HTTP only when the feed is a local one.
net::NetClient job_client(bool local_feed) {
  net::NetClient client;
  client.connect_limit = std::chrono::seconds(10);
  client.stall_limit = std::chrono::seconds(60);
  client.allow_local_http = local_feed;
  return client;
}

// The returned sink holds the sender by reference, so it is only good while that sender lives.
// Each use passes it straight into an install_game call made within the job.
ProgressSink sink_of(const UpdateChannel::Sender& sender) {
  return [&sender](UpdateStage stage, std::uint64_t done, std::uint64_t total) {
    send_update_progress(sender, stage, done, total);
  };
}

// An update or install cut off while its files went in (the launcher killed,
// the power gone) is put right before the folder is read. What stood in the
// way, when anything did; told in the activity log either way.
std::optional<std::string> put_right_first(const fs::path& folder, std::string_view which) {
  // Three outcomes: an error is logged and returned, true (something was rolled back) is logged,
  // and false (nothing to put right) passes silently.
  auto recovered = put_right_if_interrupted(folder);
  if (!recovered) {
    log_activity(fmt::format("An interrupted update of the {} could not be put right: {}", which, recovered.error()));
    return recovered.error();
  }
  if (*recovered) log_activity(fmt::format("An interrupted update of the {} was put right", which));
  return std::nullopt;
}

// The quick check: listed files present with their listed sizes; nothing hashed.
std::pair<FilesState, std::uint64_t> quick_files_check(const fs::path& folder,
                                                       std::span<const package::TrustedKey> keys) {
  (void)put_right_first(folder, "game folder");
  // The put_right_first result above is dropped because its error is already in the log; the check
  // goes on against whatever the folder now holds. Without a readable signed list there is nothing
  // to compare, and no count is given.
  auto manifest = package::read_signed_manifest(folder, keys);
  if (!manifest) return {FilesState::NoSignedList, 0};
  std::uint64_t wanting = 0;
  for (const auto& entry : manifest->files) {
    // A listed path that does not resolve inside the folder makes the whole list unusable rather
    // than counting as one missing file.
    auto path = format::resolve_package_path(folder, entry.path);
    if (!path) return {FilesState::NoSignedList, 0};
    struct stat st {};
    struct stat lst {};
    // stat follows links and checks the size; lstat makes sure the listed path is not itself a
    // symlink. A file that cannot be stat'ed, a directory, a link or a wrong size each add one to
    // the count.
    const bool ok = ::stat(path->c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && ::lstat(path->c_str(), &lst) == 0 &&
                    !S_ISLNK(lst.st_mode) && static_cast<std::uint64_t>(st.st_size) == entry.size;
    if (!ok) ++wanting;
  }
  // An earlier recovery that could not put every file back asks for a repair.
  if (files_need_full_check(folder) && wanting == 0) wanting = 1;
  if (wanting > 0) return {FilesState::SomeMissing, wanting};
  return {FilesState::AllPresent, 0};
}

// The game's own copy of the launcher, when its signed file list names it
// and it is exactly the listed file.
std::optional<package::FileDigest> listed_starter(const fs::path& game, std::span<const package::TrustedKey> keys,
                                                  fs::path& path_out) {
  // Only the entry whose name matches brusk-starter.exe, case ignored, is looked at; the first
  // such entry decides the result.
  auto manifest = package::read_signed_manifest(game, keys);
  if (!manifest) return std::nullopt;
  for (const auto& entry : manifest->files) {
    if (!format::eq_name_ignore_case(entry.path, "brusk-starter.exe")) continue;
    auto path = format::resolve_package_path(game, entry.path);
    if (!path) return std::nullopt;
    // file_matches reports a read failure and a mismatch separately; either one ends the search.
    // The file is hashed again afterwards to get the digest returned. path_out is written only on
    // success.
    auto same = package::file_matches(*path, entry.size, entry.sha256);
    if (!same || !*same) return std::nullopt;
    auto digest = package::hash_file(*path);
    if (!digest || !*digest) return std::nullopt;
    path_out = *path;
    return **digest;
  }
  return std::nullopt;
}

// After a successful install: hand over to the launcher of the new game
// version when it differs from the running one. True when it took over.
bool launcher_from_game(const JobInput& in, const UpdateChannel::Sender& sender, const WorkerEnvironment& env) {
  // No hand-over from a copy running outside the launcher folder, with the network blocked, or
  // when the running program's path is unknown.
  if (!env.runs_from_launcher_folder || env.network_blocked || !env.running_program) return false;
  fs::path source;
  auto source_digest = listed_starter(in.folder, in.keys, source);
  if (!source_digest) return false;
  auto fail = [](const std::string& text) {
    log_activity(fmt::format("The launcher did not take the game's new version: {}", text));
    return false;
  };
  auto running = package::hash_file(*env.running_program);
  // Equal hashes mean the game already ships this launcher. A failure to hash the running program
  // does not stop the hand-over.
  if (running && *running && (*running)->sha256 == source_digest->sha256) return false;
  const fs::path folder = env.launcher_folder / "update";
  std::error_code ec;
  fs::create_directories(folder, ec);
  const fs::path copy = folder / "brusk-launcher.from-game.exe";
  // The error from create_directories is only looked at here, after the copy path is built.
  if (ec) return fail(fmt::format("could not copy the game's launcher ({})", basics::os_error_text(ec.value())));
  if (auto r = copy_file_flushed(source, copy); !r) {
    return fail(fmt::format("could not copy the game's launcher ({})", r.error()));
  }
  // The copy is hashed again so that a short or corrupt copy is never handed over; a mismatch
  // deletes it.
  auto copied = package::hash_file(copy);
  if (!copied || !*copied || (*copied)->sha256 != source_digest->sha256) {
    ::unlink(copy.c_str());
    return fail("the copied launcher does not match the game's");
  }
  // The tab is saved before the hand-over, which can end with this process told to exit.
  basics::save_launcher_tab();
  // HandOver carries an error, true (the new launcher took over and this one is told to exit), or
  // false (the old launcher stays, nothing logged here). The copy is removed whichever comes back.
  HandOver outcome = self_update_launcher(*env.running_program, copy, successor_arguments(env.own_arguments), env.timing);
  ::unlink(copy.c_str());
  if (!outcome) return fail(outcome.error());
  if (*outcome) {
    log_activity("Launcher updated from the game's new version");
    sender.send(message::Exit{});
    return true;
  }
  return false;
}

// Once the installed release is the offered one, what an earlier install or
// update left beside the game folder (its package and the unpacked copy)
// is of no more use. Left alone while another job holds the folder.
void remove_spent_update_folder(const fs::path& game) {
  // Only a real directory is removed. A symlink or any other file at that path is left untouched.
  const fs::path updates = update_folder_for(game);
  struct stat st {};
  if (::lstat(updates.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
  // A lock that cannot be had means another job is at work; the files stay for a later check.
  auto lock = take_update_lock(game);
  if (!lock) return;
  std::error_code ec;
  fs::remove_all(updates, ec);
  if (ec) {
    log_activity(fmt::format("The spent update files beside the game folder could not be removed ({})",
                             basics::os_error_text(ec.value())));
    return;
  }
  log_activity("The spent update files beside the game folder were removed");
}

// files stays empty when no file check ran (game folder unknown and no complete install found), so
// the clean-up further down cannot happen then.
void run_check(const JobInput& in, const UpdateChannel::Sender& sender, const WorkerEnvironment& env) {
  std::optional<std::string> not_put_right;
  std::optional<FilesState> files;
  auto check_files = [&] {
    auto [state, count] = quick_files_check(in.folder, in.keys);
    if (state == FilesState::SomeMissing) log_activity(fmt::format("Game files: {} missing or cut short", count));
    if (state == FilesState::NoSignedList) log_activity("Game files: no signed file list to compare with");
    files = state;
    sender.send(message::FilesChecked{state, count});
  };
  if (in.game_folder_known) {
    check_files();
  } else {
    // No game folder yet: the folder read below is the install folder, where
    // a first install cut off half way left its files. Rolled back, it reads
    // as empty again and Install is offered.
    not_put_right = put_right_first(in.folder, "install folder");
  }
  // The stored update state goes into the check and is written back only when the check succeeds.
  std::optional<std::string> last_issued = read_update_state(env.launcher_folder);
  auto installed = package::read_installed_release(in.folder, in.keys);
  // A first install cut off after its files were all in: the folder holds
  // the whole game, and the window is told to take it.
  const bool install_found = !in.game_folder_known && installed && installed->has_value();
  if (install_found) {
    log_activity("The install folder holds the whole game");
    check_files();
  }
  auto fail = [&](const std::string& text) {
    log_activity(fmt::format("Update check did not work: {}", text));
    sender.send(message::Checked{text, install_found});
  };
  // With no game folder, a failed release read is put in terms of the install folder. A failed
  // rollback is reported in preference to the read error.
  if (!installed && !in.game_folder_known) {
    // Said as what it is for the player: the folder Install would go into.
    if (not_put_right) {
      return fail(fmt::format("an install cut off earlier could not be undone in the install folder ({})",
                              *not_put_right));
    }
    return fail(fmt::format("the install folder already holds files that are not a complete install ({})",
                            installed.error()));
  }
  if (!installed) return fail(installed.error());
  net::NetClient client = job_client(in.local_feed);
  auto offer = check_for_update(client, in.feed_address, in.keys, last_issued, *installed);
  if (!offer) return fail(offer.error());
  write_update_state(env.launcher_folder, last_issued);
  log_activity(fmt::format("Update check: game {} available, update {}", offer->current.game.version,
                           offer->game_update_needed ? "offered" : "not needed"));
  // Files found wanting keep the package: the repair may use it again.
  if (installed->has_value() && !offer->game_update_needed && files == FilesState::AllPresent) {
    remove_spent_update_folder(in.folder);
  }
  sender.send(message::Checked{std::move(*offer), install_found});
}

void run_install(const JobInput& in, const UpdateChannel::Sender& sender, const WorkerEnvironment& env) {
  // update_worker only calls this with an offer present.
  const UpdateOffer& offer = *in.offer;
  log_activity(fmt::format("Update to {} started", offer.current.game.version));
  auto fail = [&](const std::string& text) {
    log_activity(fmt::format("Update did not finish: {}", text));
    sender.send(message::Finished{true, text});
  };
  std::expected<UpdateSummary, std::string> summary;
  {
    auto lock = take_update_lock(in.folder);
    if (!lock) return fail(lock.error());
    net::NetClient client = job_client(in.local_feed);
    summary = install_game(client, offer, in.folder, in.keys, *in.stop, sink_of(sender));
  }
  if (!summary) return fail(summary.error());
  log_activity(fmt::format("Update to {} done: {} files replaced, {} retired{}", summary->version, summary->replaced,
                           summary->retired,
                           summary->put_right_first ? ", an interrupted update was put right first" : ""));
  for (const std::string& note : summary->notes) log_activity(note);
  const std::string text = fmt::format("Version {} is installed.", summary->version);
  // When the new launcher takes over, Exit has been sent and no Finished follows. The first field
  // of Finished is true only on failure.
  if (launcher_from_game(in, sender, env)) return;
  sender.send(message::Finished{false, text});
}

void run_check_files(const JobInput& in, const UpdateChannel::Sender& sender) {
  log_activity("Check the game files started");
  auto fail = [&](const std::string& text) {
    log_activity(fmt::format("Check the game files did not finish: {}", text));
    sender.send(message::Finished{true, text});
  };
  std::string text;
  {
    auto lock = take_update_lock(in.folder);
    if (!lock) return fail(lock.error());
    // Recovery runs only when refuse_while_updating yields a value, which is held for that call;
    // the recovery's own result is not looked at.
    if (auto update_lock = refuse_while_updating(in.folder)) (void)recover_update(in.folder);
    bool fetch_all = false;
    std::uint64_t wanting = 0;
    auto manifest = package::read_signed_manifest(in.folder, in.keys);
    // With no signed list, the files cannot be judged one by one, and the whole game is fetched
    // again from the offer.
    if (!manifest) {
      fetch_all = true;
    } else {
      const std::uint64_t total = manifest->files.size();
      std::uint64_t position = 0;
      for (const auto& entry : manifest->files) {
        // The stop request is checked before each file, so a long hash run can be cut off between
        // files.
        if (in.stop->stop_requested()) return fail("stopped");
        auto path = format::resolve_package_path(in.folder, entry.path);
        if (!path) {
          fetch_all = true;
          break;
        }
        struct stat st {};
        struct stat lst {};
        // Missing, a directory or a symlink counts as wanting without hashing. Otherwise size and
        // SHA-256 are compared, and a read error switches to fetching everything.
        bool want = ::stat(path->c_str(), &st) != 0 || S_ISDIR(st.st_mode) ||
                    (::lstat(path->c_str(), &lst) == 0 && S_ISLNK(lst.st_mode));
        if (!want) {
          auto same = package::file_matches(*path, entry.size, entry.sha256);
          if (!same) {
            fetch_all = true;
            break;
          }
          want = !*same;
        }
        if (want) ++wanting;
        send_update_progress(sender, UpdateStage::CheckingFiles, ++position, total);
      }
    }
    // An incomplete earlier recovery means the files are checked by a full apply.
    const bool marked = files_need_full_check(in.folder);
    // A pass with nothing wanting still has to pass the point of no return, so a stop asked for
    // during hashing ends as stopped, not as fine.
    if (!fetch_all && wanting == 0 && !marked) {
      // A pause taken before the end is kept, as everywhere.
      if (!in.stop->pass_the_point()) return fail("stopped");
      text = "All game files are fine.";
    } else {
      net::NetClient client = job_client(in.local_feed);
      auto summary = install_game(client, *in.offer, in.folder, in.keys, *in.stop, sink_of(sender));
      if (!summary) return fail(summary.error());
      // Example: three files wanting and a usable list gives "3 damaged or missing game files were
      // put right." A full fetch, or a repair forced only by the recovery mark (wanting 0), gives
      // the fetched-again text.
      text = fetch_all || wanting == 0 ? "The game files were fetched again."
                                       : fmt::format("{} damaged or missing game files were put right.", wanting);
    }
  }
  log_activity(fmt::format("Check the game files: {}", text));
  sender.send(message::Finished{false, text});
}

void run_update_launcher(const JobInput& in, const UpdateChannel::Sender& sender, const WorkerEnvironment& env) {
  const FileRef& launcher = in.offer->current.launcher;
  log_activity(fmt::format("Launcher update to {} started", launcher.version));
  auto fail = [&](const std::string& text) {
    log_activity(fmt::format("Launcher update did not finish: {}", text));
    sender.send(message::Finished{true, fmt::format("The launcher could not update itself ({}).", text)});
  };
  // Both checks come before any download, so nothing is fetched that could not be handed over.
  if (env.network_blocked) return fail("no launcher update in a picture or test start");
  if (!env.running_program) return fail("the running program's path cannot be read");
  const fs::path folder = env.launcher_folder / "update";
  net::NetClient client = job_client(in.local_feed);
  // The download lands in the launcher's update folder. The stop flag is passed through so a stop
  // cuts it off.
  auto file = fetch_release_file(client, record_of(launcher), folder, "brusk-launcher.download.exe", 2, in.stop->flag(),
                                 [&](std::uint64_t d, std::uint64_t t) {
                                   send_update_progress(sender, UpdateStage::Downloading, d, t);
                                 });
  if (!file) return fail(file.error());
  // The hand-over cannot be stopped half way.
  if (!in.stop->pass_the_point()) return fail("stopped");
  basics::save_launcher_tab();
  HandOver outcome = self_update_launcher(*env.running_program, *file, successor_arguments(env.own_arguments), env.timing);
  std::error_code ec;
  // The download folder is removed after the hand-over attempt whatever its outcome; a removal
  // error is ignored.
  fs::remove_all(folder, ec);
  if (!outcome) return fail(outcome.error());
  if (*outcome) {
    log_activity(fmt::format("Launcher updated to {}", launcher.version));
    sender.send(message::Exit{});
    return;
  }
  // false means self_update_launcher went back to this launcher. It is reported as a failed
  // Finished so the window keeps running.
  log_activity("The new launcher did not start properly; the old one was put back");
  sender.send(message::Finished{true, "The launcher update did not start properly, so this launcher stays for now."});
}

}  // namespace

void send_update_progress(const UpdateChannel::Sender& sender, UpdateStage stage, std::uint64_t done,
                          std::uint64_t total) {
  // All progress goes out this way; done and total are in the units of the stage they belong to.
  sender.send(message::Progress{UpdateProgress{done, total, stage}});
}

std::vector<std::string> process_arguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  // The file holds each argument followed by a NUL byte. A file that cannot be opened reads as
  // empty and gives an empty list.
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> out;
  std::size_t start = 0;
  // Example: "a\0\0b\0" gives "a", "" and "b". The trailing NUL moves start to the end of the
  // string, so no empty last entry is added.
  while (start < all.size()) {
    std::size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    out.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

WorkerEnvironment process_worker_environment() {
  // timing keeps its default values; only the fields below come from the process.
  WorkerEnvironment env;
  env.launcher_folder = basics::launcher_folder();
  env.running_program = basics::running_program_path();
  env.own_arguments = process_arguments();
  env.runs_from_launcher_folder = basics::runs_from_launcher_folder();
  env.network_blocked = basics::network_blocked();
  return env;
}

void update_worker(const JobInput& input, const UpdateChannel::Sender& sender, const WorkerEnvironment& env) {
  // Only Check runs without an offer. The other jobs need one, and a job without it falls through
  // to a failed Finished below.
  switch (input.job) {
    case UpdateJob::Check:
      return run_check(input, sender, env);
    case UpdateJob::Install:
      if (input.offer) return run_install(input, sender, env);
      break;
    case UpdateJob::CheckFiles:
      if (input.offer) return run_check_files(input, sender);
      break;
    case UpdateJob::UpdateLauncher:
      if (input.offer) return run_update_launcher(input, sender, env);
      break;
  }
  sender.send(message::Finished{true, "the update job had no offer to work from"});
}

}  // namespace brusk::update
