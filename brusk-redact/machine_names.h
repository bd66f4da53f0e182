#pragma once
// This PC's host and account names, and the name rules that the last step of
// redact_text applies to them.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "brusk-redact/privacy.h"

namespace brusk::redact {

inline constexpr std::string_view kHostLabel = "[redacted host]";
inline constexpr std::string_view kAccountLabel = "[redacted account]";

struct MachineNames {
  std::vector<std::string> host_names;
  std::vector<std::string> account_names;
  // Zero, one or two rules: the host rule first, then the account rule.
  std::vector<PrivacyRule> name_rules;
};

// The shared record for this process, collected from the environment (and
// the system's host name) on the first call and never rebuilt.
const MachineNames& machine_name_rules();

// Reads an environment variable: nothing when it is unset.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

// Collects the record from the given environment. Host names: COMPUTERNAME,
// HOSTNAME, then `system_host_name`; account names: USERNAME, USER, LOGNAME,
// then the last component of USERPROFILE and HOME.
MachineNames collect_machine_names(const EnvironmentLookup& environment,
                                   std::optional<std::string> system_host_name);

// Trims, drops names under three characters and common words, sorts longest
// first and drops neighbours equal without regard to ASCII case.
std::vector<std::string> clean_name_list(std::vector<std::string> names);

// A rule matching any of the names, in any case, where it is not part of a
// longer run of letters and digits; its replacement is `label`. A pattern the
// engine refuses stops the program ("escaped names").
PrivacyRule name_rule(const std::vector<std::string>& names, std::string_view label);

}  // namespace brusk::redact
