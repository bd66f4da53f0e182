#include "brusk-net-client/link_thread.h"

#include <openssl/crypto.h>
#include <pthread.h>

#include <algorithm>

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

// Sends a fresh pass in answer to a renewal request; the frame is wiped after.
void answer_renewal(LinkThreadStart& s, SocialLink& link) {
  auto pass = s.pass_source ? s.pass_source() : std::nullopt;
  if (!pass) return;
  ClientMessage message = FreshPass{std::string(pass->view())};
  auto bytes = write_client_message(message);
  link.write(bytes, s.timings.write);
  auto& text = std::get<FreshPass>(message).pass;
  if (!text.empty()) OPENSSL_cleanse(text.data(), text.size());
  wipe(bytes);
}

// The connected loop; gives the reason the link ended.
std::optional<std::string> run_link(LinkThreadStart& s, SocialLink& link, std::stop_token& stop) {
  auto last_sent = Clock::now();
  bool connected_told = false;
  while (true) {
    if (stop.stop_requested()) return std::nullopt;
    // 1. The queued requests, in order.
    while (auto message = s.requests.try_receive()) {
      auto bytes = write_client_message(*message);
      auto sent = link.write(bytes, s.timings.write);
      if (sent == SocialLink::SendStatus::TimedOut) {
        basics::log_activity("Brusk Net stopped taking messages; the link was closed.");
        return std::string(link_text::kNotReached);
      }
      if (sent != SocialLink::SendStatus::Sent) return std::string(kDroppedText);
      last_sent = Clock::now();
    }
    // 2. The interface dropped its sending end.
    if (s.requests.closed() || !s.events.receiver_alive()) return std::nullopt;
    // 3. Keep an idle link alive.
    if (Clock::now() - last_sent > s.keep_alive) {
      if (link.ping(s.timings.write) != SocialLink::SendStatus::Sent) return std::string(kDroppedText);
      last_sent = Clock::now();
    }
    // 5. One message, or nothing within the read wait.
    auto got = link.read(s.read_wait);
    switch (got.status) {
      case SocialLink::ReadStatus::TimedOut: continue;
      case SocialLink::ReadStatus::Closed: return std::string(kClosedText);
      case SocialLink::ReadStatus::TooLarge:
        basics::log_activity("Brusk Net sent a message over 64 KiB; the link was closed.");
        return std::string(kDroppedText);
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

// Waits in short slices so a stop is seen at once.
void wait_for(std::chrono::milliseconds total, std::stop_token& stop) {
  auto until = Clock::now() + total;
  while (!stop.stop_requested() && Clock::now() < until)
    std::this_thread::sleep_for(std::min<Clock::duration>(std::chrono::milliseconds(20), until - Clock::now()));
}

}  // namespace

void social_link_thread(LinkThreadStart s, std::stop_token stop) {
  std::uint64_t delay = 2;
  while (!stop.stop_requested()) {
    std::string reason;
    auto pass = s.pass_source ? s.pass_source() : std::nullopt;
    if (!pass) {
      reason = std::string(kNotSignedInText);
    } else {
      auto link = open_social_link(s.address, pass_bytes(*pass), s.tls_source, s.timings);
      pass.reset();
      if (!link) {
        reason = link.error();
      } else {
        auto ended = run_link(s, **link, stop);
        (*link)->close(std::chrono::milliseconds(1000));
        link->reset();
        delay = 2;
        if (!ended) return;  // the interface is gone, or a stop was asked
        reason = std::move(*ended);
      }
    }
    if (!s.events.send(LinkDisconnected{reason})) return;
    if (s.repaint) s.repaint();
    // Requests queued for a link that is gone are dropped, never resent.
    while (s.requests.try_receive()) {
    }
    if (s.requests.closed()) return;
    wait_for(s.delay_unit * static_cast<std::int64_t>(delay), stop);
    delay = 2 * std::min<std::uint64_t>(delay, 30);
  }
}

std::jthread start_social_link_thread(LinkThreadStart start) {
  return std::jthread([s = std::move(start)](std::stop_token stop) mutable {
    pthread_setname_np(pthread_self(), "social-link");
    social_link_thread(std::move(s), stop);
  });
}

}  // namespace brusk::net_client
