#pragma once
// The one long-lived secure WebSocket to Brusk Net. Every read and write has
// a real deadline: operations are asynchronous and the link's own thread
// drives them until they finish or their time is up, since socket time-outs
// do not bound the library's reads. The WebSocket and TLS library stays
// inside social_link.cpp.
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "brusk-net-client/social_address.h"

typedef struct ssl_ctx_st SSL_CTX;

namespace brusk::net_client {

// Gives the TLS client configuration for a host, or null when no trusted
// certificates are available.
using TlsConfigProvider = std::function<std::shared_ptr<SSL_CTX>(std::string_view host)>;

struct LinkTimings {
  std::chrono::milliseconds resolve{10'000};
  std::chrono::milliseconds connect{10'000};    // per resolved address
  std::chrono::milliseconds handshake{10'000};  // TLS and WebSocket, per step
  std::chrono::milliseconds write{10'000};      // a peer that stops reading
};

inline constexpr std::size_t kMaxSocialMessage = 65'536;

class SocialLink {
 public:
  enum class ReadStatus { Frame, TimedOut, Closed, TooLarge, Failed };
  struct ReadResult {
    ReadStatus status = ReadStatus::TimedOut;
    std::vector<std::uint8_t> bytes;
    bool binary = true;
  };

  enum class SendStatus { Sent, TimedOut, Failed };

  virtual ~SocialLink() = default;
  // Waits at most `wait` for one whole message; a time-out leaves the read
  // pending for the next call, so nothing is lost. A message over
  // kMaxSocialMessage gives TooLarge, however the peer ends the link after
  // it, and so does every read after that.
  virtual ReadResult read(std::chrono::milliseconds wait) = 0;
  // One binary frame, written and flushed within `deadline`.
  virtual SendStatus write(std::span<const std::uint8_t> payload, std::chrono::milliseconds deadline) = 0;
  virtual SendStatus ping(std::chrono::milliseconds deadline) = 0;
  // When the peer last showed it is there: a whole message, or a control
  // frame (a pong above all), or else the moment the link opened.
  virtual std::chrono::steady_clock::time_point last_heard() const = 0;
  // A normal close without a status code; failures are ignored.
  virtual void close(std::chrono::milliseconds deadline) = 0;
};

// One connection attempt: TCP, TLS when secure, the WebSocket upgrade with
// the social pass as bearer, and the hello. On failure, one finished sentence.
std::expected<std::unique_ptr<SocialLink>, std::string> open_social_link(const SocialAddress& address,
                                                                          std::span<const std::uint8_t> social_pass,
                                                                          const TlsConfigProvider& provider,
                                                                          const LinkTimings& timings = {});

// True when the host reads as a TLS server name: an IP literal or a DNS name.
bool is_valid_server_name(std::string_view host);

// The bearer header value for a social pass: "Bearer " and its base64url.
std::string bearer_value(std::span<const std::uint8_t> social_pass);

namespace link_text {
inline constexpr std::string_view kOutOfReach = "Brusk Net is out of reach (no network?).";
inline constexpr std::string_view kNoAnswer = "Brusk Net does not answer.";
inline constexpr std::string_view kNotReached = "Brusk Net could not be reached.";
inline constexpr std::string_view kNoCertificates = "No trusted certificates on this PC.";
inline constexpr std::string_view kBadServiceName = "Bad service name.";
inline constexpr std::string_view kBadPass = "Bad social pass.";
inline constexpr std::string_view kSignInRefused = "Brusk Net did not take the sign-in.";
inline constexpr std::string_view kBusy = "Brusk Net is busy; trying again soon.";
}  // namespace link_text

}  // namespace brusk::net_client
