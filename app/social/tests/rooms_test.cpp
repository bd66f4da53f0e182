// The chat rooms thread, one turn at a time on a clock the test moves: what
// it asks the service, when, with which pass, and what it reports.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>

#include "app/social/rooms.h"
#include "app/tests/journey.h"
#include "brusk-basics/testing/temp_folder.h"

namespace brusk::app::social {
namespace {

using Clock = RoomsClock::Clock;
using namespace std::chrono_literals;

// Starts 1000 hours past the clock's epoch and never sleeps. wait takes a queued command if there
// is one; otherwise it jumps t to until, so each step runs straight to the next due time.
class FakeClock final : public RoomsClock {
 public:
  Clock::time_point t{std::chrono::hours(1000)};
  Clock::time_point now() override { return t; }
  RoomCommands::Status wait(RoomCommands::Receiver& commands, Clock::time_point until,
                            std::optional<RoomCommand>& out) override {
    const auto status = commands.try_receive(out);
    // t only moves forward: an earlier deadline, or a command already waiting, leaves the time
    // unchanged, so a queued line is handled at the present moment.
    if (status == RoomCommands::Status::Empty && until > t) t = until;
    return status;
  }
};

// One recorded request. bearer is empty when none was given, and at is the fake clock's time since
// its epoch when the request was sent.
struct Sent {
  std::string method, path;
  std::optional<std::string> body;
  std::string bearer;
  Clock::duration at;
};

// Answers from a queue; records every request.
class FakeTransport final : public account::ServiceTransport {
 public:
  // Holds references only: log and answers belong to the Rig, and the clock to the worker that
  // owns it, so all must outlive the transport.
  FakeTransport(std::vector<Sent>& log, std::deque<account::ServiceAnswer>& answers, FakeClock& clock)
      : log_(log), answers_(answers), clock_(clock) {}
  // Only request_with records and answers from the queue; these three entry points always fail.
  account::ServiceAnswer world_login_post(std::string_view, std::span<const account::RequestHeader>) override {
    return std::unexpected(account::ServiceFailure{});
  }
  account::ServiceAnswer post(std::string_view, std::string_view) override { return std::unexpected(account::ServiceFailure{}); }
  account::ServiceAnswer get_notice() override { return std::unexpected(account::ServiceFailure{}); }
  account::ServiceAnswer request_with(std::string_view method, std::string_view path, std::optional<std::string_view> body,
                                      const account::RequestOptions& o) override {
    // Every request through request_with must ask for the text/plain media type.
    EXPECT_EQ(o.media_type, std::optional<std::string>("text/plain"));
    log_.push_back({std::string(method), std::string(path), body ? std::optional<std::string>(std::string(*body)) : std::nullopt,
                    o.bearer ? std::string(o.bearer->view()) : std::string(), clock_.t.time_since_epoch()});
    // With the queue empty, every further request gets a 200 with an empty body, so later polls in
    // a test stay quiet without queued answers.
    if (answers_.empty()) return account::ServiceReply{200, basics::SecretBuffer("")};
    auto a = std::move(answers_.front());
    answers_.pop_front();
    return a;
  }

 private:
  std::vector<Sent>& log_;
  std::deque<account::ServiceAnswer>& answers_;
  FakeClock& clock_;
};

account::ServiceAnswer reply(std::uint16_t status, std::string body = {}) {
  return account::ServiceReply{status, basics::SecretBuffer(body)};
}

// Wires a RoomsWorker to the fake clock and transport, keeping the free ends of both channels:
// commands to send lines in, events to read what the worker reports.
struct Rig {
  std::vector<Sent> log;
  std::deque<account::ServiceAnswer> answers;
  FakeClock* clock = nullptr;
  // Counts pass_source calls. Each pass is "pass" plus that count, so the bearer shows whether a
  // fresh pass was fetched.
  int passes_asked = 0;
  bool signed_in = true;
  std::optional<RoomCommands::Sender> commands;
  std::optional<RoomEvents::Receiver> events;
  std::unique_ptr<RoomsWorker> worker;

  Rig() {
    auto [cs, cr] = RoomCommands::make();
    auto [es, er] = RoomEvents::make();
    RoomsStart s;
    s.host = "127.0.0.1";
    s.port = 8792;
    s.secure = false;
    // Signed out, the call is still counted but yields no pass.
    s.pass_source = [this]() -> std::optional<basics::SecretBuffer> {
      ++passes_asked;
      if (!signed_in) return std::nullopt;
      return basics::SecretBuffer("pass" + std::to_string(passes_asked));
    };
    s.name_source = [] { return std::optional<std::string>("Rook"); };
    s.commands.emplace(std::move(cr));
    s.events.emplace(std::move(es));
    auto fake = std::make_unique<FakeClock>();
    // The raw pointer is taken before ownership moves into the start struct and then to the
    // worker.
    clock = fake.get();
    s.clock = std::move(fake);
    s.transport = std::make_unique<FakeTransport>(log, answers, *clock);
    // This id prefixes every posted line body, followed by a bar.
    s.client_id = [] { return std::optional<std::string>("0123456789abcdef0123456789abcdef"); };
    commands.emplace(std::move(cs));
    events.emplace(std::move(er));
    worker = std::make_unique<RoomsWorker>(std::move(s));
  }
  // Drains every event queued so far without blocking.
  std::vector<RoomEvent> take() {
    std::vector<RoomEvent> out;
    while (auto e = events->try_receive()) out.push_back(std::move(*e));
    return out;
  }
  // Turns a send time into an offset from the fake clock's start, e.g. 4s for the second poll.
  Clock::duration since_start(const Sent& s) const { return s.at - Clock::duration(std::chrono::hours(1000)); }
};

TEST(RoomsThread, PollsBothRoomsAtOnceThenEveryFourSecondsWithTheCursor) {
  Rig r;
  // World answers first. Its id-0 row and the "noise" line are dropped, leaving ids 3 and 2. The
  // LFG answer mixes \r\n and \n line ends, and its "-" field gives no name note.
  r.answers = {reply(200, "row|3|100|B1|Brannoc|hi\nrow|0|100|X|X|zero\nnoise\nrow|2|101|C1|Cor|a|b\n"),
               reply(200, "row|5|100|B1|Brannoc|Wave 10+|lfg line\r\nrow|6|100|B1|Brannoc|-|plain\n")};
  ASSERT_TRUE(r.worker->step());
  ASSERT_EQ(r.log.size(), 2u);
  EXPECT_EQ(r.log[0].method, "GET");
  EXPECT_EQ(r.log[0].path, "/social/world?after=0");  // World first
  EXPECT_EQ(r.log[1].path, "/social/lfg?after=0");
  EXPECT_FALSE(r.log[0].body.has_value());
  EXPECT_EQ(r.log[0].bearer, "cGFzczE");  // base64url of "pass1", no fill
  auto events = r.take();
  // World's lines and its clear notice come before LFG's lines; the fourth event is not checked.
  ASSERT_EQ(events.size(), 4u);
  const auto& world = std::get<RoomLinesEvent>(events[0]);
  ASSERT_EQ(world.lines.size(), 2u);  // the row of id 0 is never delivered
  EXPECT_EQ(world.lines[0].id, 3u);
  EXPECT_EQ(world.lines[1].text, "a|b");  // the last field takes the rest
  EXPECT_EQ(std::get<RoomNoticeEvent>(events[1]), (RoomNoticeEvent{RoomNotice::clear(), kWorldRoom}));
  const auto& lfg = std::get<RoomLinesEvent>(events[2]);
  EXPECT_EQ(lfg.lines[0].name_note, std::optional<std::string>("Wave 10+"));
  EXPECT_FALSE(lfg.lines[1].name_note.has_value());
  // The cursor is 3 although the last delivered World row has id 2.
  EXPECT_EQ(r.worker->poll_state(kWorldRoom).after, 3u);

  // Next turn: four seconds later, from the cursor, one pass for both.
  r.answers = {reply(200, "row|3|100|B1|Brannoc|again\n"), reply(200, "")};
  ASSERT_TRUE(r.worker->step());
  ASSERT_EQ(r.log.size(), 4u);
  EXPECT_EQ(r.log[2].path, "/social/world?after=3");
  EXPECT_EQ(r.since_start(r.log[2]), 4s);
  // The pass fetched on the first turn is reused; no new one is asked for.
  EXPECT_EQ(r.passes_asked, 1);
  EXPECT_TRUE(r.take().empty());  // nothing new, no notice change: no event
  EXPECT_EQ(r.worker->poll_state(kWorldRoom).after, 3u);
}

TEST(RoomsThread, NoticesFollowTheAnswers) {
  struct Case {
    account::ServiceAnswer answer;
    std::optional<RoomNotice> notice;  // none: unchanged, no event
    Clock::duration next;
  };
  const std::vector<Case> cases = {
      {std::unexpected(account::ServiceFailure{true}), RoomNotice::sentence("Brusk Net is out of reach (no network?)."), 30s},
      {std::unexpected(account::ServiceFailure{false}), RoomNotice::sentence("Brusk Net does not answer."), 30s},
      {std::unexpected(account::ServiceFailure{false, true}),
       RoomNotice::sentence("Brusk Net's answer was too large to read."), 30s},
      {reply(401), RoomNotice::sentence("Brusk Net did not take the sign-in."), 30s},
      {reply(403), RoomNotice::sentence("This chat room isn't open yet."), 30s},
      {reply(404), RoomNotice::sentence("This chat room isn't open yet."), 30s},
      {reply(429, "Slow down."), std::nullopt, 4s},
      {reply(500, "error: Something broke."), RoomNotice::sentence("Chat isn't connected yet."), 30s},
  };
  // Each case answers the first World poll. A 429 leaves the notice unchanged and keeps the 4
  // second interval, while every other failure backs World off to 30 seconds.
  for (const auto& c : cases) {
    Rig r;
    // The trailing empty 200 answers the LFG poll of the same turn.
    r.answers = {c.answer, reply(200, "")};
    ASSERT_TRUE(r.worker->step());
    auto events = r.take();
    std::optional<RoomNotice> world;
    for (auto& e : events)
      if (auto* n = std::get_if<RoomNoticeEvent>(&e); n && n->room == kWorldRoom) world = n->notice;
    EXPECT_EQ(world, c.notice);
    // due minus the current fake time is the delay before World's next poll.
    EXPECT_EQ(r.worker->poll_state(kWorldRoom).due - r.clock->t, c.next);
  }
}

TEST(RoomsThread, SignedOutReportsSignInOnceAndAsksForAPassEveryHalfMinute) {
  Rig r;
  r.signed_in = false;
  ASSERT_TRUE(r.worker->step());
  // Without a pass, nothing is sent at all.
  EXPECT_TRUE(r.log.empty());
  auto events = r.take();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(std::get<RoomNoticeEvent>(events[0]).notice, RoomNotice::sign_in());
  const int asked = r.passes_asked;
  ASSERT_TRUE(r.worker->step());
  // The second turn comes 30 seconds after the start, the time the fake wait jumped to.
  EXPECT_EQ(r.clock->t - Clock::time_point(std::chrono::hours(1000)), 30s);
  EXPECT_GT(r.passes_asked, asked);
  EXPECT_TRUE(r.take().empty());  // the same notice again: no event
}

TEST(RoomsThread, AConflictTriesTheHelloOnce) {
  {
    Rig r;  // answered with 200: both rooms polled at once, no notice
    // Answers in order: World poll 409, hello 200, then the next turn's World and LFG polls. The
    // first turn ends after the hello, with LFG not yet polled.
    r.answers = {reply(409), reply(200), reply(200, "row|1|5|B|B|x\n"), reply(200, "")};
    ASSERT_TRUE(r.worker->step());
    ASSERT_EQ(r.log.size(), 2u);
    EXPECT_EQ(r.log[1].method, "POST");
    EXPECT_EQ(r.log[1].path, "/social/hello");
    EXPECT_EQ(r.log[1].body, std::optional<std::string>("Rook"));
    EXPECT_TRUE(r.take().empty());
    ASSERT_TRUE(r.worker->step());
    ASSERT_EQ(r.log.size(), 4u);
    // After an accepted hello, the next World poll is due at once, from cursor 0.
    EXPECT_EQ(r.since_start(r.log[2]), 0s);
    EXPECT_EQ(r.log[2].path, "/social/world?after=0");
  }
  {
    Rig r;  // refused: the room says so, polled every 30 s, no second hello
    // Answers in order: World 409, hello 500 (the notice), LFG at 4 s, then World 409 at 30 s,
    // which sends no second hello.
    r.answers = {reply(409), reply(500), reply(200, ""), reply(409), reply(200, "")};
    ASSERT_TRUE(r.worker->step());
    auto events = r.take();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(std::get<RoomNoticeEvent>(events[0]).notice, RoomNotice::sentence("Play once to unlock chat."));
    ASSERT_TRUE(r.worker->step());  // LFG at 4 s
    ASSERT_TRUE(r.worker->step());  // World at 30 s
    int hellos = 0;
    // Each bool comparison adds 0 or 1.
    for (const auto& s : r.log) hellos += s.path == "/social/hello";
    EXPECT_EQ(hellos, 1);
  }
}

TEST(RoomsThread, LinesArePostedAndAnswered) {
  struct Case {
    RoomKind room;
    account::ServiceAnswer answer;
    std::optional<std::uint64_t> sent;  // none: failed with `message`
    std::string message;
  };
  // "ok|N" is accepted with surrounding whitespace and a plus sign (" ok|+7 \n" gives 7). An
  // empty, negative or lettered number, or "OK", reads as no answer. 429 and "error: " bodies are
  // shown only when showable; otherwise a fallback sentence is used.
  const std::vector<Case> cases = {
      {kWorldRoom, reply(200, " ok|+7 \n"), 7, ""},
      {kLfgRoom, reply(200, "ok|12"), 12, ""},
      {kWorldRoom, reply(200, "ok|"), std::nullopt, "Brusk Net does not answer."},
      {kWorldRoom, reply(200, "ok|-1"), std::nullopt, "Brusk Net does not answer."},
      {kWorldRoom, reply(200, "ok|12a"), std::nullopt, "Brusk Net does not answer."},
      {kWorldRoom, reply(200, "OK|12"), std::nullopt, "Brusk Net does not answer."},
      {kWorldRoom, reply(401), std::nullopt, "Brusk Net did not take the sign-in."},
      {kWorldRoom, reply(404), std::nullopt, "This chat room isn't open yet."},
      {kWorldRoom, reply(409), std::nullopt, "Play once to unlock chat."},
      {kWorldRoom, reply(429, "You are sending lines too fast."), std::nullopt, "You are sending lines too fast."},
      {kWorldRoom, reply(429, "slow"), std::nullopt, "Please wait a moment."},
      {kWorldRoom, reply(500, "error: The room is full."), std::nullopt, "The room is full."},
      {kWorldRoom, reply(500, ""), std::nullopt, "That line was not sent. Try again in a moment."},
      {kWorldRoom, std::unexpected(account::ServiceFailure{false}), std::nullopt, "Brusk Net does not answer."},
  };
  for (const auto& c : cases) {
    Rig r;
    // A first turn with two empty polls, so the command turn records only the posted line.
    r.answers = {reply(200, ""), reply(200, "")};
    ASSERT_TRUE(r.worker->step());
    r.take();
    r.answers = {c.answer};
    // Queued before the step, so the fake wait returns it at once without moving the clock.
    r.commands->send(RoomCommand{"hello there", c.room});
    ASSERT_TRUE(r.worker->step());
    const Sent& post = r.log.back();
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(post.path, c.room == kWorldRoom ? "/social/world" : "/social/lfg");
    // An LFG line carries an extra "-" field between the client id and the text.
    EXPECT_EQ(post.body, c.room == kWorldRoom ? "0123456789abcdef0123456789abcdef|hello there"
                                              : "0123456789abcdef0123456789abcdef|-|hello there");
    auto events = r.take();
    ASSERT_EQ(events.size(), 1u);
    if (c.sent) {
      EXPECT_EQ(std::get<LineSentEvent>(events[0]), (LineSentEvent{"hello there", *c.sent, c.room}));
      // After a sent line, that room's next poll is due now.
      EXPECT_EQ(r.worker->poll_state(c.room).due, r.clock->t);  // polled again at once
    } else {
      EXPECT_EQ(std::get<LineFailedEvent>(events[0]), (LineFailedEvent{"hello there", c.message, c.room}));
    }
  }
}

TEST(RoomsThread, ASignInRefusalAsksForANewPassAndAClosedChannelEndsTheThread) {
  Rig r;
  r.answers = {reply(401), reply(200, "")};
  ASSERT_TRUE(r.worker->step());
  // The 401 on World makes the worker drop that pass and fetch another within the same turn.
  EXPECT_EQ(r.passes_asked, 2);  // the refused pass is dropped at once
  r.commands->send(RoomCommand{"x", kWorldRoom});
  ASSERT_TRUE(r.worker->step());
  // The line goes out with the second pass.
  EXPECT_EQ(r.log.back().bearer, "cGFzczI");
  { auto gone = std::move(*r.commands); }
  r.commands.reset();
  EXPECT_FALSE(r.worker->step());
  // Without a pass a line fails at once.
  Rig s;
  s.signed_in = false;
  // Queued while signed out, the line fails without any request being sent.
  s.commands->send(RoomCommand{"x", kLfgRoom});
  ASSERT_TRUE(s.worker->step());
  auto events = s.take();
  EXPECT_EQ(std::get<LineFailedEvent>(events.at(0)).message, "Sign in to chat.");
}

// The third field marks the body as cut at the transport's cap.
account::ServiceAnswer cut_reply(std::string body) {
  return account::ServiceReply{200, basics::SecretBuffer(body), true};
}

// An answer cut at the transport's cap: the rows that came whole are kept and
// the rest is asked for a second later; a row that alone passes the cap is
// left out, the cursor past it; a cut line that is no readable row leaves
// the room waiting with the notice.
TEST(RoomsThread, CutAnswersKeepWholeRowsAndLeaveOutOnlyARowPastTheCap) {
  // Per case: ids delivered to World, the id reported as left out, the cursor after the turn, the
  // delay to the next poll, and the expected World notice.
  struct Case {
    account::ServiceAnswer answer;
    std::vector<std::uint64_t> lines;
    std::optional<std::uint64_t> left_out;
    std::uint64_t after;
    Clock::duration next;
    std::optional<RoomNotice> notice;
  };
  // Traced from cursor 3. Whole rows 4 and 5 are kept and the cut row 6 is dropped, cursor 5. A
  // lone cut row 6 or 7 is left out with the cursor past it, while the old row 3 is not delivered
  // again. A cut row at id 3, noise, or "row|8" cannot move the cursor, so World waits 30 s with
  // the notice.
  const std::vector<Case> cases = {
      {cut_reply("row|4|1|B|B|a\nrow|5|1|B|B|b\r\nrow|6|1|B|B|cu"), {4, 5}, std::nullopt, 5, 1s, RoomNotice::clear()},
      {cut_reply("row|6|1|B|B|QQQQQQQQ"), {}, 6, 6, 1s, RoomNotice::clear()},
      {cut_reply("row|3|1|B|B|old\nrow|7|1|B|B|QQQQ"), {}, 7, 7, 1s, RoomNotice::clear()},
      {cut_reply("row|3|1|B|B|QQQQ"), {}, std::nullopt, 3, 30s,
       RoomNotice::sentence("Brusk Net's answer was too large to read.")},
      {cut_reply("noise noise"), {}, std::nullopt, 3, 30s,
       RoomNotice::sentence("Brusk Net's answer was too large to read.")},
      {cut_reply("row|8"), {}, std::nullopt, 3, 30s, RoomNotice::sentence("Brusk Net's answer was too large to read.")},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    Rig r;
    // The first turn sets World's cursor to 3, the starting point for every case.
    r.answers = {reply(200, "row|3|1|B|B|first\n"), reply(200, "")};
    ASSERT_TRUE(r.worker->step());
    r.take();
    r.answers = {c.answer, reply(200, "")};
    ASSERT_TRUE(r.worker->step());
    std::vector<std::uint64_t> lines;
    std::optional<std::uint64_t> left_out;
    std::optional<RoomNotice> notice;
    for (auto& e : r.take()) {
      if (auto* l = std::get_if<RoomLinesEvent>(&e); l && l->room == kWorldRoom)
        for (const auto& line : l->lines) lines.push_back(line.id);
      if (auto* out = std::get_if<RoomLineLeftOutEvent>(&e)) left_out = out->line_id;
      if (auto* n = std::get_if<RoomNoticeEvent>(&e); n && n->room == kWorldRoom) notice = n->notice;
    }
    EXPECT_EQ(lines, c.lines) << i;
    EXPECT_EQ(left_out, c.left_out) << i;
    EXPECT_EQ(r.worker->poll_state(kWorldRoom).after, c.after) << i;
    EXPECT_EQ(r.worker->poll_state(kWorldRoom).due - r.clock->t, c.next) << i;
    // An unchanged notice sends no event, so cases expecting a clear notice cannot see one on this
    // turn.
    if (c.notice->kind != RoomNotice::Clear) {
      EXPECT_EQ(notice, c.notice) << i;  // a clear one was sent before
    }
  }
}

// The whole way, through the launcher's own transport against the social
// stand-in: a row of 100,000 characters between two normal ones. Both
// normal rows arrive, the room goes on past the big one and says so.
TEST(RoomsThread, ARowOfAHundredThousandCharactersIsLeftOutAndTheRoomGoesOn) {
  const basics::testing::TempDir root("rooms-big-row");
  // Points the launcher's user files at the temp folder, where the activity log is searched for
  // afterwards.
  basics::testing::ScopedEnv user_root("BRUSK_USER_ROOT", root.path.string());
  const auto net = journey::start_social_stand_in({"--room-line", "world|B4N8RT|Brannoc|-|before the big one",
                                                   "--room-line", "world|B4N8RT|Brannoc|-|" + std::string(100'000, 'Q'),
                                                   "--room-line", "world|C9VE1P|Corvane|-|after the big one"});
  ASSERT_GT(net->ws_port, 0) << "the stand-in did not start";
  auto [cs, cr] = RoomCommands::make();
  auto [es, er] = RoomEvents::make();
  RoomsStart start;
  start.host = "127.0.0.1";
  start.port = static_cast<std::uint16_t>(net->ws_port);
  start.secure = false;
  // No transport is set here, only a fixed pass; the fake clock lets turns run without waiting.
  start.pass_source = [] { return std::optional<basics::SecretBuffer>(basics::SecretBuffer("pass")); };
  start.commands.emplace(std::move(cr));
  start.events.emplace(std::move(es));
  start.clock = std::make_unique<FakeClock>();
  RoomsWorker worker(std::move(start));
  std::vector<RoomLine> lines;
  std::vector<std::uint64_t> left_out;
  // Runs until the World cursor reaches 3, or stops after 8 turns so a stuck room cannot loop
  // forever.
  for (int turn = 0; turn < 8 && worker.poll_state(kWorldRoom).after < 3; ++turn) {
    ASSERT_TRUE(worker.step());
    while (auto e = er.try_receive()) {
      if (auto* l = std::get_if<RoomLinesEvent>(&*e); l && l->room == kWorldRoom)
        for (auto& line : l->lines) lines.push_back(std::move(line));
      if (auto* out = std::get_if<RoomLineLeftOutEvent>(&*e)) left_out.push_back(out->line_id);
      if (auto* n = std::get_if<RoomNoticeEvent>(&*e); n && n->room == kWorldRoom) {
        // Leaving out the big row must never raise a World notice other than clear.
        EXPECT_EQ(n->notice, RoomNotice::clear());
      }
    }
  }
  EXPECT_EQ(worker.poll_state(kWorldRoom).after, 3u);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, "before the big one");
  EXPECT_EQ(lines[1].text, "after the big one");
  EXPECT_EQ(lines[1].name, "Corvane");
  // Only the middle row, id 2, is reported left out.
  EXPECT_EQ(left_out, std::vector<std::uint64_t>{2});
  std::string log;
  // The whole root is searched because the log's folder under it is not fixed; the last match
  // found is read.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root.path))
    if (entry.path().filename() == "launcher-activity.txt") {
      std::ifstream in(entry.path(), std::ios::binary);
      log.assign(std::istreambuf_iterator<char>(in), {});
    }
  EXPECT_NE(log.find("The World room sent line 2 over 64 KiB; it was left out."), std::string::npos) << log;
}

TEST(RoomsThread, ShowableMessages) {
  struct Case {
    const char* text;
    bool showable;
  };
  // The cases show a capital start (É counts), a closing ., !, ? or ellipsis, and surrounding
  // spaces allowed. Lower case, no closing mark, a slash, an underscore, the two HTTP texts and
  // the empty string are refused.
  const Case cases[] = {
      {"The room is full.", true}, {"  Wait a bit!  ", true}, {"Really?", true}, {"Hold on\xE2\x80\xA6", true},
      {"lower case.", false},      {"No full stop", false},   {"Has / slash.", false}, {"Has_under.", false},
      {"Bad HTTP answer.", false}, {"Chat error (HTTP 500).", false}, {"", false},
      {"\xC3\x89tat fini.", true},
  };
  for (const auto& c : cases) EXPECT_EQ(is_showable_message(c.text), c.showable) << c.text;
  // 140 characters in all pass, and 141 do not.
  EXPECT_TRUE(is_showable_message("A" + std::string(138, 'a') + "."));
  EXPECT_FALSE(is_showable_message("A" + std::string(139, 'a') + "."));
  // A showable message comes back trimmed; anything else gives the fallback.
  EXPECT_EQ(message_or_fallback("  Fine.  ", "x"), "Fine.");
  EXPECT_EQ(message_or_fallback("nope", "x"), "x");
}

}  // namespace
}  // namespace brusk::app::social
