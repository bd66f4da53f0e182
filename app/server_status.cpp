/*
 * poll_server_status, called each frame, keeps only remote secure service addresses, drains the
 * status thread's answers into last_result and, once per interval, hands the thread the status
 * address through ask. The thread is made on the first ask and sleeps on the shared desk until a
 * question arrives; it runs the fetch and sends one status byte back over the channel. The desk
 * sits behind a shared pointer held by both the poller and the thread, so neither outlives it.
 */
#include "app/server_status.h"

#include <pthread.h>

#include <system_error>
#include <utility>

#include "brusk-basics/process_flags.h"
#include "net/fetch.h"

namespace brusk::app {

std::optional<std::string> remote_service_address(std::string_view address) {
  constexpr std::string_view kSecure = "https://";
  if (address.size() < 8 || !address.starts_with(kSecure)) return std::nullopt;
  std::string_view rest = address.substr(kSecure.size());
  // The host ends at the first ':' or '/', so a port or path is cut off; with neither, the whole
  // rest is the host.
  const std::string_view host = rest.substr(0, rest.find_first_of(":/"));
  if (host.empty() || host == "127.0.0.1") return std::nullopt;
  // Only a nine-letter host can be localhost; it is compared letter by letter with upper case
  // folded, so LocalHost counts as local too.
  if (host.size() == 9) {
    constexpr std::string_view kLocal = "localhost";
    bool local = true;
    for (std::size_t i = 0; i < 9; ++i) {
      char c = host[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != kLocal[i]) local = false;
    }
    if (local) return std::nullopt;
  }
  return std::string(address);
}

std::string service_status_address(std::string_view service_address) {
  while (service_address.ends_with('/')) service_address.remove_suffix(1);
  return std::string(service_address) + "/v1/status";
}

bool fetch_service_status(const std::string& status_address, std::chrono::nanoseconds time_limit) {
  net::NetClient client;
  client.connect_limit = time_limit;
  client.allow_local_http = true;
  const auto body = net::net_get_bytes(client, status_address, kServiceStatusByteCap, time_limit);
  // Too large comes only after a 200 head: the service did answer.
  return body.has_value() || body.error().kind == net::NetError::Kind::TooLarge;
}

ServerStatusPoller::ServerStatusPoller(StatusFetch fetch, std::chrono::nanoseconds interval)
    : fetch_(std::move(fetch)), interval_(interval) {
  if (!fetch_) fetch_ = [](const std::string& address) { return fetch_service_status(address); };
}

// The jthread asks its thread to stop, which wakes it from its wait at once,
// and joins it.
ServerStatusPoller::~ServerStatusPoller() = default;

bool ServerStatusPoller::ask(std::string status_address) {
  if (!thread_.joinable()) {
    auto [sender, receiver] = StatusChannel::make();
    auto body = [desk = desk_, fetch = fetch_, out = std::move(sender)](std::stop_token stop) {
      // The operating system keeps 15 bytes of "launcher-server-status".
      ::pthread_setname_np(::pthread_self(), "launcher-server");
      for (;;) {
        std::string address;
        {
          std::unique_lock guard(desk->lock);
          // The wait returns false only when a stop is requested, which ends the thread; a
          // question set before the wait began is seen by the predicate at once.
          if (!desk->wake.wait(guard, stop, [&] { return desk->question.has_value(); })) return;
          address = std::move(*desk->question);
          desk->question.reset();
        }
        bool answered = false;
        try {
          answered = fetch(address);
        } catch (...) {
          answered = false;  // a fetch that throws did not get an answer
        }
        // An answer that comes after a stop request is dropped; a failed send means the receiver
        // is gone, which also ends the thread.
        if (stop.stop_requested()) return;
        if (!out.send(answered ? kServiceAnswered : kServiceNotAnswering)) return;
      }
    };
    try {
      thread_ = std::jthread(std::move(body));
    } catch (const std::system_error&) {
      // results stays empty and thread_ unjoinable, so the next ask tries to start the thread
      // again.
      return false;
    }
    results.emplace(std::move(receiver));
  }
  {
    std::lock_guard guard(desk_->lock);
    // One slot only: a question the thread has not taken yet is replaced, not queued.
    desk_->question = std::move(status_address);
  }
  desk_->wake.notify_one();
  return true;
}

shell::ServerStatus server_status_line(std::uint8_t service_status) {
  switch (service_status) {
    case kServiceAnswered:
      return {std::string(kServersUp), 0};
    case kServiceNotAnswering:
      return {std::string(kServersDown), 1};
    default:
      return {std::string(kServersChecking), 2};
  }
}

std::optional<shell::ServerStatus> poll_server_status(ServerStatusPoller& poller, std::string_view service_address,
                                                      std::chrono::steady_clock::time_point now) {
  const auto remote = remote_service_address(service_address);
  if (!remote || basics::no_network()) return std::nullopt;
  if (poller.results) {
    while (auto result = poller.results->try_receive()) poller.last_result = *result;
    poller.last_look = now;
  }
  if (!poller.last_question || now - *poller.last_question >= poller.interval()) {
    // Noted even when the thread could not start, so it is tried again a
    // minute later rather than every frame.
    poller.last_question = now;
    poller.ask(service_status_address(*remote));
  }
  return server_status_line(poller.last_result);
}

}  // namespace brusk::app
