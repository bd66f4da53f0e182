/*
 * Folds the poller's byte, sign-in and link state into one status byte, in that order.
 */
#include "app/social/status.h"

#include "app/server_status.h"

namespace brusk::app::social {

std::uint8_t social_status_for(std::string_view service_address, std::uint8_t service_status, bool signed_in,
                               bool link_connected) {
  // A non-remote address yields 255, which skips both service checks.
  const int s = remote_service_address(service_address) ? service_status : 255;
  if (s == 0) return kStatusChecking;
  if (s == 2) return kStatusOffline;
  if (!signed_in) return kStatusSignedOut;
  return link_connected ? kStatusOnline : kStatusNotConnected;
}

}  // namespace brusk::app::social
