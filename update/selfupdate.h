#pragma once
// Replacing the running launcher by a newer program: the old one is set
// aside, the new one started with "-after-update" and waited for until it
// confirms through "self-update-ok", or the old one is put back.
#include <chrono>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace brusk::update {

inline constexpr std::string_view kOldLauncherName = "brusk-launcher.old.exe";
inline constexpr std::string_view kSelfUpdateOkName = "self-update-ok";
inline constexpr std::string_view kAfterUpdateOption = "-after-update";

struct SelfUpdateTiming {
  std::chrono::milliseconds ready_limit{20000};
  std::chrono::milliseconds poll{200};
  int rollback_attempts = 25;
};

// true: the new launcher confirmed (ready); false: the old one is back in
// place (put back); or an error text.
using HandOver = std::expected<bool, std::string>;

HandOver self_update_launcher(const std::filesystem::path& running, const std::filesystem::path& replacement,
                              const std::vector<std::string>& arguments, const SelfUpdateTiming& timing = {});

HandOver launcher_rollback(const std::filesystem::path& running, const std::filesystem::path& old,
                           std::string_view reason, const SelfUpdateTiming& timing = {});

// Makes a program file runnable and flushes it to disk, so that a launcher
// renamed into place is whole after a power cut.
std::expected<void, std::string> make_program_ready(const std::filesystem::path& program);

// The launcher's own arguments for its successor: the program path and any
// "-after-update" left out.
std::vector<std::string> successor_arguments(const std::vector<std::string>& own_arguments);

}  // namespace brusk::update
