#pragma once
// The developer self-update of a source checkout: the stage step records a
// completed build under its SHA-256, the apply step (run from that staged
// copy) waits for the development launcher to close, keeps a rollback copy,
// puts the build in its place and starts it.
#include <chrono>
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "platform/file_lock.h"

namespace brusk::update {

inline constexpr std::string_view kDevLauncherPath = "launcher/target/release/brusk-starter.exe";
inline constexpr std::string_view kDevUpdateFolder = "launcher/target/dev-update";

struct DevBuildRecord {
  std::string sha256;  // 64 lower-case hexadecimal digits
  std::uint64_t size = 0;
  std::string revision;  // 40 lower-case hexadecimal digits
  bool operator==(const DevBuildRecord&) const = default;
};

std::expected<std::filesystem::path, std::string> find_dev_checkout(const std::filesystem::path& folder);

struct DevLock {
  platform::FileLock lock;
};
std::expected<DevLock, std::string> prepare_dev_update_folder(const std::filesystem::path& checkout);

// Size and lower-case SHA-256 of a build.
std::expected<std::pair<std::uint64_t, std::string>, std::string> hash_local_build(const std::filesystem::path& file);

std::expected<std::filesystem::path, std::string> dev_update_file_path(const std::filesystem::path& checkout,
                                                                       const DevBuildRecord& record);
std::expected<std::filesystem::path, std::string> dev_update_exe_path(const std::filesystem::path& checkout,
                                                                      const DevBuildRecord& record);

std::string serialize_dev_build_record(const DevBuildRecord& record);
std::optional<DevBuildRecord> parse_dev_build_record(std::string_view bytes);

// The stage step: the record of the staged build, or the error text.
std::expected<DevBuildRecord, std::string> stage_dev_update(const std::filesystem::path& checkout,
                                                            const std::filesystem::path& build,
                                                            std::string_view sha256, std::string_view revision);

// What the worker sends to the window.
namespace dev_message {
struct Progress {
  float fraction = 0;
  std::string text;
};
struct Finished {
  std::optional<std::string> error;  // none: success
};
}  // namespace dev_message
using DevUpdateMessage = std::variant<dev_message::Progress, dev_message::Finished>;

struct DevUpdateTiming {
  std::chrono::milliseconds lock_wait{5000};
  std::chrono::milliseconds launcher_wait{20000};
  std::chrono::milliseconds poll{100};
  std::chrono::milliseconds start_pause{400};
};

struct DevWorkerInput {
  std::filesystem::path checkout;
  std::string sha256;  // as the command line wrote it
  std::vector<std::string> arguments;
  std::optional<std::filesystem::path> running_program;
  DevUpdateTiming timing;
};

// The worker's steps; every message goes through `send`.
void dev_update_worker(const DevWorkerInput& input, const std::function<void(DevUpdateMessage)>& send);

// The window's state without its drawing: the status line, the fraction, the
// error text, and whether the worker is done. The window calls update() once
// a frame and closes itself when it answers false.
class DevUpdateApp {
 public:
  explicit DevUpdateApp(DevWorkerInput input);
  ~DevUpdateApp();
  // Starts the worker; the window's creator calls it once the window is open.
  void start();
  DevUpdateApp(const DevUpdateApp&) = delete;
  DevUpdateApp& operator=(const DevUpdateApp&) = delete;

  // Drains the worker's messages; false once the window should close
  // (a success). A paused window (error shown) stays open for its Close.
  bool update();
  // What the repaint scheduler is asked for after each message.
  void set_repaint(std::function<void()> repaint);

  std::string status = "Preparing the launcher update";
  float fraction = 0;
  std::optional<std::string> error;
  bool finished = false;

 private:
  struct Channel {
    std::mutex lock;
    std::deque<DevUpdateMessage> queue;
    bool closed = false;
    std::function<void()> repaint;
  };
  DevWorkerInput input_;
  std::shared_ptr<Channel> channel_ = std::make_shared<Channel>();
  std::thread worker_;
};

// Opens the "Updating launcher" window around an app and runs it until it
// closes; false when the window cannot open.
using DevUpdateWindow = std::function<bool(DevUpdateApp& app)>;

// The apply step: checks the checkout and the identity, then runs the window.
std::expected<void, std::string> apply_dev_update(std::string_view checkout, std::string_view sha256,
                                                  const std::vector<std::string>& arguments,
                                                  const DevUpdateWindow& window,
                                                  const DevUpdateTiming& timing = {});

// The developer update steps as start-up meets them: nothing when the first
// argument names no step, else the exit code (0, or 1 after the message box).
std::optional<int> run_dev_update_step(const std::vector<std::string>& args, const DevUpdateWindow& window);

}  // namespace brusk::update
