#pragma once
// The start plan of a game folder: start-plan.signed checked against the
// trusted signer keys, or the built-in plan when the folder has none.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "brusk-start/signed_plan.h"
#include "format/plan.h"

namespace brusk::start {

// The keys of this build (the BRUSK_START_PLAN_SIGNERS build setting).
// Cannot fail: a setting that does not read gives an empty list.
const std::vector<SignerKey>& start_plan_signer_keys();

// The plan a game folder without start-plan.signed runs.
std::string_view built_in_plan_text();

// Reads and checks the folder's plan. Failure texts: "the start plan is too
// large", "the start plan is a link", "the start plan could not be read
// ({})", "the start plan's signature line is unreadable", "the start plan's
// signature is not trusted", or the plan reader's own message.
std::expected<format::StartPlan, std::string> load_start_plan(const std::filesystem::path& game_folder,
                                                              const std::vector<SignerKey>& keys);

}  // namespace brusk::start
