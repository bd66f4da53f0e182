#pragma once
// The records that the update jobs, the install steps and the window's
// manager pass between them.
#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "update/notice.h"

namespace brusk::update {

// One update job; the byte values are what the window stores.
enum class UpdateJob : std::uint8_t { Check = 0, Install = 1, CheckFiles = 2, UpdateLauncher = 3 };

// Stage of a job's progress; any other value means the job is getting ready.
enum class UpdateStage : std::uint8_t {
  CheckingFiles = 0,
  Downloading = 1,
  Unpacking = 2,
  Installing = 3,
  NoProgress = 255,
};

struct UpdateProgress {
  std::uint64_t done = 0;
  std::uint64_t total = 0;  // bytes for downloads, files for the other stages
  UpdateStage stage = UpdateStage::NoProgress;
  bool operator==(const UpdateProgress&) const = default;
};

// Where the download, unpack, apply and check steps report their progress.
using ProgressSink = std::function<void(UpdateStage stage, std::uint64_t done, std::uint64_t total)>;

enum class FilesState : std::int8_t { Unknown = -1, AllPresent = 0, SomeMissing = 1, NoSignedList = 2 };

// What a successful update check offers.
struct UpdateOffer {
  Current current;
  bool game_update_needed = false;
  bool launcher_too_old = false;
  bool newer_launcher = false;
  bool operator==(const UpdateOffer&) const = default;
};

// The result of an install, an update or a repair.
struct UpdateSummary {
  std::string version;
  std::uint64_t replaced = 0;
  std::uint64_t retired = 0;
  std::vector<std::string> notes;
  bool put_right_first = false;
  bool operator==(const UpdateSummary&) const = default;
};

// What the update thread sends on its job's channel.
namespace message {
struct Checked {
  std::variant<UpdateOffer, std::string> outcome;  // the offer, or the failure text
  // No game folder was known, and the install folder holds a complete
  // install (one whose end was cut off before the window heard of it): the
  // window takes it as its game folder.
  bool install_found = false;
};
struct FilesChecked {
  FilesState state = FilesState::Unknown;
  std::uint64_t count = 0;
};
struct Progress {
  UpdateProgress progress;
};
struct Finished {
  bool failed = false;
  std::string text;
};
struct Exit {};
}  // namespace message

using UpdateMessage =
    std::variant<message::Checked, message::FilesChecked, message::Progress, message::Finished, message::Exit>;

}  // namespace brusk::update
