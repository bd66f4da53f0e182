// The crash report panel's decisions and buttons against the stand-in's
// crash intake, the Report a bug pop-up as the program draws it, and what a
// start without a window does once it has failed.
#include "app/crash_panel.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <stb_image.h>

#include "app/game_start.h"
#include "app/tests/program_run.h"
#include "brusk-basics/hex.h"
#include "brusk-basics/testing/temp_folder.h"
#include "crash/envelope.h"
#include "platform/question_box.h"
#include "start/run.h"
#include "tools/stand-in/stand_in_process.h"

extern char** environ;

namespace brusk::app {
namespace {

namespace fs = std::filesystem;
using basics::testing::ScopedEnv;
using basics::testing::TempDir;

void write_file(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A launcher panic record of the given incident, as the panic hook leaves it.
std::string panic_record(std::string incident) {
  crash::Report r;
  r.incident = std::move(incident);
  r.version = "1.4.2";
  r.source = crash::ReportSource::Launcher;
  r.message = "Launcher panic";
  r.stack = "0: brusk::app::draw_frame";
  r.logs = {"launcher: started"};
  r.os = "Linux";
  r.gpu = "Unavailable";
  return crash::write_report_json(r)->json;
}

const std::string kIncident(32, 'c');

fs::path launcher_record(const fs::path& game) { return game / "Crash Reports" / "pending-launcher.json"; }

struct Upload {
  std::string report_id, body;
};

class CrashPanel : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { intake = new stand_in::StandInProcess(BRUSK_STAND_IN, {}); }
  static void TearDownTestSuite() {
    delete intake;
    intake = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(intake->running());
    intake->request("POST", "/crash-intake-uploads/reset");
  }

  static std::string address(std::string_view query = "") {
    return "http://127.0.0.1:" + std::to_string(intake->http_port) + "/crash-intake/launcher" + std::string(query);
  }
  static std::vector<Upload> uploads() {
    std::vector<Upload> out;
    const auto list = nlohmann::json::parse(intake->body_of("GET", "/crash-intake-uploads"), nullptr, false);
    if (!list.is_array()) return out;
    for (const auto& u : list) {
      const auto body = basics::hex_decode(u["body_hex"].get<std::string>());
      out.push_back({u["report_id"], std::string(body->begin(), body->end())});
    }
    return out;
  }

  // The panel looks again while a send is in flight; five seconds at most.
  static void settle(crash::CrashSendState& state) {
    for (int i = 0; i < 500 && crash_panel_step(state); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

  static stand_in::StandInProcess* intake;
  TempDir game;
};
stand_in::StandInProcess* CrashPanel::intake = nullptr;

// What the panel shows in each state the send side can be in.
TEST_F(CrashPanel, WhatThePanelShows) {
  struct Case {
    std::string name;
    bool record = true;              // a launcher panic record waits
    bool consent = false;            // always-send.txt says "yes"
    std::optional<std::string> query;  // the intake's answer; none: no -crash-intake
    std::optional<CrashPanelAction> press;
    bool hold_thread = false;  // the upload's thread has not run yet
    bool start_in_progress = false;
    // Expected.
    bool on_offer, sending;
    std::string status;
  };
  const std::string not_available(crash::kNotAvailableText), failed(crash::kSendFailedText);
  const std::string sent(crash::kSentText), not_sent(crash::kNotSentText);
  const std::vector<Case> cases = {
      {"no report", false, false, "", std::nullopt, false, false, false, false, ""},
      {"no report, Send", false, false, "", CrashPanelAction::Send, false, false, false, false, not_available},
      {"start in progress", false, false, "", std::nullopt, false, true, false, false, ""},
      {"report on offer", true, false, "", std::nullopt, false, false, true, false, ""},
      {"sending", true, false, "", CrashPanelAction::Send, true, false, true, true, ""},
      {"sent", true, false, "", CrashPanelAction::Send, false, false, false, false, sent},
      {"failed upload", true, false, "?status=500", CrashPanelAction::Send, false, false, true, false, failed},
      {"no intake", true, false, std::nullopt, CrashPanelAction::Send, false, false, true, false, not_available},
      {"not now", true, false, "", CrashPanelAction::NotNow, false, false, false, false, not_sent},
      {"always send on: sends unasked", true, true, "", std::nullopt, true, false, true, true, ""},
      {"always send on: sent", true, true, "", std::nullopt, false, false, false, false, sent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(game.path / "Crash Reports");
    if (c.record) write_file(launcher_record(game.path), panic_record(kIncident));
    if (c.consent) write_file(game.path / "Crash Reports" / "always-send.txt", "yes\n");
    crash::CrashSendState state =
        crash::new_crash_send_state(game.path, c.query ? std::optional(address(*c.query)) : std::nullopt);
    std::vector<std::function<void()>> held;
    CrashPanelContext context{game.path};
    if (c.hold_thread) {
      context.start = [&](std::function<void()> body) {
        held.push_back(std::move(body));
        return true;
      };
    }
    // A frame: the panel looks at the send side, then a button is pressed.
    const bool look_again = crash_panel_step(state, context.start);
    if (c.press) apply_crash_panel_action(state, *c.press, context);
    if (!c.hold_thread) settle(state);

    const CrashPanelView view = crash_panel_view(state, c.start_in_progress);
    EXPECT_EQ(view.make_report_enabled, !c.start_in_progress);
    EXPECT_EQ(view.report_on_offer, c.on_offer);
    if (c.on_offer) {
      EXPECT_EQ(view.report_json, state.pending_report->json);
    }
    EXPECT_EQ(view.sending, c.sending);
    EXPECT_EQ(view.status_text, c.status);
    EXPECT_FALSE(view.result_line);
    // The panel asks to be drawn again only while an upload is in flight.
    if (c.sending) {
      EXPECT_TRUE(crash_panel_step(state, context.start));
    }
    if (!c.consent) {
      EXPECT_FALSE(look_again);
    }
    if (c.consent && c.hold_thread) {
      EXPECT_TRUE(look_again);
    }
    // A sent or declined report is not offered again at the next start.
    EXPECT_EQ(fs::exists(launcher_record(game.path)), c.record && c.status != sent && c.status != not_sent);
  }
}

// The panel's buttons, from a report made by hand to the intake.
TEST_F(CrashPanel, ButtonsSendWhatIsShown) {
  std::vector<fs::path> revealed;
  CrashPanelContext context{game.path};
  context.work_folder = [](const fs::path&) { return std::optional<std::string>("game"); };
  context.reveal = [&](const fs::path& p) { revealed.push_back(p); };
  crash::CrashSendState state = crash::new_crash_send_state(game.path, address());
  write_file(game.path / "game" / "KalumBruskThandrels-log.txt", "loading screen: cleared\n");

  // Make a crash report: its envelope is on offer, the folder stays closed.
  apply_crash_panel_action(state, CrashPanelAction::MakeReport, context);
  CrashPanelView view = crash_panel_view(state, false);
  ASSERT_TRUE(view.result_line);
  EXPECT_TRUE(view.result_line->starts_with("Crash report made in Crash Reports: KalumBruskThandrels-crash-"))
      << *view.result_line;
  ASSERT_TRUE(view.report_on_offer);
  EXPECT_TRUE(revealed.empty());
  const std::string shown = view.report_json;
  const std::string incident = state.pending_report->incident;

  // Send: the intake gets exactly the text shown, under its incident.
  apply_crash_panel_action(state, CrashPanelAction::Send, context);
  settle(state);
  EXPECT_EQ(state.status_text, crash::kSentText);
  auto got = uploads();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].report_id, incident);
  EXPECT_EQ(got[0].body, shown);
  // The result line stays until the next report is made.
  EXPECT_EQ(crash_panel_view(state, false).result_line, view.result_line);

  // Always send: saved, and this report and the next go without a press.
  apply_crash_panel_action(state, CrashPanelAction::MakeReport, context);
  crash_panel_step(state);
  apply_crash_panel_action(state, CrashPanelAction::AlwaysSend, context);
  EXPECT_EQ(read_file(game.path / "Crash Reports" / "always-send.txt"), "yes");
  settle(state);
  apply_crash_panel_action(state, CrashPanelAction::MakeReport, context);
  settle(state);
  EXPECT_EQ(state.status_text, crash::kSentText);
  EXPECT_EQ(uploads().size(), 3u);
  EXPECT_EQ(state.sends_started, 3u);

  // Ask before sending: in the next window, a new report waits for a press.
  apply_crash_panel_action(state, CrashPanelAction::AskBeforeSending, context);
  EXPECT_FALSE(fs::exists(game.path / "Crash Reports" / "always-send.txt"));
  crash::CrashSendState next = crash::new_crash_send_state(game.path, address());
  apply_crash_panel_action(next, CrashPanelAction::MakeReport, context);
  settle(next);
  EXPECT_TRUE(crash_panel_view(next, false).report_on_offer);
  EXPECT_EQ(next.sends_started, 0u);
  EXPECT_EQ(uploads().size(), 3u);

  // A report that cannot be made says why and changes nothing else.
  TempDir linked;
  fs::create_directory_symlink(game.path, linked.path / "Crash Reports");
  crash::CrashSendState other = crash::new_crash_send_state(linked.path, address());
  CrashPanelContext other_context{linked.path};
  other_context.reveal = context.reveal;
  apply_crash_panel_action(other, CrashPanelAction::MakeReport, other_context);
  EXPECT_EQ(other.manual_result, "The crash report could not be made (the Crash Reports folder is a link).");
  EXPECT_FALSE(other.pending_report);
  EXPECT_TRUE(revealed.empty());
}

TEST(CrashPanelWorkFolder, FromTheStartPlanOrGame) {
  TempDir t;
  // No plan in the folder: the built-in plan's work folder.
  EXPECT_EQ(start_plan_work_folder_of(t.path), "game");
  write_file(t.path / "start-plan.signed", "not a signed plan\n");
  EXPECT_EQ(start_plan_work_folder_of(t.path), std::nullopt);
  EXPECT_EQ(crash::start_plan_work_folder(t.path, start_plan_work_folder_of), "game");
}

// ------------------------------------------------- start without a window

class FailedStartWithoutWindow : public CrashPanel {
 protected:
  struct Seen {
    std::vector<std::string> fatal, asked, told;
    std::vector<fs::path> revealed;
  };
  NoWindowStartHooks hooks_for(Seen& seen, std::optional<bool> answer, bool make_package, bool fail) {
    NoWindowStartHooks hooks;
    hooks.run_start = [make_package, fail](start::StartArgs args, const start::EventSink& sink) {
      if (!fail) {
        sink(start::event::Ended{});
        return 0;
      }
      std::optional<fs::path> made;
      if (make_package) made = args.crash_report(args.game_folder, args.plan.work_dir, start::kCrashReason, 3);
      // The report also waits as the pending record of its incident.
      if (made) {
        fs::path envelope = *made;
        write_file(launcher_record(args.game_folder), read_file(envelope.replace_extension(".json")));
      }
      sink(start::event::Failed{std::string(made ? start::kCrashReportMade : start::kCrashReportNotMade),
                                made ? std::optional(made->string()) : std::nullopt, std::nullopt});
      return 3;
    };
    hooks.show_fatal_error = [&seen](std::string_view text) { seen.fatal.emplace_back(text); };
    hooks.dialogs.ask_yes_no = [&seen, answer](std::string_view text) {
      seen.asked.emplace_back(text);
      return answer;
    };
    hooks.dialogs.inform = [&seen](std::string_view text) { seen.told.emplace_back(text); };
    hooks.dialogs.reveal = [&seen](const fs::path& p) { seen.revealed.push_back(p); };
    return hooks;
  }
  std::vector<fs::path> packages(std::string_view extension) const {
    std::vector<fs::path> out;
    if (!fs::exists(game.path / "Crash Reports")) return out;
    for (const auto& e : fs::directory_iterator(game.path / "Crash Reports"))
      if (e.path().extension() == extension && e.path().filename().string().starts_with("KalumBruskThandrels-crash-"))
        out.push_back(e.path());
    return out;
  }
};

TEST_F(FailedStartWithoutWindow, BoxOrOffer) {
  const std::string made(start::kCrashReportMade), not_made(start::kCrashReportNotMade);
  struct Case {
    std::string name;
    bool intake, package;
    std::optional<bool> answer;  // none: nobody could be asked
    bool fail;
    // Expected.
    bool fatal_box, revealed_zip, asked, uploaded, record_kept;
  };
  const std::vector<Case> cases = {
      {"no intake", false, true, false, true, true, true, false, false, true},
      {"no package", true, false, false, true, true, false, false, false, false},
      {"offer declined", true, true, false, true, false, false, true, false, false},
      {"offer taken", true, true, true, true, false, false, true, true, false},
      {"nobody to ask", true, true, std::nullopt, true, false, false, true, false, true},
      {"start went well", true, true, true, false, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(game.path / "Crash Reports");
    intake->request("POST", "/crash-intake-uploads/reset");
    LaunchOptions options;
    options.root_folder = game.path;
    options.service = "http://127.0.0.1:9";
    if (c.intake) options.crash_intake = address();
    Seen seen;
    const int code = start_without_window(options, nullptr, hooks_for(seen, c.answer, c.package, c.fail));
    EXPECT_EQ(code, c.fail ? 3 : 0);

    const std::string failure = c.package ? made : not_made;
    EXPECT_EQ(seen.fatal, c.fatal_box ? std::vector<std::string>{failure} : std::vector<std::string>{});
    const auto zips = packages(".zip"), envelopes = packages(".json");
    if (c.revealed_zip) {
      ASSERT_EQ(zips.size(), 1u);
      EXPECT_EQ(seen.revealed, std::vector<fs::path>{zips[0]});
    }
    if (c.asked) {
      ASSERT_EQ(seen.asked.size(), 1u);
      EXPECT_EQ(seen.asked[0], failure + "\n\n" + std::string(crash::kOfferQuestion));
      // The envelope is shown in its folder before the question.
      ASSERT_EQ(envelopes.size(), 1u);
      EXPECT_EQ(seen.revealed, std::vector<fs::path>{envelopes[0]});
    } else {
      EXPECT_TRUE(seen.asked.empty());
    }
    if (!c.revealed_zip && !c.asked) {
      EXPECT_TRUE(seen.revealed.empty());
    }
    const auto got = uploads();
    EXPECT_EQ(got.size(), c.uploaded ? 1u : 0u);
    EXPECT_EQ(seen.told, c.uploaded ? std::vector<std::string>{std::string(crash::kSentText)} : std::vector<std::string>{});
    if (c.uploaded) {
      EXPECT_EQ(got[0].body, crash::read_report_json(envelopes[0])->json);
    }
    // Sent or declined, the report is not offered again; unasked, it is.
    EXPECT_EQ(fs::exists(launcher_record(game.path)), c.record_kept);
  }
}

// On this machine the boxes are standard error; nobody can answer Yes.
TEST(NoWindowBoxes, StandardErrorAndNo) {
  ScopedEnv no_display("SDL_VIDEODRIVER", "dummy");
  TempDir t;
  crash::QuietReportSlot empty;
  NoWindowStartHooks hooks;
  std::vector<fs::path> revealed;
  hooks.dialogs.reveal = [&](const fs::path& p) { revealed.push_back(p); };
  ::testing::internal::CaptureStderr();
  after_failed_start_without_window(std::string("http://127.0.0.1:9/x"), t.path, "The game did not start.", empty,
                                    hooks);
  const std::optional<bool> answer = platform::ask_yes_no("Send it?");
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Kalum Brusk Thandrels: The game did not start."), std::string::npos) << err;
  EXPECT_NE(err.find("Kalum Brusk Thandrels: Send it?"), std::string::npos) << err;
  EXPECT_EQ(answer, std::nullopt);
  EXPECT_TRUE(revealed.empty());
}

// ------------------------------------------------------------ the picture

struct Picture {
  int w = 0, h = 0;
  std::vector<unsigned char> rgba;
};

// Runs the launcher for one picture of its first screen.
std::optional<Picture> capture(const fs::path& root, const fs::path& scratch, const fs::path& png) {
  std::map<std::string, std::string> env = {{"HOME", (scratch / "home").string()},
                                            {"XDG_CONFIG_HOME", (scratch / "home/.config").string()},
                                            {"LOCALAPPDATA", (scratch / "local").string()},
                                            {"PATH", "/usr/bin:/bin"}};
  testing_support::add_x_display(env, std::getenv("DISPLAY"));
  // In the test's own working folder, its errors shown with the test's.
  const testing_support::ProgramRun r = testing_support::run_program(
      BRUSK_LAUNCHER_PROGRAM, {"-screenshot", png.string(), "-size", "1280x800", "-root", root.string()}, env,
      {.cwd = fs::current_path(), .scratch = scratch, .time_limit = std::chrono::seconds(60)});
  std::cerr << r.err;
  if (r.code != 0) return std::nullopt;
  Picture p;
  int n = 0;
  stbi_uc* pixels = stbi_load(png.c_str(), &p.w, &p.h, &n, 4);
  if (pixels == nullptr) return std::nullopt;
  p.rgba.assign(pixels, pixels + static_cast<std::size_t>(p.w) * p.h * 4);
  stbi_image_free(pixels);
  return p;
}

// A launcher panic record left by the last run opens Report a bug with the
// report on offer. The pictures stay in BRUSK_CAPTURE_DIR when it is set.
TEST(CrashPanelPicture, ReportOnOfferOpensReportABug) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  TempDir t;
  const fs::path out_dir = testing_support::capture_folder(t.path);
  const fs::path with = t.path / "with", without = t.path / "without";
  fs::create_directories(without);
  write_file(launcher_record(with), panic_record(kIncident));

  const auto offered = capture(with, t.path, out_dir / "report-a-bug.png");
  const auto plain = capture(without, t.path, out_dir / "no-report.png");
  ASSERT_TRUE(offered);
  ASSERT_TRUE(plain);
  ASSERT_EQ(offered->w, 1280);
  ASSERT_EQ(offered->h, 800);
  ASSERT_EQ(plain->rgba.size(), offered->rgba.size());
  // The pop-up sits in the middle of the window: the middle differs.
  std::size_t differ = 0;
  for (int y = 250; y < 550; ++y) {
    for (int x = 400; x < 880; ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * offered->w + x) * 4;
      if (std::abs(offered->rgba[i] - plain->rgba[i]) > 24) ++differ;
    }
  }
  EXPECT_GT(differ, 2000u);
  // A capture run sends nothing and keeps the record.
  EXPECT_TRUE(fs::exists(launcher_record(with)));
}

}  // namespace
}  // namespace brusk::app
