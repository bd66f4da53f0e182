#include "brusk-net-client/link_thread.h"

#include <openssl/crypto.h>
#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "brusk-basics/activity_log.h"

namespace brusk::net_client {

using namespace protocol;
using Clock = std::chrono::steady_clock;

namespace {

void wipe(std::vector<std::uint8_t>& bytes) {
  if (!bytes.empty()) OPENSSL_cleanse(bytes.data(), bytes.size());
}

std::span<const std::uint8_t> pass_bytes(const basics::SecretBuffer& pass) {
  auto v = pass.view();
  return {reinterpret_cast<const std::uint8_t*>(v.data()), v.size()};
}

bool interface_gone(LinkThreadStart& s) { return s.requests.closed() || !s.events.receiver_alive(); }

// Sends a fresh pass in answer to a renewal request; the frame is wiped after.
void answer_renewal(LinkThreadStart& s, SocialLink& link) {
  if (interface_gone(s)) return;
  auto pass = s.pass_source ? s.pass_source() : std::nullopt;
  if (!pass) return;
  ClientMessage message = FreshPass{std::string(pass->view())};
  auto bytes = write_client_message(message);
  link.write(bytes, s.timings.write);
  auto& text = std::get<FreshPass>(message).pass;
  if (!text.empty()) OPENSSL_cleanse(text.data(), text.size());
  wipe(bytes);
}

// The connected loop; gives the reason the link ended, none when the
// interface is gone. `held` are requests taken during the last wait.
std::optional<std::string> run_link(LinkThreadStart& s, SocialLink& link, std::deque<ClientMessage>& held) {
  auto last_sent = Clock::now();
  auto last_ping = Clock::time_point{};
  bool connected_told = false;
  while (true) {
    // 1. The queued requests, in order.
    while (true) {
      std::optional<ClientMessage> message;
      if (!held.empty()) {
        message = std::move(held.front());
        held.pop_front();
      } else {
        message = s.requests.try_receive();
      }
      if (!message) break;
      auto bytes = write_client_message(*message);
      auto sent = link.write(bytes, s.timings.write);
      if (sent == SocialLink::SendStatus::TimedOut) {
        basics::log_activity("Brusk Net stopped taking messages; the link was closed.");
        return std::string(link_text::kNotReached);
      }
      if (sent != SocialLink::SendStatus::Sent) return std::string(kDroppedText);
      last_sent = Clock::now();
    }
    // 2. The interface dropped an end.
    if (interface_gone(s)) return std::nullopt;
    // 3. A peer that has sent nothing, not even a pong, for two ping periods
    // is gone (or stuck in the middle of a frame), however well our own
    // frames still leave.
    const auto now = Clock::now();
    const auto heard = link.last_heard();
    if (now - heard > 2 * s.keep_alive) {
      basics::log_activity(fmt::format("Brusk Net sent nothing for {} s; the link was closed.",
                                       std::chrono::duration_cast<std::chrono::seconds>(now - heard).count()));
      return std::string(kDroppedText);
    }
    // 4. Keep an idle link alive, and ask a silent peer for a pong once a
    // period even while requests keep flowing.
    if (now - last_sent > s.keep_alive || (now - heard > s.keep_alive && now - last_ping > s.keep_alive)) {
      if (link.ping(s.timings.write) != SocialLink::SendStatus::Sent) return std::string(kDroppedText);
      last_sent = last_ping = Clock::now();
    }
    // 5. One message, or nothing within the read wait.
    auto got = link.read(s.read_wait);
    switch (got.status) {
      case SocialLink::ReadStatus::TimedOut: continue;
      case SocialLink::ReadStatus::Closed: return std::string(kClosedText);
      case SocialLink::ReadStatus::TooLarge: return std::string(kTooLargeText);
      case SocialLink::ReadStatus::Failed: return std::string(kDroppedText);
      case SocialLink::ReadStatus::Frame: break;
    }
    if (!got.binary) continue;
    auto message = read_server_message(got.bytes);
    if (!message) continue;  // an unreadable frame is dropped; reading goes on
    if (!connected_told && std::holds_alternative<Welcome>(*message)) {
      s.events.send(LinkConnected{});
      connected_told = true;
    }
    if (std::holds_alternative<PassRenewal>(*message)) answer_renewal(s, link);
    if (!s.events.send(LinkMessage{std::move(*message)})) return std::nullopt;
    if (s.repaint) s.repaint();
  }
}

// The reconnect wait. Requests that come meanwhile are kept for the next
// link; false when the interface went.
bool wait_for(LinkThreadStart& s, std::chrono::milliseconds total, std::deque<ClientMessage>& held) {
  const auto until = Clock::now() + total;
  while (true) {
    std::optional<ClientMessage> message;
    switch (s.requests.receive_until(until, message)) {
      case RequestChannel::Status::Item: held.push_back(std::move(*message)); break;
      case RequestChannel::Status::Disconnected: return false;
      case RequestChannel::Status::Empty: return s.events.receiver_alive();
    }
  }
}

}  // namespace

std::uint64_t too_large_wait(std::uint32_t refusals_in_a_row) {
  if (refusals_in_a_row <= 1) return 2;
  std::uint64_t wait = 30;
  for (std::uint32_t i = 2; i < refusals_in_a_row && wait < 300; ++i) wait *= 2;
  return std::min<std::uint64_t>(wait, 300);
}

void social_link_thread(LinkThreadStart s) {
  std::uint64_t delay = 2;
  // Links ended by a message over the cap since the last link that held a
  // minute.
  std::uint32_t too_large = 0;
  std::deque<ClientMessage> held;
  while (!interface_gone(s)) {
    std::string reason;
    std::uint64_t wait = delay;
    auto pass = s.pass_source ? s.pass_source() : std::nullopt;
    if (!pass) {
      reason = std::string(kNotSignedInText);
    } else {
      auto link = open_social_link(s.address, pass_bytes(*pass), s.tls_source, s.timings);
      pass.reset();
      if (!link) {
        reason = link.error();
      } else {
        const auto opened = Clock::now();
        auto ended = run_link(s, **link, held);
        (*link)->close(std::chrono::milliseconds(1000));
        link->reset();
        delay = 2;
        wait = 2;
        if (!ended) return;  // the interface is gone
        reason = std::move(*ended);
        if (Clock::now() - opened >= s.delay_unit * 60) too_large = 0;
        if (reason == kTooLargeText) {
          wait = too_large_wait(++too_large);
          basics::log_activity(fmt::format(
              "Brusk Net sent a message over 64 KiB; the link was closed and is opened again in {} s.", wait));
        }
      }
    }
    if (!s.events.send(LinkDisconnected{reason})) return;
    if (s.repaint) s.repaint();
    // Requests queued for a link that is gone are dropped, never resent.
    held.clear();
    while (s.requests.try_receive()) {
    }
    if (s.requests.closed()) return;
    if (!wait_for(s, s.delay_unit * static_cast<std::int64_t>(wait), held)) return;
    delay = 2 * std::min<std::uint64_t>(delay, 30);
  }
}

bool spawn_social_link_thread(LinkThreadStart start) {
  try {
    std::thread([s = std::move(start)]() mutable {
      pthread_setname_np(pthread_self(), "social-link");
      social_link_thread(std::move(s));
    }).detach();
    return true;
  } catch (const std::system_error& e) {
    std::fprintf(stderr, "The thread social-link could not start: %s\n", e.what());
    return false;
  }
}

}  // namespace brusk::net_client
