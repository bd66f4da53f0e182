/*
 * Finds the plan a start follows. load_start_plan uses the built-in plan when the game folder has
 * no plan file. Otherwise it reads the file under a size cap, splits off its signature line and
 * parses the body only after one of the given keys verifies it. start_plan_signer_keys builds the
 * key list once per process from the build setting.
 */
#include "start/plan.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <cstdlib>

#include "brusk-basics/files.h"

#ifndef BRUSK_START_PLAN_SIGNERS
#define BRUSK_START_PLAN_SIGNERS ""
#endif

namespace brusk::start {

const std::vector<SignerKey>& start_plan_signer_keys() {
  // A static local is initialised once, even with concurrent callers. An unreadable setting gives
  // no build keys; every signed plan then fails the check in load_start_plan, while folders
  // without a plan still start.
  static const std::vector<SignerKey> keys = [] {
    auto parsed = parse_signer_keys(BRUSK_START_PLAN_SIGNERS);
    std::vector<SignerKey> out = parsed ? *parsed : std::vector<SignerKey>{};
#ifdef BRUSK_TEST_PLAN_SIGNERS_FROM_ENV
    // Test builds only (never one that trusts the publisher's keys): tests
    // run the real launcher on plans signed with keys of their own.
    if (const char* extra = std::getenv("BRUSK_TEST_START_PLAN_SIGNERS"); extra != nullptr) {
      // Test keys are appended after the build's keys; an unreadable variable adds none.
      if (auto test_keys = parse_signer_keys(extra)) out.insert(out.end(), test_keys->begin(), test_keys->end());
    }
#endif
    return out;
  }();
  return keys;
}

std::string_view built_in_plan_text() {
  // A literal with static storage, so the returned view stays valid.
  return R"({
  "format": 1,
  "work_dir": "game",
  "account": {"program": "bin/brusk-server.exe", "args": ["new-player"], "login_file": "login.txt"},
  "server": {"program": "bin/brusk-server.exe", "args": [], "ready_port": 3725, "ready_timeout_sec": 30,
             "stdout": "game/server-log.txt", "stderr": "game/server-errors.txt"},
  "game": {"program": "bin/KalumBruskThandrels.exe", "args": [],
           "stdout": "game/KalumBruskThandrels-log.txt", "stderr": "game/KalumBruskThandrels-errors.txt",
           "loaded_line": "loading screen: cleared", "refused_marker": "KBT_ORIGINAL_DATA_REFUSED:"},
  "data_archive": "brusk/own-data.bruskpack",
  "hold_folders": ["brusk"],
  "settings": [
    {"name": "BRUSK_HOST", "value_of": "server_address", "to": "game"},
    {"name": "BRUSK_CHAR", "value_of": "account_name", "to": "game"},
    {"name": "BRUSK_DATA", "remove": true},
    {"name": "BRUSK_OWN_CONTENT", "text": "1", "only_if_exists": "bin/own-content/index"}
  ]
}
)";
}

std::expected<format::StartPlan, std::string> load_start_plan(const std::filesystem::path& game_folder,
                                                              const std::vector<SignerKey>& keys) {
  const auto path = game_folder / kStartPlanFileName;
  struct stat st {};
  // lstat is used so a link is seen as one; only ENOENT falls back to the built-in plan, and any
  // other error refuses the start.
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return format::parse_start_plan(built_in_plan_text());
    return std::unexpected(fmt::format("the start plan could not be read ({})", basics::os_error_text(errno)));
  }
  if (S_ISLNK(st.st_mode)) return std::unexpected(std::string("the start plan is a link"));
  // The signature line is 137 bytes at most with its line break.
  const std::size_t cap = kStartPlanBodyCap + 256;
  auto text = basics::read_file_capped(path, cap);
  if (!text) {
    // A failed capped read is reported as too large when the size lstat saw exceeds the cap;
    // otherwise it is reported with the read error's text.
    if (static_cast<std::size_t>(st.st_size) > cap) return std::unexpected(std::string("the start plan is too large"));
    return std::unexpected(fmt::format("the start plan could not be read ({})", text.error().message()));
  }
  auto split = split_signed_plan(*text);
  if (!split) {
    if (split.error() == "too large") return std::unexpected(std::string("the start plan is too large"));
    return std::unexpected(std::string("the start plan's signature line is unreadable"));
  }
  bool trusted = false;
  // Once a key verifies, || skips the remaining checks; the body is parsed only when one did.
  for (const auto& key : keys) trusted = trusted || verify_ed25519(key, split->signature, split->body);
  if (!trusted) return std::unexpected(std::string("the start plan's signature is not trusted"));
  return format::parse_start_plan(split->body);
}

}  // namespace brusk::start
