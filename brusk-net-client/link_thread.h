#pragma once
// The "social-link" thread: opens the link, sends the queued requests,
// forwards every server message as a link event, answers pass renewals,
// keeps an idle link alive and reconnects after growing waits.
#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>
#include <thread>

#include "brusk-basics/secret.h"
#include "brusk-net-client/link_event.h"
#include "brusk-net-client/queue.h"
#include "brusk-net-client/social_link.h"
#include "brusk-protocol/client_message.h"

namespace brusk::net_client {

struct LinkThreadStart {
  using PassSource = std::function<std::optional<basics::SecretBuffer>()>;
  LinkThreadStart(QueueReceiver<protocol::ClientMessage> requests_, QueueSender<LinkEvent> events_,
                  SocialAddress address_, PassSource pass_source_)
      : requests(std::move(requests_)),
        events(std::move(events_)),
        address(std::move(address_)),
        pass_source(std::move(pass_source_)) {}

  QueueReceiver<protocol::ClientMessage> requests;
  QueueSender<LinkEvent> events;
  SocialAddress address;
  // A fresh social pass, or none (signed out, or the service refused).
  PassSource pass_source;
  TlsConfigProvider tls_source;
  std::function<void()> repaint;
  LinkTimings timings;
  std::chrono::milliseconds read_wait{150};
  std::chrono::milliseconds keep_alive{45'000};
  std::chrono::milliseconds delay_unit{1'000};  // one "second" of the reconnect waits
};

inline constexpr std::string_view kNotSignedInText = "Not signed in to Brusk Net yet.";
inline constexpr std::string_view kDroppedText = "Brusk Net dropped the link.";
inline constexpr std::string_view kClosedText = "Brusk Net closed the link.";

// The body of the thread; returns when either channel end is gone or a stop
// is requested.
void social_link_thread(LinkThreadStart start, std::stop_token stop);

// Starts the body on a thread named "social-link".
std::jthread start_social_link_thread(LinkThreadStart start);

}  // namespace brusk::net_client
