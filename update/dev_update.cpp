/*
 * Updates a launcher built inside a developer checkout in two runs. Staging copies a completed
 * build, checked against its given SHA-256, into the checkout's update folder under a name taken
 * from that hash and records it in pending.json. Applying runs the staged executable itself as a
 * helper: DevUpdateApp starts dev_update_worker on a thread that waits for the folder lock and for
 * the old launcher to close, keeps a rollback copy, installs and re-verifies the build, writes
 * installed.json, removes pending.json and starts the new launcher. The worker and the window's
 * polling share one locked queue of progress and finish messages.
 */
#include "update/dev_update.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>

#include <fmt/format.h>

#include "brusk-basics/hex.h"
#include "brusk-basics/launch_options.h"
#include "brusk-basics/strict_json.h"
#include "format/package_path.h"
#include "package/files.h"
#include "package/release.h"
#include "platform/file_use.h"
#include "platform/message_box.h"
#include "platform/process.h"
#include "update/journal.h"

namespace brusk::update {
namespace fs = std::filesystem;

namespace {

const std::string kInUse = "A launcher update is already in progress. Please wait for its window.";

// An empty string passes; callers check the length first.
bool is_hex(std::string_view text) {
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

std::string lower(std::string_view text) { return format::ascii_lower(text); }

// Every path inside the checkout goes through resolve_package_path, and its refusal of a path is
// passed on unchanged as the error.
std::expected<fs::path, std::string> under(const fs::path& checkout, std::string_view path) {
  return format::resolve_package_path(checkout, path);
}

}  // namespace

// The folder is canonicalized first, then must hold a .git entry of any kind and the dev tool
// manifest as a regular file; lstat does not follow a final symlink, so a linked manifest is
// refused. The launcher and update-folder paths must both resolve before the root is returned.
std::expected<fs::path, std::string> find_dev_checkout(const fs::path& folder) {
  std::error_code ec;
  fs::path root = fs::canonical(folder, ec);
  if (ec) return std::unexpected(std::string("The developer checkout is unavailable."));
  struct stat st {};
  const fs::path manifest = root / "tools" / "brusk-dev" / std::string(basics::kDevToolManifest);
  if (::lstat((root / ".git").c_str(), &st) != 0 || ::lstat(manifest.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    return std::unexpected(std::string("Local launcher updates work only in a developer checkout."));
  }
  if (auto p = under(root, kDevLauncherPath); !p) return std::unexpected(p.error());
  if (auto p = under(root, kDevUpdateFolder); !p) return std::unexpected(p.error());
  return root;
}

// The lock is tried with zero wait, so a held lock fails at once with kInUse and any waiting is
// the caller's loop. The lock stays held for as long as the returned DevLock lives.
std::expected<DevLock, std::string> prepare_dev_update_folder(const fs::path& checkout) {
  auto folder = under(checkout, kDevUpdateFolder);
  if (!folder) return std::unexpected(folder.error());
  std::error_code ec;
  fs::create_directories(*folder, ec);
  if (ec) return std::unexpected(std::string("Cannot prepare the local update folder."));
  auto lock_path = under(checkout, std::string(kDevUpdateFolder) + "/update.lock");
  if (!lock_path) return std::unexpected(lock_path.error());
  auto lock = platform::FileLock::acquire(*lock_path, std::chrono::milliseconds(0));
  if (!lock) return std::unexpected(kInUse);
  return DevLock{std::move(*lock)};
}

// lstat first tells a missing file apart from a hashing failure; an empty digest also counts as
// missing. The result is the size and the lower-case hex SHA-256.
std::expected<std::pair<std::uint64_t, std::string>, std::string> hash_local_build(const fs::path& file) {
  struct stat st {};
  if (::lstat(file.c_str(), &st) != 0) return std::unexpected(std::string("The local build is missing."));
  auto digest = package::hash_file(file);
  if (!digest) return std::unexpected(digest.error());
  if (!*digest) return std::unexpected(std::string("The local build is missing."));
  return std::pair{(*digest)->size, basics::hex_lower((*digest)->sha256)};
}

// Staged builds are named by their hash, so staging the same build twice lands on one file.
std::expected<fs::path, std::string> dev_update_file_path(const fs::path& checkout, const DevBuildRecord& record) {
  return under(checkout, fmt::format("{}/{}.exe", kDevUpdateFolder, record.sha256));
}

// Passes only when the file has exactly the recorded size and hash; a mismatch is its own error,
// separate from a failure to read the file.
std::expected<fs::path, std::string> dev_update_exe_path(const fs::path& checkout, const DevBuildRecord& record) {
  auto path = dev_update_file_path(checkout, record);
  if (!path) return path;
  auto same = package::file_matches(*path, record.size, record.sha256);
  if (!same) return std::unexpected(same.error());
  if (!*same) {
    return std::unexpected(
        std::string("The pending launcher does not match its completed build. Your installed launcher was kept."));
  }
  return path;
}

// The strings are placed between quotes without escaping; stage_dev_update holds both to hex
// before they reach this.
std::string serialize_dev_build_record(const DevBuildRecord& record) {
  return fmt::format("{{\n  \"sha256\": \"{}\",\n  \"size\": {},\n  \"revision\": \"{}\"\n}}", record.sha256,
                     record.size, record.revision);
}

// At most 4096 bytes; the three fields are listed as required, unknown keys are refused, and the
// callback dispatches on the field's index in fields. Any walk error gives nullopt.
std::optional<DevBuildRecord> parse_dev_build_record(std::string_view bytes) {
  if (bytes.size() > 4096) return std::nullopt;
  const basics::JsonDocument document = basics::read_json_document(bytes);  // a byte-order mark is refused
  basics::JsonWalk walk(document);
  DevBuildRecord record;
  static constexpr std::array<basics::JsonField, 3> fields{{{"sha256", true}, {"size", true}, {"revision", true}}};
  walk.record(
      document.root, "struct DevBuildRecord", fields,
      [&](std::size_t f, const basics::JsonValue& v) {
        if (f == 0) {
          if (auto s = walk.string(v)) record.sha256 = *s;
        } else if (f == 1) {
          if (auto n = walk.unsigned_integer(v, UINT64_MAX, "u64")) record.size = *n;
        } else if (auto s = walk.string(v)) {
          record.revision = *s;
        }
      },
      basics::UnknownKeys::refuse, true);
  if (walk.error() || !walk.ok()) return std::nullopt;
  return record;
}

std::expected<DevBuildRecord, std::string> stage_dev_update(const fs::path& checkout_given, const fs::path& build,
                                                            std::string_view sha256, std::string_view revision) {
  // The lock taken next is held until this function returns, so a stage cannot overlap a worker or
  // another stage.
  auto checkout = find_dev_checkout(checkout_given);
  if (!checkout) return std::unexpected(checkout.error());
  auto lock = prepare_dev_update_folder(*checkout);
  if (!lock) return std::unexpected(lock.error());
  // The hash is lowered before the checks: 64 hex characters for the SHA-256 and 40 for the
  // revision, which is lowered too when stored.
  const std::string sha = lower(sha256);
  if (sha.size() != 64 || !is_hex(sha) || revision.size() != 40 || !is_hex(revision)) {
    return std::unexpected(std::string("Supply the completed build's SHA-256 and source revision."));
  }
  auto hashed = hash_local_build(build);
  if (!hashed) return std::unexpected(hashed.error());
  if (hashed->second != sha) return std::unexpected(std::string("The completed build's SHA-256 does not match."));
  DevBuildRecord record{sha, hashed->first, lower(revision)};
  auto staged = dev_update_file_path(*checkout, record);
  if (!staged) return std::unexpected(staged.error());
  struct stat st {};
  // The build is copied only when nothing is staged under that name yet; either way the staged
  // file is then checked against the record, so pending.json is written only for a file that
  // matched.
  if (::lstat(staged->c_str(), &st) != 0) {
    if (auto r = install_checked_file(build, *staged, ExpectedContent{record.size, record.sha256}); !r) {
      return std::unexpected(r.error());
    }
  }
  if (auto r = dev_update_exe_path(*checkout, record); !r) return std::unexpected(r.error());
  auto pending = under(*checkout, std::string(kDevUpdateFolder) + "/pending.json");
  if (!pending) return std::unexpected(pending.error());
  if (auto r = write_staged_file(*pending, serialize_dev_build_record(record)); !r) return std::unexpected(r.error());
  return record;
}

// Each path out sends one Finished message, carrying text on failure; the optional lock is
// released whenever the function returns.
void dev_update_worker(const DevWorkerInput& in, const std::function<void(DevUpdateMessage)>& send) {
  const auto started = std::chrono::steady_clock::now();
  auto progress = [&](float f, std::string_view text) { send(dev_message::Progress{f, std::string(text)}); };
  auto fail = [&](std::string text) { send(dev_message::Finished{std::move(text)}); };
  std::optional<DevLock> lock;
  // Retries the zero-wait lock every poll interval until lock_wait has passed since start, then
  // fails with the last lock error.
  for (;;) {
    auto taken = prepare_dev_update_folder(in.checkout);
    if (taken) {
      lock = std::move(*taken);
      break;
    }
    if (std::chrono::steady_clock::now() - started >= in.timing.lock_wait) return fail(taken.error());
    std::this_thread::sleep_for(in.timing.poll);
  }
  progress(0.15f, "Checking the ready update");
  auto pending = under(in.checkout, std::string(kDevUpdateFolder) + "/pending.json");
  if (!pending) return fail(pending.error());
  struct stat st {};
  if (::lstat(pending->c_str(), &st) != 0) {
    if (errno == ENOENT) return fail("The queued update is no longer available.");
    return fail("Cannot read the local update.");
  }
  // The size from lstat is held to the same 4096-byte limit before reading.
  if (st.st_size > 4096) return fail("The local update record is invalid.");
  auto bytes = package::read_file_limited(*pending, 4096);
  if (!bytes) return fail("Cannot read the local update.");
  auto record = parse_dev_build_record(*bytes);
  if (!record) return fail("The local update record is invalid.");
  // The helper was started for one hash; a different pending record means a later stage replaced
  // it.
  if (record->sha256 != in.sha256) return fail("A newer build was queued. Close this window and open the launcher again.");
  auto staged = dev_update_exe_path(in.checkout, *record);
  if (!staged) return fail(staged.error());
  std::error_code ec;
  // The running program must be the staged file itself, compared after canonicalizing both; an
  // unknown image path or a canonicalize error fails the same way.
  const fs::path staged_real = fs::canonical(*staged, ec);
  fs::path running;
  if (in.running_program) running = fs::canonical(*in.running_program, ec);
  if (!in.running_program || ec || running != staged_real) {
    return fail("The update helper does not match the queued local build.");
  }

  auto launcher = under(in.checkout, kDevLauncherPath);
  if (!launcher) return fail(launcher.error());
  progress(0.35f, "Waiting for the launcher to finish closing");
  // The old launcher has closed once no process runs it or holds it open; a
  // missing launcher is told at once.
  const auto wait_from = std::chrono::steady_clock::now();
  // Polls until the launcher is no longer in use or launcher_wait passes, checking each round that
  // the file still exists.
  for (;;) {
    if (::lstat(launcher->c_str(), &st) != 0) return fail("The local build is missing.");
    if (!platform::file_in_use(*launcher)) break;
    if (std::chrono::steady_clock::now() - wait_from >= in.timing.launcher_wait) {
      return fail("The launcher is still open elsewhere. Close its other windows, then use START again.");
    }
    std::this_thread::sleep_for(in.timing.poll);
  }

  progress(0.55f, "Keeping the previous version");
  auto current = hash_local_build(*launcher);
  if (!current) return fail(current.error());
  // The rollback copy is named by the current launcher's hash, so an existing copy is reused only
  // after its hash matches again; otherwise the launcher is copied there and checked.
  auto rollback = under(in.checkout, fmt::format("{}/rollback-{}.exe", kDevUpdateFolder, current->second));
  if (!rollback) return fail(rollback.error());
  if (::lstat(rollback->c_str(), &st) == 0) {
    auto kept = hash_local_build(*rollback);
    if (!kept || kept->second != current->second) return fail("The rollback copy could not be verified.");
  } else {
    if (::lstat(launcher->c_str(), &st) != 0) return fail("Cannot keep the previous version.");
    if (auto r = install_checked_file(*launcher, *rollback, ExpectedContent{current->first, current->second}); !r) {
      return fail(r.error());
    }
  }

  progress(0.75f, "Installing the launcher update");
  // The staged file is copied over the launcher with its expected content, then the launcher is
  // hashed once more before any record changes.
  if (auto r = install_checked_file(*staged, *launcher, ExpectedContent{record->size, record->sha256}); !r) {
    return fail(r.error());
  }
  auto same = package::file_matches(*launcher, record->size, record->sha256);
  if (!same) return fail(same.error());
  if (!*same) return fail("The installed launcher could not be verified. The rollback copy was kept.");
  // installed.json is written before pending.json is removed, so a failure in between leaves the
  // pending record in place for a later try.
  auto installed = under(in.checkout, std::string(kDevUpdateFolder) + "/installed.json");
  if (!installed) return fail(installed.error());
  if (auto r = write_staged_file(*installed, serialize_dev_build_record(*record)); !r) return fail(r.error());
  if (::unlink(pending->c_str()) != 0) return fail("Cannot finish the update record.");

  progress(1.0f, "Opening your updated launcher");
  // After start_pause any process may take the foreground, and the new launcher starts detached
  // with the forwarded arguments and the checkout. If it cannot start, the update stays installed
  // and the failure text tells the user to open it.
  std::this_thread::sleep_for(in.timing.start_pause);
  platform::allow_any_foreground();
  if (!platform::start_detached(*launcher, in.arguments, in.checkout)) {
    return fail("The update is installed. Use START to open the launcher.");
  }
  // The lock is dropped before the success message, so the window hears of success only once the
  // folder is free.
  lock.reset();
  send(dev_message::Finished{});
}

DevUpdateApp::DevUpdateApp(DevWorkerInput input) : input_(std::move(input)) {}

// A second call while a worker exists does nothing. The thread captures a copy of the input and of
// the channel handle, so it reaches the same channel as the app.
void DevUpdateApp::start() {
  if (worker_.joinable()) return;
  worker_ = std::thread([input = input_, channel = channel_] {
    dev_update_worker(input, [&](DevUpdateMessage m) {
      // The repaint callback is copied under the channel lock and called after release, so a
      // repaint that calls update, which takes the same lock, does not deadlock.
      std::function<void()> repaint;
      {
        std::lock_guard guard(channel->lock);
        channel->queue.push_back(std::move(m));
        repaint = channel->repaint;
      }
      if (repaint) repaint();
    });
    std::function<void()> repaint;
    {
      std::lock_guard guard(channel->lock);
      // closed is set only after the worker returns, after its Finished message, and the window is
      // asked to repaint once more.
      channel->closed = true;
      repaint = channel->repaint;
    }
    if (repaint) repaint();
  });
}

void DevUpdateApp::set_repaint(std::function<void()> repaint) {
  std::lock_guard guard(channel_->lock);
  channel_->repaint = std::move(repaint);
}

// Joins the worker, so destroying the app waits for the update to end.
DevUpdateApp::~DevUpdateApp() {
  if (worker_.joinable()) worker_.join();
}

// Returns true while the window should stay: still running, or finished with an error to show;
// false only after a finish without error. Messages are drained in order and draining stops at the
// first Finished. A closed channel with no Finished in the queue records a stopped-early error.
bool DevUpdateApp::update() {
  if (finished) return !error ? false : true;
  std::lock_guard guard(channel_->lock);
  while (!channel_->queue.empty()) {
    DevUpdateMessage m = std::move(channel_->queue.front());
    channel_->queue.pop_front();
    if (auto* p = std::get_if<dev_message::Progress>(&m)) {
      status = p->text;
      fraction = p->fraction;
    } else {
      finished = true;
      error = std::get<dev_message::Finished>(m).error;
      return error.has_value();
    }
  }
  if (channel_->closed) {
    finished = true;
    error = "The update stopped early. Your rollback copy and pending update were kept.";
  }
  return true;
}

// Only the checkout and the hash are checked here; the worker does the rest on its thread while
// window runs the app, and a false from window means it could not open. Without a process image
// path running_program stays empty, which fails the worker's helper check.
std::expected<void, std::string> apply_dev_update(std::string_view checkout_text, std::string_view sha256,
                                                  const std::vector<std::string>& arguments,
                                                  const DevUpdateWindow& window, const DevUpdateTiming& timing) {
  auto checkout = find_dev_checkout(fs::path(std::string(checkout_text)));
  if (!checkout) return std::unexpected(checkout.error());
  if (sha256.size() != 64 || !is_hex(sha256)) return std::unexpected(std::string("Invalid local update identity."));
  DevWorkerInput input{*checkout, std::string(sha256), arguments, std::nullopt, timing};
  if (auto self = platform::process_image_path()) input.running_program = *self;
  DevUpdateApp app(std::move(input));
  if (!window(app)) {
    return std::unexpected(std::string(
        "The launcher update window could not open. Your installed launcher and pending update were kept."));
  }
  return {};
}

// nullopt means the arguments are no dev update command and the caller goes on; otherwise the
// result is the exit code, 1 after showing a fatal error.
std::optional<int> run_dev_update_step(const std::vector<std::string>& args, const DevUpdateWindow& window) {
  if (args.empty() || (args[0] != "--stage-dev-update" && args[0] != "--apply-dev-update")) return std::nullopt;
  auto fatal = [](const std::string& text) {
    platform::show_fatal_error(text);
    return 1;
  };
  if (args[0] == "--stage-dev-update") {
    // Staging takes exactly four values: checkout, build file, SHA-256 and revision.
    if (args.size() != 5) return fatal("Invalid local launcher update command.");
    auto staged = stage_dev_update(args[1], args[2], args[3], args[4]);
    if (!staged) return fatal(staged.error());
    std::printf("Local launcher update queued for the next open: %s\n", staged->revision.c_str());
    std::fflush(stdout);
    return 0;
  }
  // Applying takes the checkout and the hash, then a literal -- after which every argument is
  // forwarded to the relaunched launcher.
  if (args.size() < 4 || args[3] != "--") return fatal("Invalid local launcher update command.");
  auto applied = apply_dev_update(args[1], args[2], std::vector<std::string>(args.begin() + 4, args.end()), window);
  if (!applied) return fatal(applied.error());
  return 0;
}

}  // namespace brusk::update
