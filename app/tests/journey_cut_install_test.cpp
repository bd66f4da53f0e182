// An install or an update cut off while its files go into the game folder,
// as a power cut does it: the launcher is killed (SIGKILL, its whole
// process group) once the apply has written its journal and put some of its
// files in place, then started again on the same user folder against the
// same demo world. A cut first install is undone and Install is offered
// again, and goes through to PLAY; a cut update leaves the old release whole
// and playable.
//
// The cut is held at the right moment by what the apply leaves on disk, not
// by a time: the journal (written whole, once, before the first file goes
// in) names the files in the order they go in, and a file is in once it
// stands at its place (a new file) or differs from its backup (a replaced
// one). The launcher is stopped (SIGSTOP) to look at the folder as it is
// and killed from there.
#include <signal.h>

#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/tests/journey.h"
#include "app/tests/tour.h"
#include "brusk-basics/testing/temp_folder.h"
#include "tools/demo-world/demo_world.h"
#include "tools/demo-world/game_content.h"

namespace brusk::app::journey {
namespace {
// Named apart from the helpers of the other journeys built with it.
namespace cut_install {

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool offers(const Frame& f, std::string_view label) {
  const Widget* w = f.find(label, "button");
  return w != nullptr && w->enabled;
}

// The launcher's activity log in the user folder of a journey.
std::string activity_log(const fs::path& user_root) { return slurp(user_root / "Launcher/launcher-activity.txt"); }

// The plain files under a folder, by path relative to it.
std::set<std::string> files_under(const fs::path& folder) {
  std::set<std::string> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->is_regular_file()) out.insert(fs::relative(it->path(), folder).generic_string());
  }
  return out;
}

// One file of the apply's plan, as its journal names it.
struct Planned {
  std::string path;
  bool existed = false;
};

std::vector<Planned> read_plan(const fs::path& journal) {
  const auto j = nlohmann::json::parse(slurp(journal));
  if (j.at("phase") != "prepared") throw std::runtime_error("the journal's phase is " + j.at("phase").dump());
  std::vector<Planned> plan;
  for (const auto& f : j.at("files")) plan.push_back({f.at("path").get<std::string>(), f.at("existed").get<bool>()});
  return plan;
}

// A planned file is in once the new one stands at its place: a new file
// is there (it comes by a rename, whole), a replaced one differs from the
// backup of the old.
bool in_place(const fs::path& game, const Planned& p) {
  const fs::path target = game / p.path;
  if (!p.existed) return fs::is_regular_file(target);
  return fs::exists(target) && slurp(target) != slurp(game / "update-recovery" / p.path);
}

// 'T' while the process is stopped.
char process_state(pid_t pid) {
  const std::string stat = slurp(fmt::format("/proc/{}/stat", pid));
  const auto close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() ? '?' : stat[close + 2];
}

struct Cut {
  std::size_t planned = 0;  // files in the apply's plan
  std::size_t in = 0;       // of them in place when the launcher was killed
};

// Waits until the apply's journal is there and `at_least` planned files are
// in, stops the launcher, looks, takes a screenshot and kills it.
Cut cut_while_files_go_in(Journey& j, const fs::path& game, std::size_t at_least, std::chrono::seconds limit) {
  const fs::path journal = game / "update-recovery/journal.json";
  const auto until = std::chrono::steady_clock::now() + limit;
  std::vector<Planned> plan;
  std::size_t in = 0;
  for (;;) {
    if (!j.running()) throw std::runtime_error("the launcher ended before its files went in:\n" + j.output());
    if (plan.empty() && fs::exists(journal)) plan = read_plan(journal);
    while (in < plan.size() && in_place(game, plan[in])) ++in;
    if (!plan.empty() && in >= std::min(at_least, plan.size() - 1)) break;
    if (std::chrono::steady_clock::now() > until) {
      throw std::runtime_error(fmt::format("no cut in time: {} of {} planned files in; it shows {}", in, plan.size(),
                                           j.frame().labels()));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ::kill(-j.pid(), SIGSTOP);
  const auto stop_until = std::chrono::steady_clock::now() + 10s;
  while (process_state(j.pid()) != 'T') {
    if (std::chrono::steady_clock::now() > stop_until) throw std::runtime_error("the launcher did not stop");
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  while (in < plan.size() && in_place(game, plan[in])) ++in;
  // Held still in the middle: the journal as it was written, not every file in.
  EXPECT_FALSE(fs::exists(game / "update-recovery/committed"));
  EXPECT_EQ(read_plan(journal).size(), plan.size());
  EXPECT_LT(in, plan.size());
  j.screenshot("files-going-in");
  ::kill(-j.pid(), SIGKILL);
  if (!j.wait_exit(20s)) throw std::runtime_error("the killed launcher did not end");
  return {plan.size(), in};
}

// Waits until what the launcher shows stands still (a bar that slid in has
// arrived): its records unchanged for a few reads in a row. For the
// screenshots, which are looked at; nothing is judged by them.
void standing_still(const Journey& j) {
  std::uint64_t last = 0;
  int same = 0;
  j.wait_until(
      [&](const Frame& f) {
        same = f.frame == last ? same + 1 : 0;
        last = f.frame;
        return same >= 8;
      },
      5s);
}

// The launcher started again: signed in by its kept key, or signed in again.
void signed_in_again(Journey& j, const DemoAccount& account) {
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.view == 4 || (f.view == 0 && f.find("Account")); }, 60s))
      << j.frame().labels();
  if (j.frame().view == 4) {
    ASSERT_NO_FATAL_FAILURE(sign_in(j, account));
  }
  put_away_music_player(j, 3s);
}

// The game started by the launcher shows its window; Close the game ends it
// and PLAY can be pressed again.
void play_and_close(Journey& j, const fs::path& game) {
  const fs::path work = game / "game";
  ASSERT_TRUE(j.wait_until([&](const Frame&) { return fs::exists(work / "got-window.txt"); }, 300s))
      << j.frame().labels() << "\n" << slurp(work / "launcher-log.txt");
  j.screenshot("game-running");
  bool back = false;
  for (int i = 0; i < 6 && !back; ++i) {
    j.activate_window();
    back = j.wait_until([](const Frame& f) { return offers(f, "Close the game") && !f.minimized; }, 5s);
  }
  ASSERT_TRUE(back) << j.frame().labels();
  j.click("Close the game");
  // Asked first (Keep playing or Close the game), or closed at once.
  j.wait_for("the game closing", [](const Frame& f) { return offers(f, "Keep playing") || offers(f, "PLAY"); }, 30s);
  if (offers(j.frame(), "Keep playing"))
    j.click_until("the game closed", "Close the game", [](const Frame& f) { return offers(f, "PLAY"); }, 30s);
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return offers(f, "PLAY"); }, 30s)) << j.frame().labels();
}

// Install, and Install here when the launcher asks where: each click's
// effect seen before the next, the download under way.
void start_install(Journey& j) {
  j.click_until("the install started", "Install", [](const Frame& f) { return f.view == 5 || !offers(f, "Install"); });
  if (j.frame().view == 5)
    j.click_until("the install location taken", "Install here", [](const Frame& f) { return f.view != 5; });
}

// Release 1.5.0 of the fake game in the feed: the demo world's release with
// some thousands of small files more, so that its files take a while to go
// in and to be checked after. Its files, by path.
std::map<std::string, std::string> publish_bigger_release(const tour::DemoWorld& w) {
  auto keys = demo_world::load_or_make_keys(w.places().keys);
  if (!keys) throw std::runtime_error(keys.error());
  const demo_world::Programs programs{FAKE_GAME, FAKE_SERVER, FAKE_LOADING};
  demo_world::ReleaseOptions options;
  options.world_port = w.world_port();
  options.leaderboard_url = fmt::format("http://127.0.0.1:{}/leaderboard", w.services().http_port);
  options.version = options.release = "1.5.0";
  for (int i = 0; i < 3000; ++i) options.more[fmt::format("game/extra/part-{:04}.bin", i)] = fmt::format("{:0>2048}", i);
  auto release = demo_world::release_files(*keys, programs, options);
  if (!release) throw std::runtime_error(release.error());
  auto zip = demo_world::zip_of(*release);
  if (!zip) throw std::runtime_error(zip.error());
  const std::string base = fmt::format("http://127.0.0.1:{}/updates/", w.services().http_port);
  auto notice = demo_world::signed_notice(*keys, "1.5.0", base + "files/game-1.5.0.zip", *zip,
                                          base + "files/launcher.exe", "the launcher is not replaced in the demo world");
  if (!notice) throw std::runtime_error(notice.error());
  w.services().request("POST", "/control/update-feed/file?name=files/game-1.5.0.zip", *zip);
  w.services().request("POST", "/control/update-feed/file?name=feed/current.json", notice->notice);
  w.services().request("POST", "/control/update-feed/file?name=feed/current.json.sig", notice->signature);
  return *release;
}

int feed_hits(const tour::DemoWorld& world, std::string_view name) {
  const auto answer = nlohmann::json::parse(
      world.services().body_of("GET", fmt::format("/control/update-feed/hits?name={}", name)));
  return answer.at("count").get<int>();
}

TEST(JourneyCutInstall, AFirstInstallKilledWhileItsFilesGoInIsUndoneAndInstallsAgain) {
  basics::testing::TempDir folder("brusk-journey-cut-install");
  auto world = tour::DemoWorld::start(folder.path);
  ASSERT_TRUE(world) << world.error();
  const Options options = (*world)->options();
  const fs::path game = options.user_root / "Game";

  Cut cut;
  {
    Journey j(options);
    ASSERT_NO_FATAL_FAILURE(sign_in(j, (*world)->account()));
    put_away_music_player(j);
    ASSERT_TRUE(j.wait_until([](const Frame& f) { return offers(f, "Install"); }, 30s)) << j.frame().labels();
    start_install(j);
    // The paced download (half a minute), then the files go in.
    ASSERT_NO_THROW(cut = cut_while_files_go_in(j, game, 40, 240s));
  }
  // What the cut left: the journal of a first install (every file new)
  // beside the files that went in.
  ASSERT_TRUE(fs::exists(game / "update-recovery/journal.json"));
  EXPECT_GE(files_under(game).size(), cut.in);
  EXPECT_FALSE(fs::exists(game / "version.txt"));
  const int downloads = feed_hits(**world, "files/game.zip");

  Options again = options;
  again.shots_folder = "next-start";
  Journey j(again);
  ASSERT_NO_FATAL_FAILURE(signed_in_again(j, (*world)->account()));
  // The check at the start undid the cut install: Install is offered.
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return offers(f, "Install"); }, 60s))
      << j.frame().labels() << "\n" << activity_log(again.user_root);
  standing_still(j);
  j.screenshot("install-offered-again");
  EXPECT_EQ(files_under(game), std::set<std::string>{"update.lock"});
  const std::string log = activity_log(again.user_root);
  const auto put_right = log.rfind("An interrupted update of the install folder was put right");
  EXPECT_NE(put_right, std::string::npos) << log;
  EXPECT_EQ(log.find("Update check did not work", put_right), std::string::npos) << log;

  start_install(j);
  // Installed: the install's end starts the game.
  ASSERT_NO_FATAL_FAILURE(play_and_close(j, game));
  j.screenshot("installed-play");
  EXPECT_EQ(slurp(game / "release.txt"), "1.4.0\n");
  EXPECT_FALSE(fs::exists(game / "update-recovery"));
  // The package downloaded before the cut was kept beside the game folder
  // and used again.
  EXPECT_EQ(feed_hits(**world, "files/game.zip"), downloads);
}

TEST(JourneyCutInstall, AnUpdateKilledWhileItsFilesGoInLeavesTheOldReleasePlayable) {
  basics::testing::TempDir folder("brusk-journey-cut-update");
  auto world = tour::DemoWorld::start(folder.path);
  ASSERT_TRUE(world) << world.error();
  const tour::DemoWorld& w = **world;
  auto keys = demo_world::load_or_make_keys(w.places().keys);
  ASSERT_TRUE(keys) << keys.error();

  // The installed game: the feed's own release 1.4.0, as its install leaves it.
  const demo_world::Programs programs{FAKE_GAME, FAKE_SERVER, FAKE_LOADING};
  demo_world::ReleaseOptions old_options;
  old_options.world_port = w.world_port();
  old_options.leaderboard_url = fmt::format("http://127.0.0.1:{}/leaderboard", w.services().http_port);
  auto old_release = demo_world::release_files(*keys, programs, old_options);
  ASSERT_TRUE(old_release) << old_release.error();
  Options options = w.options();
  const fs::path game = options.user_root / "Game";
  ASSERT_TRUE(demo_world::write_files(game, *old_release));
  for (std::size_t i = 0; i + 1 < options.args.size(); ++i)
    if (options.args[i] == "-root") options.args[i + 1] = game.string();

  // Release 1.5.0 in the feed: the same game with some thousands of new
  // files, so its files take a while to go in.
  demo_world::ReleaseOptions new_options = old_options;
  new_options.version = new_options.release = "1.5.0";
  for (int i = 0; i < 3000; ++i)
    new_options.more[fmt::format("game/extra/part-{:04}.bin", i)] = fmt::format("{:0>2048}", i);
  auto new_release = demo_world::release_files(*keys, programs, new_options);
  ASSERT_TRUE(new_release) << new_release.error();
  auto zip = demo_world::zip_of(*new_release);
  ASSERT_TRUE(zip) << zip.error();
  const std::string base = fmt::format("http://127.0.0.1:{}/updates/", w.services().http_port);
  const std::string launcher = "the launcher is not replaced in the demo world";
  auto notice = demo_world::signed_notice(*keys, "1.5.0", base + "files/game-1.5.0.zip", *zip,
                                          base + "files/launcher.exe", launcher);
  ASSERT_TRUE(notice) << notice.error();
  w.services().request("POST", "/control/update-feed/file?name=files/game-1.5.0.zip", *zip);
  w.services().request("POST", "/control/update-feed/file?name=feed/current.json", notice->notice);
  w.services().request("POST", "/control/update-feed/file?name=feed/current.json.sig", notice->signature);

  Cut cut;
  {
    Journey j(options);
    ASSERT_NO_FATAL_FAILURE(sign_in(j, w.account()));
    put_away_music_player(j);
    ASSERT_TRUE(j.wait_until([](const Frame& f) { return offers(f, "Update") && f.find("Later"); }, 60s))
        << j.frame().labels();
    standing_still(j);
    j.screenshot("update-offered");
    j.click_until("the update started", "Update", [](const Frame& f) { return !offers(f, "Update"); });
    ASSERT_NO_THROW(cut = cut_while_files_go_in(j, game, 40, 240s));
  }
  // Cut in the middle: the first new file and some of the others are in
  // (the changelog, replaced first), version.txt (the last) is not.
  ASSERT_TRUE(fs::exists(game / "update-recovery/journal.json"));
  EXPECT_EQ(slurp(game / "CHANGELOG.md"), new_release->at("CHANGELOG.md"));
  EXPECT_EQ(slurp(game / "version.txt"), "1.4.0\n");
  EXPECT_TRUE(fs::exists(game / "game/extra/part-0000.bin"));

  Options again = options;
  again.shots_folder = "next-start";
  Journey j(again);
  ASSERT_NO_FATAL_FAILURE(signed_in_again(j, w.account()));
  // The check at the start put the old release back; the update is offered
  // again. PLAY was never offered meanwhile: the game could not have started
  // on the folder while it was being put right.
  bool play_early = false;
  ASSERT_TRUE(j.wait_until(
      [&](const Frame& f) {
        if (offers(f, "PLAY")) play_early = true;
        return offers(f, "Update") && f.find("Later");
      },
      60s))
      << j.frame().labels() << "\n" << activity_log(again.user_root);
  EXPECT_FALSE(play_early);
  standing_still(j);
  j.screenshot("old-release-back");
  std::set<std::string> expected{"update.lock"};
  for (const auto& [path, bytes] : *old_release) {
    expected.insert(path);
    EXPECT_EQ(slurp(game / path), bytes) << path;
  }
  EXPECT_EQ(files_under(game), expected);
  EXPECT_NE(activity_log(again.user_root).find("An interrupted update of the game folder was put right"),
            std::string::npos)
      << activity_log(again.user_root);

  // Playable: the update put off, PLAY starts the old release.
  j.click("Later");
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return offers(f, "PLAY"); }, 20s)) << j.frame().labels();
  j.click_until("the game starting", "PLAY", [](const Frame& f) { return !offers(f, "PLAY"); });
  ASSERT_NO_FATAL_FAILURE(play_and_close(j, game));
  j.screenshot("old-release-played");
  EXPECT_EQ(slurp(game / "release.txt"), "1.4.0\n");
}

// Killed once every file of a first install was in: the recovery folder is
// gone, the install still checks the files and has not yet removed its
// package beside the game folder, and the window has not yet heard of the
// game folder. The next start takes the folder as the game's, shows PLAY
// (never Install), removes the spent package, and the game starts.
TEST(JourneyCutInstall, AFirstInstallKilledOnceEveryFileIsInOffersPlayAtTheNextStart) {
  basics::testing::TempDir folder("brusk-journey-cut-after-install");
  auto world = tour::DemoWorld::start(folder.path);
  ASSERT_TRUE(world) << world.error();
  std::map<std::string, std::string> release;
  ASSERT_NO_THROW(release = publish_bigger_release(**world));
  const Options options = (*world)->options();
  const fs::path game = options.user_root / "Game";
  const fs::path updates = options.user_root / "Game.update";
  {
    Journey j(options);
    ASSERT_NO_FATAL_FAILURE(sign_in(j, (*world)->account()));
    put_away_music_player(j);
    ASSERT_TRUE(j.wait_until([](const Frame& f) { return offers(f, "Install"); }, 60s)) << j.frame().labels();
    start_install(j);
    // Held by what is on disk: the journal seen, then the recovery folder
    // gone (every file in, the clean-up done).
    bool journal_seen = false;
    const auto until = std::chrono::steady_clock::now() + 300s;
    for (;;) {
      ASSERT_TRUE(j.running()) << "the launcher ended before its files went in:\n" << j.output();
      if (fs::exists(game / "update-recovery/journal.json")) journal_seen = true;
      if (journal_seen && !fs::exists(game / "update-recovery")) break;
      ASSERT_LT(std::chrono::steady_clock::now(), until) << "no cut in time; it shows " << j.frame().labels();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ::kill(-j.pid(), SIGSTOP);
    const auto stop_until = std::chrono::steady_clock::now() + 10s;
    while (process_state(j.pid()) != 'T') {
      ASSERT_LT(std::chrono::steady_clock::now(), stop_until) << "the launcher did not stop";
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The install had not ended: its package was still beside the folder.
    EXPECT_TRUE(fs::exists(updates));
    EXPECT_EQ(slurp(game / "release.txt"), "1.5.0\n");
    j.screenshot("every-file-in");
    ::kill(-j.pid(), SIGKILL);
    ASSERT_TRUE(j.wait_exit(20s)) << "the killed launcher did not end";
  }

  Options again = options;
  again.shots_folder = "next-start";
  Journey j(again);
  ASSERT_NO_FATAL_FAILURE(signed_in_again(j, (*world)->account()));
  bool install_offered = false;
  ASSERT_TRUE(j.wait_until(
      [&](const Frame& f) {
        if (offers(f, "Install")) install_offered = true;
        return offers(f, "PLAY");
      },
      60s))
      << j.frame().labels() << "\n" << activity_log(again.user_root);
  EXPECT_FALSE(install_offered);
  standing_still(j);
  j.screenshot("play-offered");
  EXPECT_FALSE(fs::exists(updates));
  EXPECT_FALSE(fs::exists(game / "update-recovery"));
  const std::string log = activity_log(again.user_root);
  EXPECT_NE(log.find("Install folder already holds the game: using it"), std::string::npos) << log;
  EXPECT_NE(log.find("The spent update files beside the game folder were removed"), std::string::npos) << log;

  j.click_until("the game starting", "PLAY", [](const Frame& f) { return !offers(f, "PLAY"); });
  ASSERT_NO_FATAL_FAILURE(play_and_close(j, game));
  j.screenshot("played");
  for (const auto& [path, bytes] : release) EXPECT_EQ(slurp(game / path), bytes) << path;
}

}  // namespace cut_install
}  // namespace
}  // namespace brusk::app::journey
