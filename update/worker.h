#pragma once
// The body of the thread "launcher-update": one update job from start to
// end, reported on the job's channel and in the activity log.
#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "package/keys.h"
#include "update/channel.h"
#include "update/selfupdate.h"
#include "update/stop.h"
#include "update/types.h"

namespace brusk::update {

struct JobInput {
  UpdateJob job = UpdateJob::Check;
  bool game_folder_known = false;
  std::optional<UpdateOffer> offer;  // none for Check
  std::filesystem::path folder;      // the game folder, else the install folder
  std::string feed_address;
  std::vector<package::TrustedKey> keys;
  bool local_feed = false;
  std::shared_ptr<StopSwitch> stop = std::make_shared<StopSwitch>();
};

// What the job learns of the process it runs in; tests give their own.
struct WorkerEnvironment {
  std::filesystem::path launcher_folder;
  std::optional<std::filesystem::path> running_program;
  std::vector<std::string> own_arguments;  // the program path first
  bool runs_from_launcher_folder = false;
  bool network_blocked = false;
  SelfUpdateTiming timing;
};
WorkerEnvironment process_worker_environment();

void update_worker(const JobInput& input, const UpdateChannel::Sender& sender, const WorkerEnvironment& env);

void send_update_progress(const UpdateChannel::Sender& sender, UpdateStage stage, std::uint64_t done,
                          std::uint64_t total);

// The launcher's own command line (/proc/self/cmdline), program path first.
std::vector<std::string> process_arguments();

}  // namespace brusk::update
