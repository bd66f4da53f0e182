#pragma once
// Social actions: what the social windows return for each thing the player
// did in a frame, the request each stands for, and the stored chat lines
// that are cut back to the newest 200.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "brusk-protocol/client_message.h"
#include "brusk-protocol/records.h"

namespace brusk::protocol {

inline constexpr std::size_t kKeptLines = 200;

struct StoredLine {
  std::string sender;          // friend code
  std::string sender_display;  // name as shown
  std::string text;
  std::uint64_t line_value = 0;  // the line's time
  bool mine = false;
  bool operator==(const StoredLine&) const = default;
};

struct LineStore {
  std::vector<StoredLine> lines;       // oldest first, at most 200
  std::vector<std::uint64_t> line_ids; // parallel to `lines`
  std::vector<std::uint64_t> seen_ids; // ids already taken in, at most 200
  bool operator==(const LineStore&) const = default;
};

// Cuts the store to its newest 200 lines (and as many ids); seen ids stay.
void trim_chat_log(LineStore& store);

struct SendRequest {
  ClientMessage message;
  bool operator==(const SendRequest&) const = default;
};
struct SayInGroupChannel {
  std::string text;
  GroupKey group;
  std::uint64_t channel = 0;
  bool operator==(const SayInGroupChannel&) const = default;
};
struct OpenProfile {
  std::string code;
  bool operator==(const OpenProfile&) const = default;
};
struct AskBlock {
  std::string name;
  bool operator==(const AskBlock&) const = default;
};
struct ReportedLine {
  std::string first_text, second_text, text;
  std::uint64_t line = 0;
  std::uint8_t byte = 0;
  bool operator==(const ReportedLine&) const = default;
};
struct AskReport {
  std::string name;
  std::optional<ReportedLine> line;
  bool operator==(const AskReport&) const = default;
};
struct SocialAction5 {
  std::string text;
  bool operator==(const SocialAction5&) const = default;
};
struct SocialAction6 {
  std::string text;
  bool operator==(const SocialAction6&) const = default;
};
struct SocialAction7 {
  bool operator==(const SocialAction7&) const = default;
};
struct OpenGuildVault {
  std::uint64_t group = 0;
  bool operator==(const OpenGuildVault&) const = default;
};
struct WatchReplay {
  std::uint64_t entry = 0;
  bool operator==(const WatchReplay&) const = default;
};

using SocialAction = std::variant<SendRequest, SayInGroupChannel, OpenProfile, AskBlock, AskReport, SocialAction5,
                                  SocialAction6, SocialAction7, OpenGuildVault, WatchReplay>;

// Every action owns its texts, so a copy is already deep.
inline SocialAction clone_social_action(const SocialAction& action) { return action; }

// True when the line, leading white space skipped and lower-cased, begins with "@all".
bool mentions_everyone(std::string_view text);

// The request an action stands for: a group request is passed on, a group
// channel line becomes SayInGroup; anything else gives none.
std::optional<ClientMessage> request_from_action(const SocialAction& action);

// The request "Send report" makes for a report action.
ClientMessage report_request(const AskReport& action, std::uint8_t reason);

}  // namespace brusk::protocol
