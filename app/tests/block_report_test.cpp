// The block and report card: titles, sizes, the disabled Send, Escape and
// what goes on the social queue.
#include <gtest/gtest.h>

#include "app/block_report.h"

namespace brusk::app {
namespace {

// Returns a message only when try_receive reports Status::Item, so an empty queue reads as false
// in the checks below.
std::optional<protocol::ClientMessage> take(SocialRequests::Receiver& r) {
  std::optional<protocol::ClientMessage> m;
  return r.try_receive(m) == SocialRequests::Status::Item ? m : std::nullopt;
}

// The report card is centred on the point it is given: for {500, 300} its centre lands at (500,
// 300).
TEST(BlockReport, TitlesAndCards) {
  EXPECT_EQ(block_report_title(BlockForm{"arn#1", "Arn"}), "Block Arn?");
  EXPECT_EQ(block_report_title(ReportForm{"arn#1", "Arn", std::nullopt, std::nullopt}), "Report Arn");
  EXPECT_EQ(block_report_title(ReportForm{"arn#1", "Arn", ReportedChatLine{"hi", 7}, std::nullopt}),
            "Report Arn's line");
  const look::Rect b = block_report_card(BlockForm{}, {640, 400});
  EXPECT_FLOAT_EQ(b.width(), 380);
  EXPECT_FLOAT_EQ(b.height(), 150);
  const look::Rect r = block_report_card(ReportForm{}, {500, 300});
  EXPECT_FLOAT_EQ(r.height(), 332);
  EXPECT_FLOAT_EQ(r.center().x, 500);
  EXPECT_FLOAT_EQ(r.center().y, 300);
}

TEST(BlockReport, ReportNeedsAReasonAndCarriesTheLine) {
  auto [sender, receiver] = SocialRequests::make();
  std::optional<PlayerReportForm> form = ReportForm{"arn#1", "Arn", ReportedChatLine{"buy gold", 42}, std::nullopt};
  // With no reason chosen, Send leaves the form open and queues nothing.
  apply_card_outcome(form, CardInput{false, true, false}, &sender);  // Send while disabled
  EXPECT_TRUE(form.has_value());
  EXPECT_FALSE(take(receiver));
  // Only the reason stored when Send is pressed is sent, so the report carries 3.
  std::get<ReportForm>(*form).reason = 1;
  std::get<ReportForm>(*form).reason = 3;  // the last choice counts
  apply_card_outcome(form, CardInput{false, true, true}, &sender);  // Escape in the same frame: still sent
  EXPECT_FALSE(form.has_value());
  auto m = take(receiver);
  ASSERT_TRUE(m);
  const auto& report = std::get<protocol::PlayerReport>(*m);
  EXPECT_EQ(report.reason, 3);
  // The target holds the player's id ("arn#1"), not the shown name, plus the chat line's number
  // and text.
  const auto& line = std::get<protocol::ReportLine>(report.target);
  EXPECT_EQ(line.name, "arn#1");
  EXPECT_EQ(line.line, 42u);
  EXPECT_EQ(line.text, "buy gold");
}

TEST(BlockReport, BlockCancelEscapeAndNoQueue) {
  auto [sender, receiver] = SocialRequests::make();
  std::optional<PlayerReportForm> form = BlockForm{"arn#1", "Arn"};
  // A frame with nothing pressed keeps the card open.
  apply_card_outcome(form, CardInput{}, &sender);
  EXPECT_TRUE(form.has_value());
  // A block has no reason to pick, so Send works at once and queues a BlockPlayer under the id.
  apply_card_outcome(form, CardInput{false, true, false}, &sender);
  ASSERT_FALSE(form.has_value());
  EXPECT_EQ(std::get<protocol::BlockPlayer>(*take(receiver)).name, "arn#1");

  // Escape and then the first input flag each close a report without queueing anything.
  form = ReportForm{"zed", "Zed", std::nullopt, std::nullopt};
  apply_card_outcome(form, CardInput{false, false, true}, &sender);
  EXPECT_FALSE(form.has_value());
  form = ReportForm{"zed", "Zed", std::nullopt, std::nullopt};
  apply_card_outcome(form, CardInput{true, false, false}, &sender);
  EXPECT_FALSE(form.has_value());
  EXPECT_FALSE(take(receiver));

  form = ReportForm{"zed", "Zed", std::nullopt, std::uint8_t{6}};
  // A null sender still closes the card on Send; the report just goes nowhere.
  apply_card_outcome(form, CardInput{false, true, false}, nullptr);  // never connected: dropped
  EXPECT_FALSE(form.has_value());
}

}  // namespace
}  // namespace brusk::app
