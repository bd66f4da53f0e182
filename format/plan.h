#pragma once
// The body of start-plan.signed: what one game start runs, its reader and
// the launcher's own rules for it.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brusk::format {

enum class ValueOf : std::uint8_t { server_address, account_name };
enum class SettingTarget : std::uint8_t { both, game };

struct AccountStep {
  std::string program;
  std::vector<std::string> args;
  std::string login_file;

  bool operator==(const AccountStep&) const = default;
};

struct ServerStep {
  std::string program;
  std::vector<std::string> args;
  std::uint16_t ready_port = 0;
  std::uint32_t ready_timeout_sec = 0;
  std::string stdout_path;  // JSON key "stdout"
  std::string stderr_path;  // JSON key "stderr"

  bool operator==(const ServerStep&) const = default;
};

struct GameStep {
  std::string program;
  std::vector<std::string> args;
  std::string stdout_path;  // JSON key "stdout"
  std::string stderr_path;  // JSON key "stderr"
  std::string loaded_line;
  std::optional<std::string> refused_marker;

  bool operator==(const GameStep&) const = default;
};

struct Setting {
  std::string name;
  std::optional<std::string> text;
  std::optional<std::string> path;
  std::optional<ValueOf> value_of;
  std::optional<bool> remove;  // an explicit false is kept: the checks refuse it
  std::optional<std::string> only_if_exists;
  SettingTarget to = SettingTarget::both;

  bool operator==(const Setting&) const = default;
};

struct StartPlan {
  std::uint32_t format = 0;
  std::string work_dir;
  std::optional<AccountStep> account;
  ServerStep server;
  GameStep game;
  std::optional<std::string> data_archive;
  std::vector<std::string> hold_folders;
  std::vector<Setting> settings;

  bool operator==(const StartPlan&) const = default;
};

// Reads a plan body; every fault is "the start plan is not understood ({})".
std::expected<StartPlan, std::string> read_start_plan(std::string_view body);

// Reads the body and holds it to the launcher's rules, in their fixed order;
// the first broken rule is the answer.
std::expected<StartPlan, std::string> parse_start_plan(std::string_view body);

std::expected<void, std::string> check_plan_program(std::string_view label, std::string_view path);
std::expected<void, std::string> check_plan_args(std::string_view label, const std::vector<std::string>& args);
std::expected<void, std::string> check_plan_log(std::string_view label, std::string_view work_dir,
                                                std::string_view path);
bool is_allowed_setting_name(std::string_view name);
// The name without control characters, cut after 64 characters.
std::string setting_name_excerpt(std::string_view name);

}  // namespace brusk::format
