/*
 * Keeps one crash report on offer per window and uploads it on a detached thread. A report enters
 * CrashSendState from a pending record file, either at window start or after a manual report. A
 * send copies the report into a thread body that posts it and hands the outcome to a shared
 * SendChannel. The caller then polls that channel until a result arrives or the thread is gone. A
 * success or "Not now" removes the matching pending records from disk. The just_read flag lets
 * check_always_send consult the consent file once per newly read report.
 */
#include "crash/sending.h"

#include <sys/stat.h>

#include <mutex>
#include <thread>
#include <vector>

#include "brusk-basics/files.h"
#include "brusk-basics/text.h"
#include "crash/envelope.h"
#include "net/http.h"

namespace brusk::crash {

namespace fs = std::filesystem;

// One result slot under a mutex, shared by the sending thread and the polling window; the closed
// flag records that the sending side has finished.
class SendChannel {
 public:
  void deliver(SendResult result) {
    std::lock_guard guard(lock_);
    // Only the first result is kept, and none once the channel is closed, so a late or repeated
    // delivery cannot overwrite what the poller will see.
    if (!result_ && !closed_) result_ = std::move(result);
  }
  // The sending side is gone (with or without a result).
  void close() {
    std::lock_guard guard(lock_);
    closed_ = true;
  }
  enum class Look { Waiting, Gone, Result };
  // A stored result is returned before the closed flag is consulted, so a thread that delivered
  // and then closed still reports its result. The reset makes the next call answer Gone instead of
  // the same result again.
  Look try_take(SendResult& out) {
    std::lock_guard guard(lock_);
    if (result_) {
      out = std::move(*result_);
      result_.reset();
      return Look::Result;
    }
    return closed_ ? Look::Gone : Look::Waiting;
  }

 private:
  std::mutex lock_;
  std::optional<SendResult> result_;
  bool closed_ = false;
};

namespace {

fs::path launcher_record(const fs::path& base) { return base / "Crash Reports" / "pending-launcher.json"; }
fs::path game_record(const fs::path& base) { return base / "brusk-settings" / "Diagnostics" / "pending-crash.json"; }
fs::path consent_file(const fs::path& base) { return base / "Crash Reports" / "always-send.txt"; }

// A plain file (not a folder, not a link) of at most the cap, read whole.
std::optional<std::string> read_record_bytes(const fs::path& path) {
  struct stat st {};
  // lstat does not follow links, so a record that is a symbolic link is refused rather than read
  // through; folders are refused too.
  if (::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode)) return std::nullopt;
  // The size check refuses an oversized file before any read; read_file_capped bounds the read
  // again in case the file grows in between.
  if (static_cast<std::uint64_t>(st.st_size) > kMaxReportJsonBytes) return std::nullopt;
  auto bytes = basics::read_file_capped(path, kMaxReportJsonBytes);
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

// Marks the channel gone when the last copy of the thread's body is gone.
struct CloseOnExit {
  // Copies are deleted and the closer lives behind a shared_ptr inside the thread's lambda, so
  // close runs exactly once, when the last copy of that lambda is destroyed.
  explicit CloseOnExit(std::shared_ptr<SendChannel> c) : channel(std::move(c)) {}
  std::shared_ptr<SendChannel> channel;
  CloseOnExit(const CloseOnExit&) = delete;
  CloseOnExit& operator=(const CloseOnExit&) = delete;
  ~CloseOnExit() { channel->close(); }
};

}  // namespace

std::optional<PendingReport> read_report_json(const fs::path& path) {
  const auto bytes = read_record_bytes(path);
  if (!bytes) return std::nullopt;
  const auto record = read_report_envelope(*bytes);
  if (!record) return std::nullopt;
  // The offer is the writer's output for the parsed record, not the file's raw bytes, so anything
  // write_report_json rejects (such as a bad incident id) is never offered.
  auto written = write_report_json(*record);
  if (!written) return std::nullopt;
  return PendingReport{std::move(written->json), std::move(written->incident)};
}

CrashSendState new_crash_send_state(const fs::path& base_folder, std::optional<std::string> intake_address) {
  CrashSendState state;
  state.base_folder = base_folder;
  state.intake_address = std::move(intake_address);
  // Only the launcher's record is read here; the game's record is only touched by pending_reports
  // when its incident matches.
  state.pending_report = read_report_json(launcher_record(base_folder));
  state.just_read = true;
  return state;
}

void read_pending_report(CrashSendState& state, const std::optional<fs::path>& package_path) {
  std::optional<PendingReport> report;
  if (package_path) {
    fs::path json = *package_path;
    // For example, a package "/r/report.zip" is looked for as "/r/report.json"; with no package
    // the offer is cleared.
    json.replace_extension(".json");
    report = read_report_json(json);
  }
  state.pending_report = std::move(report);
  state.just_read = true;
  state.status_text.clear();
}

bool start_detached_thread(std::function<void()> body) {
  try {
    // A jthread joins when destroyed, so it is detached to keep the caller from waiting; a failure
    // to create the thread throws, which is caught and turned into false.
    std::jthread thread(std::move(body));
    thread.detach();
    return true;
  } catch (...) {
    return false;
  }
}

void spawn_report_send(CrashSendState& state, const ThreadStarter& start) {
  // Both refusals leave status_text untouched, so an earlier status stays on screen.
  if (state.result_channel || state.sends_started >= kMaxSendsPerWindow) return;
  if (!state.pending_report || !state.intake_address) {
    state.status_text = std::string(kNotAvailableText);
    return;
  }
  auto channel = std::make_shared<SendChannel>();
  // The thread gets its own copies, so the window may change or clear its state while the upload
  // runs.
  PendingReport report = *state.pending_report;
  std::string address = *state.intake_address;
  // The closer goes with the thread's body: however the body ends (or is
  // dropped unrun), the channel then says the sender is gone.
  auto closer = std::make_shared<CloseOnExit>(channel);
  const bool started = start([channel, closer, report = std::move(report), address = std::move(address)] {
    // If the starter drops this body without running it, destroying the body still destroys the
    // closer, and the poller sees Gone instead of waiting forever.
    channel->deliver(send_crash_report(report, address));
  });
  if (!started) {
    // No thread, no send: the report stays on offer.
    state.status_text = std::string(kSendFailedText);
    return;
  }
  // The channel is stored only after a successful start. The counter counts starts, not successes,
  // so three failed uploads also use up the window's allowance.
  state.result_channel = std::move(channel);
  ++state.sends_started;
}

SendResult send_crash_report(const PendingReport& report, std::string_view address) {
  net::NetClient client;
  client.connect_limit = std::chrono::seconds(10);
  client.stall_limit = std::chrono::seconds(60);
  client.allow_local_http = true;
  const std::vector<net::Header> headers = {{"X-Report-Id", report.incident}};
  const auto answer = net::net_post(client, address, "application/json",
                                    std::span<const char>(report.json.data(), report.json.size()), headers,
                                    std::chrono::seconds(30));
  // Any other status and any transport failure give the same fixed text; the underlying error is
  // not passed on.
  if (answer && (answer->status == 200 || answer->status == 201 || answer->status == 202)) return {};
  return std::unexpected(std::string(kSendFailedText));
}

// Only records whose incident matches are deleted, so a newer crash with another incident stays
// pending. Unreadable records are skipped, and removal errors are ignored.
void pending_reports(const fs::path& base_folder, std::string_view incident) {
  for (const fs::path& path : {launcher_record(base_folder), game_record(base_folder)}) {
    const auto bytes = read_record_bytes(path);
    if (!bytes) continue;
    const auto record = read_report_envelope(*bytes);
    if (!record || record->incident != incident) continue;
    std::error_code ec;
    fs::remove(path, ec);
  }
}

bool poll_report_send(CrashSendState& state) {
  // False tells the caller to stop polling; it is also returned once a result or Gone has been
  // handled.
  if (!state.result_channel) return false;
  SendResult result;
  switch (state.result_channel->try_take(result)) {
    case SendChannel::Look::Waiting:
      return true;
    case SendChannel::Look::Gone:
      // The thread ended without a result; the report stays on offer and can be sent again within
      // the cap.
      state.result_channel.reset();
      state.status_text = std::string(kThreadGoneText);
      return false;
    case SendChannel::Look::Result:
      break;
  }
  state.result_channel.reset();
  if (result) {
    // Clearing the offer before deleting its files means the same report cannot be offered or sent
    // a second time in this window.
    if (auto report = std::exchange(state.pending_report, std::nullopt)) {
      pending_reports(state.base_folder, report->incident);
    }
    state.status_text = std::string(kSentText);
  } else {
    // A failure keeps the report on offer, so the player can retry while sends_started is under
    // kMaxSendsPerWindow.
    state.status_text = result.error();
  }
  return false;
}

void check_always_send(CrashSendState& state, const ThreadStarter& start) {
  // The flag is cleared before anything else, so repeated calls for the same read report never
  // start a second automatic send.
  if (!state.just_read) return;
  state.just_read = false;
  const auto text = basics::read_file_capped(consent_file(state.base_folder), 4096);
  if (!text || !basics::is_valid_utf8(*text)) return;
  // Surrounding space is trimmed, so "yes\n" counts as consent, but "Yes" or "yes please" do not.
  if (basics::trim_unicode_space(*text) == "yes") spawn_report_send(state, start);
}

void choose_send(CrashSendState& state, const ThreadStarter& start) { spawn_report_send(state, start); }

void choose_always_send(CrashSendState& state, const ThreadStarter& start) {
  std::error_code ec;
  // The error is ignored here; if the folder is missing, the write below fails and reports it.
  fs::create_directories(state.base_folder / "Crash Reports", ec);
  const fs::path file = consent_file(state.base_folder);
  // The text goes through a temporary sibling path. If the write fails, nothing is sent, even
  // though the player chose to send.
  if (!basics::write_file_atomically(file, basics::sibling_tmp_path(file), "yes")) {
    state.status_text = std::string(kChoiceNotSavedText);
    return;
  }
  spawn_report_send(state, start);
}

void choose_not_now(CrashSendState& state) {
  if (auto report = std::exchange(state.pending_report, std::nullopt)) {
    pending_reports(state.base_folder, report->incident);
  }
  state.status_text = std::string(kNotSentText);
}

// A missing file is not an error; the report on offer and any send in flight are left as they are.
void ask_before_sending(const CrashSendState& state) {
  std::error_code ec;
  fs::remove(consent_file(state.base_folder), ec);
}

}  // namespace brusk::crash
