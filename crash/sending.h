#pragma once
// Pending reports, the consent to send, and the upload to a crash intake.
// A report is offered one at a time and leaves the PC only on Send, on
// "Always send", or with the consent file; at most one upload is in flight
// and three are started over the life of a window.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace brusk::crash {

inline constexpr std::string_view kSendFailedText = "The report could not be sent. Try again later.";
inline constexpr std::string_view kSentText = "Sent. Thank you.";
inline constexpr std::string_view kNotAvailableText = "Sending is not available in this build.";
inline constexpr std::string_view kNotSentText = "Not sent.";
inline constexpr std::string_view kThreadGoneText = "Not sent. Try again later.";
inline constexpr std::string_view kChoiceNotSavedText = "The choice could not be saved.";
inline constexpr std::string_view kAlwaysSendHover =
    "Allow future filtered crash reports to be sent automatically. Turn this off below.";
inline constexpr std::uint64_t kMaxSendsPerWindow = 3;

// The report on offer: its JSON exactly as it would be sent, and its incident.
struct PendingReport {
  std::string json;
  std::string incident;
  bool operator==(const PendingReport&) const = default;
};

// Success, or the text to show.
using SendResult = std::expected<void, std::string>;

// The one-shot hand-over from the sending thread.
class SendChannel;

struct CrashSendState {
  std::shared_ptr<SendChannel> result_channel;  // present exactly while a send is in flight
  std::filesystem::path base_folder;            // the launch options' root folder, where the panic hook writes
  std::string status_text;
  std::optional<std::string> intake_address;
  std::optional<PendingReport> pending_report;
  std::uint64_t sends_started = 0;
  bool just_read = false;
  // The crash report panel's result line: how the last "Make a crash report"
  // went; kept until the next one.
  std::optional<std::string> manual_result;
};

// The state a window starts with: the launcher's panic record on offer when
// there is a readable one.
CrashSendState new_crash_send_state(const std::filesystem::path& base_folder,
                                    std::optional<std::string> intake_address);

// A pending record file read, cleaned and written again, or nothing for a
// missing, oversized, linked, malformed or invalid file.
std::optional<PendingReport> read_report_json(const std::filesystem::path& path);

// After a manual report or a failed start: the JSON beside the package (or
// nothing) replaces the report on offer.
void read_pending_report(CrashSendState& state, const std::optional<std::filesystem::path>& package_path);

// Starts a thread; false when it cannot be started. Tests replace it.
using ThreadStarter = std::function<bool(std::function<void()>)>;
bool start_detached_thread(std::function<void()> body);

// Send: starts the upload on a thread of its own when a report and an intake
// address are there, no send is in flight and fewer than three were started.
void spawn_report_send(CrashSendState& state, const ThreadStarter& start = start_detached_thread);

// The upload: POST of the JSON with "X-Report-Id"; 200, 201 and 202 are
// success.
SendResult send_crash_report(const PendingReport& report, std::string_view address);

// Removes the launcher's and the game's pending records of that incident.
void pending_reports(const std::filesystem::path& base_folder, std::string_view incident);

// While a send is in flight: takes its result without waiting. True when the
// caller should look again within 200 milliseconds.
bool poll_report_send(CrashSendState& state);

// Once per newly read report: sends it when always-send.txt says "yes".
void check_always_send(CrashSendState& state, const ThreadStarter& start = start_detached_thread);

// The three buttons of the send prompt.
void choose_send(CrashSendState& state, const ThreadStarter& start = start_detached_thread);
void choose_always_send(CrashSendState& state, const ThreadStarter& start = start_detached_thread);
void choose_not_now(CrashSendState& state);
// "Ask before sending future reports": removes the consent file.
void ask_before_sending(const CrashSendState& state);

}  // namespace brusk::crash
