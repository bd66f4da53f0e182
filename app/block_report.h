#pragma once
// The small card that confirms blocking a player or asks why a player or a
// chat line is reported, and the request it sends.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "brusk-basics/channel.h"
#include "brusk-protocol/client_message.h"
#include "look/kit.h"
#include "look/ui.h"

namespace brusk::app {

inline constexpr std::array<std::string_view, 7> kReportReasons = {
    "Harassment or threats", "Hate speech", "Spam", "Selling Gold for real money", "Cheating", "Inappropriate",
    "Something else"};

struct BlockForm {
  std::string name;        // as sent
  std::string shown_name;  // as shown in the title
};
struct ReportedChatLine {
  std::string text;
  std::uint64_t id = 0;
};
struct ReportForm {
  std::string name;
  std::string shown_name;
  std::optional<ReportedChatLine> line;
  std::optional<std::uint8_t> reason;  // none until one is chosen
};
using PlayerReportForm = std::variant<BlockForm, ReportForm>;

using SocialRequests = basics::Channel<protocol::ClientMessage>;

std::string block_report_title(const PlayerReportForm& form);
// The card: 380 wide, 150 high for Block and 332 for Report, centred.
look::Rect block_report_card(const PlayerReportForm& form, ImVec2 content_centre);

// What the player did with the card this frame.
struct CardInput {
  bool cancel = false;
  bool confirm = false;  // counts only while the confirm button is enabled
  bool escape = false;
};
bool confirm_enabled(const PlayerReportForm& form);
// Applies the card's outcome: the form goes on a close or a send; a send
// puts the request on the queue (dropped when there is none).
void apply_card_outcome(std::optional<PlayerReportForm>& form, const CardInput& input,
                        const SocialRequests::Sender* queue);

// Draws the card for a pending form and applies what the player did.
void block_report_window(std::optional<PlayerReportForm>& form, const look::LookKit& kit, look::UiContext& ctx,
                         look::Rect content, const SocialRequests::Sender* queue);

}  // namespace brusk::app
