#pragma once
// What the tests that run a program share: a run with exactly the given
// environment and its streams in files, the X display a window program
// needs, and a count of the colours in part of a picture it wrote.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace brusk::app::testing_support {

struct ProgramRun {
  int code = -1;
  std::string out, err;
};

struct RunOptions {
  // The program's working folder.
  std::filesystem::path cwd{};
  // Where its streams go: stdout.txt and stderr.txt, or program.log.
  std::filesystem::path scratch{};
  // Asks the program to close (as the window manager's close does through
  // SDL's quit event) once it handles SIGTERM and this file exists (the
  // widget records its window writes after its first frame).
  std::optional<std::filesystem::path> close_once{};
  // A program still running at this limit is killed and gives -1, with a
  // note at the end of `err`.
  std::optional<std::chrono::milliseconds> time_limit{};
  // Both streams into one program.log, whose text is `out`.
  bool merged_output = false;
};

namespace detail {

inline std::string file_text(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline bool catches_sigterm(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("SigCgt:")) return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1;
  }
  return false;
}

}  // namespace detail

// The argument and environment lists execve takes, each ended by a null and
// pointing into texts this object keeps (so it is neither copied nor moved).
struct ExecLists {
  std::vector<std::string> argv_text, env_text;
  std::vector<char*> argv, envp;

  ExecLists(std::vector<std::string> args, const std::map<std::string, std::string>& env)
      : argv_text(std::move(args)) {
    for (auto& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (const auto& [k, v] : env) env_text.push_back(k + "=" + v);
    for (auto& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);
  }
  ExecLists(const ExecLists&) = delete;
  ExecLists& operator=(const ExecLists&) = delete;
};

// Runs the program with exactly the given environment and waits for its end.
inline ProgramRun run_program(const std::filesystem::path& program, const std::vector<std::string>& args,
                              const std::map<std::string, std::string>& env, const RunOptions& options) {
  const std::filesystem::path out = options.scratch / (options.merged_output ? "program.log" : "stdout.txt");
  const std::filesystem::path err = options.scratch / "stderr.txt";
  std::vector<std::string> argv_text{program.string()};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  const ExecLists lists(std::move(argv_text), env);
  const auto started = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = options.merged_output ? o : ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(o, 1);
    ::dup2(e, 2);
    if (::chdir(options.cwd.c_str()) != 0) ::_exit(126);
    ::execve(lists.argv[0], lists.argv.data(), lists.envp.data());
    ::_exit(127);
  }
  if (options.close_once) {
    // Wait until the program handles SIGTERM itself (SDL turns it into its
    // quit event) and has drawn, however slow the machine.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until &&
           !(detail::catches_sigterm(pid) && std::filesystem::exists(*options.close_once))) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, SIGTERM);
  }
  ProgramRun r;
  int status = 0;
  if (options.time_limit) {
    const auto until = started + *options.time_limit;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > until) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        r.out = detail::file_text(out);
        if (!options.merged_output) r.err = detail::file_text(err);
        r.err += "\n(killed at the time limit)";
        return r;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  } else {
    ::waitpid(pid, &status, 0);
  }
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = detail::file_text(out);
  if (!options.merged_output) r.err = detail::file_text(err);
  return r;
}

// Adds what a window program needs to reach the X display: the display, its
// authority file when there is one, software OpenGL and no sound device.
// Where a picture test writes its PNGs: BRUSK_CAPTURE_DIR when it is set
// (to keep them for a look), else a folder under the test's own.
inline std::filesystem::path capture_folder(const std::filesystem::path& scratch) {
  std::filesystem::path out = scratch / "captures";
  if (const char* keep = std::getenv("BRUSK_CAPTURE_DIR")) out = keep;
  std::filesystem::create_directories(out);
  return out;
}

inline void add_x_display(std::map<std::string, std::string>& env, const char* display) {
  env["DISPLAY"] = display;
  if (const char* xauth = std::getenv("XAUTHORITY")) env["XAUTHORITY"] = xauth;
  env["LIBGL_ALWAYS_SOFTWARE"] = "1";
  env["SDL_AUDIODRIVER"] = "dummy";
}

// The environment of a capture run: its own home and data folders, a
// plain PATH and the display.
inline std::map<std::string, std::string> capture_env(const std::filesystem::path& scratch, const char* display) {
  std::map<std::string, std::string> env{{"HOME", (scratch / "home").string()},
                                         {"XDG_CONFIG_HOME", (scratch / "home/.config").string()},
                                         {"LOCALAPPDATA", (scratch / "local").string()},
                                         {"PATH", "/usr/bin:/bin"}};
  add_x_display(env, display);
  return env;
}

// Where a capture of the preview `screen` is written in `out`: the name
// with '-' for ':' (after `prefix`), as a PNG.
inline std::filesystem::path preview_picture(const std::filesystem::path& out, std::string_view screen,
                                             std::string_view prefix = {}) {
  std::string file = std::string(prefix) + std::string(screen);
  for (char& c : file) c = c == ':' ? '-' : c;
  return out / (file + ".png");
}

// A capture run: the launcher draws the preview `screen` at `size` into
// `picture` (an old one removed first) and ends, with the scratch folder as
// its root, working folder and home; its output merged into `out`.
inline ProgramRun capture_preview(const std::filesystem::path& launcher, std::string_view screen,
                                  const std::filesystem::path& picture, const std::filesystem::path& scratch,
                                  const char* display, std::string_view size = "1280x760") {
  std::filesystem::remove(picture);
  return run_program(launcher,
                     {"-preview", std::string(screen), "-screenshot", picture.string(), "-size", std::string(size),
                      "-root", scratch.string()},
                     capture_env(scratch, display),
                     {.cwd = scratch, .scratch = scratch, .time_limit = std::chrono::seconds(120), .merged_output = true});
}

// Distinct colours (5 bits a channel) in the box [x0, x1) x [y0, y1) of an
// RGBA picture `w` pixels wide.
inline std::size_t colours_in(const unsigned char* rgba, int w, int x0, int y0, int x1, int y1) {
  std::set<std::uint32_t> seen;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const unsigned char* p = rgba + (static_cast<std::size_t>(y) * w + x) * 4;
      seen.insert(std::uint32_t(p[0] >> 3) << 10 | std::uint32_t(p[1] >> 3) << 5 | (p[2] >> 3));
    }
  }
  return seen.size();
}

}  // namespace brusk::app::testing_support
