#pragma once
// The account service's error words and the codes they map to, with the two
// codes the account client adds for requests that got no usable answer.
#include <cstdint>
#include <string_view>

namespace brusk::pass {

enum class ServiceError : std::uint8_t {
  BadRequest = 0,
  BadProof = 1,
  ProofReused = 2,
  NotSupported = 3,
  SignedInElsewhere = 4,
  SessionEnded = 5,
  UpdateNeeded = 6,
  Banned = 7,
  Busy = 8,
  StoreUnavailable = 9,
  Internal = 10,
  WorldFull = 11,
  WorldDown = 12,
  SignInAgain = 13,
  // 14 is not used.
  NoConnection = 15,    // the request failed before any answer
  NoUsableAnswer = 16,  // deadline passed, a 5xx status, or an unreadable answer
};

// By exact byte comparison with the fourteen words; any other word, whatever
// its case, is Internal. Only the word decides, never the answer's status.
ServiceError service_error_code(std::string_view word);

// The word of codes 0 to 13; empty for the two codes that have none.
std::string_view service_error_word(ServiceError code);

}  // namespace brusk::pass
