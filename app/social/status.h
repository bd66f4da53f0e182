#pragma once
// The one word about the player's social connection, as a byte: 0 checking
// (a remote service with no answer yet), 1 offline (it does not answer),
// 2 signed out, 3 not connected, 4 online.
#include <cstdint>
#include <string_view>

namespace brusk::app::social {

inline constexpr std::uint8_t kStatusChecking = 0;
inline constexpr std::uint8_t kStatusOffline = 1;
inline constexpr std::uint8_t kStatusSignedOut = 2;
inline constexpr std::uint8_t kStatusNotConnected = 3;
inline constexpr std::uint8_t kStatusOnline = 4;

// `service_status`: the server-status poller's byte (0 no answer yet,
// 1 answered, 2 not answering); it counts only for a remote service.
std::uint8_t social_status_for(std::string_view service_address, std::uint8_t service_status, bool signed_in,
                               bool link_connected);

}  // namespace brusk::app::social
