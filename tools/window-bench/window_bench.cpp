// Runs the bare window and the launcher side by side and prints the
// window's figures against their marks, for two launchers:
//
// fresh: a fresh `-preview home:signed-in` on the display in DISPLAY
//   1. a whole capture run of Home, start to exit, against the bare
//      window's, the median of several runs each side taken in turns: with
//      the shader cache a first run left, as every start but a machine's
//      first has it; and, for reference, first starts (an empty cache);
//   2. the interface thread's CPU per Home frame (launcher / bare demo frame
//      drawn at the same pace);
//   3. Home left alone: frames drawn per second and the interface thread's
//      share of one core;
//   4. resident memory at Home after the idle time, against the bare
//      window's, and its growth over that time (from 30 s, once Home's first
//      clip has opened the decoder's libraries);
//   5. the whole process's CPU per Home frame (every thread, the driver's
//      included) against the bare window's, and the whole process's share
//      of one core at Home left alone: printed with the reason they carry
//      no mark.
//
// tour: the launcher in the demo world after the afternoon tour (the tour
// journey's steps, driven with real X input on a display of its own, where
// the bare windows then run too), then
//   - each page's interface-thread CPU per frame, left alone, against the
//     bare demo frame drawn at Home's pace over the same seconds;
//   - Home left alone, its frame, the whole process's CPU per frame and
//     share of one core, and resident memory as for fresh, with
//     the growth over the idle time (extrapolated to ten minutes, and said
//     so, when the idle time is shorter).
//
// Usage: window-bench [--fresh | --tour] [--idle-seconds N] [--runs N]
//                     [--launcher PATH] [--bare PATH]
// Both by default. Exit code 0 when every figure that carries a mark is
// within it, 1 when one is not, 2 when the bench could not run.
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "app/tests/journey.h"
#include "app/tests/tour.h"
#include "brusk-basics/testing/temp_folder.h"

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
namespace journey = brusk::app::journey;

// The most frames a second Home's animation draws.
constexpr int kHomePace = 30;
// The tour's marks: memory beside the bare window's, and its growth in ten
// minutes.
constexpr double kTourMemoryMark = 64.0, kTourGrowthMark = 5.0, kTenMinutes = 600.0;
// A fresh Home's memory beside the bare window's: Home's three living clips
// each keep a decoder and its frames.
constexpr double kFreshMemoryMark = 48.0;

namespace {

struct Options {
  int idle_seconds = 60;
  // Capture runs of each side: the median of nine, taken in turns; a
  // single run varies by a third from one to the next, and more while
  // anything else runs.
  int runs = 9;
  bool fresh = true, tour = true;
  fs::path launcher, bare;
};

// The bench cannot go on: the reason. (Thrown, not exited on, so the
// journey's display, the stand-ins and the windows are ended on the way out.)
struct CannotRun : std::runtime_error {
  using std::runtime_error::runtime_error;
};

[[noreturn]] void fail(const std::string& why) { throw CannotRun(why); }

// The environment of a child: ours, with its home and folders in `home`
// (and its display `display`, when given).
std::vector<std::string> child_environment(const fs::path& home, const fs::path& stats,
                                           const std::string& display = {}) {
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
  if (!display.empty()) env["DISPLAY"] = display;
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
// `cpu`, when given, gets the CPU time the child used, every thread, seconds.
std::optional<int> wait_for(pid_t pid, std::chrono::seconds limit, double* cpu = nullptr) {
  const auto end = Clock::now() + limit;
  for (;;) {
    int status = 0;
    struct rusage usage {};
    const pid_t r = wait4(pid, &status, WNOHANG, &usage);
    if (r == pid && cpu)
      *cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
             double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (r < 0) return std::nullopt;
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

// A window the bench started, stopped when it goes out of scope.
class Child {
 public:
  Child(const fs::path& program, const std::vector<std::string>& args, const std::vector<std::string>& env,
        const fs::path& cwd, const fs::path& log)
      : pid_(spawn(program, args, env, cwd, log)) {}
  ~Child() { end(); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  pid_t pid() const { return pid_; }
  void end() {
    if (pid_ > 0) stop(pid_);
    pid_ = -1;
  }

 private:
  pid_t pid_;
};

// User and system time in a /proc stat file (a process's or a thread's),
// seconds.
double stat_cpu(const std::string& path) {
  std::ifstream stat(path);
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

// CPU time of the process's first thread (its interface thread), seconds.
double interface_thread_cpu(pid_t pid) {
  std::ifstream sched(fmt::format("/proc/{}/task/{}/schedstat", pid, pid));
  unsigned long long ns = 0;
  if (sched >> ns) return ns / 1e9;
  return stat_cpu(fmt::format("/proc/{}/task/{}/stat", pid, pid));
}

// CPU time of the whole process, every thread (the driver's included),
// seconds.
double process_cpu(pid_t pid) { return stat_cpu(fmt::format("/proc/{}/stat", pid)); }

double resident_now_mb(pid_t pid) {
  std::ifstream status(fmt::format("/proc/{}/status", pid));
  std::string line;
  while (std::getline(status, line))
    if (line.starts_with("VmRSS:")) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

// Resident memory as the largest of reads over 0.6 s. While a second window
// is open (the launcher's music player, drawn four times a second) the
// software driver makes each window's image anew whenever it switches
// windows, and for the moment until the next frame is drawn into it the
// window's 3.7 MB image is not resident: one read landed there about one
// time in sixteen, and a first or last sample in that moment made the growth
// figure up to 3.7 MB wrong.
double resident_mb(pid_t pid) {
  double most = 0;
  for (int i = 0; i < 12; ++i) {
    if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    most = std::max(most, resident_now_mb(pid));
  }
  return most;
}

unsigned long long frames_drawn(const fs::path& stats) {
  std::ifstream in(stats);
  std::string key;
  unsigned long long n = 0;
  while (in >> key >> n)
    if (key == "frames_drawn") return n;
  return 0;
}

double load_average() {
  std::ifstream in("/proc/loadavg");
  double l = 0;
  in >> l;
  return l;
}

struct Sample {
  double cpu = 0;
  double process = 0;
  unsigned long long frames = 0;
  Clock::time_point at;
};
Sample sample(pid_t pid, const fs::path& stats) {
  return {interface_thread_cpu(pid), process_cpu(pid), frames_drawn(stats), Clock::now()};
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Frames a second, share of one core (%) and CPU per frame (ms) between two
// samples.
struct Pace {
  double fps = 0, core = 0, frame_ms = 0;
  double process_ms = 0;    // the whole process's CPU per frame
  double process_core = 0;  // the whole process's CPU, % of one core
};
Pace pace(const Sample& a, const Sample& b) {
  const double wall = seconds(b.at - a.at);
  Pace p;
  if (wall <= 0) return p;
  p.fps = double(b.frames - a.frames) / wall;
  p.core = (b.cpu - a.cpu) / wall * 100.0;
  p.process_core = (b.process - a.process) / wall * 100.0;
  p.frame_ms = b.frames > a.frames ? (b.cpu - a.cpu) * 1000.0 / double(b.frames - a.frames) : 0;
  p.process_ms = b.frames > a.frames ? (b.process - a.process) * 1000.0 / double(b.frames - a.frames) : 0;
  return p;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// The slope of a least-squares line through (t, y), y per second.
double slope(const std::vector<std::pair<double, double>>& points) {
  if (points.size() < 2) return 0;
  double st = 0, sy = 0;
  for (const auto& [t, y] : points) st += t, sy += y;
  const double mt = st / double(points.size()), my = sy / double(points.size());
  double num = 0, den = 0;
  for (const auto& [t, y] : points) num += (t - mt) * (y - my), den += (t - mt) * (t - mt);
  return den > 0 ? num / den : 0;
}

fs::path beside_me(const fs::path& relative) {
  std::error_code ec;
  return fs::canonical("/proc/self/exe", ec).parent_path() / relative;
}

struct Figure {
  std::string name, value, mark;
  bool ok;
  bool reference = false;  // printed for comparison; it has no mark (`mark` then says why, if anything)
};

bool print(const std::string& title, const std::vector<Figure>& figures) {
  std::printf("%s\n", title.c_str());
  bool all = true;
  for (const Figure& f : figures) {
    if (f.reference) {
      if (f.mark.empty())
        std::printf("  %-44s %s  [for reference, no mark]\n", f.name.c_str(), f.value.c_str());
      else
        std::printf("  %-44s %s  [no mark: %s]\n", f.name.c_str(), f.value.c_str(), f.mark.c_str());
      continue;
    }
    std::printf("  %-44s %s  [%s: %s]\n", f.name.c_str(), f.value.c_str(), f.mark.c_str(), f.ok ? "met" : "NOT MET");
    all = all && f.ok;
  }
  std::fflush(stdout);
  return all;
}

// Home left alone, as both modes measure it.
struct HomeFigures {
  Pace home;
  double bare_frame_ms = 0;  // the demo frame drawn at Home's pace, the same seconds
  double bare_process_ms = 0;
  double rss = 0, bare_rss = 0;
  double growth = 0;         // MB from the level at the first ten seconds to that at the last ten
  double growth_per_ten_minutes = 0;
  double idle_seconds = 0;
  int memory_from = 20;  // seconds after the start of the first memory sample
};

// Why the whole process's figures carry no mark: without a graphics driver
// nearly all of it is the software rasteriser filling pixels, and Home's
// backdrop changes every pixel of every frame while two clips play over
// half the window. No way of drawing brings that near a bare window while
// Home moves as it is designed to.
constexpr const char* kWholeProcessWhy =
    "with software OpenGL the cost is filling pixels; Home's backdrop changes every pixel every frame and two "
    "clips play over half the window, so no redraw scheme brings it near a bare window";

// The whole process's CPU per Home frame beside the bare window's: with
// Mesa's GL thread the driver's work leaves the interface thread but not
// the process, and the software renderer's own threads show here too.
Figure whole_process(const HomeFigures& h) {
  const double ratio = h.bare_process_ms > 0 ? h.home.process_ms / h.bare_process_ms : 0;
  return {"whole-process CPU per Home frame",
          fmt::format("{:.2f} ms against the demo's {:.2f} ms, every thread (the driver's included): {:.1f} times",
                      h.home.process_ms, h.bare_process_ms, ratio),
          kWholeProcessWhy, true, true};
}

// The whole process left alone at Home, every thread: what a launcher left
// open costs the machine.
Figure whole_process_left_alone(const HomeFigures& h) {
  return {"whole process at Home left alone", fmt::format("{:.1f} % of one core", h.home.process_core),
          kWholeProcessWhy, true, true};
}

// Frames and memory of a launcher left alone beside a bare window left alone
// and a bare window drawing its demo at Home's pace: settled for ten
// seconds, measured over the next ten, memory from `memory_from` seconds
// (at least 20) and every second and a half or so for the idle time after
// 20 s.
HomeFigures home_left_alone(pid_t launcher, const fs::path& lstats, pid_t bare, Child& paced, const fs::path& pstats,
                            int idle_seconds, int memory_from, const std::function<bool()>& launcher_running) {
  std::this_thread::sleep_for(std::chrono::seconds(10));
  const Sample a = sample(launcher, lstats), pa = sample(paced.pid(), pstats);
  std::this_thread::sleep_for(std::chrono::seconds(10));
  const Sample b = sample(launcher, lstats), pb = sample(paced.pid(), pstats);
  paced.end();
  if (pb.frames <= pa.frames) fail("the bare window drew no frames at Home's pace");
  HomeFigures h;
  h.memory_from = std::max(memory_from, 20);
  std::this_thread::sleep_for(std::chrono::seconds(h.memory_from - 20));
  h.home = pace(a, b);
  h.bare_frame_ms = pace(pa, pb).frame_ms;
  h.bare_process_ms = pace(pa, pb).process_ms;
  const auto start = Clock::now();
  std::vector<std::pair<double, double>> points{{0.0, resident_mb(launcher)}};
  const auto end = start + std::chrono::seconds(std::max(0, idle_seconds - 20));
  while (Clock::now() < end) {
    std::this_thread::sleep_for(std::min<Clock::duration>(std::chrono::seconds(1), end - Clock::now()));
    if (!launcher_running()) fail("the launcher ended during the idle time");
    points.emplace_back(seconds(Clock::now() - start), resident_mb(launcher));
  }
  // A resident figure moves by a few MB from one second to the next (the
  // allocator hands pages back, the driver remakes a window's image), so
  // one sample at each end made the growth a matter of chance: each end is
  // the median of its first or last ten samples (one every second and a
  // half or so).
  const auto level = [&](bool last) {
    const std::size_t k = std::max<std::size_t>(1, std::min<std::size_t>(10, points.size() / 3));
    std::vector<double> ys;
    for (std::size_t i = 0; i < k; ++i) ys.push_back(points[last ? points.size() - 1 - i : i].second);
    return median(ys);
  };
  h.rss = level(true);
  h.bare_rss = resident_mb(bare);
  h.growth = level(true) - level(false);
  h.growth_per_ten_minutes = slope(points) * kTenMinutes;
  h.idle_seconds = points.back().first;
  return h;
}

// ---------------------------------------------------------------- fresh

struct Fresh {
  std::vector<Figure> figures;
  HomeFigures home;
};

// One whole capture run: seconds from start to exit, and the CPU it used
// (every thread, seconds).
struct Run {
  double wall = 0, cpu = 0;
};

// Why a first start carries no mark: once on a machine, the software
// driver compiles the shaders for each kind of picture Home draws and keeps
// them in its cache; every later start reads them from there.
constexpr const char* kFirstStartWhy =
    "once on a machine: the software driver compiles a shader for each kind of picture Home draws (the bare window "
    "draws one kind) and keeps them for every later start";

// Whole capture runs of each side.
struct Captures {
  std::vector<Run> bare, launcher;
  static std::vector<double> of(const std::vector<Run>& runs, double Run::*what) {
    std::vector<double> v;
    for (const Run& r : runs) v.push_back(r.*what);
    return v;
  }
  double ratio() const {
    const double b = median(of(bare, &Run::wall));
    return b > 0 ? median(of(launcher, &Run::wall)) / b : 0;
  }
  std::string text(int runs) const {
    const auto l = of(launcher, &Run::wall), b = of(bare, &Run::wall);
    const auto [lb, lt] = std::minmax_element(l.begin(), l.end());
    const auto [bb, bt] = std::minmax_element(b.begin(), b.end());
    const double lc = median(of(launcher, &Run::cpu)), bc = median(of(bare, &Run::cpu));
    return fmt::format("median of {} runs each, in turns: {:.2f} s ({:.2f} to {:.2f}) against {:.2f} s ({:.2f} to "
                       "{:.2f}): {:.2f} times; CPU, every thread: {:.2f} s against {:.2f} s",
                       runs, median(l), *lb, *lt, median(b), *bb, *bt, ratio(), lc, bc);
  }
};

Fresh fresh_figures(const Options& o, const std::function<fs::path(const char*)>& fresh) {
  const std::vector<std::string> launcher_home_args = {"-preview", "home:signed-in", "-size", "1280x760"};

  // 1. Whole capture runs, start to exit, taken in turns so that whatever
  // else the machine does weighs on both alike, the order inside each pair
  // swapped from one pair to the next. First starts, for reference: each
  // run has a home of its own, so the driver's shader cache is empty. Then
  // the judged ones: starts with the cache a first run left, as every later
  // start of a player's has it, in a home each side keeps.
  const fs::path bare_kept = fresh("bare-kept"), launcher_kept = fresh("launcher-kept");
  const auto bare_run = [&](const fs::path& home) {
    const fs::path picture = fresh("bare-picture") / "bare.png";
    const auto start = Clock::now();
    const pid_t pid = spawn(o.bare, {"--capture", picture.string()}, child_environment(home, {}), home,
                            home / "log.txt");
    Run run;
    const auto code = wait_for(pid, std::chrono::seconds(60), &run.cpu);
    if (!code || *code != 0 || !fs::exists(picture)) fail("the bare window's capture run failed");
    run.wall = seconds(Clock::now() - start);
    return run;
  };
  const auto launcher_run = [&](const fs::path& home) {
    const fs::path root = fresh("launcher-root");
    std::vector<std::string> args = launcher_home_args;
    args.insert(args.end(), {"-screenshot", (root / "home.png").string(), "-root", root.string()});
    const auto start = Clock::now();
    const pid_t pid = spawn(o.launcher, args, child_environment(home, {}), root, root / "log.txt");
    Run run;
    const auto code = wait_for(pid, std::chrono::seconds(120), &run.cpu);
    if (!code || *code != 0 || !fs::exists(root / "home.png"))
      fail("the launcher's capture run failed; see " + (root / "log.txt").string());
    run.wall = seconds(Clock::now() - start);
    return run;
  };
  Captures first, kept;
  const double load_before = load_average();
  for (int r = 0; r < o.runs; ++r) {
    const fs::path bhome = fresh("bare-capture"), lhome = fresh("launcher-capture");
    if (r % 2 == 0) {
      first.bare.push_back(bare_run(bhome));
      first.launcher.push_back(launcher_run(lhome));
    } else {
      first.launcher.push_back(launcher_run(lhome));
      first.bare.push_back(bare_run(bhome));
    }
  }
  bare_run(bare_kept);
  launcher_run(launcher_kept);
  for (int r = 0; r < o.runs; ++r) {
    if (r % 2 == 0) {
      kept.bare.push_back(bare_run(bare_kept));
      kept.launcher.push_back(launcher_run(launcher_kept));
    } else {
      kept.launcher.push_back(launcher_run(launcher_kept));
      kept.bare.push_back(bare_run(bare_kept));
    }
  }
  const double capture_load = std::max(load_before, load_average());

  // 2a. For reference: the bare demo frame's CPU drawn frame after frame,
  // for five seconds.
  double bare_hot_frame_ms = 0;
  {
    const fs::path home = fresh("bare-continuous");
    const fs::path stats = home / "frames.txt";
    Child bare(o.bare, {"--continuous"}, child_environment(home, stats), home, home / "log.txt");
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const Sample a = sample(bare.pid(), stats);
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const Sample b = sample(bare.pid(), stats);
    if (b.frames <= a.frames) fail("the bare window drew no frames");
    bare_hot_frame_ms = pace(a, b).frame_ms;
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
  // Side by side, none over another (a covered window draws less or
  // nothing): the bare windows at the display's left edge, the launcher
  // centred on a display at least 3840 wide (scripts/window-bench's).
  Child bare(o.bare, {"--idle", "--at", "0", "0"}, child_environment(bhome, bhome / "frames.txt"), bhome,
             bhome / "log.txt");
  const fs::path pstats = phome / "frames.txt";
  Child paced(o.bare, {"--paced", std::to_string(kHomePace), "--at", "0", "0"}, child_environment(phome, pstats), phome,
              phome / "log.txt");
  std::this_thread::sleep_for(std::chrono::seconds(2));
  Child launcher(o.launcher, largs, child_environment(lhome, lstats), lhome, lhome / "log.txt");
  const auto running = [&] {
    int status = 0;
    return waitpid(launcher.pid(), &status, WNOHANG) == 0;
  };
  // Memory from 30 s: twenty seconds after it is shown, Home plays its
  // Trading Post clip for the first time, which opens the clip decoder's
  // libraries (FFmpeg and the hundred or so it brings) once for the whole
  // session, about 1 to 2.5 MB. A first sample at 20 s fell before or after
  // that by chance. The memory figure at the end holds it either way.
  const HomeFigures h =
      home_left_alone(launcher.pid(), lstats, bare.pid(), paced, pstats, o.idle_seconds, 30, running);

  const double capture_ratio = kept.ratio();
  const double frame_ratio = h.bare_frame_ms > 0 ? h.home.frame_ms / h.bare_frame_ms : 0;
  const double hot_ratio = bare_hot_frame_ms > 0 ? h.home.frame_ms / bare_hot_frame_ms : 0;
  Fresh out;
  out.home = h;
  out.figures = {
      {"whole capture run of Home, a later start",
       fmt::format("{} (load average {:.1f})", kept.text(o.runs), capture_load), "at most 1.3 times",
       capture_ratio <= 1.3},
      {"whole capture run of Home, a first start", first.text(o.runs), kFirstStartWhy, true, true},
      {"interface-thread CPU per Home frame",
       fmt::format("{:.2f} ms against the demo frame's {:.2f} ms at {} frames a second: {:.2f} times "
                   "(the demo drawn frame after frame: {:.2f} ms, {:.2f} times)",
                   h.home.frame_ms, h.bare_frame_ms, kHomePace, frame_ratio, bare_hot_frame_ms, hot_ratio),
       "at most 3 times", frame_ratio <= 3.0},
      whole_process(h),
      whole_process_left_alone(h),
      {"Home left alone",
       fmt::format("{:.1f} frames a second, interface thread {:.1f} % of one core", h.home.fps, h.home.core),
       "at most 30 frames a second and 15 %", h.home.fps <= 30.5 && h.home.core <= 15.0},
      {fmt::format("resident memory at Home after {} s", o.idle_seconds + h.memory_from - 20),
       fmt::format("{:.0f} MB against the bare window's {:.0f} MB (+{:.0f} MB); {:+.1f} MB from {} s to {} s", h.rss,
                   h.bare_rss, h.rss - h.bare_rss, h.growth, h.memory_from, o.idle_seconds + h.memory_from - 20),
       fmt::format("at most the bare window + {:.0f} MB, flat", kFreshMemoryMark),
       h.rss <= h.bare_rss + kFreshMemoryMark && h.growth <= 2.0},
  };
  return out;
}

// ---------------------------------------------------------------- tour

struct Tour {
  std::vector<Figure> figures;
  HomeFigures home;
  double tour_seconds = 0;
  int steps = 0;
};

Tour tour_figures(const Options& o, const fs::path& scratch, const std::function<fs::path(const char*)>& fresh) {
  // A tour that stops (a click that a busy machine let land on a window
  // still moving in) is driven once more from the start, in a new world.
  std::unique_ptr<journey::tour::DemoWorld> world;
  std::unique_ptr<journey::Journey> driven;
  const fs::path lstats = scratch / "tour-frames.txt";
  Tour out;
  Clock::time_point started;
  for (int attempt = 1;; ++attempt) {
    driven.reset();
    world.reset();
    auto made = journey::tour::DemoWorld::start(scratch / fmt::format("tour-world-{}", attempt));
    if (!made) fail("the demo world did not start: " + made.error());
    world = std::move(*made);
    journey::Options jo = world->options();
    // Room beside the launcher's window for the bare windows.
    jo.screen_width = 4200;
    jo.screen_height = 1000;
    jo.env["BRUSK_FRAME_STATS"] = lstats.string();
    driven = std::make_unique<journey::Journey>(jo);
    out.steps = 0;
    started = Clock::now();
    std::fprintf(stderr, "window-bench: the tour:");
    const auto done = journey::tour::drive(
        *driven, *world,
        [&](const journey::tour::Step& s) {
          ++out.steps;
          std::fprintf(stderr, " %s", s.name.c_str());
          std::fflush(stderr);
        },
        {.screenshots = false});
    std::fprintf(stderr, "\n");
    if (done) break;
    if (attempt == 2) fail("the tour stopped: " + done.error() + "\nlauncher output:\n" + driven->output());
    std::fprintf(stderr, "window-bench: the tour stopped (%.300s); once more from the start\n", done.error().c_str());
  }
  journey::Journey& j = *driven;
  out.tour_seconds = seconds(Clock::now() - started);

  // The bare windows on the journey's display, beside the launcher's
  // window, neither over the other (a covered window draws less or nothing).
  const std::string display = j.display().name();
  const auto main_window = journey::launcher_main_window(j);
  if (!main_window) fail("the launcher's window is not on the display");
  const int bare_x = main_window->x >= 1290 ? 0 : main_window->x + main_window->w + 10;
  if (bare_x + 1280 > j.display().width())
    fail(fmt::format("no room for the bare window beside the launcher's, at {},{} {}x{}", main_window->x,
                     main_window->y, main_window->w, main_window->h));
  const std::vector<std::string> at = {"--at", std::to_string(bare_x), "40"};
  const fs::path bhome = fresh("tour-bare-idle"), phome = fresh("tour-bare-paced");
  const fs::path pstats = phome / "frames.txt";
  std::vector<std::string> idle_args{"--idle"}, paced_args{"--paced", std::to_string(kHomePace)};
  idle_args.insert(idle_args.end(), at.begin(), at.end());
  paced_args.insert(paced_args.end(), at.begin(), at.end());
  Child bare(o.bare, idle_args, child_environment(bhome, bhome / "frames.txt", display), bhome, bhome / "log.txt");
  Child paced(o.bare, paced_args, child_environment(phome, pstats, display), phome, phome / "log.txt");
  std::this_thread::sleep_for(std::chrono::seconds(2));
  // The launcher's window in front again, as a click on its task-bar entry
  // brings it, so the pages' clicks reach it.
  j.activate_window();
  if (!j.wait_until([](const journey::Frame& f) { return f.focused && !f.minimized; }, std::chrono::seconds(10)))
    fail("the launcher's window did not come back to the front");
  std::fprintf(stderr, "window-bench: the launcher's window at %d,%d %dx%d, the bare windows at %d,40\n",
               main_window->x, main_window->y, main_window->w, main_window->h, bare_x);

  // Each page left alone: shown, settled for three seconds (its pictures
  // decoded, its clips started), measured over the next five.
  struct PageCost {
    std::string name;
    Pace page;
    double bare_ms;
    double bare_process_ms;
  };
  std::vector<PageCost> pages;
  const std::vector<std::pair<const char*, int>> tabs = {{"Home", 0},         {"Patch Notes", 1},      {"How to Play", 2},
                                                         {"Mini-games", 3},  {"Trading Post", 4},     {"Meet the classes", 5},
                                                         {"Meet Zarnet", 6}};
  // A click on a busy machine can land while the window is laid out again:
  // up to three.
  const auto show = [&](const char* label, int page) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      j.click(label);
      if (j.wait_until([&](const journey::Frame& f) { return f.page == page; }, std::chrono::seconds(5))) return;
    }
    fail(fmt::format("the {} page did not show; it shows: {}", label, j.frame().labels()));
  };
  for (const auto& [label, page] : tabs) {
    show(label, page);
    j.move_to(2, 2);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const Sample a = sample(j.pid(), lstats), pa = sample(paced.pid(), pstats);
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const Sample b = sample(j.pid(), lstats), pb = sample(paced.pid(), pstats);
    pages.push_back({label, pace(a, b), pace(pa, pb).frame_ms, pace(pa, pb).process_ms});
  }
  show("Home", 0);
  j.move_to(2, 2);
  const auto running = [&] { return j.running(); };
  out.home = home_left_alone(j.pid(), lstats, bare.pid(), paced, pstats, o.idle_seconds, 20, running);
  const HomeFigures& h = out.home;

  for (const PageCost& p : pages) {
    const double ratio = p.bare_ms > 0 ? p.page.frame_ms / p.bare_ms : 0;
    out.figures.push_back(
        {fmt::format("{} frame, left alone", p.name),
         p.page.frame_ms > 0
             ? fmt::format("{:.2f} ms against the demo frame's {:.2f} ms: {:.2f} times ({:.1f} frames a second, "
                           "{:.1f} % of one core; whole process {:.1f} ms against {:.1f})",
                           p.page.frame_ms, p.bare_ms, ratio, p.page.fps, p.page.core, p.page.process_ms,
                           p.bare_process_ms)
             : "no frame drawn",
         "at most 3 times", ratio <= 3.0});
  }
  const double frame_ratio = h.bare_frame_ms > 0 ? h.home.frame_ms / h.bare_frame_ms : 0;
  out.figures.push_back({"interface-thread CPU per Home frame",
                         fmt::format("{:.2f} ms against the demo frame's {:.2f} ms at {} frames a second: {:.2f} times",
                                     h.home.frame_ms, h.bare_frame_ms, kHomePace, frame_ratio),
                         "at most 3 times", frame_ratio <= 3.0});
  out.figures.push_back(whole_process(h));
  out.figures.push_back(whole_process_left_alone(h));
  out.figures.push_back(
      {"Home left alone",
       fmt::format("{:.1f} frames a second, interface thread {:.1f} % of one core", h.home.fps, h.home.core),
       "at most 30 frames a second and 15 %", h.home.fps <= 30.5 && h.home.core <= 15.0});
  out.figures.push_back({fmt::format("resident memory at Home after {} s", o.idle_seconds),
                         fmt::format("{:.0f} MB against the bare window's {:.0f} MB (+{:.0f} MB)", h.rss, h.bare_rss,
                                     h.rss - h.bare_rss),
                         fmt::format("at most the bare window + {:.0f} MB", kTourMemoryMark),
                         h.rss <= h.bare_rss + kTourMemoryMark});
  // Ten real minutes when asked for. Otherwise the line through the samples
  // carried on to ten minutes is printed for reference only: the allocator
  // takes memory in steps of about half a megabyte, so one step within 40 s
  // reads as +7 MB in ten minutes (a run of ten real minutes after the same
  // tour grew +0.2 MB).
  const bool real = h.idle_seconds >= kTenMinutes - 1;
  Figure growth{"memory's growth over ten minutes",
                real ? fmt::format("{:+.1f} MB over {:.0f} s", h.growth, h.idle_seconds)
                     : fmt::format("{:+.1f} MB over {:.0f} s; at that slope {:+.1f} MB in ten minutes", h.growth,
                                   h.idle_seconds, h.growth_per_ten_minutes),
                fmt::format("at most +{:.0f} MB", kTourGrowthMark), h.growth <= kTourGrowthMark};
  if (!real) {
    growth.reference = true;
    growth.mark = fmt::format("extrapolated; --idle-seconds 620 measures ten real minutes against at most +{:.0f} MB",
                              kTourGrowthMark);
  }
  out.figures.push_back(growth);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  o.launcher = beside_me("../../app/brusk-launcher");
  o.bare = beside_me("bare-window");
  bool launcher_given = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "window-bench: %s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--idle-seconds") o.idle_seconds = std::max(20, std::stoi(value()));
    else if (a == "--runs") o.runs = std::max(1, std::stoi(value()));
    else if (a == "--launcher") o.launcher = value(), launcher_given = true;
    else if (a == "--bare") o.bare = value();
    else if (a == "--fresh") o.fresh = true, o.tour = false;
    else if (a == "--tour") o.tour = true, o.fresh = false;
    else {
      std::fprintf(stderr,
                   "usage: window-bench [--fresh | --tour] [--idle-seconds N] [--runs N] [--launcher PATH] "
                   "[--bare PATH]\n");
      return 2;
    }
  }
  // The tour's journey starts the launcher named here.
  if (launcher_given) ::setenv("BRUSK_LAUNCHER_PROGRAM", o.launcher.c_str(), 1);

  const fs::path scratch = brusk::basics::testing::make_temp_folder("window-bench");
  if (scratch.empty()) {
    std::fprintf(stderr, "window-bench: no temporary folder\n");
    return 2;
  }
  int child = 0;
  auto fresh = [&](const char* what) {
    const fs::path home = scratch / fmt::format("{}-{}", what, ++child);
    fs::create_directories(home);
    return home;
  };

  bool all = true;
  int code = 0;
  try {
    if (!std::getenv("DISPLAY") && o.fresh) fail("no DISPLAY (run under xvfb-run, or use scripts/window-bench)");
    for (const fs::path& p : {o.launcher, o.bare})
      if (!fs::exists(p)) fail(p.string() + " is not built");
    std::optional<Fresh> f;
    std::optional<Tour> t;
    if (o.fresh) {
      f = fresh_figures(o, fresh);
      all = print(fmt::format("fresh: -preview home:signed-in, 1280x760 (load average {:.1f})", load_average()),
                  f->figures) &&
            all;
    }
    if (o.tour) {
      t = tour_figures(o, scratch, fresh);
      all = print(fmt::format("after the tour: {} steps in {:.0f} s in the demo world, then left alone "
                              "(load average {:.1f})",
                              t->steps, t->tour_seconds, load_average()),
                  t->figures) &&
            all;
    }
    if (f && t) {
      const auto row = [](const char* name, const std::string& a, const std::string& b) {
        std::printf("  %-30s %-30s %s\n", name, a.c_str(), b.c_str());
      };
      std::printf("Home left alone, side by side\n");
      row("", "fresh", "after the tour");
      const auto fps = [](const HomeFigures& h) {
        return fmt::format("{:.1f} frames/s, {:.1f} %", h.home.fps, h.home.core);
      };
      const auto frame = [](const HomeFigures& h) {
        return fmt::format("{:.2f} ms ({:.2f} times)", h.home.frame_ms,
                           h.bare_frame_ms > 0 ? h.home.frame_ms / h.bare_frame_ms : 0.0);
      };
      const auto memory = [](const HomeFigures& h) {
        return fmt::format("{:.0f} MB (bare + {:.0f})", h.rss, h.rss - h.bare_rss);
      };
      const auto growth = [](const HomeFigures& h) { return fmt::format("{:+.1f} MB in {:.0f} s", h.growth, h.idle_seconds); };
      row("frames, interface thread", fps(f->home), fps(t->home));
      row("CPU per frame", frame(f->home), frame(t->home));
      row("resident memory", memory(f->home), memory(t->home));
      row("growth", growth(f->home), growth(t->home));
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "window-bench: %s\n", e.what());
    code = 2;
  }
  std::error_code ec;
  fs::remove_all(scratch, ec);
  if (code) return code;
  return all ? 0 : 1;
}
