/*
 * Keeps one start's reporting: events go straight to the sink, while the start log, the status
 * file and the stage timings are written into the work folder only after open has set it. lock_
 * guards the file state. stage closes the previous stage's timing through end_stage before
 * logging. loaded and fail both finish with write_timings, which also closes the last stage.
 */
#include "start/events.h"

#include <fcntl.h>
#include <unistd.h>

#include "brusk-basics/files.h"

namespace brusk::start {

// began_ is taken at construction, so log times and the total count from here, not from open.
StartReporter::StartReporter(EventSink sink) : sink_(std::move(sink)), began_(std::chrono::steady_clock::now()) {}

StartReporter::~StartReporter() {
  if (log_fd_ >= 0) ::close(log_fd_);
}

void StartReporter::open(const std::filesystem::path& work_folder) {
  std::lock_guard g(lock_);
  folder_ = work_folder;
  const auto path = work_folder / kStartLogName;
  if (basics::is_link(path)) return;  // the log refuses links; the start runs on without it
  // O_NOFOLLOW makes the open itself fail on a link as well; on any failure log_fd_ stays -1 and
  // every later log line is skipped.
  log_fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_APPEND, 0644);
}

// Callers hold lock_. last_logged_ changes only while the log is open.
void StartReporter::write_log_line(std::string_view message) {
  if (log_fd_ < 0) return;
  last_logged_ = std::string(message);
  const auto line = start_log_line(std::chrono::steady_clock::now() - began_, message);
  // A failed log write must not stop the start.
  [[maybe_unused]] auto n = ::write(log_fd_, line.data(), line.size());
}

void StartReporter::log(std::string_view message) {
  std::lock_guard g(lock_);
  write_log_line(message);
}

void StartReporter::send(StartEvent event) {
  // No lock is taken, so the sink runs without lock_ held.
  if (sink_) sink_(std::move(event));
}

void StartReporter::status(std::string_view kind, std::string_view title, std::string_view text) {
  std::lock_guard g(lock_);
  if (folder_) write_status_file(*folder_ / kStatusFileName, join_with_pipes(kind, title, text));
}

// Callers hold lock_. A stage begun 1000 ms after the start and ended at 1350 ms is kept as 350
// ms.
void StartReporter::end_stage() {
  if (!current_) return;
  stages_.push_back({current_->first, std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now() - current_->second)});
  current_.reset();
}

void StartReporter::stage(std::string_view name, std::string_view detail, std::uint8_t percent) {
  {
    std::lock_guard g(lock_);
    end_stage();
    current_.emplace(std::string(name), std::chrono::steady_clock::now());
    write_log_line(detail.empty() ? std::string(name) : std::string(name) + ": " + std::string(detail));
    if (folder_) write_status_file(*folder_ / kStatusFileName, join_with_pipes("stage", name, detail));
  }
  // Sent after the locked block ends, so the sink never runs under lock_.
  send(event::Progress{std::string(name), std::string(detail), percent});
}

void StartReporter::write_timings() {
  std::lock_guard g(lock_);
  end_stage();
  if (!folder_) return;
  const auto total = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began_);
  const auto text = format_stage_timings(stages_, total);
  const auto path = *folder_ / kStageTimingsName;
  if (!basics::is_link(path)) (void)basics::write_file_atomically(path, basics::sibling_tmp_path(path), text);
  // The first start's timings stay for comparison in crash reports.
  const auto first = *folder_ / "startup-stages-first.txt";
  std::error_code ec;
  // symlink_status counts a link as present, so a link there is never written through; after this
  // reporter's first call the copy is not tried again.
  if (!timings_written_ && !std::filesystem::exists(std::filesystem::symlink_status(first, ec)))
    (void)basics::write_file_atomically(first, basics::sibling_tmp_path(first), text);
  timings_written_ = true;
}

void StartReporter::loaded() {
  log("the game has loaded");
  status("done", "The game is running", "");
  write_timings();
  send(event::Started{});
}

void StartReporter::fail(std::string_view message, std::optional<std::string> crash_report,
                         std::optional<StartBlock> block) {
  {
    // A failure logged already (before its report was made) is not logged twice.
    std::lock_guard g(lock_);
    const auto line = std::string("start failed: ") + std::string(message);
    // Example: run logs "start failed: X" before making its report; here the same line equals
    // last_logged_ and is skipped.
    if (last_logged_ != line) write_log_line(line);
  }
  status("fail", kTitleDidNotStart, message);
  write_timings();
  send(event::Failed{std::string(message), std::move(crash_report), block});
}

}  // namespace brusk::start
