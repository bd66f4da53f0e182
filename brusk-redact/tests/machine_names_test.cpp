#include "brusk-redact/machine_names.h"

#include <gtest/gtest.h>

#include <map>

namespace brusk::redact {
namespace {

using Env = std::map<std::string, std::string, std::less<>>;

MachineNames collect(const Env& env, std::optional<std::string> host = std::nullopt) {
  return collect_machine_names(
      [&](std::string_view name) -> std::optional<std::string> {
        auto it = env.find(name);
        if (it == env.end()) return std::nullopt;
        return it->second;
      },
      std::move(host));
}

TEST(MachineNames, ShortAndCommonNamesGiveNoRule) {
  const auto names = collect({{"USERNAME", "Al"}, {"USER", "Admin"}, {"USERPROFILE", "C:\\Users\\Guest\\"},
                              {"LOGNAME", " ADMINISTRATOR "}, {"HOME", "/root"}});
  EXPECT_TRUE(names.host_names.empty());
  EXPECT_TRUE(names.account_names.empty());
  EXPECT_TRUE(names.name_rules.empty());
  EXPECT_EQ(redact_text("Al Admin Guest", true, names.name_rules), "Al Admin Guest");
}

TEST(MachineNames, HostNamesEqualButForCaseAreOne) {
  const auto names = collect({{"COMPUTERNAME", "WORKSTATION-7"}, {"HOSTNAME", "workstation-7"}});
  EXPECT_EQ(names.host_names, std::vector<std::string>{"WORKSTATION-7"});
  ASSERT_EQ(names.name_rules.size(), 1u);
  EXPECT_EQ(redact_text("on workstation-7 and WORKSTATION-7", true, names.name_rules),
            "on [redacted host] and [redacted host]");
}

TEST(MachineNames, AccountNamesFromVariablesAndProfileFolders) {
  const auto names = collect({{"USERNAME", " Anna "}, {"USERPROFILE", "C:\\Users\\Anna\\"}, {"HOME", "/home/zoë//"},
                              {"USER", "\xFF" "bad"}},
                             "kbt-box");
  // Equal in bytes (the ë takes two), so in byte order.
  EXPECT_EQ(names.account_names, (std::vector<std::string>{"Anna", "zoë"}));
  EXPECT_EQ(names.host_names, std::vector<std::string>{"kbt-box"});
  ASSERT_EQ(names.name_rules.size(), 2u);
  EXPECT_EQ(names.name_rules[0].replacement, kHostLabel);
  EXPECT_EQ(names.name_rules[1].replacement, kAccountLabel);
  EXPECT_EQ(redact_text("Zoë on kbt-box, anna too", false, names.name_rules),
            "[redacted account] on [redacted host], [redacted account] too");
}

TEST(MachineNames, CleaningSortsLongestFirstAndDropsNeighbours) {
  EXPECT_EQ(clean_name_list({"Anna", "Annabel", "\u3000Bob\u00A0", "anna", "ANNA", "Ünal", "üNAL", "Us", "Öl"}),
            (std::vector<std::string>{"Annabel", "Ünal", "üNAL", "ANNA", "Bob"}));
  // Length counts bytes, so "Ünal" comes before "Anna"; of "ANNA", "Anna" and
  // "anna" the first in byte order stays; only ASCII letters compare without
  // case, so "Ünal" and "üNAL" both stay; "Öl" is two characters.
}

TEST(MachineNames, LongerNamesWinAndPatternCharactersAreLiteral) {
  const auto rule = name_rule(clean_name_list({"Anna", "Annabel", "j.doe+1"}), kAccountLabel);
  const std::vector<PrivacyRule> rules = {rule};
  EXPECT_EQ(redact_text("Annabel and Anna", true, rules), "[redacted account] and [redacted account]");
  EXPECT_EQ(redact_text("jxdoe+1 and j.doe+1", true, rules), "jxdoe+1 and [redacted account]");
}

TEST(MachineNames, TheProcessRecordIsBuiltOnce) {
  const MachineNames& first = machine_name_rules();
  EXPECT_EQ(&first, &machine_name_rules());
  EXPECT_LE(first.name_rules.size(), 2u);
}

}  // namespace
}  // namespace brusk::redact
