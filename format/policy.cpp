/*
 * Reads package-policy.json into a Policy and decides from it whether a package-relative path may
 * be a package file. read_package_policy walks the document with one JsonWalk. Callbacks keyed by
 * field index fill the Policy, and read_rule is the nested reader for each entry of "rules". The
 * walk keeps the fault it meets, so a policy is returned only when the walk reports none and the
 * schema is 1. policy_allows_path then works on the read Policy alone, and listed does every
 * case-insensitive list lookup.
 */
#include "format/policy.h"

#include <array>

#include <fmt/format.h>

#include "brusk-basics/strict_json.h"
#include "format/json_fields.h"
#include "format/package_path.h"

namespace brusk::format {

using basics::JsonField;
using basics::JsonValue;
using basics::JsonWalk;

namespace {

// Each entry pairs a JSON key with whether it is required, as the "missing field" tests show. Its
// position in the array is the field number the record callback switches on, so reordering an
// array means reordering its switch.
constexpr std::array<JsonField, 3> rule_fields{{{"prefix", true}, {"extensions", false}, {"files", false}}};
constexpr std::array<JsonField, 7> policy_fields{{{"schemaVersion", true},
                                                  {"rootFiles", false},
                                                  {"rules", false},
                                                  {"excludedNames", false},
                                                  {"noticeNames", false},
                                                  {"requiredPaths", false},
                                                  {"requiredWorlds", false}}};

Rule read_rule(JsonWalk& walk, const JsonValue& value) {
  Rule rule;
  // Unknown keys are refused. The Rule is returned even after a fault, so the caller tests
  // walk.ok() before keeping it.
  walk.record(
      value, "struct Rule", rule_fields,
      [&](std::size_t field, const JsonValue& v) {
        switch (field) {
          case 0:
            if (auto s = walk.string(v)) rule.prefix = *s;
            break;
          case 1:
            rule.extensions = read_string_list(walk, v);
            break;
          case 2:
            rule.files = read_string_list(walk, v);
            break;
        }
      },
      basics::UnknownKeys::refuse, true);
  return rule;
}

}  // namespace

std::expected<Policy, std::string> read_package_policy(std::string_view bytes) {
  const basics::JsonDocument document = basics::read_json_document(bytes, {basics::ByteOrderMark::skip, 128});
  JsonWalk walk(document);
  Policy policy;
  std::uint64_t schema = 0;
  walk.record(
      walk.root(), "struct Policy", policy_fields,
      [&](std::size_t field, const JsonValue& v) {
        switch (field) {
          case 0:
            // The bound and the "u32" name produce the "expected u32" wording for a wrong value.
            // schema stays 0 unless a value is read.
            if (auto n = walk.unsigned_integer(v, 0xFFFFFFFFu, "u32")) schema = *n;
            break;
          case 1:
            policy.root_files = read_string_list(walk, v);
            break;
          case 2:
            walk.array(v, "a sequence", [&](const JsonValue& item) {
              Rule rule = read_rule(walk, item);
              if (walk.ok()) policy.rules.push_back(std::move(rule));
            });
            break;
          case 3:
            policy.excluded_names = read_string_list(walk, v);
            break;
          case 4:
            policy.notice_names = read_string_list(walk, v);
            break;
          case 5:
            policy.required_paths = read_string_list(walk, v);
            break;
          case 6:
            policy.required_worlds = read_string_list(walk, v);
            break;
        }
      },
      basics::UnknownKeys::refuse, true);
  // The walk's fault is tested first, so a body that both breaks the syntax and names another
  // schema is reported as not understood.
  if (auto error = walk.error()) {
    return std::unexpected(fmt::format("the package policy is not understood ({})", error->message()));
  }
  if (schema != 1) return std::unexpected(std::string("the package policy has an unknown format"));
  policy.schema_version = 1;
  return policy;
}

namespace {

bool listed(const std::vector<std::string>& list, std::string_view name) {
  for (const std::string& entry : list) {
    if (eq_name_ignore_case(entry, name)) return true;
  }
  return false;
}

}  // namespace

bool policy_allows_path(const Policy& policy, std::string_view path) {
  // Player-owned paths are refused before any list is asked. A path without a slash is judged by
  // rootFiles alone, e.g. "VERSION.TXT" matches "version.txt".
  if (is_player_own_path(path)) return false;
  if (path.find('/') == std::string_view::npos) return listed(policy.root_files, path);
  const Rule* rule = nullptr;
  // The first matching rule in list order decides alone: with "game/" listed before "game/bin/",
  // "game/bin/y.exe" is refused without "game/bin/" ever being tried.
  for (const Rule& r : policy.rules) {
    // A prefix that ends inside a multi-byte character is no prefix: the
    // byte after it would be a continuation byte.
    if (r.prefix.size() <= path.size() && eq_name_ignore_case(r.prefix, path.substr(0, r.prefix.size())) &&
        !(r.prefix.size() < path.size() && (static_cast<unsigned char>(path[r.prefix.size()]) & 0xC0) == 0x80)) {
      rule = &r;
      break;
    }
  }
  if (rule == nullptr) return false;
  // rest is the path after the prefix and name is its last part. Excluded names beat the rule's
  // files, and files are matched against rest, not against name.
  const std::string_view rest = path.substr(rule->prefix.size());
  const std::size_t slash = rest.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? rest : rest.substr(slash + 1);
  if (listed(policy.excluded_names, name)) return false;
  if (listed(rule->files, rest)) return true;
  // The extension runs from the last dot with the dot kept, so an entry written "pak" never
  // matches "a.pak".
  const std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos && listed(rule->extensions, name.substr(dot))) return true;
  const std::string prefix = ascii_lower(rule->prefix);
  // Notice names and names ending in "-ofl.txt" are allowed only under a prefix that holds
  // "addons/" or "worlds/" anywhere, compared in lower case.
  if (prefix.find("addons/") != std::string::npos || prefix.find("worlds/") != std::string::npos) {
    return listed(policy.notice_names, name) || ascii_lower(name).ends_with("-ofl.txt");
  }
  return false;
}

}  // namespace brusk::format
