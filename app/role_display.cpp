/*
 * Each frame, refresh_role_display clears everything when there is no account, no session snapshot
 * or no sign-in key, and starts afresh when the session's change count moves. It then takes the
 * worker's answer off the channel. When no request is pending and 30 seconds have passed, it hands
 * the worker a new request with a fresh nonce. A claim is kept only when claim_valid matches it to
 * the nonce of the request it answers and its time is current. current_role_display reads the held
 * claim and treats a None role as no role.
 */
#include "app/role_display.h"

#include <sys/random.h>

#include <array>
#include <stdexcept>

#include "brusk-basics/hex.h"

namespace brusk::app {

namespace {

// Accepts exactly 32 characters from 0-9 and a-f; upper-case letters fail, so a make_nonce giving
// upper-case digits never starts a request.
bool is_hex32(std::string_view s) {
  if (s.size() != 32) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

}  // namespace

bool claim_valid(const pass::RoleDisplayClaim& claim, std::string_view sent_nonce, std::uint64_t unix_now) {
  return pass::claim_is_current(claim, unix_now) && !sent_nonce.empty() && claim.nonce == sent_nonce;
}

std::string random_nonce() {
  std::array<std::uint8_t, 16> bytes{};
  std::size_t got = 0;
  // getrandom may return fewer bytes than asked, so the loop keeps filling from where it stopped
  // until all 16 are in.
  while (got < bytes.size()) {
    const ssize_t n = ::getrandom(bytes.data() + got, bytes.size() - got, 0);
    if (n <= 0) throw std::runtime_error("the system gave no random bytes for the role display");
    got += static_cast<std::size_t>(n);
  }
  return basics::hex_lower(std::span<const std::uint8_t>(bytes));
}

bool refresh_role_display(RoleDisplayState& st, account::Account* account, std::string_view service_address,
                          RoleDisplayWorker& worker, const RoleDisplayClock& clock, look::RepaintHandle repaint,
                          const std::function<std::string()>& make_nonce) {
  std::optional<account::SessionSnapshot> snap;
  if (account) snap = account::session_snapshot(*account->session());
  if (!snap || !snap->key) {
    st = RoleDisplayState{};
    return false;
  }
  if (!st.session_on || st.session_change != snap->change_count) {
    // A new sign-in: nothing of the old one counts.
    st = RoleDisplayState{};
    st.session_on = true;
    st.session_change = snap->change_count;
  } else if (st.claim && !pass::claim_is_current(*st.claim, clock.unix_now)) {
    // The held claim matched its nonce when it came; now only its time counts.
    st.claim.reset();
  }

  if (st.channel) {
    std::optional<RoleDisplayAnswer> answer;
    switch (st.channel->try_receive(answer)) {
      case RoleDisplayChannel::Status::Item:
        // The optional holds the received item and the expected inside tells a claim from an error
        // text; an error, or a claim for another nonce, clears the held claim.
        if (answer->has_value() && claim_valid(**answer, st.sent_nonce, clock.unix_now)) {
          st.claim = std::move(**answer);
        } else {
          st.claim.reset();
        }
        st.channel.reset();
        break;
      case RoleDisplayChannel::Status::Disconnected:
        st.claim.reset();
        st.channel.reset();
        break;
      case RoleDisplayChannel::Status::Empty: break;
    }
  }

  if (!st.channel && (!st.next_request || clock.now >= *st.next_request)) {
    // Set before the request is tried, so an unparsable service address or a bad nonce is retried
    // 30 seconds later rather than every frame.
    st.next_request = clock.now + std::chrono::seconds(30);
    auto service = account::parse_service_address(service_address);
    std::string nonce = service ? make_nonce() : std::string();
    if (service && is_hex32(nonce)) {
      auto [sender, receiver] = RoleDisplayChannel::make();
      st.channel.emplace(std::move(receiver));
      st.sent_nonce = nonce;
      worker.start(RoleDisplayRequest{std::move(sender), std::move(*service), std::move(nonce),
                                      std::move(snap->key->key), repaint});
    } else {
      st.claim.reset();
    }
  }
  return true;
}

std::optional<pass::DisplayRole> current_role_display(const RoleDisplayState& st) {
  if (!st.claim || st.claim->role == pass::DisplayRole::None) return std::nullopt;
  return st.claim->role;
}

}  // namespace brusk::app
