// The update jobs end to end against the stand-in's update feed.
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <set>
#include <thread>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "brusk-basics/activity_log.h"
#include "brusk-basics/hex.h"
#include "brusk-basics/user_folder.h"
#include "fixture.h"
#include "tools/stand-in/stand_in_process.h"
#include "update/apply.h"
#include "update/check.h"
#include "update/download.h"
#include "update/install.h"
#include "update/manage.h"
#include "update/worker.h"

namespace brusk::update {
namespace {

namespace fs = std::filesystem;
using namespace testing;
using namespace std::chrono_literals;

Release e2e_release_a() { return legacy_release("1.2.0", "102", {{"game/content/a.pak", std::string(3000, 'a')}}); }
Release e2e_release_b() {
  return legacy_release("1.3.0", "103", {{"game/content/a.pak", std::string(3000, 'b')}, {"game/content/c.pak", "ccc"}});
}
// Release B's changes over A: what differs, with B's whole signed list.
std::string changes_zip_b(const TestKey& key = TestKey::everyday()) {
  // Unchanged files stay out; the install copies them from the game folder.
  auto files = installed_files(e2e_release_b(), key);
  files.erase("bin/pellock.exe");
  files.erase("bin/brusk-server.exe");
  files.erase("package-policy.json");
  return zip_of(files);
}

class FeedTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { stand_in_ = new stand_in::StandInProcess(BRUSK_STAND_IN, {}); }
  static void TearDownTestSuite() {
    delete stand_in_;
    stand_in_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(stand_in_->running());
    stand_in_->request("POST", "/control/update-feed/reset");
    stand_in_->request("POST", "/control/reset");
    keys_ = trusted_keys();
    env_.launcher_folder = temp_.path() / "Launcher";
    game_ = temp_.path() / "Game";
  }

  std::string url(std::string_view name) const {
    return fmt::format("http://127.0.0.1:{}/updates/{}", stand_in_->http_port, name);
  }
  void publish(std::string_view name, std::string_view bytes) {
    stand_in_->request("POST", fmt::format("/control/update-feed/file?name={}", name), bytes);
  }
  void behave(std::string_view name, std::string_view mode, std::uint64_t at = 0, int times = 1) {
    stand_in_->request("POST", fmt::format("/control/update-feed/behave?name={}&mode={}&at={}&times={}", name, mode, at, times));
  }
  nlohmann::json hits(std::string_view name) {
    return nlohmann::json::parse(stand_in_->body_of("GET", fmt::format("/control/update-feed/hits?name={}", name)));
  }

  struct Offered {
    Offered(std::string v, std::string z, std::optional<std::string> c = std::nullopt,
            std::vector<std::string> from = {}, std::string sha = {})
        : version(std::move(v)), zip(std::move(z)), changes_zip(std::move(c)), from_versions(std::move(from)),
          changes_sha(std::move(sha)) {}
    std::string version;
    std::string zip;
    std::optional<std::string> changes_zip;
    std::vector<std::string> from_versions;
    std::string changes_sha;  // the sha256 the notice names for the changes
  };

  // Publishes the packages and a signed notice of generation 1.
  void publish_notice(const Offered& o, std::string issued = "2026-12-01T00:00:00Z",
                      const TestKey& key = TestKey::everyday()) {
    publish("files/game.zip", o.zip);
    publish("files/launcher.exe", launcher_bytes_);
    nlohmann::ordered_json game = {{"version", o.version},
                                   {"full", {{"url", url("files/game.zip")}, {"size", o.zip.size()}, {"sha256", sha256_hex(o.zip)}}}};
    if (o.changes_zip) {
      publish("files/changes.zip", *o.changes_zip);
      game["changes"] = {{"url", url("files/changes.zip")},
                         {"size", o.changes_zip->size()},
                         {"sha256", o.changes_sha.empty() ? sha256_hex(*o.changes_zip) : o.changes_sha},
                         {"fromVersions", o.from_versions}};
    }
    nlohmann::ordered_json notice = {
        {"schemaVersion", 1},
        {"issued", issued},
        {"game", game},
        {"launcher",
         {{"version", launcher_version_},
          {"url", url("files/launcher.exe")},
          {"size", launcher_bytes_.size()},
          {"sha256", sha256_hex(launcher_bytes_)}}},
        {"oldestLauncher", "0.1.0"},
        {"notice", "Fresh paint on the gates."}};
    const std::string bytes = notice.dump(2);
    publish("feed/current.json", bytes);
    publish("feed/current.json.sig", key.signature_file(bytes));
  }

  JobInput job(UpdateJob kind, std::optional<UpdateOffer> offer = std::nullopt, bool known = true) {
    JobInput in;
    in.job = kind;
    in.game_folder_known = known;
    in.offer = std::move(offer);
    in.folder = game_;
    in.feed_address = url("feed/current.json");
    in.keys = keys_;
    in.local_feed = true;
    return in;
  }

  std::vector<UpdateMessage> run(const JobInput& in) {
    auto [sender, receiver] = UpdateChannel::make();
    update_worker(in, sender, env_);
    std::vector<UpdateMessage> out;
    while (auto m = receiver.try_receive()) out.push_back(std::move(*m));
    return out;
  }

  UpdateOffer check_offer() {
    auto messages = run(job(UpdateJob::Check));
    EXPECT_FALSE(messages.empty());
    auto* checked = std::get_if<message::Checked>(&messages.back());
    EXPECT_NE(checked, nullptr);
    auto* offer = checked ? std::get_if<UpdateOffer>(&checked->outcome) : nullptr;
    EXPECT_NE(offer, nullptr) << (checked && std::holds_alternative<std::string>(checked->outcome)
                                      ? std::get<std::string>(checked->outcome)
                                      : "");
    return offer ? *offer : UpdateOffer{};
  }

  static message::Finished finished_of(const std::vector<UpdateMessage>& m) {
    if (m.empty() || !std::holds_alternative<message::Finished>(m.back())) return {true, "<no Finished message>"};
    return std::get<message::Finished>(m.back());
  }
  // The stages of the Progress messages, each run of one stage once.
  static std::vector<UpdateStage> stages(const std::vector<UpdateMessage>& m) {
    std::vector<UpdateStage> out;
    for (const auto& x : m) {
      if (auto* p = std::get_if<message::Progress>(&x)) {
        if (out.empty() || out.back() != p->progress.stage) out.push_back(p->progress.stage);
      }
    }
    return out;
  }

  static stand_in::StandInProcess* stand_in_;
  std::string launcher_bytes_ = "new";
  std::string launcher_version_ = "0.2.0";
  TempFolder temp_;
  std::vector<package::TrustedKey> keys_;
  WorkerEnvironment env_;
  fs::path game_;
};
stand_in::StandInProcess* FeedTest::stand_in_ = nullptr;

TEST_F(FeedTest, CheckOffersTheReleaseKeepsTheStateAndRefusesReplaysAndDates) {
  publish_notice(Offered{"1.2.0", package_zip(e2e_release_a())}, "2026-12-01T00:00:00Z");
  // Nothing installed and no game folder known: no files check, one Checked.
  auto messages = run(job(UpdateJob::Check, std::nullopt, false));
  ASSERT_EQ(messages.size(), 1u);
  auto& checked = std::get<message::Checked>(messages[0]);
  ASSERT_TRUE(std::holds_alternative<UpdateOffer>(checked.outcome));
  const auto& offer = std::get<UpdateOffer>(checked.outcome);
  EXPECT_TRUE(offer.game_update_needed);
  EXPECT_FALSE(offer.launcher_too_old);
  EXPECT_FALSE(offer.newer_launcher);
  EXPECT_EQ(offer.current.notice, "Fresh paint on the gates.");
  EXPECT_EQ(read_file(env_.launcher_folder / "update-state.json"), "{\n  \"lastIssued\": \"2026-12-01T00:00:00Z\"\n}");

  struct Case {
    std::string issued;
    std::string text;
  };
  const std::vector<Case> refused{
      {"2026-11-30T23:59:59Z", "the update file is older than one this PC already saw"},
      {"2026-11-11T23:59:59Z", "the update file is older than this launcher allows"},
      {"2999-01-01T00:00:00Z", "the update file is dated in the future"},
      {"2026-12-01 00:00:00Z", "the update file has no valid date"},
  };
  for (const Case& c : refused) {
    publish_notice(Offered{"1.2.0", package_zip(e2e_release_a())}, c.issued);
    auto m = run(job(UpdateJob::Check, std::nullopt, false));
    ASSERT_EQ(m.size(), 1u);
    auto& r = std::get<message::Checked>(m[0]);
    ASSERT_TRUE(std::holds_alternative<std::string>(r.outcome)) << c.issued;
    EXPECT_EQ(std::get<std::string>(r.outcome), c.text);
  }
  // A refused check leaves the stored time as it was.
  EXPECT_EQ(read_update_state(env_.launcher_folder), "2026-12-01T00:00:00Z");
  // A notice signed by a key this launcher does not trust is refused too.
  publish_notice(Offered{"1.2.0", package_zip(e2e_release_a())}, "2026-12-02T00:00:00Z", TestKey::backup());
  auto m = run(job(UpdateJob::Check, std::nullopt, false));
  EXPECT_TRUE(std::holds_alternative<std::string>(std::get<message::Checked>(m[0]).outcome));
  EXPECT_EQ(read_update_state(env_.launcher_folder), "2026-12-01T00:00:00Z");
}

TEST_F(FeedTest, InstallUpdateByChangesAndRepair) {
  const std::string zip_a = package_zip(e2e_release_a());
  publish_notice(Offered{"1.2.0", zip_a});
  UpdateOffer offer = check_offer();

  // Install into an empty folder: download, unpack, install, check, in order.
  auto messages = run(job(UpdateJob::Install, offer, false));
  auto done = finished_of(messages);
  ASSERT_FALSE(done.failed) << done.text;
  EXPECT_EQ(done.text, "Version 1.2.0 is installed.");
  EXPECT_EQ(stages(messages), (std::vector<UpdateStage>{UpdateStage::Downloading, UpdateStage::Unpacking,
                                                        UpdateStage::Installing, UpdateStage::CheckingFiles}));
  EXPECT_EQ(snapshot(game_), installed_files(e2e_release_a()));
  EXPECT_FALSE(fs::exists(update_folder_for(game_)));
  EXPECT_TRUE(fs::exists(temp_.path() / "Game.update.lock"));

  // The quick files check of a Check job, then the offer of release B.
  publish_notice(Offered{"1.3.0", package_zip(e2e_release_b()), changes_zip_b(), {"v1.1", "1.2"}}, "2026-12-02T00:00:00Z");
  messages = run(job(UpdateJob::Check));
  ASSERT_EQ(messages.size(), 2u);
  auto files = std::get<message::FilesChecked>(messages[0]);
  EXPECT_EQ(files.state, FilesState::AllPresent);
  offer = std::get<UpdateOffer>(std::get<message::Checked>(messages[1]).outcome);
  EXPECT_TRUE(offer.game_update_needed);

  // The update comes from the changes package; the full one is never asked for.
  const int full_before = hits("files/game.zip")["count"];
  messages = run(job(UpdateJob::Install, offer));
  done = finished_of(messages);
  ASSERT_FALSE(done.failed) << done.text;
  EXPECT_EQ(done.text, "Version 1.3.0 is installed.");
  EXPECT_EQ(snapshot(game_), installed_files(e2e_release_b()));
  EXPECT_EQ(hits("files/changes.zip")["count"], 1);
  EXPECT_EQ(hits("files/game.zip")["count"], full_before);

  // A file damaged on disk: the quick check sees it is cut short, the repair
  // puts it right from the full package.
  write_file(game_ / "game/content/c.pak", "c");
  messages = run(job(UpdateJob::Check));
  files = std::get<message::FilesChecked>(messages[0]);
  EXPECT_EQ(files.state, FilesState::SomeMissing);
  EXPECT_EQ(files.count, 1u);
  offer = std::get<UpdateOffer>(std::get<message::Checked>(messages[1]).outcome);
  EXPECT_FALSE(offer.game_update_needed);
  messages = run(job(UpdateJob::CheckFiles, offer));
  done = finished_of(messages);
  EXPECT_EQ(done.text, "1 damaged or missing game files were put right.");
  EXPECT_FALSE(done.failed);
  EXPECT_EQ(snapshot(game_), installed_files(e2e_release_b()));
  EXPECT_EQ(stages(messages).front(), UpdateStage::CheckingFiles);

  // Every file right: no download at all.
  const auto before = hits("files/game.zip")["count"].get<int>();
  messages = run(job(UpdateJob::CheckFiles, offer));
  EXPECT_EQ(finished_of(messages).text, "All game files are fine.");
  EXPECT_EQ(hits("files/game.zip")["count"].get<int>(), before);
}

TEST_F(FeedTest, AnUnusableChangesPackageFallsBackToTheFullOneQuietly) {
  struct Case {
    std::string name;
    std::string changes;
    std::string named_sha;
  };
  const std::vector<Case> cases{
      {"damaged download", changes_zip_b(), std::string(64, 'e')},
      {"untrusted signature", changes_zip_b(TestKey::backup()), ""},
  };
  int day = 3;
  for (const Case& c : cases) {
    fs::remove_all(game_);
    publish_notice(Offered{"1.2.0", package_zip(e2e_release_a())}, fmt::format("2026-12-{:02}T00:00:00Z", day++));
    ASSERT_FALSE(finished_of(run(job(UpdateJob::Install, check_offer(), false))).failed);
    publish_notice(Offered{"1.3.0", package_zip(e2e_release_b()), c.changes, {"1.2.0"}, c.named_sha},
                   fmt::format("2026-12-{:02}T00:00:00Z", day++));
    auto messages = run(job(UpdateJob::Install, check_offer()));
    auto done = finished_of(messages);
    EXPECT_FALSE(done.failed) << c.name << ": " << done.text;
    EXPECT_EQ(snapshot(game_), installed_files(e2e_release_b())) << c.name;
    EXPECT_EQ(hits("files/changes.zip")["count"], 1) << c.name;
    EXPECT_EQ(hits("files/game.zip")["count"], 2) << c.name;  // A, then B after the fallback
    stand_in_->request("POST", "/control/update-feed/reset");
  }
}

TEST_F(FeedTest, DownloadsResumeAfterCutsAndSurviveOddAnswers) {
  const std::string zip = package_zip(e2e_release_a());
  ASSERT_GT(zip.size(), 2000u);
  publish("files/game.zip", zip);
  const DownloadRecord record{url("files/game.zip"), zip.size(), sha256_hex(zip)};
  const fs::path folder = temp_.path() / "downloads";
  net::NetClient client;
  client.allow_local_http = true;
  std::atomic<bool> cancel{false};

  // A cut connection keeps the part file; the next call asks for the rest.
  behave("files/game.zip", "cut", 1000);
  auto first = download_file(client, record, folder, "game.zip", 3, cancel, {});
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error().kind, DownloadError::Kind::Retry);
  EXPECT_TRUE(first.error().text.starts_with("the download did not finish: "));
  EXPECT_EQ(fs::file_size(folder / "game.zip.part"), 1000u);
  std::vector<std::uint64_t> seen;
  auto second = download_file(client, record, folder, "game.zip", 3, cancel, [&](std::uint64_t d, std::uint64_t) {
    seen.push_back(d);
  });
  ASSERT_TRUE(second) << second.error().text;
  EXPECT_EQ(read_file(*second), zip);
  EXPECT_EQ(seen.front(), 1000u);
  EXPECT_EQ(hits("files/game.zip")["ranges"].back(), "bytes=1000-");
  // A complete, matching file is reused without a request.
  const int count = hits("files/game.zip")["count"];
  ASSERT_TRUE(download_file(client, record, folder, "game.zip", 3, cancel, {}));
  EXPECT_EQ(hits("files/game.zip")["count"], count);

  // A 416 to a resumed request starts again from byte 0; a whole 200 answer
  // to a range request writes the file again from its start.
  for (std::string_view mode : {"416", "ignore-range"}) {
    fs::remove_all(folder);
    behave("files/game.zip", "cut", 700);
    ASSERT_FALSE(download_file(client, record, folder, "game.zip", 3, cancel, {}));
    behave("files/game.zip", mode);
    auto again = download_file(client, record, folder, "game.zip", 3, cancel, {});
    ASSERT_TRUE(again) << mode << ": " << again.error().text;
    EXPECT_EQ(read_file(*again), zip) << mode;
  }

  // A file that arrives damaged is removed and fetched again from byte 0.
  fs::remove_all(folder);
  DownloadRecord wrong = record;
  wrong.sha256 = std::string(64, '0');
  auto damaged = download_file(client, wrong, folder, "game.zip", 3, cancel, {});
  ASSERT_FALSE(damaged);
  EXPECT_EQ(damaged.error().text, "the download is damaged (its checksum does not match); try again");
  EXPECT_FALSE(fs::exists(folder / "game.zip.part"));

  // Names and space are checked before anything is fetched.
  for (std::string_view bad : {".hidden", "a/b", "c:d", "e\\f", ""}) {
    auto r = download_file(client, record, temp_.path() / "never", bad, 3, cancel, {});
    EXPECT_EQ(r.error().text, "bad download name") << bad;
  }
  EXPECT_FALSE(fs::exists(temp_.path() / "never"));
  DownloadRecord huge = record;
  huge.size = UINT64_MAX / 2;
  auto space = download_file(client, huge, folder, "huge.zip", 3, cancel, {});
  ASSERT_FALSE(space);
  EXPECT_TRUE(space.error().text.starts_with("not enough free space: the update needs about ")) << space.error().text;
}

TEST(DownloadSpace, NeedCountsMissingBytesCopiesAndTheMargin) {
  const std::uint64_t gib = 1073741824;
  EXPECT_EQ(download_space_need(gib, 0, 3), gib + 2 * gib + kSpaceMargin);
  EXPECT_EQ(download_space_need(1000, 500, 1), 500 + kSpaceMargin);
  EXPECT_EQ(download_space_need(1000, 5000, 1), kSpaceMargin);
  EXPECT_EQ(download_space_need(UINT64_MAX, 0, 3), UINT64_MAX);
  EXPECT_EQ(not_enough_space_text(101, 100), "not enough free space: the update needs about 1 MB more on this drive");
  EXPECT_EQ(not_enough_space_text(1048576 * 2 + 1, 0),
            "not enough free space: the update needs about 3 MB more on this drive");
}

// The manager drives real jobs: a paused download keeps no error, shows the
// paused bar, and the resumed job continues the same download.
TEST_F(FeedTest, ManagerPausesAndResumesADownload) {
  const std::string zip = package_zip(e2e_release_a());
  publish_notice(Offered{"1.2.0", zip});
  ManageHooks hooks = process_manage_hooks();
  hooks.start_thread = [this](JobInput input, UpdateChannel::Sender sender) {
    std::thread([this, input = std::move(input), sender = std::move(sender)] { update_worker(input, sender, env_); })
        .detach();
  };
  hooks.runs_from_launcher_folder = [] { return false; };
  hooks.save_settings = [](const basics::LauncherSettings&) -> std::expected<void, std::string> { return {}; };
  ManageState manage(url("feed/current.json"), keys_, game_, std::nullopt, {}, hooks);
  auto wait_idle = [&] {
    for (int i = 0; i < 1000 && manage.job_running(); ++i) {
      EXPECT_FALSE(manage.poll_update_messages());
      std::this_thread::sleep_for(10ms);
    }
    ASSERT_FALSE(manage.job_running());
  };
  manage.start_update_job(UpdateJob::Check);
  wait_idle();
  ASSERT_TRUE(manage.offer);
  EXPECT_TRUE(manage.offer->game_update_needed);
  EXPECT_FALSE(manage.play_bar_allows_start());  // no game folder yet

  behave("files/game.zip", "stall", 1200);
  manage.start_install();
  ASSERT_TRUE(manage.job_running());
  for (int i = 0; i < 500 && !(manage.progress.stage == UpdateStage::Downloading && manage.progress.done == 1200); ++i) {
    manage.poll_update_messages();
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_EQ(manage.progress.done, 1200u);
  manage.pause_update_job();
  wait_idle();
  EXPECT_FALSE(manage.status) << *manage.status;
  auto view = manage.update_progress_view();
  ASSERT_TRUE(view);
  EXPECT_TRUE(view->paused);
  EXPECT_TRUE(view->downloading);
  EXPECT_EQ(view->label, "Downloading");
  EXPECT_FLOAT_EQ(view->fill, 0.8f * 1200.0f / static_cast<float>(zip.size()));

  manage.resume_update_job();
  ASSERT_TRUE(manage.job_running());
  EXPECT_EQ(manage.progress.done, 1200u);
  wait_idle();
  ASSERT_TRUE(manage.status);
  EXPECT_EQ(*manage.status, "Version 1.2.0 is installed.");
  EXPECT_FALSE(manage.status_is_error);
  EXPECT_EQ(hits("files/game.zip")["ranges"].back(), "bytes=1200-");
  EXPECT_EQ(manage.game_folder, game_);
  EXPECT_EQ(manage.files_state, FilesState::AllPresent);
  EXPECT_TRUE(manage.just_installed);
  EXPECT_FALSE(manage.offer->game_update_needed);
  EXPECT_TRUE(manage.play_bar_allows_start());
  EXPECT_EQ(snapshot(game_), installed_files(e2e_release_a()));
}

// A pause pressed while the package unpacks is kept: the job ends "stopped"
// and the game folder is left as it was. Pressed once the files go into the
// game folder, it is refused and the install finishes.
TEST_F(FeedTest, AStopBeforeTheFilesGoInIsKeptAndOneAfterIsRefused) {
  publish_notice(Offered{"1.2.0", package_zip(e2e_release_a())});
  const UpdateOffer offer = check_offer();
  struct Case {
    UpdateStage pressed_at;
    bool kept;
  };
  for (const Case c : {Case{UpdateStage::Unpacking, true}, Case{UpdateStage::Installing, false}}) {
    SCOPED_TRACE(static_cast<int>(c.pressed_at));
    fs::remove_all(game_);
    StopSwitch stop;
    std::optional<bool> taken;
    net::NetClient client;
    client.allow_local_http = true;
    auto done = install_game(client, offer, game_, keys_, stop, [&](UpdateStage stage, std::uint64_t, std::uint64_t) {
      if (stage == c.pressed_at && !taken) taken = stop.request_stop();
    });
    ASSERT_TRUE(taken);
    EXPECT_EQ(*taken, c.kept);
    if (c.kept) {
      ASSERT_FALSE(done);
      EXPECT_EQ(done.error(), "stopped");
      EXPECT_TRUE(snapshot(game_).empty());
    } else {
      ASSERT_TRUE(done) << done.error();
      EXPECT_EQ(snapshot(game_), installed_files(e2e_release_a()));
    }
  }
}

TEST_F(FeedTest, InstallIntoAFolderWithStrangeFilesIsRefusedWithoutTellingToDelete) {
  publish_notice(Offered{"1.2.0", package_zip(e2e_release_a())});
  const UpdateOffer offer = check_offer();
  write_file(game_ / "notes.txt", "the player's own notes");
  auto done = finished_of(run(job(UpdateJob::Install, offer, false)));
  EXPECT_TRUE(done.failed);
  EXPECT_TRUE(done.text.starts_with("the game folder already holds files that are not a complete install (")) << done.text;
  EXPECT_TRUE(done.text.ends_with("). Pick an empty folder")) << done.text;
  EXPECT_EQ(done.text.find("delete"), std::string::npos);
  EXPECT_EQ(read_file(game_ / "notes.txt"), "the player's own notes");

  // A second job on the same folder while one holds the lock.
  auto held = take_update_lock(game_);
  ASSERT_TRUE(held);
  done = finished_of(run(job(UpdateJob::Install, offer, false)));
  EXPECT_EQ(done.text, "the game is being updated right now; wait until that has finished");
}

// Everything under the folder, folders too, by path relative to it.
std::set<std::string> everything_under(const fs::path& folder) {
  std::set<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(folder)) out.insert(fs::relative(e.path(), folder).string());
  return out;
}

// The launcher killed while an install or an update put its files in (a
// halt leaves the folder exactly as a kill at that step does). At the next
// start no game folder is known after a first install, so the check reads
// the install folder: it puts the cut install right before it reads, offers
// the release again, and the install then goes through. An update is put
// right by the check of the known game folder: the old release, whole.
TEST_F(FeedTest, AnInstallOrUpdateCutOffWhileItsFilesWentInIsPutRightByTheNextCheck) {
  const Release a = e2e_release_a(), b = e2e_release_b();
  const fs::path package_a = temp_.path() / "package-a", package_b = temp_.path() / "package-b";
  write_package(package_a, a);
  write_package(package_b, b);
  struct Case {
    bool update;
    std::string halt_at;
    bool in_place;  // every file was in: the cut release stays
  };
  const std::vector<Case> cases{
      {false, "journal", false}, {false, "replace 2", false}, {false, "committed", true},
      {true, "journal", false},  {true, "replace 1", false},  {true, "committed", true},
  };
  int day = 1;
  for (const Case& c : cases) {
    const std::string context = fmt::format("{} cut at {}", c.update ? "an update" : "a first install", c.halt_at);
    fs::remove_all(game_);
    stand_in_->request("POST", "/control/update-feed/reset");
    if (c.update) {
      auto installed = apply_update(package_a, game_, keys_, {});
      ASSERT_TRUE(installed) << installed.error();
    }
    const Release& cut_release = c.update ? b : a;
    auto cut = replace_game_files(c.update ? package_b : package_a, game_, keys_,
                                  [&](std::string_view step) -> std::uint8_t { return step == c.halt_at ? 2 : 0; }, {});
    ASSERT_TRUE(std::holds_alternative<Halted>(cut)) << context;
    ASSERT_TRUE(fs::exists(game_ / "update-recovery/journal.json")) << context;
    publish_notice(Offered{c.update ? "1.3.0" : "1.2.0", package_zip(cut_release)},
                   fmt::format("2026-12-{:02}T00:00:00Z", day++));

    const fs::path log_file = basics::launcher_folder() / basics::kActivityLogName;
    const std::size_t log_before = fs::exists(log_file) ? fs::file_size(log_file) : 0;
    auto messages = run(job(UpdateJob::Check, std::nullopt, c.update));
    ASSERT_FALSE(messages.empty()) << context;
    if (c.update) {
      ASSERT_EQ(messages.size(), 2u) << context;
      EXPECT_EQ(std::get<message::FilesChecked>(messages[0]).state, FilesState::AllPresent) << context;
    }
    const auto* checked = std::get_if<message::Checked>(&messages.back());
    ASSERT_NE(checked, nullptr) << context;
    const auto* offer = std::get_if<UpdateOffer>(&checked->outcome);
    ASSERT_NE(offer, nullptr) << context << ": " << std::get<std::string>(checked->outcome);
    EXPECT_FALSE(fs::exists(game_ / "update-recovery")) << context;
    if (c.in_place) {
      EXPECT_EQ(snapshot(game_), installed_files(cut_release)) << context;
    } else if (c.update) {
      EXPECT_EQ(snapshot(game_), installed_files(a)) << context;
    } else {
      // Nothing of the cut install is left, not even the folders it made.
      EXPECT_EQ(everything_under(game_), std::set<std::string>{"update.lock"}) << context;
    }
    EXPECT_EQ(offer->game_update_needed, !c.in_place) << context;
    // The activity log tells of it, before the check's own line.
    const std::string whole = read_file(log_file);
    const std::string log = whole.size() >= log_before ? whole.substr(log_before) : whole;
    const auto put_right =
        log.find(fmt::format("An interrupted update of the {} was put right", c.update ? "game folder" : "install folder"));
    EXPECT_LT(put_right, log.find("Update check: game")) << context << "\n" << log;
    if (!offer->game_update_needed) continue;
    auto done = finished_of(run(job(UpdateJob::Install, *offer, c.update)));
    EXPECT_FALSE(done.failed) << context << ": " << done.text;
    EXPECT_EQ(snapshot(game_), installed_files(cut_release)) << context;
  }
}

// Jobs started by a manager are held at their start until the test lets them
// go, so what the window shows meanwhile can be looked at; every job is let
// go and joined by the end of the scope.
class HeldJobs {
 public:
  HeldJobs() : gate_(go_.get_future().share()) {}
  ~HeldJobs() {
    release();
    for (std::thread& t : threads_) t.join();
  }
  void release() {
    if (!released_) go_.set_value();
    released_ = true;
  }
  ManageHooks hooks(const WorkerEnvironment& env) {
    ManageHooks h = process_manage_hooks();
    h.start_thread = [this, &env](JobInput input, UpdateChannel::Sender sender) {
      threads_.emplace_back([gate = gate_, &env, input = std::move(input), sender = std::move(sender)] {
        gate.wait();
        update_worker(input, sender, env);
      });
    };
    h.runs_from_launcher_folder = [] { return false; };
    h.save_settings = [](const basics::LauncherSettings&) -> std::expected<void, std::string> { return {}; };
    h.now = [this] { return now; };
    return h;
  }
  std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();

 private:
  std::promise<void> go_;
  std::shared_future<void> gate_;
  bool released_ = false;
  std::vector<std::thread> threads_;
};

// The launcher cut off at points of an install or update (a halt leaves the
// folder exactly as a kill there does), with the package and its unpacked
// copy beside the game folder as the install keeps them until its end; then
// the next start. Its check is held long past its first seconds: Play is
// not offered while the folder may still be being put right. Once every
// file was in, the next start has the game (a first install's folder is
// taken as the game folder), offers Play and removes the spent package; a
// cut before that gets the old state back and keeps the package to use again.
TEST_F(FeedTest, TheNextStartAfterACutOffersPlayOnlyOnASoundFolderAndKeepsOnlyAUsefulPackage) {
  const Release a = e2e_release_a(), b = e2e_release_b();
  const fs::path package_a = temp_.path() / "package-a", package_b = temp_.path() / "package-b";
  write_package(package_a, a);
  write_package(package_b, b);
  const fs::path updates = update_folder_for(game_);
  struct Case {
    bool update;
    std::string halt_at;  // empty: cut after the apply ended, before the package was removed
    bool in_place;        // every file was in
  };
  const std::vector<Case> cases{
      {false, "replace 2", false}, {false, "committed", true}, {false, "cleaned", true}, {false, "", true},
      {true, "replace 1", false},  {true, "committed", true},  {true, "cleaned", true},  {true, "", true},
  };
  int day = 1;
  for (const Case& c : cases) {
    const std::string context =
        fmt::format("{} cut at {}", c.update ? "an update" : "a first install", c.halt_at.empty() ? "the end" : c.halt_at);
    fs::remove_all(game_);
    fs::remove_all(updates);
    stand_in_->request("POST", "/control/update-feed/reset");
    if (c.update) {
      auto installed = apply_update(package_a, game_, keys_, {});
      ASSERT_TRUE(installed) << installed.error();
    }
    const Release& cut_release = c.update ? b : a;
    const fs::path& cut_package = c.update ? package_b : package_a;
    if (c.halt_at.empty()) {
      auto whole = apply_update(cut_package, game_, keys_, {});
      ASSERT_TRUE(whole) << context << ": " << whole.error();
    } else {
      auto cut = replace_game_files(cut_package, game_, keys_,
                                    [&](std::string_view step) -> std::uint8_t { return step == c.halt_at ? 2 : 0; }, {});
      ASSERT_TRUE(std::holds_alternative<Halted>(cut)) << context;
    }
    const std::string zip = package_zip(cut_release);
    const fs::path kept_zip = updates / fmt::format("game-{}.zip", sha256_hex(zip));
    write_file(kept_zip, zip);
    write_package(updates / "unpacked/KalumBruskThandrelsClient", cut_release);
    publish_notice(Offered{c.update ? "1.3.0" : "1.2.0", zip}, fmt::format("2026-12-{:02}T00:00:00Z", day++));

    HeldJobs jobs;
    ManageState manage(url("feed/current.json"), keys_, game_, c.update ? std::optional(game_) : std::nullopt, {},
                       jobs.hooks(env_));
    manage.start_update_job(UpdateJob::Check);
    ASSERT_TRUE(manage.job_running()) << context;
    jobs.now += 10s;
    EXPECT_FALSE(manage.poll_update_messages()) << context;
    EXPECT_FALSE(manage.play_bar_allows_start()) << context;
    EXPECT_EQ(manage.check_started_recently(), c.update) << context;
    jobs.release();
    const auto until = std::chrono::steady_clock::now() + 60s;
    while (manage.job_running() && std::chrono::steady_clock::now() < until) {
      EXPECT_FALSE(manage.poll_update_messages()) << context;
      std::this_thread::sleep_for(5ms);
    }
    ASSERT_FALSE(manage.job_running()) << context;
    ASSERT_TRUE(manage.offer) << context << ": " << manage.check_failure.value_or("");
    EXPECT_FALSE(fs::exists(game_ / "update-recovery")) << context;
    EXPECT_FALSE(manage.status) << context << ": " << *manage.status;
    if (c.in_place) {
      EXPECT_EQ(snapshot(game_), installed_files(cut_release)) << context;
      EXPECT_EQ(manage.game_folder, std::optional(game_)) << context;
      EXPECT_EQ(manage.files_state, FilesState::AllPresent) << context;
      EXPECT_FALSE(manage.offer->game_update_needed) << context;
      EXPECT_TRUE(manage.play_bar_allows_start()) << context;
      EXPECT_FALSE(manage.check_started_recently()) << context;
      EXPECT_FALSE(fs::exists(updates)) << context;
    } else {
      EXPECT_EQ(manage.game_folder.has_value(), c.update) << context;
      if (c.update) {
        EXPECT_EQ(snapshot(game_), installed_files(a)) << context;
      } else {
        EXPECT_EQ(everything_under(game_), std::set<std::string>{"update.lock"}) << context;
      }
      EXPECT_TRUE(manage.offer->game_update_needed) << context;
      EXPECT_FALSE(manage.play_bar_allows_start()) << context;  // the update comes first
      EXPECT_EQ(read_file(kept_zip), zip) << context;
    }
  }
}

// A game folder that cannot take the files is refused before anything is
// fetched, with a sentence that names the folder and what to do. The room
// of a game folder counts only when it lies on a drive of its own; on the
// update folder's drive the download's own rule has counted it already.
TEST_F(FeedTest, AGameFolderWithoutRoomOrWritingIsRefusedBeforeTheDownload) {
  const std::string zip = package_zip(e2e_release_a());
  publish_notice(Offered{"1.2.0", zip});
  const UpdateOffer offer = check_offer();
  const std::uint64_t need = zip.size() + kSpaceMargin;
  const fs::path updates = update_folder_for(game_);
  auto own_drive = [&](const fs::path& p) -> std::expected<std::uint64_t, std::error_code> {
    return p == updates ? 2 : 1;
  };
  auto free_of = [](std::uint64_t bytes) {
    return [bytes](const fs::path&) -> std::expected<std::uint64_t, std::error_code> { return bytes; };
  };
  struct Case {
    std::string name;
    std::function<void(DriveFacts&)> change;
    std::string refusal;  // empty: installed
  };
  const std::vector<Case> cases{
      {"a drive of its own, a byte short",
       [&](DriveFacts& d) {
         d.drive_of = own_drive;
         d.free_space = free_of(need - 1);
       },
       fmt::format("Not enough free space: the update needs about 1 MB more on the drive of the game folder '{}'. "
                   "Free some space there, then try again.",
                   game_.string())},
      {"a drive of its own with room enough",
       [&](DriveFacts& d) {
         d.drive_of = own_drive;
         d.free_space = free_of(need);
       },
       ""},
      {"the update folder's drive", [&](DriveFacts& d) { d.free_space = free_of(0); }, ""},
      {"a read-only folder",
       [](DriveFacts& d) {
         d.try_write = [](const fs::path&) -> std::expected<void, std::error_code> {
           return std::unexpected(std::make_error_code(std::errc::read_only_file_system));
         };
       },
       fmt::format("The game folder '{}' can't be written to (Read-only file system (os error 30)). Allow your "
                   "account to write there, or pick another folder, then try again.",
                   game_.string())},
  };
  for (const Case& c : cases) {
    fs::remove_all(game_);
    fs::remove_all(updates);
    DriveFacts drives = process_drive_facts();
    c.change(drives);
    const int fetched = hits("files/game.zip")["count"].get<int>();
    StopSwitch stop;
    net::NetClient client;
    client.allow_local_http = true;
    auto done = install_game(client, offer, game_, keys_, stop, {}, drives);
    if (c.refusal.empty()) {
      ASSERT_TRUE(done) << c.name << ": " << done.error();
      EXPECT_EQ(snapshot(game_), installed_files(e2e_release_a())) << c.name;
    } else {
      ASSERT_FALSE(done) << c.name;
      EXPECT_EQ(done.error(), c.refusal) << c.name;
      EXPECT_EQ(hits("files/game.zip")["count"].get<int>(), fetched) << c.name;
      EXPECT_FALSE(fs::exists(game_)) << c.name;
    }
  }
}

// The real probe: a folder where nothing can be made is refused by name, a
// missing game folder is probed in the folder it will be made in, and the
// probe leaves nothing behind.
TEST(GameFolderChecks, TheWriteProbeRefusesByNameAndLeavesNothing) {
  const DriveFacts drives = process_drive_facts();
  auto refused = check_game_folder_writable("/proc/brusk-game", drives);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("The game folder '/proc/brusk-game' can't be written to (")) << refused.error();
  TempFolder temp;
  EXPECT_EQ(nearest_existing(temp.path() / "a/b/Game"), temp.path());
  EXPECT_TRUE(check_game_folder_writable(temp.path() / "a/b/Game", drives));
  EXPECT_TRUE(fs::is_empty(temp.path()));
  fs::create_directories(temp.path() / "Game.update");
  EXPECT_TRUE(check_game_folder_room(temp.path() / "Game", temp.path() / "Game.update", UINT64_MAX / 2, drives))
      << "one drive: only the download's rule counts";
}

// A check that fails says why; only a feed that did not answer counts as
// one that could not be reached.
TEST_F(FeedTest, AFailedCheckOfTheInstallFolderSaysWhy) {
  struct Case {
    std::string name;
    std::function<void(const fs::path&)> prepare;
    std::string text;  // the start of the failure text
    bool not_reached;
  };
  const std::vector<Case> cases{
      {"files of the player's own", [](const fs::path& g) { write_file(g / "notes.txt", "mine"); },
       "the install folder already holds files that are not a complete install (", false},
      {"a recovery record not understood",
       [](const fs::path& g) { write_file(g / "update-recovery/journal.json", "{\"schemaVersion\": "); },
       "an install cut off earlier could not be undone in the install folder (the update recovery record is not "
       "understood)",
       false},
      {"no feed", [](const fs::path&) {}, "the update feed could not be fetched (", true},
  };
  for (const Case& c : cases) {
    fs::remove_all(game_);
    fs::create_directories(game_);
    stand_in_->request("POST", "/control/update-feed/reset");
    if (!c.not_reached) publish_notice(Offered{"1.2.0", package_zip(e2e_release_a())});
    c.prepare(game_);
    auto messages = run(job(UpdateJob::Check, std::nullopt, false));
    ASSERT_EQ(messages.size(), 1u) << c.name;
    const auto* failed = std::get_if<std::string>(&std::get<message::Checked>(messages[0]).outcome);
    ASSERT_NE(failed, nullptr) << c.name;
    EXPECT_TRUE(failed->starts_with(c.text)) << c.name << ": " << *failed;
    EXPECT_EQ(feed_not_reached(*failed), c.not_reached) << c.name << ": " << *failed;
  }
}

// The launcher hands over to a newer program: the feed's, or the one that a
// newly installed game version carries.
TEST_F(FeedTest, LauncherHandOversEndWithExitAndNoFinished) {
  const std::string fake = read_file(BRUSK_FAKE_LAUNCHER);
  env_.runs_from_launcher_folder = true;
  env_.running_program = env_.launcher_folder / "brusk-launcher.exe";
  env_.own_arguments = {env_.running_program->string(), "--ready", "-after-update"};
  env_.timing.ready_limit = 3000ms;
  auto place_running = [&] {
    // Removed first: the program file of a process still running cannot be written.
    fs::remove(*env_.running_program);
    write_file(*env_.running_program, "the running launcher");
    fs::remove(env_.launcher_folder / "brusk-launcher.old.exe");
  };

  // The feed's launcher.
  place_running();
  launcher_bytes_ = fake;
  launcher_version_ = "0.3.0";
  publish_notice(Offered{"1.2.0", package_zip(e2e_release_a())});
  UpdateOffer offer = check_offer();
  EXPECT_TRUE(offer.newer_launcher);
  auto messages = run(job(UpdateJob::UpdateLauncher, offer));
  ASSERT_FALSE(messages.empty());
  EXPECT_TRUE(std::holds_alternative<message::Exit>(messages.back()));
  for (const auto& m : messages) EXPECT_FALSE(std::holds_alternative<message::Finished>(m));
  EXPECT_EQ(stages(messages), std::vector<UpdateStage>{UpdateStage::Downloading});
  EXPECT_EQ(read_file(*env_.running_program), fake);
  EXPECT_FALSE(fs::exists(env_.launcher_folder / "update"));

  // Not in a picture or test start.
  env_.network_blocked = true;
  auto blocked = finished_of(run(job(UpdateJob::UpdateLauncher, offer)));
  EXPECT_TRUE(blocked.failed);
  EXPECT_EQ(blocked.text, "The launcher could not update itself (no launcher update in a picture or test start).");
  env_.network_blocked = false;

  // The game's own launcher, named by its signed list, after an install.
  place_running();
  Release with_starter = e2e_release_a();
  with_starter.files["brusk-starter.exe"] = fake;
  publish_notice(Offered{"1.2.0", package_zip(with_starter)}, "2026-12-02T00:00:00Z");
  messages = run(job(UpdateJob::Install, check_offer(), false));
  ASSERT_FALSE(messages.empty());
  ASSERT_TRUE(std::holds_alternative<message::Exit>(messages.back())) << finished_of(messages).text;
  EXPECT_EQ(read_file(*env_.running_program), fake);

  // The same program as the running one: no copy, the install just finishes.
  fs::remove_all(game_);
  publish_notice(Offered{"1.2.0", package_zip(with_starter)}, "2026-12-03T00:00:00Z");
  auto done = finished_of(run(job(UpdateJob::Install, check_offer(), false)));
  EXPECT_FALSE(done.failed) << done.text;
  EXPECT_EQ(done.text, "Version 1.2.0 is installed.");
  EXPECT_FALSE(fs::exists(env_.launcher_folder / "update" / "brusk-launcher.from-game.exe"));
}

// Releases of the publication scheme: an install, an update by its changes
// package over the release it names as its base, and an older release
// refused.
TEST_F(FeedTest, PublishedReleasesInstallUpdateByDeltaAndRefuseGoingBack) {
  auto published = [](std::string label, std::string number, std::string publication) {
    Release r = legacy_release(label, number, {{"game/content/a.pak", "pak " + label}});
    r.schema_version = 2;
    r.publication = std::move(publication);
    return r;
  };
  const Release p1 = published("0.01", "0.01", R"({"display_label": "0.01", "order": {"scheme": "hundredths-v1",
      "sequence": 1}, "legacy_migrations": []})");
  const std::string p1_sha = sha256_hex(manifest_for(p1));
  const std::string base = fmt::format(R"({{"manifest_sha256": "{}", "order": {{"scheme": "hundredths-v1", "sequence": 1}}}})", p1_sha);
  const std::string p2_publication = fmt::format(R"({{"display_label": "0.02", "order": {{"scheme": "hundredths-v1",
      "sequence": 2}}, "previous": {}, "legacy_migrations": [], "delta_base": {}}})", base, base);
  const Release p2 = published("0.02", "0.02", p2_publication);

  int day = 1;
  auto publish_v2 = [&](const Release& r, std::optional<std::string> changes) {
    const std::string zip = package_zip(r);
    publish("files/game.zip", zip);
    nlohmann::ordered_json game = {
        {"publication", nlohmann::ordered_json::parse(r.publication)},
        {"manifestSha256", sha256_hex(manifest_for(r))},
        {"version", r.files.at("version.txt").substr(0, 4)},
        {"full", {{"url", url("files/game.zip")}, {"size", zip.size()}, {"sha256", sha256_hex(zip)}}}};
    if (changes) {
      publish("files/changes.zip", *changes);
      game["changes"] = {{"url", url("files/changes.zip")}, {"size", changes->size()}, {"sha256", sha256_hex(*changes)}};
    }
    nlohmann::ordered_json notice = {
        {"schemaVersion", 2},
        {"issued", fmt::format("2026-12-{:02}T00:00:00Z", day++)},
        {"game", game},
        {"launcher", {{"version", "0.2.0"}, {"url", url("files/launcher.exe")}, {"size", 3}, {"sha256", sha256_hex("new")}}},
        {"oldestLauncher", "0.1.0"}};
    const std::string bytes = notice.dump();
    publish("feed/current.json", bytes);
    publish("feed/current.json.sig", TestKey::everyday().signature_file(bytes));
  };

  publish_v2(p1, std::nullopt);
  auto done = finished_of(run(job(UpdateJob::Install, check_offer(), false)));
  ASSERT_FALSE(done.failed) << done.text;
  EXPECT_EQ(snapshot(game_), installed_files(p1));

  auto changes = installed_files(p2);
  changes.erase("bin/pellock.exe");
  changes.erase("bin/brusk-server.exe");
  publish_v2(p2, zip_of(changes));
  UpdateOffer offer = check_offer();
  EXPECT_TRUE(offer.game_update_needed);
  const int full_before = hits("files/game.zip")["count"];
  done = finished_of(run(job(UpdateJob::Install, offer)));
  ASSERT_FALSE(done.failed) << done.text;
  EXPECT_EQ(snapshot(game_), installed_files(p2));
  EXPECT_EQ(hits("files/game.zip")["count"], full_before);

  // The earlier release offered again over the newer one.
  publish_v2(p1, std::nullopt);
  auto messages = run(job(UpdateJob::Check));
  auto& checked = std::get<message::Checked>(messages.back());
  ASSERT_TRUE(std::holds_alternative<std::string>(checked.outcome));
  EXPECT_EQ(std::get<std::string>(checked.outcome), "Publication identity or lineage was refused");
}

}  // namespace
}  // namespace brusk::update
