/*
 * Drives the crash report sending state against a local intake process (StandInProcess). It covers
 * reading pending report records, starting one background send at a time, polling that send to its
 * end, and what is kept or removed afterwards. Each test writes report records into a temporary
 * folder and builds a CrashSendState with new_crash_send_state. It then calls choose_send,
 * check_always_send, choose_not_now or the offer helpers and checks the status text, the pending
 * report and the files on disk. Sends run on a thread, so wait_for_send must follow any started
 * send before its result is read. Uploads the intake received are read back over its HTTP
 * interface.
 */
#include "crash/sending.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <nlohmann/json.hpp>

#include "brusk-basics/hex.h"
#include "crash/envelope.h"
#include "crash/failed_start.h"
#include "crash/tests/fixture.h"
#include "tools/stand-in/stand_in_process.h"

namespace brusk::crash {
namespace {

using testing::TempFolder;
using testing::write_file;
namespace fs = std::filesystem;

// One upload as the intake recorded it, with the body decoded from hex.
struct Upload {
  std::string path, report_id, content_type, body;
};

std::vector<Upload> uploads(const stand_in::StandInProcess& s) {
  std::vector<Upload> out;
  // Parsing without exceptions: a body that is not JSON yields a value that fails is_array, which
  // gives an empty list.
  const auto list = nlohmann::json::parse(s.body_of("GET", "/crash-intake-uploads"), nullptr, false);
  if (!list.is_array()) return out;
  for (const auto& u : list) {
    // body_hex holds the request body as hex text.
    const auto body = basics::hex_decode(u["body_hex"].get<std::string>());
    out.push_back({u["path"], u["report_id"], u["content_type"], std::string(body->begin(), body->end())});
  }
  return out;
}

// A fixed report that varies only in incident and source, so two records can be told apart by
// incident alone.
Report record(std::string incident, ReportSource source = ReportSource::Launcher) {
  Report r;
  r.incident = std::move(incident);
  r.version = "7";
  r.source = source;
  r.message = "Launcher panic";
  r.logs = {"a", "b"};
  r.os = "Linux";
  r.gpu = "Unavailable";
  return r;
}

// Incidents of 32 characters. A shorter one is not offered, as PendingFilesThatAreNotOffered
// shows.
const std::string kIncidentA(32, 'a');
const std::string kIncidentB(32, 'b');

// Writes the same JSON that a send uploads, so upload bodies can be compared byte for byte.
void write_record(const fs::path& path, const Report& r) { write_file(path, write_report_json(r)->json); }

// Polls until the send in flight has ended (at most five seconds).
void wait_for_send(CrashSendState& state) {
  // 500 polls of 10 ms give the five seconds, and the loop stops as soon as poll_report_send
  // returns false.
  for (int i = 0; i < 500 && poll_report_send(state); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

class Sending : public ::testing::Test {
 protected:
  // Every test needs the intake process, so a failed start stops the test here.
  void SetUp() override { ASSERT_TRUE(intake.running()); }
  std::string address(std::string_view query = "") const {
    // The query goes to the intake unchanged. The tests pass ?status= values here and expect
    // different outcomes for them.
    return "http://127.0.0.1:" + std::to_string(intake.http_port) + "/crash-intake/reports" + std::string(query);
  }
  // The two places a pending record is read from: the launcher's in Crash Reports and the game's
  // under brusk-settings/Diagnostics.
  fs::path launcher_record() const { return t.path / "Crash Reports" / "pending-launcher.json"; }
  fs::path game_record() const { return t.path / "brusk-settings" / "Diagnostics" / "pending-crash.json"; }

  TempFolder t;
  // Declared after t, so the folder exists first and is removed only after the intake is
  // destroyed.
  stand_in::StandInProcess intake{BRUSK_STAND_IN, {}};
};

TEST_F(Sending, SendSucceedsOnceAndRemovesTheMatchingRecords) {
  write_record(launcher_record(), record(kIncidentA));
  write_record(game_record(), record(kIncidentB, ReportSource::Game));
  CrashSendState state = new_crash_send_state(t.path, address());
  // With both records present, the launcher record is the one offered.
  ASSERT_TRUE(state.pending_report);
  EXPECT_EQ(state.pending_report->incident, kIncidentA);
  // just_read marks a report newly read by this state; check_always_send clears it.
  EXPECT_TRUE(state.just_read);

  choose_send(state);
  choose_send(state);  // in flight: no second thread
  EXPECT_EQ(state.sends_started, 1u);
  wait_for_send(state);
  EXPECT_EQ(state.status_text, kSentText);
  EXPECT_FALSE(state.pending_report);
  EXPECT_FALSE(fs::exists(launcher_record()));
  // Only records whose incident matches the sent report are removed.
  EXPECT_TRUE(fs::exists(game_record()));  // another incident stays

  const auto got = uploads(intake);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].path, "/crash-intake/reports");
  EXPECT_EQ(got[0].report_id, kIncidentA);
  EXPECT_EQ(got[0].content_type, "application/json");
  // The body is exactly the record file's JSON.
  EXPECT_EQ(got[0].body, write_report_json(record(kIncidentA))->json);
}

TEST_F(Sending, FailedUploadsKeepTheReportAndAFourthSendDoesNothing) {
  write_record(launcher_record(), record(kIncidentA));
  // 203 counts as a failure although it is a 2xx status; only 201 counts as sent here.
  for (const char* status : {"?status=203", "?status=500", "?status=201"}) {
    CrashSendState state = new_crash_send_state(t.path, address(status));
    choose_send(state);
    wait_for_send(state);
    // A success removes the launcher record, which is why it is written again after the loop.
    if (std::string_view(status) == "?status=201") {
      EXPECT_EQ(state.status_text, kSentText);
    } else {
      EXPECT_EQ(state.status_text, kSendFailedText) << status;
      EXPECT_TRUE(state.pending_report);
    }
  }
  write_record(launcher_record(), record(kIncidentA));
  CrashSendState state = new_crash_send_state(t.path, address("?status=500"));
  // Three failed sends on one state use up its attempts.
  for (int i = 0; i < 3; ++i) {
    choose_send(state);
    wait_for_send(state);
  }
  EXPECT_EQ(state.sends_started, 3u);
  // Cleared so that any text set by the fourth call would show.
  state.status_text.clear();
  choose_send(state);
  EXPECT_EQ(state.sends_started, 3u);
  EXPECT_FALSE(state.result_channel);
  EXPECT_EQ(state.status_text, "");
  // Three uploads come from the loop and three from the failed state; the fourth call sent
  // nothing.
  EXPECT_EQ(uploads(intake).size(), 6u);
}

TEST_F(Sending, NoIntakeNoReportAndNoThread) {
  write_record(launcher_record(), record(kIncidentA));
  // With no intake address, no send starts.
  CrashSendState state = new_crash_send_state(t.path, std::nullopt);
  choose_send(state);
  EXPECT_EQ(state.status_text, kNotAvailableText);
  EXPECT_EQ(state.sends_started, 0u);

  CrashSendState refused = new_crash_send_state(t.path, address());
  // The starter refuses the body: the send fails at once, the report is kept, and there is no
  // channel to poll.
  choose_send(refused, [](std::function<void()>) { return false; });
  EXPECT_EQ(refused.status_text, kSendFailedText);
  EXPECT_TRUE(refused.pending_report);
  EXPECT_FALSE(refused.result_channel);

  // A thread that ends without a result (its body dropped unrun).
  CrashSendState dying = new_crash_send_state(t.path, address());
  choose_send(dying, [](std::function<void()>) {
    // The given body is dropped and an empty thread runs instead, so the channel never receives a
    // result.
    std::jthread([] {}).detach();
    return true;
  });
  // The first poll finds the channel ended without a result and closes the send.
  EXPECT_FALSE(poll_report_send(dying));
  EXPECT_EQ(dying.status_text, kThreadGoneText);
  EXPECT_FALSE(dying.result_channel);
  EXPECT_TRUE(dying.pending_report);
  EXPECT_TRUE(uploads(intake).empty());
}

TEST_F(Sending, ConsentFileAndNotNow) {
  struct Case {
    std::string text;
    bool sends;
  };
  // Only the exact text "yes", optionally followed by CRLF, starts a send; letter case and
  // trailing words matter.
  for (const Case& c : std::vector<Case>{{"yes", true}, {"yes\r\n", true}, {"Yes", false}, {"yes please", false}}) {
    write_record(launcher_record(), record(kIncidentA));
    write_file(t.path / "Crash Reports" / "always-send.txt", c.text);
    CrashSendState state = new_crash_send_state(t.path, address());
    // Acts once on a newly read report and clears just_read.
    check_always_send(state);
    EXPECT_FALSE(state.just_read);
    EXPECT_EQ(state.sends_started, c.sends ? 1u : 0u) << c.text;
    wait_for_send(state);
    check_always_send(state);  // once per newly read report
    EXPECT_EQ(state.sends_started, c.sends ? 1u : 0u) << c.text;
  }

  write_record(launcher_record(), record(kIncidentA));
  CrashSendState state = new_crash_send_state(t.path, address());
  // The loop left always-send.txt behind, and asking before sending removes it.
  ask_before_sending(state);
  EXPECT_FALSE(fs::exists(t.path / "Crash Reports" / "always-send.txt"));
  // Writes the consent file and starts a send.
  choose_always_send(state);
  EXPECT_EQ(testing::read_file(t.path / "Crash Reports" / "always-send.txt"), "yes");
  wait_for_send(state);
  EXPECT_EQ(state.status_text, kSentText);

  // "Not now" on a report that matches no file removes nothing.
  write_record(game_record(), record(kIncidentB, ReportSource::Game));
  // No record holds incident A any more, since the send above removed it, so declining A removes
  // nothing.
  state.pending_report = PendingReport{"{}", kIncidentA};
  choose_not_now(state);
  EXPECT_EQ(state.status_text, kNotSentText);
  EXPECT_TRUE(fs::exists(game_record()));
  // The game record holds B, so declining B removes it.
  state.pending_report = PendingReport{"{}", kIncidentB};
  choose_not_now(state);
  EXPECT_FALSE(fs::exists(game_record()));
}

TEST_F(Sending, PendingFilesThatAreNotOffered) {
  Report extra_key = record(kIncidentA);
  std::string json = write_report_json(extra_key)->json;
  // Cuts the closing brace and inserts an extra key, which the strict reader then declines.
  write_file(launcher_record(), json.substr(0, json.size() - 2) + ",\n  \"more\": \"x\"\n}");
  EXPECT_FALSE(new_crash_send_state(t.path, address()).pending_report);
  // Padding past kMaxReportJsonBytes makes the file too large to be offered.
  write_file(launcher_record(), json + std::string(kMaxReportJsonBytes, ' '));
  EXPECT_FALSE(new_crash_send_state(t.path, address()).pending_report);

  // Beside a package: a short incident is not offered; a failed start
  // without a package leaves nothing on offer.
  CrashSendState state = new_crash_send_state(t.path, address());
  state.pending_report = PendingReport{"{}", kIncidentA};
  state.status_text = "old";
  write_record(t.path / "Crash Reports" / "x.json", record("abc"));
  // The envelope is read from the .json beside the given .zip. Its 3-character incident clears
  // both the earlier offer and the status text.
  read_pending_report(state, t.path / "Crash Reports" / "x.zip");
  EXPECT_FALSE(state.pending_report);
  EXPECT_EQ(state.status_text, "");
  write_record(t.path / "Crash Reports" / "y.json", record(kIncidentB));
  read_pending_report(state, t.path / "Crash Reports" / "y.zip");
  ASSERT_TRUE(state.pending_report);
  EXPECT_EQ(state.pending_report->incident, kIncidentB);
  // With no package, nothing stays on offer.
  read_pending_report(state, std::nullopt);
  EXPECT_FALSE(state.pending_report);
}

TEST_F(Sending, OfferAfterAFailedStartWithoutAWindow) {
  write_record(t.path / "Crash Reports" / "KalumBruskThandrels-crash-1.json", record(kIncidentA, ReportSource::Game));
  // The game record shares incident A with the package's envelope.
  write_record(game_record(), record(kIncidentA, ReportSource::Game));
  std::vector<std::string> asked, told;
  std::vector<fs::path> shown;
  const RevealFn reveal = [&](const fs::path& p) { shown.push_back(p); };
  // The comma expression records the question and answers no.
  OfferDialogs no{[&](std::string_view text) { return asked.emplace_back(text), false; },
                  [&](std::string_view text) { told.emplace_back(text); }, reveal};
  offer_report_after_failed_start(address(), t.path, "The game closed with an error.",
                                  t.path / "Crash Reports" / "KalumBruskThandrels-crash-1.zip", no);
  ASSERT_EQ(asked.size(), 1u);
  // The question is the given text, a blank line, then kOfferQuestion.
  EXPECT_EQ(asked[0], "The game closed with an error.\n\n" + std::string(kOfferQuestion));
  EXPECT_TRUE(told.empty());
  // Declining still reveals the envelope beside the package, and it removes the matching game
  // record without uploading anything.
  EXPECT_EQ(shown, (std::vector<fs::path>{t.path / "Crash Reports" / "KalumBruskThandrels-crash-1.json"}));
  EXPECT_FALSE(fs::exists(game_record()));
  EXPECT_TRUE(uploads(intake).empty());

  OfferDialogs yes{[](std::string_view) { return true; }, [&](std::string_view text) { told.emplace_back(text); },
                   reveal};
  // Answering yes sends the report and tells the result once.
  offer_report_after_failed_start(address(), t.path, "failed", t.path / "Crash Reports" / "KalumBruskThandrels-crash-1.zip",
                                  yes);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], kSentText);
  ASSERT_EQ(uploads(intake).size(), 1u);
  // A missing package tells nothing.
  offer_report_after_failed_start(address(), t.path, "failed", t.path / "Crash Reports" / "missing.zip", yes);
  EXPECT_EQ(told.size(), 1u);
  EXPECT_EQ(shown.size(), 2u);  // nothing is shown for an unreadable envelope
}

TEST(ManualReport, ResultLineAndOffer) {
  TempFolder t;
  CrashSendState state = new_crash_send_state(t.path, std::nullopt);
  // With no reader the work folder defaults to "game", and a reader's answer overrides it.
  EXPECT_EQ(start_plan_work_folder(t.path, nullptr), "game");
  EXPECT_EQ(start_plan_work_folder(t.path, [](const fs::path&) { return std::optional<std::string>("work"); }), "work");
  std::vector<fs::path> shown;
  const RevealFn reveal = [&](const fs::path& p) { shown.push_back(p); };
  // A manual report is put on offer in the state, and its result line is returned.
  const std::string line = make_manual_report(state, t.path, "game", reveal);
  EXPECT_TRUE(line.starts_with("Crash report made in Crash Reports: KalumBruskThandrels-crash-")) << line;
  ASSERT_TRUE(state.pending_report);
  EXPECT_TRUE(has_report_on_offer(state));
  EXPECT_TRUE(shown.empty());  // on offer: the folder is not opened

  TempFolder linked;
  // Crash Reports here is a link, so the package is refused and the reason goes into the line.
  fs::create_directory_symlink(t.path, linked.path / "Crash Reports");
  CrashSendState other = new_crash_send_state(linked.path, std::nullopt);
  EXPECT_EQ(make_manual_report(other, linked.path, "game", reveal),
            "The crash report could not be made (the Crash Reports folder is a link).");
  EXPECT_FALSE(other.pending_report);

  auto slot = std::make_shared<QuietReportSlot>();
  // make_crash_report_quiet returns a callable that makes a package and stores it in the shared
  // slot.
  const auto made = make_crash_report_quiet(slot)(t.path, "game", "Game exited unexpectedly", 3);
  ASSERT_TRUE(made);
  // The slot's package is read under its lock.
  std::lock_guard guard(slot->lock);
  EXPECT_EQ(slot->package, made);
}

}  // namespace
}  // namespace brusk::crash
