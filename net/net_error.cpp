/*
 * Turns each NetError kind into its phrase, filling in the status code or the detail for the kinds
 * that carry one.
 */
#include "net/net_error.h"

#include <fmt/format.h>

namespace brusk::net {

std::string NetError::text() const {
  switch (kind) {
    case Kind::Offline: return "this PC is offline";
    case Kind::NoAnswer: return "the server did not answer";
    case Kind::Stalled: return "the download stopped (nothing arrived for a while)";
    case Kind::Status: return fmt::format("the server answered {}", status);
    case Kind::TooLarge: return "the answer is larger than expected";
    case Kind::NotUnderstood: return fmt::format("the answer is not understood ({})", detail);
    case Kind::AddressNotAllowed: return fmt::format("the address is not allowed ({})", detail);
    case Kind::Cancelled: return "cancelled";
    case Kind::SaveFailed: return fmt::format("the download could not be saved ({})", detail);
  }
  // Reached only for a value outside the listed kinds; it gives the text of NoAnswer, the default
  // kind.
  return "the server did not answer";
}

}  // namespace brusk::net
