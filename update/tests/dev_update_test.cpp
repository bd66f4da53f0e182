// The developer update steps from the command line: exit codes, standard
// output and the files of the checkout.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include <fmt/format.h>

#include "fixture.h"
#include "update/dev_update.h"

namespace brusk::update {
namespace {

namespace fs = std::filesystem;
using namespace testing;
using namespace std::chrono_literals;

// Exit code (-1 unless the child exited normally) and the captured standard output and error.
struct Outcome {
  int code = -1;
  std::string out, err;
};

// Runs a program in a forked child with stdout and stderr sent to two files in scratch, waits, and
// reads both back. Every call rewrites the same two files.
Outcome run_program(const fs::path& program, const std::vector<std::string>& args, const fs::path& scratch) {
  const fs::path out = scratch / "out.txt", err = scratch / "err.txt";
  const pid_t child = ::fork();
  if (child == 0) {
    int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(o, 1);
    ::dup2(e, 2);
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    std::vector<std::string> all{program.string()};
    all.insert(all.end(), args.begin(), args.end());
    // argv points into the strings of all, which must live until execv; the list ends with the
    // null that execv needs.
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(out), read_file(err)};
}

class DevUpdateTest : public ::testing::Test {
 protected:
  // A fake checkout: a .git folder, a build manifest and the old development launcher. A copy of
  // the CLI under test is the build to stage, and its bytes and SHA-256 are kept for comparison.
  void SetUp() override {
    checkout_ = temp_.path() / "checkout";
    fs::create_directories(checkout_ / ".git");
    write_file(checkout_ / "tools/brusk-dev/build-manifest.toml", "[package]\n");
    write_file(checkout_ / "launcher/target/release/brusk-starter.exe", "the old development launcher");
    build_ = temp_.path() / "build.exe";
    fs::copy_file(BRUSK_DEV_UPDATE_CLI, build_);
    build_bytes_ = read_file(build_);
    sha_ = sha256_hex(build_bytes_);
    scratch_ = temp_.path() / "scratch";
    fs::create_directories(scratch_);
  }
  fs::path dev(std::string_view name) const { return checkout_ / "launcher/target/dev-update" / std::string(name); }
  Outcome cli(const std::vector<std::string>& args) { return run_program(BRUSK_DEV_UPDATE_CLI, args, scratch_); }

  TempFolder temp_;
  fs::path checkout_, build_, scratch_;
  std::string build_bytes_, sha_;
  // Mixed case, so the test can see the revision lower-cased in the output and the record.
  const std::string revision_ = "0123456789ABCDEF0123456789abcdef01234567";
};

std::string upper(std::string s) {
  // std::toupper needs a value representable as unsigned char, hence the cast.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

TEST_F(DevUpdateTest, StageThenApplyReplacesTheLauncherAndStartsIt) {
  // The SHA-256 in upper case is accepted and recorded in lower case.
  auto staged = cli({"--stage-dev-update", checkout_.string(), build_.string(), upper(sha_), revision_});
  ASSERT_EQ(staged.code, 0) << staged.err;
  EXPECT_EQ(staged.out, "Local launcher update queued for the next open: 0123456789abcdef0123456789abcdef01234567\n");
  // The exact pending.json bytes: two-space indent and the fields in the order sha256, size,
  // revision; {{ and }} are fmt's escaped braces.
  const std::string record = fmt::format(
      "{{\n  \"sha256\": \"{}\",\n  \"size\": {},\n  \"revision\": \"0123456789abcdef0123456789abcdef01234567\"\n}}",
      sha_, build_bytes_.size());
  EXPECT_EQ(read_file(dev("pending.json")), record);
  EXPECT_EQ(read_file(dev(sha_ + ".exe")), build_bytes_);

  // The apply given the upper-case form is another build than the record.
  const fs::path helper = dev(sha_ + ".exe");
  // Run from the staged copy but naming the upper-case hash, the apply pauses with exit code 0 and
  // leaves the release launcher untouched.
  auto wrong = run_program(helper, {"--apply-dev-update", checkout_.string(), upper(sha_), "--"}, scratch_);
  EXPECT_EQ(wrong.code, 0);
  EXPECT_NE(wrong.out.find("paused: A newer build was queued. Close this window and open the launcher again.\n"),
            std::string::npos)
      << wrong.out;
  EXPECT_EQ(read_file(checkout_ / "launcher/target/release/brusk-starter.exe"), "the old development launcher");

  // The apply run from anything but the staged copy is refused.
  auto impostor = cli({"--apply-dev-update", checkout_.string(), sha_, "--"});
  EXPECT_NE(impostor.out.find("paused: The update helper does not match the queued local build.\n"), std::string::npos);

  // Everything after "--" goes to the started launcher; "a b" checks that a space stays inside one
  // argument.
  auto applied = run_program(helper, {"--apply-dev-update", checkout_.string(), sha_, "--", "-root", "a b"}, scratch_);
  ASSERT_EQ(applied.code, 0) << applied.err;
  EXPECT_EQ(applied.out.find("paused:"), std::string::npos) << applied.out;
  const fs::path launcher = checkout_ / "launcher/target/release/brusk-starter.exe";
  EXPECT_EQ(read_file(launcher), build_bytes_);
  // The replaced launcher is kept under rollback- followed by the SHA-256 of its old bytes.
  EXPECT_EQ(read_file(dev("rollback-" + sha256_hex("the old development launcher") + ".exe")),
            "the old development launcher");
  // On success, the same record moves from pending.json to installed.json.
  EXPECT_EQ(read_file(dev("installed.json")), record);
  EXPECT_FALSE(fs::exists(dev("pending.json")));
  // The updated launcher starts with exactly the arguments after "--", in the checkout.
  // (Its file is there, empty, before its lines are: read once the last,
  // its folder's, is in.)
  const fs::path started = launcher.parent_path() / "started.txt";
  // The file counts as complete once "cwd " and a newline after it are both present.
  const auto written = [&] {
    const std::string text = read_file(started);
    const auto cwd = text.find("cwd ");
    return cwd != std::string::npos && text.find('\n', cwd) != std::string::npos;
  };
  // Polls up to 500 times at 20 ms, about ten seconds; the check below runs even if the wait ran
  // out.
  for (int i = 0; i < 500 && !written(); ++i) std::this_thread::sleep_for(20ms);
  EXPECT_EQ(read_file(started), fmt::format("-root\na b\ncwd {}\n", fs::canonical(checkout_).string()));

  // With nothing pending, a second apply says so.
  auto again = run_program(helper, {"--apply-dev-update", checkout_.string(), sha_, "--"}, scratch_);
  EXPECT_NE(again.out.find("paused: The queued update is no longer available.\n"), std::string::npos) << again.out;
}

TEST_F(DevUpdateTest, CommandsOfTheWrongShapeOrOutsideACheckoutChangeNothing) {
  struct Case {
    std::vector<std::string> args;
    std::string text;
  };
  // Each case must exit with code 1, print its text on stderr and nothing on stdout. The cases
  // are: a missing revision, an option other than "--", a missing "--", a short hash, a
  // well-formed but wrong hash, a missing build, a folder without .git, a folder that does not
  // exist, and an identity that is not hex.
  const std::vector<Case> cases{
      {{"--stage-dev-update", checkout_.string(), build_.string(), sha_}, "Invalid local launcher update command."},
      {{"--apply-dev-update", checkout_.string(), sha_, "-x"}, "Invalid local launcher update command."},
      {{"--apply-dev-update", checkout_.string(), sha_}, "Invalid local launcher update command."},
      {{"--stage-dev-update", checkout_.string(), build_.string(), "abc", revision_},
       "Supply the completed build's SHA-256 and source revision."},
      {{"--stage-dev-update", checkout_.string(), build_.string(), std::string(64, '0'), revision_},
       "The completed build's SHA-256 does not match."},
      {{"--stage-dev-update", checkout_.string(), (temp_.path() / "none.exe").string(), sha_, revision_},
       "The local build is missing."},
      {{"--stage-dev-update", temp_.path().string(), build_.string(), sha_, revision_},
       "Local launcher updates work only in a developer checkout."},
      {{"--stage-dev-update", (temp_.path() / "nowhere").string(), build_.string(), sha_, revision_},
       "The developer checkout is unavailable."},
      {{"--apply-dev-update", checkout_.string(), "xyz", "--"}, "Invalid local update identity."},
  };
  for (const Case& c : cases) {
    auto r = cli(c.args);
    EXPECT_EQ(r.code, 1) << c.text;
    EXPECT_NE(r.err.find(c.text), std::string::npos) << c.text << " / " << r.err;
    EXPECT_EQ(r.out, "") << c.text;
  }
  // No refused command may leave a pending record or a staged copy behind.
  EXPECT_FALSE(fs::exists(dev("pending.json")));
  EXPECT_FALSE(fs::exists(dev(sha_ + ".exe")));
}

TEST_F(DevUpdateTest, AStagedFileWithOtherContentIsRefusedAndRecordsAreStrict) {
  // A file with other content already sits at the staged copy's name.
  write_file(dev(sha_ + ".exe"), "something else");
  auto r = cli({"--stage-dev-update", checkout_.string(), build_.string(), sha_, revision_});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("The pending launcher does not match its completed build. Your installed launcher was kept."),
            std::string::npos);

  const std::string good = R"({"sha256": "ab", "size": 3, "revision": "cd"})";
  EXPECT_TRUE(parse_dev_build_record(good));
  // Besides the object, an array of the three values in field order is accepted.
  EXPECT_TRUE(parse_dev_build_record(R"(["ab", 3, "cd"])"));
  // A leading byte-order mark makes the record invalid.
  EXPECT_FALSE(parse_dev_build_record("\xEF\xBB\xBF" + good));
  EXPECT_FALSE(parse_dev_build_record(R"({"sha256": "ab", "size": 3, "revision": "cd", "x": 1})"));
  EXPECT_FALSE(parse_dev_build_record(R"({"sha256": "ab", "size": -3, "revision": "cd"})"));
  // Padding good to exactly 4097 bytes is refused, even though the JSON is otherwise valid.
  EXPECT_FALSE(parse_dev_build_record(good + std::string(4097 - good.size(), ' ')));
}

}  // namespace
}  // namespace brusk::update
