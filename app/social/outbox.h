#pragma once
// The lines the player sent over the social link that Brusk Net has not
// echoed yet: whispers, private channel lines and guild or party channel
// lines. The service answers each
// with the line itself; until it does, the line is shown greyed in its
// conversation. A line still unconfirmed when its link drops, or after
// `kDeliveryDeadline`, is shown as not delivered with its text, to be sent
// again or let go; an echo that comes late still confirms it. So a line
// handed to a stalled or dropped link is never lost without a word.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "brusk-protocol/client_message.h"
#include "brusk-protocol/server_message.h"

namespace brusk::app::social {

using OutboxClock = std::chrono::steady_clock;

// A line that comes back later than this is overdue: a stalled link keeps
// reading our frames while nothing comes back, and the link itself is only
// given up after a minute and a half of silence.
inline constexpr auto kDeliveryDeadline = std::chrono::seconds(15);

inline constexpr std::string_view kNotDelivered = "Not delivered";
inline constexpr std::string_view kLinkEndedFirst =
    "The link to Brusk Net ended before Brusk Net confirmed this line.";
inline constexpr std::string_view kNotConfirmed = "Brusk Net did not confirm this line within 15 seconds.";

// A guild or party channel line's place, and how it was said (sent again
// the same way).
struct GroupPlace {
  std::uint64_t group = 0;
  std::uint64_t channel = 0;
  std::uint64_t reply = 0;
  bool everyone = false;
  bool operator==(const GroupPlace&) const = default;
};

struct OutgoingLine {
  std::uint64_t id = 0;  // the outbox's own number, for the row's buttons
  // A whisper's friend code, a channel line's channel, or a group channel
  // line's place.
  std::string code;
  std::optional<protocol::ChannelKey> channel;
  std::optional<GroupPlace> group;
  std::string text;
  OutboxClock::time_point sent_at{};
  // Set once it is known not to have arrived; `reason` says why.
  bool undelivered = false;
  std::string_view reason;
  bool operator==(const OutgoingLine&) const = default;
};

struct Outbox {
  std::vector<OutgoingLine> lines;  // oldest first
  std::uint64_t next_id = 1;
};

// The whisper, private channel line or group channel line a client message
// carries, as an outgoing line (no id yet); none for every other message.
std::optional<OutgoingLine> outgoing_line_of(const protocol::ClientMessage& message);

// A line handed to the link. The same words to the same place as a line
// not delivered are that line sent again (typed once more rather than sent
// from its row), not a second line.
void outbox_sent(Outbox& outbox, OutgoingLine line, OutboxClock::time_point now);
// A line sent again (by its id): waiting once more from `now`; false when
// the outbox no longer has it.
bool outbox_resent(Outbox& outbox, std::uint64_t id, OutboxClock::time_point now);
// The player lets an undelivered line go.
void outbox_forget(Outbox& outbox, std::uint64_t id);

// Whether a channel or group channel line with the same place and words is
// still on its way (sent, neither confirmed nor known lost). Its box keeps
// the words until the echo, so Enter there again would say the line twice.
// A whisper's box empties when it is sent: the same words again are a new
// line.
bool outbox_waiting(const Outbox& outbox, const OutgoingLine& line);

// The service's own line came back: the oldest outgoing line with the same
// target and text is confirmed and leaves the outbox. True when one did.
bool outbox_confirm_whisper(Outbox& outbox, std::string_view code, std::string_view text);
bool outbox_confirm_channel(Outbox& outbox, const protocol::ChannelKey& channel, std::string_view text);
bool outbox_confirm_group(Outbox& outbox, std::uint64_t group, std::uint64_t channel, std::string_view text);

// The link ended: every line still waiting is not delivered.
void outbox_link_ended(Outbox& outbox);
// Lines past their deadline are not delivered; the time until the next
// waiting line's deadline, none when nothing waits.
std::optional<OutboxClock::duration> outbox_expire(Outbox& outbox, OutboxClock::time_point now);

// The outgoing lines of one conversation or channel, oldest first.
std::vector<const OutgoingLine*> outbox_whispers(const Outbox& outbox, std::string_view code);
std::vector<const OutgoingLine*> outbox_channel(const Outbox& outbox, const protocol::ChannelKey& channel);
std::vector<const OutgoingLine*> outbox_group(const Outbox& outbox, std::uint64_t group, std::uint64_t channel);

// The message that sends the line again.
protocol::ClientMessage outgoing_message(const OutgoingLine& line);

}  // namespace brusk::app::social
