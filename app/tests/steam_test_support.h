#pragma once
// What the Steam tests share: a fake Steam tree under a temporary home
// folder, a running program named "steam" (ours), and a lock that keeps a
// test that needs Steam closed apart from one that runs the fake client,
// since a running "steam" is seen by every process of the machine.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>

namespace brusk::app::testing_support {

inline std::string read_bytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline void write_bytes(const std::filesystem::path& p, std::string_view bytes) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// Shared: Steam must stay closed; exclusive: this test runs the fake
// client. The lock is taken on the fake client's program file, read only.
class SteamStateLock {
 public:
  explicit SteamStateLock(bool exclusive) {
    fd_ = ::open(FAKE_STEAM, O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) throw std::runtime_error("the fake Steam program is missing");
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(4);
    while (::flock(fd_, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
      if (std::chrono::steady_clock::now() > until) throw std::runtime_error("the Steam state lock was not free");
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  ~SteamStateLock() { ::close(fd_); }
  SteamStateLock(const SteamStateLock&) = delete;
  SteamStateLock& operator=(const SteamStateLock&) = delete;

 private:
  int fd_ = -1;
};

// The Steam client's folder as it lies on a player's PC: the real folder
// in ~/.local/share/Steam and the link ~/.steam/steam to it.
struct FakeSteamTree {
  std::filesystem::path home, steam;

  explicit FakeSteamTree(const std::filesystem::path& home_folder, bool installed = true) : home(home_folder) {
    steam = home / ".local" / "share" / "Steam";
    std::filesystem::create_directories(steam / "userdata");
    std::filesystem::create_directories(home / ".steam");
    std::filesystem::create_directory_symlink(steam, home / ".steam" / "steam");
    if (installed) write_bytes(steam / "steam.sh", "#!/bin/sh\n");
  }
  std::filesystem::path account(const std::string& id) const {
    std::filesystem::create_directories(steam / "userdata" / id);
    return steam / "userdata" / id;
  }
  std::filesystem::path list(const std::string& id) const {
    return steam / "userdata" / id / "config" / "shortcuts.vdf";
  }
  // The backups beside an account's list.
  std::vector<std::filesystem::path> backups(const std::string& id) const {
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(list(id).parent_path(), ec)) {
      if (e.path().filename().string().starts_with("shortcuts.vdf.kbt-")) out.push_back(e.path());
    }
    return out;
  }
};

// A copy of our small sleeping program under `name` in `folder`, running
// until the object goes (or a minute has passed).
class RunningProgram {
 public:
  RunningProgram(const std::filesystem::path& folder, const std::string& name) {
    std::filesystem::create_directories(folder);
    const std::filesystem::path program = folder / name;
    std::filesystem::copy_file(FAKE_STEAM, program, std::filesystem::copy_options::overwrite_existing);
    const std::filesystem::path ready = folder / (name + ".ready");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::execl(program.c_str(), program.c_str(), "60", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!std::filesystem::exists(ready) && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ~RunningProgram() {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

 private:
  pid_t pid_ = -1;
};

}  // namespace brusk::app::testing_support
