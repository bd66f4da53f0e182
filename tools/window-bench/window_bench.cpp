// Runs the bare window and the launcher side by side on the display in
// DISPLAY and prints the window's four figures against their marks:
//   1. a whole capture run of Home, start to exit (launcher / bare);
//   2. the interface thread's CPU per Home frame (launcher / bare demo frame
//      drawn at the same pace);
//   3. Home left alone: frames drawn per second and the interface thread's
//      share of one core;
//   4. resident memory at Home after the idle time, against the bare
//      window's, and its growth over that time.
// Usage: window-bench [--idle-seconds N] [--runs N] [--launcher PATH] [--bare PATH]
// Exit code 0 when every figure is within its mark, 1 when one is not,
// 2 when the bench could not run.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The most frames a second Home's animation draws.
constexpr int kHomePace = 30;

namespace {

struct Options {
  int idle_seconds = 60;
  int runs = 3;
  fs::path launcher, bare;
};

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "window-bench: %s\n", why.c_str());
  std::exit(2);
}

// The environment of a child: ours, with its home and folders in `home`.
std::vector<std::string> child_environment(const fs::path& home, const fs::path& stats) {
  std::map<std::string, std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string kv = *e;
    const auto eq = kv.find('=');
    if (eq != std::string::npos) env[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  env["HOME"] = home.string();
  env["XDG_CONFIG_HOME"] = (home / ".config").string();
  env["XDG_DATA_HOME"] = (home / ".local/share").string();
  env["XDG_CACHE_HOME"] = (home / ".cache").string();
  env["XDG_STATE_HOME"] = (home / ".local/state").string();
  env["BRUSK_USER_ROOT"] = (home / "launcher").string();
  env["SDL_AUDIODRIVER"] = "dummy";
  if (!stats.empty()) env["BRUSK_FRAME_STATS"] = stats.string();
  std::vector<std::string> out;
  for (const auto& [k, v] : env) out.push_back(k + "=" + v);
  return out;
}

pid_t spawn(const fs::path& program, const std::vector<std::string>& args, const std::vector<std::string>& env,
            const fs::path& cwd, const fs::path& log) {
  const pid_t pid = fork();
  if (pid < 0) fail("fork failed");
  if (pid == 0) {
    if (::chdir(cwd.c_str()) != 0) _exit(127);
    if (FILE* f = std::fopen(log.c_str(), "wb")) {
      dup2(fileno(f), 1);
      dup2(fileno(f), 2);
    }
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  return pid;
}

// Waits for the child to end within `limit`; kills it and gives none after.
std::optional<int> wait_for(pid_t pid, std::chrono::seconds limit) {
  const auto end = Clock::now() + limit;
  for (;;) {
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (Clock::now() > end) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void stop(pid_t pid) {
  kill(pid, SIGTERM);
  if (!wait_for(pid, std::chrono::seconds(10))) std::fprintf(stderr, "window-bench: pid %d had to be killed\n", pid);
}

// CPU time of the process's first thread (its interface thread), seconds.
double interface_thread_cpu(pid_t pid) {
  std::ifstream sched(fmt::format("/proc/{}/task/{}/schedstat", pid, pid));
  unsigned long long ns = 0;
  if (sched >> ns) return ns / 1e9;
  std::ifstream stat(fmt::format("/proc/{}/task/{}/stat", pid, pid));
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const auto close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(text.substr(close + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

double resident_mb(pid_t pid) {
  std::ifstream status(fmt::format("/proc/{}/status", pid));
  std::string line;
  while (std::getline(status, line))
    if (line.starts_with("VmRSS:")) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

unsigned long long frames_drawn(const fs::path& stats) {
  std::ifstream in(stats);
  std::string key;
  unsigned long long n = 0;
  while (in >> key >> n)
    if (key == "frames_drawn") return n;
  return 0;
}

struct Sample {
  double cpu = 0;
  unsigned long long frames = 0;
  Clock::time_point at;
};
Sample sample(pid_t pid, const fs::path& stats) { return {interface_thread_cpu(pid), frames_drawn(stats), Clock::now()}; }

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

fs::path beside_me(const fs::path& relative) {
  std::error_code ec;
  return fs::canonical("/proc/self/exe", ec).parent_path() / relative;
}

struct Figure {
  std::string name, value, mark;
  bool ok;
};

}  // namespace

int main(int argc, char** argv) {
  Options o;
  o.launcher = beside_me("../../app/brusk-launcher");
  o.bare = beside_me("bare-window");
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) fail(a + " needs a value");
      return argv[++i];
    };
    if (a == "--idle-seconds") o.idle_seconds = std::max(20, std::stoi(value()));
    else if (a == "--runs") o.runs = std::max(1, std::stoi(value()));
    else if (a == "--launcher") o.launcher = value();
    else if (a == "--bare") o.bare = value();
    else fail("usage: window-bench [--idle-seconds N] [--runs N] [--launcher PATH] [--bare PATH]");
  }
  if (!std::getenv("DISPLAY")) fail("no DISPLAY (run under xvfb-run, or use scripts/window-bench)");
  for (const fs::path& p : {o.launcher, o.bare})
    if (!fs::exists(p)) fail(p.string() + " is not built");

  char pattern[] = "/tmp/window-bench-XXXXXX";
  if (!mkdtemp(pattern)) fail("no temporary folder");
  const fs::path scratch = pattern;
  int child = 0;
  auto fresh = [&](const char* what) {
    const fs::path home = scratch / fmt::format("{}-{}", what, ++child);
    fs::create_directories(home);
    return home;
  };
  const std::vector<std::string> launcher_home_args = {"-preview", "home:signed-in", "-size", "1280x760"};

  // 1. Whole capture runs, taken in turns so both see the same machine.
  std::vector<double> bare_runs, launcher_runs;
  for (int r = 0; r < o.runs; ++r) {
    {
      const fs::path home = fresh("bare-capture");
      const auto start = Clock::now();
      const pid_t pid = spawn(o.bare, {"--capture", (home / "bare.png").string()}, child_environment(home, {}), home,
                              home / "log.txt");
      const auto code = wait_for(pid, std::chrono::seconds(60));
      if (!code || *code != 0 || !fs::exists(home / "bare.png")) fail("the bare window's capture run failed");
      bare_runs.push_back(seconds(Clock::now() - start));
    }
    {
      const fs::path home = fresh("launcher-capture");
      std::vector<std::string> args = launcher_home_args;
      args.insert(args.end(), {"-screenshot", (home / "home.png").string(), "-root", home.string()});
      const auto start = Clock::now();
      const pid_t pid = spawn(o.launcher, args, child_environment(home, {}), home, home / "log.txt");
      const auto code = wait_for(pid, std::chrono::seconds(120));
      if (!code || *code != 0 || !fs::exists(home / "home.png"))
        fail("the launcher's capture run failed; see " + (home / "log.txt").string());
      launcher_runs.push_back(seconds(Clock::now() - start));
    }
  }
  const double bare_capture = median(bare_runs), launcher_capture = median(launcher_runs);

  // 2a. For reference: the bare demo frame's CPU drawn frame after frame,
  // for five seconds.
  double bare_hot_frame_ms = 0;
  {
    const fs::path home = fresh("bare-continuous");
    const fs::path stats = home / "frames.txt";
    const pid_t pid = spawn(o.bare, {"--continuous"}, child_environment(home, stats), home, home / "log.txt");
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const Sample a = sample(pid, stats);
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const Sample b = sample(pid, stats);
    stop(pid);
    if (b.frames <= a.frames) fail("the bare window drew no frames");
    bare_hot_frame_ms = (b.cpu - a.cpu) * 1000.0 / double(b.frames - a.frames);
  }

  // 2b, 3, 4. Home left alone beside the bare window left alone, and beside
  // the bare window drawing its demo at the pace Home's animation runs at,
  // over the same ten seconds: a frame that starts from a sleep costs more
  // than one drawn straight after another (the driver's threads and the
  // caches wake with it), and the machine's load then weighs on both alike.
  const fs::path lhome = fresh("launcher-idle"), bhome = fresh("bare-idle"), phome = fresh("bare-paced");
  const fs::path lstats = lhome / "frames.txt";
  std::vector<std::string> largs = launcher_home_args;
  largs.insert(largs.end(), {"-root", lhome.string()});
  const pid_t launcher = spawn(o.launcher, largs, child_environment(lhome, lstats), lhome, lhome / "log.txt");
  const pid_t bare = spawn(o.bare, {"--idle"}, child_environment(bhome, bhome / "frames.txt"), bhome, bhome / "log.txt");
  const fs::path pstats = phome / "frames.txt";
  const pid_t paced = spawn(o.bare, {"--paced", std::to_string(kHomePace)}, child_environment(phome, pstats), phome,
                            phome / "log.txt");
  // Settled after ten seconds; measured over the next ten; memory then and
  // at the end of the idle time.
  std::this_thread::sleep_for(std::chrono::seconds(10));
  const Sample a = sample(launcher, lstats), pa = sample(paced, pstats);
  std::this_thread::sleep_for(std::chrono::seconds(10));
  const Sample b = sample(launcher, lstats), pb = sample(paced, pstats);
  stop(paced);
  if (pb.frames <= pa.frames) fail("the bare window drew no frames at Home's pace");
  const double bare_frame_ms = (pb.cpu - pa.cpu) * 1000.0 / double(pb.frames - pa.frames);
  const double rss_early = resident_mb(launcher);
  std::this_thread::sleep_for(std::chrono::seconds(std::max(0, o.idle_seconds - 20)));
  const double rss_late = resident_mb(launcher), bare_rss = resident_mb(bare);
  int still = 0;
  if (waitpid(launcher, &still, WNOHANG) != 0) fail("the launcher ended early; see " + (lhome / "log.txt").string());
  stop(launcher);
  stop(bare);

  const double wall = seconds(b.at - a.at);
  const double idle_fps = double(b.frames - a.frames) / wall;
  const double idle_core = (b.cpu - a.cpu) / wall * 100.0;
  const double home_frame_ms = b.frames > a.frames ? (b.cpu - a.cpu) * 1000.0 / double(b.frames - a.frames) : 0;

  const double capture_ratio = launcher_capture / bare_capture;
  const double frame_ratio = bare_frame_ms > 0 ? home_frame_ms / bare_frame_ms : 0;
  const double hot_ratio = bare_hot_frame_ms > 0 ? home_frame_ms / bare_hot_frame_ms : 0;
  const double growth = rss_late - rss_early;
  const std::vector<Figure> figures = {
      {"whole capture run of Home, start to exit",
       fmt::format("{:.2f} s against {:.2f} s: {:.2f} times", launcher_capture, bare_capture, capture_ratio),
       "at most 1.3 times", capture_ratio <= 1.3},
      {"interface-thread CPU per Home frame",
       fmt::format("{:.2f} ms against the demo frame's {:.2f} ms at {} frames a second: {:.2f} times "
                   "(the demo drawn frame after frame: {:.2f} ms, {:.2f} times)",
                   home_frame_ms, bare_frame_ms, kHomePace, frame_ratio, bare_hot_frame_ms, hot_ratio),
       "at most 3 times", frame_ratio <= 3.0},
      {"Home left alone", fmt::format("{:.1f} frames a second, interface thread {:.1f} % of one core", idle_fps, idle_core),
       "at most 30 frames a second and 15 %", idle_fps <= 30.5 && idle_core <= 15.0},
      {fmt::format("resident memory at Home after {} s", o.idle_seconds),
       fmt::format("{:.0f} MB against the bare window's {:.0f} MB (+{:.0f} MB); {:+.1f} MB from 20 s to {} s", rss_late,
                   bare_rss, rss_late - bare_rss, growth, o.idle_seconds),
       "at most the bare window + 40 MB, flat", rss_late <= bare_rss + 40.0 && growth <= 2.0},
  };
  bool all = true;
  for (const Figure& f : figures) {
    std::printf("%-44s %s  [%s: %s]\n", f.name.c_str(), f.value.c_str(), f.mark.c_str(), f.ok ? "met" : "NOT MET");
    all = all && f.ok;
  }
  std::error_code ec;
  fs::remove_all(scratch, ec);
  return all ? 0 : 1;
}
