#pragma once
// The "social-link" thread: opens the link, sends the queued requests,
// forwards every server message as a link event, answers pass renewals,
// keeps an idle link alive and reconnects after growing waits. It ends as
// soon as the interface drops either end of its channels; every wait of it
// ends then too, and it asks its pass source for nothing afterwards.
//
// A link that ends because Brusk Net sent a message over the 64 KiB cap is
// opened again after its own growing wait: the service greets every new
// link the same way, so a quick reconnect would only fail again (and ask the
// account service for a pass each time). The waits are 2 s, then 30 s
// doubling to 5 minutes, and start again at 2 s once a link held a minute.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include "brusk-basics/channel.h"
#include "brusk-basics/secret.h"
#include "brusk-net-client/link_event.h"
#include "brusk-net-client/social_link.h"
#include "brusk-protocol/client_message.h"

namespace brusk::net_client {

using RequestChannel = basics::Channel<protocol::ClientMessage>;
using LinkEventChannel = basics::Channel<LinkEvent>;

struct LinkThreadStart {
  using PassSource = std::function<std::optional<basics::SecretBuffer>()>;
  LinkThreadStart(RequestChannel::Receiver requests_, LinkEventChannel::Sender events_, SocialAddress address_,
                  PassSource pass_source_)
      : requests(std::move(requests_)),
        events(std::move(events_)),
        address(std::move(address_)),
        pass_source(std::move(pass_source_)) {}

  RequestChannel::Receiver requests;
  LinkEventChannel::Sender events;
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
inline constexpr std::string_view kTooLargeText = "Brusk Net sent more than the launcher can read.";

// The wait after the given number of links in a row, each ended by a
// message over the cap and none held a minute (1 for the first): in
// seconds of the reconnect waits.
std::uint64_t too_large_wait(std::uint32_t refusals_in_a_row);

// The body of the thread; returns when either channel end is gone.
void social_link_thread(LinkThreadStart start);

// Starts the body on a detached thread named "social-link"; false (with one
// line on standard error) when no thread could be started.
bool spawn_social_link_thread(LinkThreadStart start);

}  // namespace brusk::net_client
