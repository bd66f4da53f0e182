// Draining the start channel: batches of events in one frame, failure
// titles, crash reports and a channel that closes without a final event.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/start_state.h"

namespace brusk::app {
namespace {

// FakeEffects logs each window effect as one word in `calls`, in the order drain_start_channel
// asks for them, so a test can compare a whole sequence. read_pending_report keeps the path it was
// asked about. It answers true only when report_on_offer is set and a path was given.
struct FakeEffects final : StartEffects {
  std::vector<std::string> calls;
  bool report_on_offer = false;
  // The optional is nested so a test can tell "never asked" (outer empty) from "asked with no
  // path" (outer set, inner empty).
  std::optional<std::optional<std::string>> report_asked;
  std::vector<std::string> status_lines;
  void game_started() override { calls.push_back("started"); }
  void minimise() override { calls.push_back("minimise"); }
  void restore_and_focus() override { calls.push_back("restore"); }
  void close_window() override { calls.push_back("close"); }
  bool read_pending_report(const std::optional<std::string>& path) override {
    report_asked = path;
    return report_on_offer && path.has_value();
  }
  void write_status_line(const std::filesystem::path&, std::string_view line) override {
    status_lines.emplace_back(line);
  }
};

// Holds every field drain_start_channel takes. It starts in Starting with an open channel, a
// status folder, a cancel flag and an old notice, so each test sets only what differs.
struct Fixture {
  StartState start = start_state::Starting{"Starting the game", "Getting the game ready", 0};
  std::optional<StartChannel::Receiver> events;
  std::optional<StartChannel::Sender> sender;
  std::optional<std::filesystem::path> status_folder = std::filesystem::path("/tmp/work");
  std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
  std::optional<std::string> notice = std::string("old notice");
  bool closing = false;
  std::uint8_t view = 0;
  FakeEffects effects;

  // Both ends of a new channel are kept; resetting `sender` later stands for the start thread
  // ending without a final event.
  Fixture() {
    auto [s, r] = StartChannel::make();
    sender.emplace(std::move(s));
    events.emplace(std::move(r));
  }
  void send(StartEvent e) { sender->send(std::move(e)); }
  // StartFields carries the fixture's own members, so after a drain the tests read the results
  // straight from `start`, `events`, `notice`, `closing` and `view`.
  void drain(bool handoff = false) {
    drain_start_channel(StartFields{start, events, status_folder, cancel, notice, closing, view}, effects, handoff);
  }
  // A finished start clears the receiver, the status folder and the cancel flag together; all
  // three must be empty to count as ended.
  bool ended() const { return !events && !status_folder && !cancel; }
};

TEST(StartDrain, ProgressStartedAndStoppedInOneBatchEndIdleAndBringTheWindowBack) {
  Fixture f;
  f.send(start_event::Progress{"Checking files", "Data pack", 40});
  f.send(start_event::Started{});
  f.send(start_event::Stopped{});
  // All three events are drained in one call, so one batch has to carry the state from Starting
  // through Running to Idle.
  f.drain();
  EXPECT_EQ(f.start, StartState(start_state::Idle{}));
  EXPECT_FALSE(f.notice.has_value());
  EXPECT_TRUE(f.ended());
  // Within one drain the effects keep event order: the game start's two calls come first, then the
  // restore for the stop.
  EXPECT_EQ(f.effects.calls, (std::vector<std::string>{"started", "minimise", "restore"}));
  EXPECT_FALSE(f.closing);
}

// While Starting, WindowShown and a text status line change nothing. A second drain of the open
// but empty channel must keep the receiver as well.
TEST(StartDrain, QuietOpenChannelChangesNothing) {
  Fixture f;
  f.send(start_event::WindowShown{});
  f.send(start_event::StatusLine{start_event::StatusLine::Form::Text, "ignored while starting"});
  f.drain();
  EXPECT_TRUE(f.events.has_value());
  EXPECT_EQ(f.start, StartState(start_state::Starting{"Starting the game", "Getting the game ready", 0}));
  f.drain();
  EXPECT_TRUE(f.events.has_value());
  EXPECT_TRUE(f.effects.calls.empty());
}

TEST(StartDrain, RunningKeepsItsStatusLineAndWindowMark) {
  Fixture f;
  using Form = start_event::StatusLine::Form;
  f.send(start_event::Started{});
  f.send(start_event::WindowShown{});
  // The Reconnecting form ignores its text; the expected line is "Reconnecting...".
  f.send(start_event::StatusLine{Form::Reconnecting, ""});
  f.drain();
  EXPECT_EQ(f.start, StartState(start_state::Running{"Reconnecting...", true}));
  f.send(start_event::StatusLine{Form::Text, "Online"});
  f.drain();
  EXPECT_EQ(f.start, StartState(start_state::Running{"Online", true}));
  // Clear empties the line, while the window mark set by WindowShown stays true.
  f.send(start_event::StatusLine{Form::Clear, ""});
  f.drain();
  EXPECT_EQ(f.start, StartState(start_state::Running{std::nullopt, true}));
}

TEST(StartDrain, FailureTitles) {
  struct Case {
    bool running_first;
    bool start_block;
    std::string_view title;
  };
  // A start block gives kTitleCannotStart whether or not the game ran first. Without one, running
  // first gives kTitleStopped and not running gives kTitleDidNotStart.
  for (const Case c : {Case{false, false, kTitleDidNotStart}, Case{true, false, kTitleStopped},
                       Case{true, true, kTitleCannotStart}, Case{false, true, kTitleCannotStart}}) {
    Fixture f;
    if (c.running_first) f.send(start_event::Started{});
    f.send(start_event::Failed{"it broke", std::nullopt, c.start_block});
    f.drain();
    const auto* failed = std::get_if<start_state::Failed>(&f.start);
    ASSERT_NE(failed, nullptr);
    // Streaming both flags names the failing case in the assertion message.
    EXPECT_EQ(failed->title, c.title) << c.running_first << c.start_block;
    EXPECT_EQ(failed->message, "it broke");
    EXPECT_TRUE(f.ended());
  }
}

TEST(StartDrain, FailureWithAReadableReportOpensReportABug) {
  Fixture f;
  // The view starts at 1; a readable report is expected to switch it to 3.
  f.view = 1;
  f.effects.report_on_offer = true;
  f.send(start_event::Failed{"crashed", std::string("/crash/report.zip"), false});
  f.drain();
  EXPECT_EQ(f.view, 3);
  EXPECT_EQ(f.effects.report_asked, std::optional<std::string>("/crash/report.zip"));
  EXPECT_EQ(std::get<start_state::Failed>(f.start).crash_report, std::optional<std::string>("/crash/report.zip"));

  Fixture g;
  g.view = 1;
  g.effects.report_on_offer = true;
  // With no report path, read_pending_report is still called, with an empty path, and answers
  // false, so the view stays put.
  g.send(start_event::Failed{"no report", std::nullopt, false});
  g.drain();
  EXPECT_EQ(g.view, 1);  // the pending report was cleared, the view left alone
  ASSERT_TRUE(g.effects.report_asked.has_value());
  EXPECT_FALSE(g.effects.report_asked->has_value());
}

TEST(StartDrain, ChannelClosingWithoutAFinalEventIsAnUnexpectedStop) {
  Fixture f;
  f.send(start_event::Started{});
  f.sender.reset();  // the start thread ended without a word
  f.drain();
  const auto& failed = std::get<start_state::Failed>(f.start);
  EXPECT_EQ(failed.title, kTitleStopped);
  EXPECT_EQ(failed.message, kUnexpectedStop);
  ASSERT_EQ(f.effects.status_lines.size(), 1u);
  // The status line reads "fail|<title>|<message>". Here its title text is "The game did not
  // start", even though the state's title is kTitleStopped.
  EXPECT_EQ(f.effects.status_lines[0], "fail|The game did not start|" + std::string(kUnexpectedStop));
  EXPECT_TRUE(f.ended());

  Fixture g;
  // Without a status folder no status line is written. With no Started first, the title is
  // kTitleDidNotStart.
  g.status_folder.reset();
  g.sender.reset();
  g.drain();
  EXPECT_EQ(std::get<start_state::Failed>(g.start).title, kTitleDidNotStart);
  EXPECT_TRUE(g.effects.status_lines.empty());
}

TEST(StartDrain, HandoffClosesTheWindowWhenTheStartEnds) {
  Fixture f;
  f.send(start_event::Started{});
  f.send(start_event::Ended{});
  // With handoff, the end of the start sets `closing` and makes close_window the last effect.
  f.drain(true);
  EXPECT_TRUE(f.closing);
  EXPECT_EQ(f.effects.calls.back(), "close");

  Fixture g;  // "Close the game" set closing earlier
  // Setting `closing` beforehand makes a plain stop close the window even without handoff.
  g.closing = true;
  g.send(start_event::Stopped{});
  g.drain(false);
  EXPECT_EQ(g.effects.calls.back(), "close");
}

TEST(StartDrain, EventsAfterTheWindowDroppedItsEndAreLost) {
  auto [sender, receiver] = StartChannel::make();
  { auto gone = std::move(receiver); }
  // send reports false once the receiving end has been destroyed.
  EXPECT_FALSE(sender.send(start_event::Started{}));
}

TEST(StatusLine, TheGameStartsJoiningAndPrintableRules) {
  // A newline becomes '?', and each multi-byte UTF-8 character becomes a single '?': the two bytes
  // after "caf" give one '?'.
  EXPECT_EQ(status_line_text("fail", "a\nb", "caf\xC3\xA9"), "fail|a?b|caf?");
  // '|' is the field separator, so inside the fields it becomes '/'.
  EXPECT_EQ(status_line_text("fail", "a|b", "c|d"), "fail|a/b|c/d");
  EXPECT_EQ(status_line_text("fail", "\xE6\x9D\xB1\xE4\xBA\xAC", "\xF0\x9F\x98\x80!"), "fail|??|?!");
}

}  // namespace
}  // namespace brusk::app
