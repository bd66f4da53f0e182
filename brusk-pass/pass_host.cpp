/*
 * Gives the start log's fixed line for each keeper note; any Ended note, whatever its text, gets
 * the same line.
 */
#include "brusk-pass/pass_host.h"

namespace brusk::pass {

std::string_view keeper_note_log_line(const KeeperNote& note) {
  if (std::holds_alternative<RenewedAgain>(note)) return "play pass renewed again";
  if (std::holds_alternative<RenewalFailing>(note)) return "play pass renewal failed; reconnecting";
  return "no more play pass renewals";
}

}  // namespace brusk::pass
