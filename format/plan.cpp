#include "format/plan.h"

#include <array>

#include <fmt/format.h>

#include "brusk-basics/strict_json.h"
#include "brusk-basics/text.h"
#include "format/json_fields.h"
#include "format/package_path.h"
#include "format/utf8.h"

namespace brusk::format {

using basics::JsonField;
using basics::JsonValue;
using basics::JsonWalk;

namespace {

constexpr auto refuse = basics::UnknownKeys::refuse;

constexpr std::array<JsonField, 8> plan_fields{{{"format", true},
                                                {"work_dir", true},
                                                {"account", false},
                                                {"server", true},
                                                {"game", true},
                                                {"data_archive", false},
                                                {"hold_folders", false},
                                                {"settings", false}}};
constexpr std::array<JsonField, 3> account_fields{{{"program", true}, {"args", false}, {"login_file", true}}};
constexpr std::array<JsonField, 6> server_fields{{{"program", true},
                                                  {"args", false},
                                                  {"ready_port", true},
                                                  {"ready_timeout_sec", true},
                                                  {"stdout", true},
                                                  {"stderr", true}}};
constexpr std::array<JsonField, 6> game_fields{{{"program", true},
                                                {"args", false},
                                                {"stdout", true},
                                                {"stderr", true},
                                                {"loaded_line", true},
                                                {"refused_marker", false}}};
constexpr std::array<JsonField, 7> setting_fields{{{"name", true},
                                                   {"text", false},
                                                   {"path", false},
                                                   {"value_of", false},
                                                   {"remove", false},
                                                   {"only_if_exists", false},
                                                   {"to", false}}};
constexpr std::array<std::string_view, 2> value_of_names{"server_address", "account_name"};
constexpr std::array<std::string_view, 2> target_names{"both", "game"};

// A value that may be null for "none". A value the text broke off in is
// still handed to the reader, which stops the walk.
bool given(const JsonValue& v) { return !v.is_null() || !v.complete; }

void read_text(JsonWalk& walk, const JsonValue& v, std::string& out) {
  if (auto s = walk.string(v)) out = std::move(*s);
}

void read_optional_text(JsonWalk& walk, const JsonValue& v, std::optional<std::string>& out) {
  if (given(v)) {
    if (auto s = walk.string(v)) out = std::move(*s);
  }
}

AccountStep read_account(JsonWalk& walk, const JsonValue& value) {
  AccountStep step;
  walk.record(value, "struct AccountStep", account_fields, [&](std::size_t field, const JsonValue& v) {
    if (field == 0) read_text(walk, v, step.program);
    if (field == 1) step.args = read_string_list(walk, v);
    if (field == 2) read_text(walk, v, step.login_file);
  }, refuse);
  return step;
}

ServerStep read_server(JsonWalk& walk, const JsonValue& value) {
  ServerStep step;
  walk.record(value, "struct ServerStep", server_fields, [&](std::size_t field, const JsonValue& v) {
    switch (field) {
      case 0: read_text(walk, v, step.program); break;
      case 1: step.args = read_string_list(walk, v); break;
      case 2:
        if (auto n = walk.unsigned_integer(v, 0xFFFF, "u16")) step.ready_port = static_cast<std::uint16_t>(*n);
        break;
      case 3:
        if (auto n = walk.unsigned_integer(v, 0xFFFFFFFFu, "u32"))
          step.ready_timeout_sec = static_cast<std::uint32_t>(*n);
        break;
      case 4: read_text(walk, v, step.stdout_path); break;
      case 5: read_text(walk, v, step.stderr_path); break;
    }
  }, refuse);
  return step;
}

GameStep read_game(JsonWalk& walk, const JsonValue& value) {
  GameStep step;
  walk.record(value, "struct GameStep", game_fields, [&](std::size_t field, const JsonValue& v) {
    switch (field) {
      case 0: read_text(walk, v, step.program); break;
      case 1: step.args = read_string_list(walk, v); break;
      case 2: read_text(walk, v, step.stdout_path); break;
      case 3: read_text(walk, v, step.stderr_path); break;
      case 4: read_text(walk, v, step.loaded_line); break;
      case 5: read_optional_text(walk, v, step.refused_marker); break;
    }
  }, refuse);
  return step;
}

Setting read_setting(JsonWalk& walk, const JsonValue& value) {
  Setting setting;
  walk.record(value, "struct Setting", setting_fields, [&](std::size_t field, const JsonValue& v) {
    switch (field) {
      case 0: read_text(walk, v, setting.name); break;
      case 1: read_optional_text(walk, v, setting.text); break;
      case 2: read_optional_text(walk, v, setting.path); break;
      case 3:
        if (given(v)) {
          if (auto index = walk.variant(v, "ValueOf", value_of_names))
            setting.value_of = *index == 0 ? ValueOf::server_address : ValueOf::account_name;
        }
        break;
      case 4:
        if (given(v)) setting.remove = walk.boolean(v);
        break;
      case 5: read_optional_text(walk, v, setting.only_if_exists); break;
      case 6:
        if (auto index = walk.variant(v, "SettingTarget", target_names))
          setting.to = *index == 0 ? SettingTarget::both : SettingTarget::game;
        break;
    }
  }, refuse);
  return setting;
}

}  // namespace

std::expected<StartPlan, std::string> read_start_plan(std::string_view body) {
  const basics::JsonDocument document = basics::read_json_document(body, {basics::ByteOrderMark::refuse, 128});
  JsonWalk walk(document);
  StartPlan plan;
  walk.record(walk.root(), "struct StartPlan", plan_fields, [&](std::size_t field, const JsonValue& v) {
    switch (field) {
      case 0:
        if (auto n = walk.unsigned_integer(v, 0xFFFFFFFFu, "u32")) plan.format = static_cast<std::uint32_t>(*n);
        break;
      case 1: read_text(walk, v, plan.work_dir); break;
      case 2:
        if (given(v)) plan.account = read_account(walk, v);
        break;
      case 3: plan.server = read_server(walk, v); break;
      case 4: plan.game = read_game(walk, v); break;
      case 5: read_optional_text(walk, v, plan.data_archive); break;
      case 6: plan.hold_folders = read_string_list(walk, v); break;
      case 7:
        walk.array(v, "a sequence", [&](const JsonValue& item) {
          Setting setting = read_setting(walk, item);
          if (walk.ok()) plan.settings.push_back(std::move(setting));
        });
        break;
    }
  }, refuse);
  if (auto error = walk.error()) {
    return std::unexpected(fmt::format("the start plan is not understood ({})", error->message()));
  }
  return plan;
}

namespace {

bool has_char_below_space(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0x20) return true;
  }
  return false;
}

std::expected<void, std::string> check_path_as(std::string_view lead, std::string_view path) {
  if (auto checked = check_package_path(path); !checked) {
    return std::unexpected(fmt::format("{}: {}", lead, checked.error()));
  }
  return {};
}

constexpr std::array<std::string_view, 10> allowed_settings{
    "BRUSK_DATA",     "BRUSK_HOST",        "BRUSK_CHAR",        "BRUSK_SAVES",         "PELLOCK_HOME",
    "BRUSK_OWN_DATA", "BRUSK_OWN_CONTENT", "BRUSK_NO_STOCK_UI", "PELLOCK_BRUSK_PATCH", "BRUSK_ORIGINAL_ONLY"};

constexpr std::array<std::string_view, 4> launcher_file_names{"login.txt", "settings.txt", "launcher-log.txt",
                                                              "startup-status.txt"};

}  // namespace

std::expected<void, std::string> check_plan_program(std::string_view label, std::string_view path) {
  if (auto checked = check_path_as(label, path); !checked) return checked;
  const std::string lower = ascii_lower(path);
  if (!lower.starts_with("bin/") || !lower.ends_with(".exe") || lower.size() < 9) {
    return std::unexpected(fmt::format("{}: only programs inside the package's bin folder may be started", label));
  }
  return {};
}

std::expected<void, std::string> check_plan_args(std::string_view label, const std::vector<std::string>& args) {
  bool bad = args.size() > 16;
  for (const std::string& arg : args) {
    if (arg.size() > 256 || has_char_below_space(arg) || arg.find('"') != std::string::npos) bad = true;
  }
  if (bad) return std::unexpected(fmt::format("{}: unsupported program arguments", label));
  return {};
}

std::expected<void, std::string> check_plan_log(std::string_view label, std::string_view work_dir,
                                                std::string_view path) {
  if (auto checked = check_path_as(label, path); !checked) return checked;
  const bool in_folder = path.size() > work_dir.size() + 1 && path.starts_with(work_dir) &&
                         path[work_dir.size()] == '/';
  const std::string_view name = in_folder ? path.substr(work_dir.size() + 1) : std::string_view();
  if (!in_folder || name.find('/') != std::string_view::npos || !ascii_lower(name).ends_with(".txt")) {
    return std::unexpected(fmt::format("{}: logs must be .txt files directly in the working folder", label));
  }
  for (std::string_view taken : launcher_file_names) {
    if (eq_name_ignore_case(name, taken)) {
      return std::unexpected(fmt::format("{}: that file name belongs to the launcher", label));
    }
  }
  return {};
}

bool is_allowed_setting_name(std::string_view name) {
  for (std::string_view allowed : allowed_settings) {
    if (name == allowed) return true;
  }
  return false;
}

std::string setting_name_excerpt(std::string_view name) {
  std::string out;
  std::size_t at = 0;
  std::size_t kept = 0;
  while (at < name.size() && kept < 64) {
    const std::size_t before = at;
    const char32_t c = next_code_point(name, at);
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) continue;
    out.append(name.substr(before, at - before));
    ++kept;
  }
  return out;
}

std::expected<StartPlan, std::string> parse_start_plan(std::string_view body) {
  auto read = read_start_plan(body);
  if (!read) return read;
  const StartPlan& plan = *read;
  using Fail = std::unexpected<std::string>;
  auto first = [](std::initializer_list<std::expected<void, std::string>> checks) -> std::optional<std::string> {
    for (const auto& c : checks) {
      if (!c) return c.error();
    }
    return std::nullopt;
  };

  if (plan.format != 1) return Fail(fmt::format("start plan format {} needs a newer launcher", plan.format));
  if (auto e = check_path_as("working folder", plan.work_dir); !e) return Fail(e.error());

  if (plan.account) {
    const AccountStep& account = *plan.account;
    if (auto e = check_plan_program("account program", account.program); !e) return Fail(e.error());
    if (auto e = check_plan_args("account program", account.args); !e) return Fail(e.error());
    if (auto e = check_path_as("login file", account.login_file); !e) return Fail(e.error());
    if (account.login_file.find('/') != std::string::npos || !ascii_lower(account.login_file).ends_with(".txt")) {
      return Fail(std::string("login file: must be a .txt file in the game folder"));
    }
  }

  if (auto e = check_plan_program("server program", plan.server.program); !e) return Fail(e.error());
  if (auto e = check_plan_args("server program", plan.server.args); !e) return Fail(e.error());
  if (plan.server.ready_port == 0 || plan.server.ready_timeout_sec < 1 || plan.server.ready_timeout_sec > 120) {
    return Fail(std::string("server: unsupported ready port or time limit"));
  }
  if (auto e = check_plan_log("server log", plan.work_dir, plan.server.stdout_path); !e) return Fail(e.error());
  if (auto e = check_plan_log("server log", plan.work_dir, plan.server.stderr_path); !e) return Fail(e.error());

  if (auto e = first({check_plan_program("game program", plan.game.program),
                      check_plan_args("game program", plan.game.args),
                      check_plan_log("game log", plan.work_dir, plan.game.stdout_path),
                      check_plan_log("game log", plan.work_dir, plan.game.stderr_path)})) {
    return Fail(*e);
  }

  const std::array<const std::string*, 4> logs{&plan.server.stdout_path, &plan.server.stderr_path,
                                               &plan.game.stdout_path, &plan.game.stderr_path};
  for (std::size_t i = 1; i < logs.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (eq_name_ignore_case(*logs[i], *logs[j])) return Fail(std::string("every program log needs its own file"));
    }
  }

  if (basics::trim_unicode_space(plan.game.loaded_line).empty() || plan.game.loaded_line.size() > 200) {
    return Fail(std::string("game: unsupported loading-finished line"));
  }
  if (plan.game.refused_marker && (plan.game.refused_marker->empty() || plan.game.refused_marker->size() > 200)) {
    return Fail(std::string("game: unsupported refusal marker"));
  }
  if (plan.data_archive) {
    if (auto e = check_path_as("data archive", *plan.data_archive); !e) return Fail(e.error());
  }
  if (plan.hold_folders.size() > 16) return Fail(std::string("too many held folders"));
  for (const std::string& folder : plan.hold_folders) {
    if (auto e = check_path_as("held folder", folder); !e) return Fail(e.error());
  }

  if (plan.settings.size() > 10) return Fail(std::string("too many settings"));
  for (std::size_t i = 0; i < plan.settings.size(); ++i) {
    const Setting& s = plan.settings[i];
    if (!is_allowed_setting_name(s.name)) {
      return Fail(fmt::format("the setting '{}' is not on the launcher's allowed list", setting_name_excerpt(s.name)));
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (plan.settings[j].name == s.name) return Fail(fmt::format("the setting '{}' is given twice", s.name));
    }
    const int values = (s.text ? 1 : 0) + (s.path ? 1 : 0) + (s.value_of ? 1 : 0) + (s.remove == true ? 1 : 0);
    if (s.remove == false || values != 1) {
      return Fail(fmt::format("the setting '{}' needs exactly one value", s.name));
    }
    if (s.text && (s.text->size() > 256 || has_char_below_space(*s.text))) {
      return Fail(fmt::format("the setting '{}' has an unsupported value", s.name));
    }
    if (s.path) {
      if (auto e = check_package_path(*s.path); !e) return Fail(fmt::format("setting '{}': {}", s.name, e.error()));
    }
    if (s.only_if_exists) {
      if (auto e = check_package_path(*s.only_if_exists); !e)
        return Fail(fmt::format("setting '{}': {}", s.name, e.error()));
    }
  }
  return read;
}

}  // namespace brusk::format
