// The update notice's reader, its comparisons and the check's rules, and
// the manager's decisions that need no job.
#include <gtest/gtest.h>

#include <memory>

#include <fmt/format.h>

#include "update/check.h"
#include "update/manage.h"
#include "update/notice.h"

namespace brusk::update {
namespace {

const std::string kSha(64, 'a');

std::string notice_text(std::string extra_game = "", std::string notice = "null",
                        std::string issued = "2026-12-01T00:00:00Z", int schema = 1, std::string oldest = "0.1.0") {
  return fmt::format(
      R"({{"schemaVersion": {}, "issued": "{}", "game": {{"version": "1.2.0", "full": {{"url": "https://x.test/g.zip",
      "size": 10, "sha256": "{}"}}{}}}, "launcher": {{"version": "0.2.0", "url": "https://x.test/l.exe", "size": 3,
      "sha256": "{}"}}, "oldestLauncher": "{}", "notice": {}}})",
      schema, issued, kSha, extra_game, kSha, oldest, notice);
}

constexpr std::int64_t kNow = 1796083200;  // 2026-12-01T00:00:00Z

// A manager of a game folder, outside the launcher's own folder, with an
// install on offer; its jobs' threads are `hooks.start_thread`.
std::unique_ptr<ManageState> manager_with_an_install_offer(ManageHooks hooks) {
  hooks.runs_from_launcher_folder = [] { return false; };
  hooks.game_start_idle = [] { return true; };
  hooks.save_settings = [](const basics::LauncherSettings&) -> std::expected<void, std::string> { return {}; };
  hooks.now = [] { return std::chrono::steady_clock::time_point{}; };
  auto m = std::make_unique<ManageState>("https://x.test/updates/feed/current.json", std::vector<package::TrustedKey>{},
                                         "/games/Game", std::nullopt, basics::LauncherSettings{}, hooks);
  m->offer = UpdateOffer{};
  m->offer->game_update_needed = true;
  return m;
}

TEST(Notice, ReaderRefusalsNameTheFieldAndPlace) {
  EXPECT_TRUE(read_update_notice(notice_text()));
  EXPECT_TRUE(read_update_notice("\xEF\xBB\xBF" + notice_text()));
  auto extra = read_update_notice(notice_text(R"(, "extra": 1)"));
  ASSERT_FALSE(extra);
  EXPECT_TRUE(extra.error().starts_with(
      "unknown field `extra`, expected one of `publication`, `manifestSha256`, `version`, `full`, `changes` at line"))
      << extra.error();
  EXPECT_FALSE(read_update_notice(notice_text(R"(, "changes": {"url": "u", "size": 1, "sha256": "s", "fromVersions": null})")));
  auto changes = read_update_notice(notice_text(R"(, "changes": {"url": "u", "size": 1, "sha256": "s"})"));
  ASSERT_TRUE(changes);
  EXPECT_TRUE(changes->game.changes->from_versions.empty());
  const std::string game = R"([null, null, "1.2.0", ["https://x.test/g.zip", 10, "s"]])";
  const std::string launcher = R"(["0.2.0", "https://x.test/l.exe", 3, "s"])";
  EXPECT_TRUE(read_update_notice(fmt::format(R"([1, "2026-12-01T00:00:00Z", {}, {}, "0.1.0"])", game, launcher)));
  auto short_form = read_update_notice(fmt::format(R"([1, "2026-12-01T00:00:00Z", {}, {}])", game, launcher));
  ASSERT_FALSE(short_form);
  EXPECT_TRUE(short_form.error().starts_with("invalid length 4, expected struct Current with 6 elements"));
  auto empty_game = read_update_notice(fmt::format(R"([1, "2026-12-01T00:00:00Z", [], {}, "0.1.0"])", launcher));
  ASSERT_FALSE(empty_game);
  EXPECT_TRUE(empty_game.error().starts_with("invalid length 2, expected struct GameRelease with 5 elements"))
      << empty_game.error();
  auto negative = read_update_notice(notice_text().replace(notice_text().find("\"size\": 10"), 10, "\"size\": -1"));
  EXPECT_FALSE(negative);
}

TEST(Notice, CheckRules) {
  struct Case {
    std::string text;
    std::string error;  // empty: accepted
  };
  const std::string n300(300, 'n');
  const std::vector<Case> cases{
      {notice_text("", "\"" + n300 + "\""), ""},
      {notice_text("", "\"" + n300 + "n\""), "the update file's notice is too long or not one line"},
      {notice_text("", "\"two\\nlines\""), "the update file's notice is too long or not one line"},
      {notice_text(", \"manifestSha256\": \"" + kSha + "\""), "the update file has an unknown or inconsistent format"},
      {notice_text("", "null", "2026-11-11T23:59:59Z"), "the update file is older than this launcher allows"},
      {notice_text("", "null", "2026-12-02T23:00:00Z"), ""},
      {notice_text("", "null", "2026-12-03T01:00:00Z"), "the update file is dated in the future"},
      {notice_text("", "null", "2026-12-01T00:00:00Z", 3), "the update file has an unknown or inconsistent format"},
      {notice_text("", "null", "2026-12-01T00:00:00Z", 2), "feed publication is missing"},
      {notice_text("", "null", "2026-12-01T00:00:00Z", 1, "x"), "'x' is not a version"},
  };
  for (const Case& c : cases) {
    std::optional<std::string> last;
    auto offer = judge_notice(c.text, last, std::nullopt, kNow);
    if (c.error.empty()) {
      EXPECT_TRUE(offer) << offer.error();
    } else {
      ASSERT_FALSE(offer) << c.error;
      EXPECT_EQ(offer.error(), c.error);
    }
  }
  std::optional<std::string> last;
  auto old_launcher = judge_notice(notice_text("", "null", "2026-12-01T00:00:00Z", 1, "0.3.0"), last, std::nullopt, kNow);
  ASSERT_TRUE(old_launcher);
  EXPECT_TRUE(old_launcher->launcher_too_old);
  // The same issued time again is accepted and leaves it as it was.
  EXPECT_TRUE(judge_notice(notice_text(), last, std::nullopt, kNow));
  EXPECT_EQ(last, "2026-12-01T00:00:00Z");
  EXPECT_EQ(serialize_update_state(last), "{\n  \"lastIssued\": \"2026-12-01T00:00:00Z\"\n}");
  EXPECT_EQ(parse_update_state(R"({"other": 1, "lastIssued": "t"})"), "t");
  EXPECT_EQ(parse_update_state(R"(["t"])"), "t");
  EXPECT_EQ(parse_update_state(R"({"lastIssued": "t", "lastIssued": "u"})"), std::nullopt);
  EXPECT_EQ(iso_utc(-5), "1970-01-01T00:00:00Z");
  EXPECT_EQ(iso_utc(kNow + 172800), "2026-12-03T00:00:00Z");
}

TEST(Notice, VersionLabelComparisonsAndDeltas) {
  Current offer = *read_update_notice(notice_text(R"(, "changes": {"url": "u", "size": 1, "sha256": "s",
      "fromVersions": ["nope", "v1.2"]})"));
  EXPECT_TRUE(delta_for_version(offer, "1.2.0"));
  EXPECT_FALSE(delta_for_version(offer, "1.3"));
  EXPECT_FALSE(delta_for_version(offer, "not a version"));
  package::ReleaseEvidence installed;
  installed.release_label = "1.2";
  EXPECT_EQ(update_needed(offer, installed), false);
  installed.release_label = "1.1.9";
  EXPECT_EQ(update_needed(offer, installed), true);
  installed.release_label = "odd";
  EXPECT_EQ(update_needed(offer, installed), true);
  EXPECT_TRUE(release_matches_offer(offer, {"", "1.2.0", std::nullopt}));
  EXPECT_FALSE(release_matches_offer(offer, {"", "1.2", std::nullopt}));
}

TEST(Manage, PlayBarRepairAndTheWaitingLauncherUpdate) {
  std::vector<JobInput> started;
  bool idle = false;
  ManageHooks hooks;
  hooks.start_thread = [&](JobInput in, UpdateChannel::Sender sender) {
    started.push_back(in);
    // A check that offers a newer launcher, answered at once.
    if (in.job == UpdateJob::Check) {
      UpdateOffer offer;
      offer.newer_launcher = true;
      sender.send(message::Checked{offer});
    }
  };
  hooks.runs_from_launcher_folder = [] { return true; };
  hooks.game_start_idle = [&] { return idle; };
  hooks.save_settings = [](const basics::LauncherSettings&) -> std::expected<void, std::string> { return {}; };
  hooks.now = [] { return std::chrono::steady_clock::time_point{}; };
  ManageState m("https://x.test/updates/feed/current.json", {}, "/games/Game", std::filesystem::path("/games/Game"), {},
                hooks);
  m.start_update_job(UpdateJob::CheckFiles);
  EXPECT_EQ(*m.status, "The update service could not be reached, so the game files can't be fetched right now.");
  EXPECT_TRUE(m.status_is_error);
  EXPECT_FALSE(m.play_bar_allows_start());
  EXPECT_TRUE(started.empty());

  m.check_for_updates();
  ASSERT_EQ(started.size(), 1u);
  // A game start runs: the launcher update waits for it to end.
  m.poll_update_messages();
  EXPECT_TRUE(m.launcher_update_waiting);
  EXPECT_EQ(started.size(), 1u);
  m.poll_update_messages();
  EXPECT_EQ(started.size(), 1u);
  idle = true;
  m.poll_update_messages();
  ASSERT_EQ(started.size(), 2u);
  EXPECT_EQ(started[1].job, UpdateJob::UpdateLauncher);

  ManageState empty("", {}, "/g", std::nullopt, {}, hooks);
  empty.start_update_job(UpdateJob::Check);
  EXPECT_FALSE(empty.job_running());
  EXPECT_FALSE(empty.play_bar_allows_start());
}

// Pause stops a download that goes on writing until it sees the pause: the
// bytes it still wrote count, so the paused bar and the resumed job never
// show fewer bytes than were written.
TEST(Manage, ThePausedCountFollowsTheStoppingJobAndResumeGoesOnFromIt) {
  std::vector<UpdateChannel::Sender> senders;
  ManageHooks hooks;
  hooks.start_thread = [&](JobInput, UpdateChannel::Sender sender) { senders.push_back(std::move(sender)); };
  const auto manager = manager_with_an_install_offer(std::move(hooks));
  ManageState& m = *manager;
  m.start_update_job(UpdateJob::Install);
  ASSERT_EQ(senders.size(), 1u);
  const auto downloaded = [](std::uint64_t done) {
    return message::Progress{UpdateProgress{done, 6'800'000, UpdateStage::Downloading}};
  };
  senders[0].send(downloaded(3'800'000));
  m.poll_update_messages();
  m.pause_update_job();
  // The job wrote a little more before it stopped.
  senders[0].send(downloaded(3'900'000));
  senders[0].send(message::Finished{true, "stopped"});
  m.poll_update_messages();
  EXPECT_FALSE(m.job_running());
  EXPECT_FALSE(m.status);
  auto view = m.update_progress_view();
  ASSERT_TRUE(view);
  EXPECT_TRUE(view->paused);
  EXPECT_EQ(view->done, 3'900'000u);

  m.resume_update_job();
  ASSERT_TRUE(m.job_running());
  ASSERT_EQ(senders.size(), 2u);
  view = m.update_progress_view();
  ASSERT_TRUE(view);
  EXPECT_FALSE(view->paused);
  EXPECT_EQ(view->done, 3'900'000u);
  // The resumed download starts from the part file: the same count, then on.
  senders[1].send(downloaded(3'900'000));
  m.poll_update_messages();
  EXPECT_EQ(m.update_progress_view()->done, 3'900'000u);
  senders[1].send(downloaded(4'050'000));
  m.poll_update_messages();
  EXPECT_EQ(m.update_progress_view()->done, 4'050'000u);
}

// The window's stop and the job's point of no stopping: whichever comes
// first holds, so a stop is either kept or refused, never taken and then
// ignored.
TEST(StopSwitchTest, TheFirstOfStopAndThePointHolds) {
  StopSwitch stop_first;
  EXPECT_TRUE(stop_first.request_stop());
  EXPECT_TRUE(stop_first.stop_requested());
  EXPECT_FALSE(stop_first.pass_the_point());
  EXPECT_FALSE(stop_first.past_the_point());

  StopSwitch point_first;
  EXPECT_TRUE(point_first.pass_the_point());
  EXPECT_FALSE(point_first.request_stop());
  EXPECT_FALSE(point_first.stop_requested());
  EXPECT_TRUE(point_first.past_the_point());
  // Passing again (a changes package given up for the full one) goes on.
  EXPECT_TRUE(point_first.pass_the_point());
}

// Pause pressed while the job puts its files into the game folder: refused,
// shown as such, and the job's success is the outcome (no Resume waiting
// for a job that finished). Pressed before that point, the job stops.
TEST(Manage, APauseIsRefusedOnceTheJobIsPastStoppingAndKeptBefore) {
  std::vector<UpdateChannel::Sender> senders;
  std::vector<std::shared_ptr<StopSwitch>> stops;
  ManageHooks hooks;
  hooks.start_thread = [&](JobInput input, UpdateChannel::Sender sender) {
    stops.push_back(input.stop);
    senders.push_back(std::move(sender));
  };
  const auto manager = manager_with_an_install_offer(std::move(hooks));
  ManageState& m = *manager;
  EXPECT_EQ(m.pause_state(), PauseState::None);

  m.start_update_job(UpdateJob::Install);
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_EQ(m.pause_state(), PauseState::Pausable);
  // The job reaches the files: from here it cannot stop.
  ASSERT_TRUE(stops[0]->pass_the_point());
  senders[0].send(message::Progress{UpdateProgress{3800, 4000, UpdateStage::Installing}});
  m.poll_update_messages();
  EXPECT_EQ(m.pause_state(), PauseState::PastStopping);
  EXPECT_FALSE(m.pause_update_job());
  EXPECT_FALSE(m.paused_job);
  EXPECT_FALSE(stops[0]->stop_requested());
  EXPECT_FALSE(m.update_progress_view()->paused);
  senders[0].send(message::Finished{false, "Version 1.4.0 is installed."});
  m.poll_update_messages();
  EXPECT_FALSE(m.job_running());
  EXPECT_EQ(m.pause_state(), PauseState::None);
  EXPECT_TRUE(m.just_installed);
  EXPECT_EQ(m.status, "Version 1.4.0 is installed.");

  // A repair paused before its point: kept, and the job finds the stop when
  // it gets there.
  m.start_update_job(UpdateJob::CheckFiles);
  ASSERT_EQ(stops.size(), 2u);
  EXPECT_TRUE(m.pause_update_job());
  EXPECT_EQ(m.pause_state(), PauseState::Stopping);
  EXPECT_FALSE(m.pause_update_job());  // once is enough
  EXPECT_FALSE(stops[1]->pass_the_point());
  senders[1].send(message::Finished{true, "stopped"});
  m.poll_update_messages();
  EXPECT_EQ(m.pause_state(), PauseState::Paused);
  EXPECT_TRUE(m.update_progress_view()->paused);
  EXPECT_FALSE(m.status);  // the job's "stopped" is not shown
}

TEST(Manage, AFeedIsSetUnlessItIsNoneOrTheInvalidPlaceholder) {
  const std::pair<std::string_view, bool> cases[] = {
      {"", false},
      {"https://updates.kalum-brusk.invalid/updates/feed/current.json", false},
      {"https://UPDATES.Example.INVALID./feed", false},
      {"https://invalid/feed", false},
      {"https://updates.example.com/updates/feed/current.json", true},
      {"http://127.0.0.1:8080/updates/feed/current.json", true},
      {"https://invalid.example.com/feed", true},
  };
  for (const auto& [address, set] : cases) EXPECT_EQ(feed_is_set(address), set) << address;
}

TEST(Manage, CheckForUpdatesSaysWhatItFound) {
  // No feed in this build: nothing is started and the player is told why.
  std::vector<JobInput> started;
  ManageHooks hooks;
  std::function<void(UpdateChannel::Sender&)> answer;
  hooks.start_thread = [&](JobInput in, UpdateChannel::Sender sender) {
    started.push_back(in);
    answer(sender);
  };
  hooks.runs_from_launcher_folder = [] { return true; };
  hooks.game_start_idle = [] { return true; };
  hooks.save_settings = [](const basics::LauncherSettings&) -> std::expected<void, std::string> { return {}; };
  hooks.now = [] { return std::chrono::steady_clock::time_point{}; };
  {
    ManageState none("", {}, "/games/Game", std::nullopt, {}, hooks);
    none.check_for_updates();
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(none.check_report, (StatusLine{std::string(kNoFeedToCheck), kStatusRgb}));
    EXPECT_FALSE(none.status);
  }

  UpdateOffer up_to_date;
  up_to_date.current.game.version = "1.4.0";
  UpdateOffer newer = up_to_date;
  newer.game_update_needed = true;
  struct Case {
    std::variant<UpdateOffer, std::string> outcome;
    std::optional<std::filesystem::path> game;
    std::string status;
    bool error;
  };
  const Case cases[] = {
      {std::string("the update feed could not be fetched (this PC is offline)"), std::filesystem::path("/games/Game"),
       "The update check did not work: the update feed could not be fetched (this PC is offline).", true},
      {up_to_date, std::nullopt, "Version 1.4.0 of the game can be installed.", false},
      {newer, std::filesystem::path("/games/Game"), "Version 1.4.0 of the game is ready to download.", false},
      {up_to_date, std::filesystem::path("/games/Game"), "The game is up to date.", false},
  };
  for (const Case& c : cases) {
    answer = [&](UpdateChannel::Sender& sender) { sender.send(message::Checked{c.outcome}); };
    ManageState m("https://x.test/updates/feed/current.json", {}, "/games/Game", c.game, {}, hooks);
    // The check at start is the launcher's own: it reports nothing.
    m.start_update_job(UpdateJob::Check);
    m.poll_update_messages();
    EXPECT_FALSE(m.check_report) << c.status;
    m.check_for_updates();
    m.poll_update_messages();
    EXPECT_EQ(m.check_report, (StatusLine{c.status, c.error ? kErrorRgb : kStatusRgb}));
    // The play corner's status is not the check's: a failed check holds
    // Play back for nothing but the offer it could not get.
    EXPECT_FALSE(m.status) << c.status;
    if (c.game && c.error) {
      EXPECT_TRUE(m.play_bar_allows_start()) << c.status;
    }
  }
}


// A repair asked for while the feed was away leaves an error status that
// holds PLAY back. A later check that reaches the feed puts its own result
// in that place; one that does not leaves it; any other status stays, as
// the check says nothing about it.
TEST(Manage, AStaleUnreachedStatusGivesWayToACheckThatReachesTheFeed) {
  std::function<void(UpdateChannel::Sender&)> answer;
  ManageHooks hooks;
  hooks.start_thread = [&](JobInput, UpdateChannel::Sender sender) { answer(sender); };
  hooks.runs_from_launcher_folder = [] { return false; };
  hooks.game_start_idle = [] { return true; };
  hooks.save_settings = [](const basics::LauncherSettings&) -> std::expected<void, std::string> { return {}; };
  hooks.now = [] { return std::chrono::steady_clock::time_point{}; };
  UpdateOffer up_to_date;
  up_to_date.current.game.version = "1.4.0";
  UpdateOffer newer = up_to_date;
  newer.game_update_needed = true;
  struct Case {
    std::string name;
    std::optional<std::string> status_before;  // none: the offline repair's
    std::variant<UpdateOffer, std::string> outcome;
    StatusLine status_after;
    bool play;
  };
  const StatusLine unreached{std::string(kFilesServiceUnreached), kErrorRgb};
  const StatusLine failed_update{"the download did not finish: cut", kErrorRgb};
  const std::vector<Case> cases{
      {"still offline", std::nullopt, std::string("the update feed could not be fetched (connection refused)"), unreached,
       false},
      {"notice refused", std::nullopt, std::string("the update file is dated in the future"), unreached, false},
      {"up to date", std::nullopt, up_to_date, {"The game is up to date.", kStatusRgb}, true},
      // PLAY waits for the update prompt's answer, not for the old status.
      {"update ready", std::nullopt, newer, {"Version 1.4.0 of the game is ready to download.", kStatusRgb}, false},
      {"another failure", failed_update.text, up_to_date, failed_update, false},
  };
  for (const Case& c : cases) {
    ManageState m("https://x.test/updates/feed/current.json", {}, "/games/Game", std::filesystem::path("/games/Game"),
                  {}, hooks);
    if (c.status_before) {
      m.status = c.status_before;
      m.status_is_error = true;
    } else {
      m.start_update_job(UpdateJob::CheckFiles);
    }
    ASSERT_FALSE(m.play_bar_allows_start()) << c.name;
    answer = [&](UpdateChannel::Sender& sender) { sender.send(message::Checked{c.outcome}); };
    m.check_for_updates();
    m.poll_update_messages();
    EXPECT_FALSE(m.job_running()) << c.name;
    EXPECT_EQ(m.manage_status_notice(), c.status_after) << c.name;
    EXPECT_EQ(m.play_bar_allows_start(), c.play) << c.name;
  }
}

// With no game folder and no offer, the play corner tells why Install
// cannot be pressed: the check's own reason when the feed answered.
TEST(Manage, AFailedCheckSaysItsReasonUnlessTheFeedWasNotReached) {
  std::function<void(UpdateChannel::Sender&)> answer;
  ManageHooks hooks;
  hooks.start_thread = [&](JobInput, UpdateChannel::Sender sender) { answer(sender); };
  hooks.runs_from_launcher_folder = [] { return false; };
  hooks.game_start_idle = [] { return true; };
  hooks.save_settings = [](const basics::LauncherSettings&) -> std::expected<void, std::string> { return {}; };
  hooks.now = [] { return std::chrono::steady_clock::time_point{}; };
  struct Case {
    std::variant<UpdateOffer, std::string> outcome;
    std::optional<std::string> refusal;
  };
  const std::vector<Case> cases{
      {std::string("the update feed could not be fetched (connection refused)"), std::nullopt},
      {std::string("the update check took too long"), std::nullopt},
      {std::string("the update file is dated in the future"),
       "The game can't be installed right now: the update file is dated in the future."},
      {std::string("the install folder already holds files that are not a complete install (the package has no file "
                   "list)"),
       "The game can't be installed right now: the install folder already holds files that are not a complete "
       "install (the package has no file list)."},
      {UpdateOffer{}, std::nullopt},
  };
  for (const Case& c : cases) {
    ManageState m("https://x.test/updates/feed/current.json", {}, "/games/Game", std::nullopt, {}, hooks);
    EXPECT_EQ(m.install_refusal(), std::nullopt);  // no check has ended yet
    answer = [&](UpdateChannel::Sender& sender) { sender.send(message::Checked{c.outcome}); };
    m.start_update_job(UpdateJob::Check);
    m.poll_update_messages();
    EXPECT_EQ(m.install_refusal(), c.refusal);
    // A later check that offers the release takes the reason away.
    answer = [&](UpdateChannel::Sender& sender) { sender.send(message::Checked{UpdateOffer{}}); };
    m.start_update_job(UpdateJob::Check);
    m.poll_update_messages();
    EXPECT_EQ(m.install_refusal(), std::nullopt);
  }
}

}  // namespace
}  // namespace brusk::update
