#pragma once
// The server status line under the PLAY corner and the sign-in form: a thread
// of its own asks the account service once a minute whether it answers, and
// the interface reads the latest answer without ever waiting for it.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "brusk-basics/channel.h"
#include "shell/host.h"

namespace brusk::app {

// The same text when it names a remote service (secure, and not this PC),
// else none. Plain "http://" is never remote.
std::optional<std::string> remote_service_address(std::string_view address);

// Where the service tells whether it is up: "{service}/v1/status" (trailing
// slashes of the service address dropped so the path stays clean).
std::string service_status_address(std::string_view service_address);

inline constexpr std::size_t kServiceStatusByteCap = 4096;
inline constexpr std::chrono::seconds kServiceStatusTimeLimit{10};
inline constexpr std::chrono::seconds kServerStatusInterval{60};

// One question to the service: true when it answered 200 within the time
// limit. The body is read up to the byte cap and no further; a longer body
// still counts as an answer.
bool fetch_service_status(const std::string& status_address,
                          std::chrono::nanoseconds time_limit = kServiceStatusTimeLimit);

// The service status byte: what the poller knows of the service.
inline constexpr std::uint8_t kServiceNoAnswerYet = 0;
inline constexpr std::uint8_t kServiceAnswered = 1;
inline constexpr std::uint8_t kServiceNotAnswering = 2;

// What the status thread reports for each question.
using StatusChannel = basics::Channel<std::uint8_t>;
// Asks the given status address; true when the service answered.
using StatusFetch = std::function<bool(const std::string& status_address)>;

// The poller's state, kept in the app state for the life of the window. Its
// thread starts with the first question and is stopped (and joined) when the
// poller goes; a question already under way ends within its own time limit.
struct ServerStatusPoller {
  using Clock = std::chrono::steady_clock;

  // An empty fetch asks the real service through the general client.
  explicit ServerStatusPoller(StatusFetch fetch = {}, std::chrono::nanoseconds interval = kServerStatusInterval);
  ~ServerStatusPoller();
  ServerStatusPoller(const ServerStatusPoller&) = delete;
  ServerStatusPoller& operator=(const ServerStatusPoller&) = delete;

  // Receiving end of the status thread; none until the thread runs.
  std::optional<StatusChannel::Receiver> results;
  // When the interface last handed the thread a question, and last drained
  // its answers (monotonic).
  std::optional<Clock::time_point> last_question;
  std::optional<Clock::time_point> last_look;
  // The last result: a service status byte.
  std::uint8_t last_result = kServiceNoAnswerYet;

  // 0 no answer yet, 1 the service answered, 2 it did not.
  std::uint8_t service_status() const { return last_result; }

  // Hands the status thread one question, starting the thread the first
  // time. Never waits for the answer. False when the thread could not start.
  bool ask(std::string status_address);
  bool thread_running() const { return thread_.joinable(); }
  // Time between two questions.
  std::chrono::nanoseconds interval() const { return interval_; }

 private:
  // What the interface and the status thread share, under its lock.
  struct Desk {
    std::mutex lock;
    std::condition_variable_any wake;
    std::optional<std::string> question;  // the address to ask next
  };

  StatusFetch fetch_;
  std::chrono::nanoseconds interval_;
  std::shared_ptr<Desk> desk_ = std::make_shared<Desk>();
  // Last, so it stops before anything it uses goes.
  std::jthread thread_;
};

// Texts of the line.
inline constexpr std::string_view kServersChecking = "Checking the servers";
inline constexpr std::string_view kServersUp = "Servers are up";
inline constexpr std::string_view kServersDown = "Servers are not answering";

// The line for a service status byte: state 2 while checking, 0 up, 1 alarm.
shell::ServerStatus server_status_line(std::uint8_t service_status);

// Called by the interface every frame it wants the line: drains the thread's
// answers, asks again when a minute has passed since the last question, and
// gives the line for the latest result. None (and nothing started) when the
// service is not a remote one or the network is blocked for this process.
std::optional<shell::ServerStatus> poll_server_status(ServerStatusPoller& poller, std::string_view service_address,
                                                      std::chrono::steady_clock::time_point now);

}  // namespace brusk::app
