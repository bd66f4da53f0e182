// A guild line Brusk Net never echoes shows "Not delivered" with Send
// again, and is sent again from there alone: its words leave the composer
// when the row takes them, so Send again followed by Enter in the composer
// sends the line once more, not twice. The social stand-in records every
// frame the launcher sends.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/social/tests/secure_services.h"
#include "app/tests/journey.h"
#include "brusk-basics/hex.h"
#include "brusk-basics/testing/temp_folder.h"
#include "brusk-protocol/client_message.h"

namespace brusk::app::journey::resend {
using namespace secure;
namespace {

// Whether `words` are painted inside the widget (a field's own text).
bool painted_in(const Frame& f, const Widget& w, std::string_view words) {
  for (const auto& t : f.texts)
    if (t.text.find(words) != std::string::npos && t.x >= w.x - 1 && t.x + t.w <= w.x + w.w + 1 && t.y >= w.y - 1 &&
        t.y + t.h <= w.y + w.h + 1)
      return true;
  return false;
}

class JourneyResend : public SignInJourneys {};

TEST_F(JourneyResend, SendAgainThenEnterSendsAnUndeliveredGuildLineOnce) {
  basics::testing::TempDir record_dir("brusk-net-resend");
  const fs::path record = record_dir.path / "record";
  fs::create_directories(record);
  const auto social = start_social_stand_in({"--demo", "--unheard-group-lines", "--record", record.string()});
  ASSERT_GT(social->ws_port, 0) << "the social stand-in did not start";
  Options o = signed_out_with(*social);
  o.env["BRUSK_TEXT_RECORDS"] = "1";
  Journey j(o);
  ASSERT_NO_FATAL_FAILURE(sign_in(j, "Open Brusk Net", 60s));
  ASSERT_NO_FATAL_FAILURE(put_away_music_player(j));
  j.click("Open Brusk Net");
  j.need("Emberwatch", 30s);
  j.click("Emberwatch");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find("rules") != nullptr; })) << "the guild's pages";
  j.click("rules");
  j.need("Accept the rules");
  j.click("Accept the rules");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find("Accept the rules") == nullptr; })) << "rules accepted";
  j.click("general");
  j.type_into("Write a line...", "gate at nine");
  j.key("Return");
  const std::string line = hex_of(protocol::group_request(protocol::SayInGroup{41, 1, "gate at nine", 0, false}));
  ASSERT_TRUE(j.wait_until([&](const Frame&) { return times_sent(record, line) == 1; })) << joined(recorded_frames(record));

  // Not delivered: the row holds the words, the composer no longer does.
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.find("Not delivered") != nullptr; }, 30s))
      << "the line was not marked not delivered";
  ASSERT_TRUE(j.wait_until([](const Frame& f) {
    const Widget* box = f.find("Write a line...");
    return box && !painted_in(f, *box, "gate at nine");
  })) << "the composer kept the undelivered line";
  EXPECT_NE(j.frame().find("You: gate at nine"), nullptr);
  j.screenshot("not-delivered-composer-empty");

  // Send again, then Enter in the composer: one more frame of the line.
  j.click("Send again");
  ASSERT_TRUE(j.wait_until([&](const Frame&) { return times_sent(record, line) == 2; })) << joined(recorded_frames(record));
  j.type_into("Write a line...", "");
  j.key("Return");
  // A line after it: once it is recorded, anything the Enter before it
  // sent has been recorded too (one connection keeps its order).
  j.type_into("Write a line...", "after that");
  j.key("Return");
  const std::string after = hex_of(protocol::group_request(protocol::SayInGroup{41, 1, "after that", 0, false}));
  ASSERT_TRUE(j.wait_until([&](const Frame&) { return times_sent(record, after) == 1; })) << joined(recorded_frames(record));
  EXPECT_EQ(times_sent(record, line), 2u) << joined(recorded_frames(record));
  j.screenshot("sent-again-once");
}

}  // namespace
}  // namespace brusk::app::journey::resend
