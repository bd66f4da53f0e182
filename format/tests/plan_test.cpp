/*
 * Tests the start-plan reader and the launcher's checks on it. Each case starts from typical_plan,
 * changes one thing and dumps it. The tree is an ordered_json, kept in insertion order, so reader
 * faults with line and column, and rule breaks, can be compared as exact strings. outcome runs
 * parse_start_plan with every check, while not_understood runs only read_start_plan.
 */
#include <functional>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "format/plan.h"

namespace brusk::format {
namespace {

using Json = nlohmann::ordered_json;

// A plan that passes every check. Each table row below breaks or stretches exactly one of its
// rules.
Json typical_plan() {
  return Json::parse(R"({
    "format": 1,
    "work_dir": "game",
    "account": {"program": "bin/brusk-server.exe", "args": ["new-player"], "login_file": "login.txt"},
    "server": {"program": "bin/brusk-server.exe", "args": [], "ready_port": 3725, "ready_timeout_sec": 30,
               "stdout": "game/server-log.txt", "stderr": "game/server-errors.txt"},
    "game": {"program": "bin/KalumBruskThandrels.exe", "stdout": "game/KalumBruskThandrels-log.txt",
             "stderr": "game/KalumBruskThandrels-errors.txt", "loaded_line": "loading screen: cleared",
             "refused_marker": "KBT_ORIGINAL_DATA_REFUSED:"},
    "data_archive": "brusk/own-data.bruskpack",
    "hold_folders": ["brusk"],
    "settings": [
      {"name": "BRUSK_HOST", "value_of": "server_address", "to": "game"},
      {"name": "BRUSK_CHAR", "value_of": "account_name", "to": "game"},
      {"name": "BRUSK_DATA", "remove": true},
      {"name": "BRUSK_OWN_CONTENT", "text": "1", "only_if_exists": "bin/own-content/marker.txt"}
    ]
  })");
}

std::string outcome(const Json& plan) {
  auto parsed = parse_start_plan(plan.dump());
  return parsed ? "ok" : parsed.error();
}

std::string outcome_of(std::function<void(Json&)> change) {
  Json plan = typical_plan();
  change(plan);
  return outcome(plan);
}

std::string not_understood(std::string_view body) {
  auto r = read_start_plan(body);
  return r ? "ok" : r.error();
}

TEST(StartPlanReader, ReadsTheTypicalPlan) {
  // dump(2) indents the body to show that whitespace does not change the reading. Absent game args
  // read as an empty list, and an absent to reads as both.
  auto plan = parse_start_plan(typical_plan().dump(2));
  ASSERT_TRUE(plan) << plan.error();
  EXPECT_EQ(plan->server.ready_port, 3725);
  ASSERT_TRUE(plan->account);
  EXPECT_EQ(plan->account->args, std::vector<std::string>{"new-player"});
  EXPECT_EQ(plan->settings[0].to, SettingTarget::game);
  EXPECT_EQ(plan->settings[0].value_of, ValueOf::server_address);
  EXPECT_EQ(plan->settings[2].remove, true);
  EXPECT_EQ(plan->settings[3].to, SettingTarget::both);
  EXPECT_TRUE(plan->game.args.empty());

  Json minimal = typical_plan();
  // Without the optional keys the body still reads: account and data_archive become empty
  // optionals, and both lists become empty.
  for (const char* key : {"account", "data_archive", "hold_folders", "settings"}) minimal.erase(key);
  auto read = read_start_plan(minimal.dump());
  ASSERT_TRUE(read) << read.error();
  EXPECT_FALSE(read->account);
  EXPECT_FALSE(read->data_archive);
  EXPECT_TRUE(read->hold_folders.empty() && read->settings.empty());
}

TEST(StartPlanReader, FaultsWithTheirPlaces) {
  const std::string plan_keys =
      "one of `format`, `work_dir`, `account`, `server`, `game`, `data_archive`, `hold_folders`, `settings`";
  // The rows show the reader's order. An empty body ends at column 0. A byte-order mark is not
  // skipped here, unlike in the policy reader. A missing field is reported at its closing brace
  // before trailing text is seen. Key names match case-sensitively. A repeated key is reported as
  // a duplicate only when its first value read without fault.
  const std::pair<std::string, std::string> cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {" \n\t", "EOF while parsing a value at line 2 column 1"},
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {"{} x", "missing field `format` at line 1 column 2"},
      {R"({"Game": 1})", "unknown field `Game`, expected " + plan_keys + " at line 1 column 7"},
      {R"({"game": 1, "game": 2})", "invalid type: integer `1`, expected struct GameStep at line 1 column 10"},
      {R"({"game": {}, "game": 2})", "missing field `program` at line 1 column 11"},
      {R"({"format": 1, "format": 1})", "duplicate field `format` at line 1 column 22"},
      {R"({"format": "1"})", "invalid type: string \"1\", expected u32 at line 1 column 14"},
      {"{\"format\": 1,\n \"hold_folders\": null}", "invalid type: null, expected a sequence at line 2 column 21"},
  };
  for (const auto& [body, description] : cases) {
    EXPECT_EQ(not_understood(body), fmt::format("the start plan is not understood ({})", description)) << body;
  }

  EXPECT_EQ(not_understood(typical_plan().dump() + " x"),
            "the start plan is not understood (trailing characters at line 1 column " +
                std::to_string(typical_plan().dump().size() + 2) + ")");

  // Cuts the message at " at line" so the rows do not depend on where the dump places the field.
  auto field_fault = [&](std::function<void(Json&)> change) {
    Json plan = typical_plan();
    change(plan);
    std::string e = not_understood(plan.dump());
    return e.substr(0, e.find(" at line"));
  };
  const std::string head = "the start plan is not understood (";
  EXPECT_EQ(field_fault([](Json& p) { p["game"]["Program"] = "x"; }),
            head + "unknown field `Program`, expected one of `program`, `args`, `stdout`, `stderr`, `loaded_line`, "
                   "`refused_marker`");
  EXPECT_EQ(field_fault([](Json& p) { p["server"].erase("ready_port"); }), head + "missing field `ready_port`");
  // ready_port is read as u16, so 70000 and -1 are invalid values while 3.5 is the wrong type.
  EXPECT_EQ(field_fault([](Json& p) { p["server"]["ready_port"] = 70000; }),
            head + "invalid value: integer `70000`, expected u16");
  EXPECT_EQ(field_fault([](Json& p) { p["server"]["ready_port"] = -1; }),
            head + "invalid value: integer `-1`, expected u16");
  EXPECT_EQ(field_fault([](Json& p) { p["server"]["ready_port"] = 3.5; }),
            head + "invalid type: floating point `3.5`, expected u16");
  EXPECT_EQ(field_fault([](Json& p) { p["format"] = "1"; }), head + "invalid type: string \"1\", expected u32");
  EXPECT_EQ(field_fault([](Json& p) { p["settings"][0]["to"] = "all"; }),
            head + "unknown variant `all`, expected `both` or `game`");
  EXPECT_EQ(field_fault([](Json& p) { p["settings"][0]["value_of"] = "nothing"; }),
            head + "unknown variant `nothing`, expected `server_address` or `account_name`");
  // to has a default but is not optional, so null is refused here. Null on an optional field
  // counts as absent.
  EXPECT_EQ(field_fault([](Json& p) { p["settings"][0]["to"] = nullptr; }),
            head + "invalid type: null, expected enum SettingTarget");

  // Null where the table allows it counts as absent.
  Json plan = typical_plan();
  plan["account"] = nullptr;
  plan["settings"][2]["remove"] = nullptr;
  plan["settings"][2]["text"] = "x";
  // An enumeration also reads in the one-key object form.
  plan["settings"][0]["to"] = Json::parse(R"({"game": null})");
  auto read = read_start_plan(plan.dump());
  ASSERT_TRUE(read) << read.error();
  EXPECT_FALSE(read->account);
  EXPECT_FALSE(read->settings[2].remove);
  EXPECT_EQ(read->settings[0].to, SettingTarget::game);
  // The reader keeps an explicit false, and the checks count it as a value. With text also set,
  // the setting then has two values.
  plan["settings"][2]["remove"] = false;
  read = read_start_plan(plan.dump());
  ASSERT_TRUE(read);
  EXPECT_EQ(read->settings[2].remove, false);
  EXPECT_EQ(outcome(plan), "the setting 'BRUSK_DATA' needs exactly one value");
}

TEST(StartPlanChecks, Table) {
  using Change = std::function<void(Json&)>;
  const std::string bin_rule = ": only programs inside the package's bin folder may be started";
  const std::string log_rule = ": logs must be .txt files directly in the working folder";
  // Format must be 1. A work_dir with a trailing slash is ambiguous. Programs are matched under
  // bin without case and at any depth, but bin/.exe, bin/x.bat and game/bin fail. There may be at
  // most 16 arguments of at most 256 characters each; spaces are allowed, tabs and double quotes
  // are not. The ready port must not be 0, and the time limit runs from 1 to 120 seconds.
  const std::pair<Change, std::string> cases[] = {
      {[](Json& p) { p["format"] = 0; }, "start plan format 0 needs a newer launcher"},
      {[](Json& p) { p["format"] = 2; }, "start plan format 2 needs a newer launcher"},
      {[](Json& p) { p["work_dir"] = "game/"; }, "working folder: ambiguous package path 'game/'"},
      {[](Json& p) { p["server"]["program"] = "BIN/BRUSK-SERVER.EXE"; }, "ok"},
      {[](Json& p) { p["server"]["program"] = "bin/tools/x.exe"; }, "ok"},
      {[](Json& p) { p["server"]["program"] = "bin/.exe"; }, "server program" + bin_rule},
      {[](Json& p) { p["game"]["program"] = "game/bin/x.exe"; }, "game program" + bin_rule},
      {[](Json& p) { p["account"]["program"] = "bin/x.bat"; }, "account program" + bin_rule},
      {[](Json& p) { p["server"]["args"] = Json(std::vector<std::string>(16, "a")); }, "ok"},
      {[](Json& p) { p["server"]["args"] = Json(std::vector<std::string>(17, "a")); },
       "server program: unsupported program arguments"},
      {[](Json& p) { p["game"]["args"] = {std::string(256, 'a'), "a b"}; }, "ok"},
      {[](Json& p) { p["game"]["args"] = {std::string(257, 'a')}; }, "game program: unsupported program arguments"},
      {[](Json& p) { p["game"]["args"] = {"a\tb"}; }, "game program: unsupported program arguments"},
      {[](Json& p) { p["game"]["args"] = {"a\"b"}; }, "game program: unsupported program arguments"},
      {[](Json& p) { p["server"]["ready_port"] = 0; }, "server: unsupported ready port or time limit"},
      {[](Json& p) { p["server"]["ready_timeout_sec"] = 0; }, "server: unsupported ready port or time limit"},
      {[](Json& p) { p["server"]["ready_timeout_sec"] = 121; }, "server: unsupported ready port or time limit"},
      {[](Json& p) { p["server"]["ready_timeout_sec"] = 1; }, "ok"},
      {[](Json& p) { p["server"]["ready_timeout_sec"] = 120; }, "ok"},
      {[](Json& p) { p["server"]["stdout"] = "game/logs/x.txt"; }, "server log" + log_rule},
      {[](Json& p) { p["server"]["stdout"] = "game"; }, "server log" + log_rule},
      {[](Json& p) { p["server"]["stdout"] = "Game/x.txt"; }, "server log" + log_rule},
      {[](Json& p) { p["server"]["stdout"] = "other/x.txt"; }, "server log" + log_rule},
      {[](Json& p) { p["game"]["stderr"] = "game/x.log"; }, "game log" + log_rule},
      {[](Json& p) { p["game"]["stderr"] = "game/x.TXT"; }, "ok"},
      {[](Json& p) { p["server"]["stderr"] = "game/Launcher-Log.txt"; },
       "server log: that file name belongs to the launcher"},
      {[](Json& p) { p["game"]["stdout"] = "game/login.txt"; }, "game log: that file name belongs to the launcher"},
      {[](Json& p) { p["game"]["stdout"] = "game/SETTINGS.TXT"; }, "game log: that file name belongs to the launcher"},
      {[](Json& p) { p["game"]["stdout"] = "game/startup-status.txt"; },
       "game log: that file name belongs to the launcher"},
      {[](Json& p) {
         // Logs must sit directly in the working folder, whose name is matched with case, so
         // Game/x.txt fails. The .txt ending is matched without case. Launcher file names are
         // refused whatever their case.
         p["server"]["stdout"] = "game/a.txt";
         // The two logs differ only in case, which counts as the same file.
         p["game"]["stderr"] = "game/A.TXT";
       },
       "every program log needs its own file"},
      {[](Json& p) { p["game"]["loaded_line"] = "   "; }, "game: unsupported loading-finished line"},
      {[](Json& p) { p["game"]["loaded_line"] = std::string(200, 'x'); }, "ok"},
      {[](Json& p) { p["game"]["loaded_line"] = std::string(201, 'x'); }, "game: unsupported loading-finished line"},
      {[](Json& p) { p["game"]["refused_marker"] = ""; }, "game: unsupported refusal marker"},
      {[](Json& p) { p["game"].erase("refused_marker"); }, "ok"},
      {[](Json& p) { p["data_archive"] = "/x"; }, "data archive: invalid package path '/x'"},
      {[](Json& p) { p["hold_folders"] = Json(std::vector<std::string>(16, "brusk")); }, "ok"},
      {[](Json& p) { p["hold_folders"] = Json(std::vector<std::string>(17, "..")); }, "too many held folders"},
      {[](Json& p) { p["hold_folders"] = {"a/../b"}; }, "held folder: ambiguous package path 'a/../b'"},
      {[](Json& p) {
         // Rows above: a blank or over-200-character loaded line fails, and an empty refusal
         // marker fails though an absent one passes. Sixteen identical held folders pass, while
         // seventeen fail as too many before their ".." is checked. Here, eleven settings are
         // refused as too many before their names, all x, are checked.
         p["settings"] = Json::array();
         for (int i = 0; i < 11; ++i) p["settings"].push_back({{"name", "x"}});
       },
       "too many settings"},
      {[](Json& p) { p["settings"][0]["name"] = "brusk_data"; },
       "the setting 'brusk_data' is not on the launcher's allowed list"},
      {[](Json& p) { p["settings"][0]["name"] = "A\tB" + std::string(70, 'c'); },
       "the setting 'AB" + std::string(62, 'c') + "' is not on the launcher's allowed list"},
      {[](Json& p) {
         // Rows above: names match case-sensitively, and a long name is shown without its tab and
         // cut to 64 characters, AB plus 62 c. This row refuses two settings with one name even
         // though their values differ.
         p["settings"][0] = {{"name", "BRUSK_SAVES"}, {"text", "a"}};
         p["settings"][1] = {{"name", "BRUSK_SAVES"}, {"text", "b"}};
       },
       "the setting 'BRUSK_SAVES' is given twice"},
      {[](Json& p) { p["settings"][3]["path"] = "a"; }, "the setting 'BRUSK_OWN_CONTENT' needs exactly one value"},
      {[](Json& p) { p["settings"][3].erase("text"); }, "the setting 'BRUSK_OWN_CONTENT' needs exactly one value"},
      {[](Json& p) { p["settings"][2]["text"] = "a"; }, "the setting 'BRUSK_DATA' needs exactly one value"},
      {[](Json& p) { p["settings"][3]["text"] = std::string(256, 'a'); }, "ok"},
      {[](Json& p) { p["settings"][3]["text"] = ""; }, "ok"},
      {[](Json& p) { p["settings"][3]["text"] = std::string(257, 'a'); },
       "the setting 'BRUSK_OWN_CONTENT' has an unsupported value"},
      {[](Json& p) { p["settings"][3]["text"] = "a\nb"; }, "the setting 'BRUSK_OWN_CONTENT' has an unsupported value"},
      {[](Json& p) { p["settings"][3]["only_if_exists"] = "a//b"; },
       "setting 'BRUSK_OWN_CONTENT': ambiguous package path 'a//b'"},
      {[](Json& p) { p["account"]["login_file"] = "LOGIN.TXT"; }, "ok"},
      {[](Json& p) { p["account"]["login_file"] = "sub/login.txt"; },
       "login file: must be a .txt file in the game folder"},
      {[](Json& p) { p["account"]["login_file"] = "login.dat"; }, "login file: must be a .txt file in the game folder"},
      {[](Json& p) {
         // Rows above: a setting needs exactly one value. Its text may be empty or up to 256
         // characters with no line break. The login file is matched without case but must be a
         // bare .txt name. This row shows that a plan without account is accepted and that 1 is an
         // accepted ready port.
         p.erase("account");
         p["server"]["ready_port"] = 1;
       },
       "ok"},
  };
  // The row index is printed on failure because a lambda cannot be printed.
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(outcome_of(cases[i].first), cases[i].second) << i;
}

}  // namespace
}  // namespace brusk::format
