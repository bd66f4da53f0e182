#pragma once
// package-policy.json: which package-relative paths may be package files.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace brusk::format {

struct Rule {
  std::string prefix;
  std::vector<std::string> extensions;  // each with its leading "."
  std::vector<std::string> files;       // relative to the prefix

  bool operator==(const Rule&) const = default;
};

struct Policy {
  std::uint32_t schema_version = 1;
  std::vector<std::string> root_files;
  std::vector<Rule> rules;
  std::vector<std::string> excluded_names;
  std::vector<std::string> notice_names;
  std::vector<std::string> required_paths;
  std::vector<std::string> required_worlds;

  bool operator==(const Policy&) const = default;
};

// The file's bytes, a leading byte-order mark allowed. Errors: "the package
// policy is not understood ({})" and "the package policy has an unknown
// format".
std::expected<Policy, std::string> read_package_policy(std::string_view bytes);

// True when the (checked) package-relative path may be a package file.
bool policy_allows_path(const Policy& policy, std::string_view path);

}  // namespace brusk::format
