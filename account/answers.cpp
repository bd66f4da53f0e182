/*
 * Turns the service's JSON answer bodies into answer records through one table-driven walker. Each
 * reader lists Field entries whose callbacks write straight into a local record. read_object
 * parses the body, matches each member to a field by exact name and checks that required fields
 * appeared. A record is returned only when all of that passes. After a successful parse, the tree
 * is wiped before returning, whether or not reading went on to succeed.
 */
#include "account/answers.h"

#include <functional>
#include <vector>

#include "account/wiping_text.h"
#include "brusk-basics/strict_json.h"

namespace brusk::account {
namespace {

using basics::JsonKind;
using basics::JsonValue;

// Accepts only plain decimal digits, so a sign, fraction or exponent is refused. The guard runs
// before each multiply. For "18446744073709551615", the last step has n = 1844674407370955161 and
// (UINT64_MAX - 5) / 10 = 1844674407370955161, so the value is accepted. For "...616", the bound
// is 1844674407370955160, so it is refused.
std::optional<std::uint64_t> whole_number(const JsonValue& v) {
  if (v.kind != JsonKind::number || v.text.empty()) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : v.text) {
    if (c < '0' || c > '9') return std::nullopt;
    std::uint64_t d = static_cast<std::uint64_t>(c - '0');
    if (n > (UINT64_MAX - d) / 10) return std::nullopt;
    n = n * 10 + d;
  }
  return n;
}

// A required field must appear exactly once. An optional one may be missing and then leaves its
// target untouched.
struct Field {
  std::string_view name;
  bool required;
  // Takes the value; false makes the answer unreadable.
  std::function<bool(const JsonValue&)> take;
};

// Reads the body's object through the fields; the tree is wiped afterwards.
bool read_object(std::string_view body, bool strict, const std::vector<Field>& fields) {
  // A lenient answer drops unknown keys however often they stand; a known
  // key given twice makes any answer unreadable (checked below).
  basics::JsonReadOptions options;
  // Keeping repeated keys hands every occurrence to the loop below, which is how a known key given
  // twice gets caught.
  options.repeated_keys = basics::RepeatedKeys::keep;
  auto parsed = basics::parse_strict_json(body, options);
  if (!parsed) return false;
  JsonValue root = std::move(*parsed);
  bool ok = root.kind == JsonKind::object;
  std::vector<bool> seen(fields.size(), false);
  // A root that is not an object walks an empty list, and `ok` is already false.
  for (const auto& member : ok ? root.members : std::vector<basics::JsonMember>{}) {
    std::size_t i = 0;
    while (i < fields.size() && fields[i].name != member.key) ++i;
    // An unknown key stops a strict read as a failure; a lenient read skips it and goes on.
    if (i == fields.size()) {
      if (strict) ok = false;
      if (!ok) break;
      continue;
    }
    // A known key given a second time fails the read even when the reader is lenient.
    if (seen[i]) {
      ok = false;
      break;
    }
    seen[i] = true;
    // Callbacks write into the caller's record as they go, so a failed read may leave it partly
    // filled; every reader then returns none instead.
    if (!fields[i].take(member.value)) {
      ok = false;
      break;
    }
  }
  for (std::size_t i = 0; ok && i < fields.size(); ++i)
    if (fields[i].required && !seen[i]) ok = false;
  // Runs on every path that got past parsing, so a refused body is wiped too.
  wipe_json(root);
  return ok;
}

// The callback holds `out` by reference, so the Field must not outlive the record it writes; every
// reader uses its fields within the same call.
Field secret_field(std::string_view name, SecretBuffer& out, bool required = true) {
  return {name, required, [&out](const JsonValue& v) {
            if (v.kind != JsonKind::string) return false;
            out = SecretBuffer(v.text);
            return true;
          }};
}

Field text_or_null(std::string_view name, std::optional<std::string>& out) {
  return {name, false, [&out](const JsonValue& v) {
            // Null clears the target, so a missing key and a null value both end as none.
            if (v.kind == JsonKind::null) return out.reset(), true;
            if (v.kind != JsonKind::string) return false;
            out = v.text;
            return true;
          }};
}

Field number_field(std::string_view name, std::uint64_t& out) {
  return {name, true, [&out](const JsonValue& v) {
            auto n = whole_number(v);
            if (!n) return false;
            out = *n;
            return true;
          }};
}

Field flag_field(std::string_view name, bool& out, bool required) {
  return {name, required, [&out](const JsonValue& v) {
            if (v.kind != JsonKind::boolean) return false;
            out = v.boolean;
            return true;
          }};
}

}  // namespace

// `returning` is required but may be an empty string. `link_refused` may be left out and then
// stays false.
std::optional<StartAnswer> read_start_answer(std::string_view body) {
  StartAnswer a;
  if (!read_object(body, true,
                   {secret_field("pass", a.pass), secret_field("session", a.session), secret_field("renew", a.renew),
                    number_field("renew_every", a.renew_every), secret_field("returning", a.returning),
                    flag_field("link_refused", a.link_refused, false)}))
    return std::nullopt;
  return a;
}

std::optional<AccessPassAnswer> read_access_pass_answer(std::string_view body) {
  AccessPassAnswer a;
  if (!read_object(body, false, {secret_field("pass", a.pass), number_field("expires_at", a.expires_at)}))
    return std::nullopt;
  return a;
}

std::optional<WorldLoginGrantAnswer> read_world_grant_answer(std::string_view body) {
  WorldLoginGrantAnswer a;
  if (!read_object(body, true, {secret_field("grant", a.grant), text_or_null("lobby_code", a.lobby_code)}))
    return std::nullopt;
  return a;
}

std::optional<SecretBuffer> read_pass_answer(std::string_view body) {
  SecretBuffer pass;
  if (!read_object(body, true, {secret_field("pass", pass)})) return std::nullopt;
  return pass;
}

std::optional<SignInAnswer> read_sign_in_answer(std::string_view body) {
  SignInAnswer a;
  // The list is cleared before filling, and one non-string item fails the whole answer. A missing
  // key leaves the list empty.
  Field unlocks{"unlocks", false, [&a](const JsonValue& v) {
                  if (v.kind != JsonKind::array) return false;
                  a.unlocks.clear();
                  for (const auto& item : v.items) {
                    if (item.kind != JsonKind::string) return false;
                    a.unlocks.push_back(item.text);
                  }
                  return true;
                }};
  if (!read_object(body, false,
                   {secret_field("key", a.key), flag_field("verified", a.verified, true),
                    text_or_null("display_name", a.display_name), text_or_null("icon", a.icon), unlocks}))
    return std::nullopt;
  return a;
}

std::optional<bool> read_sign_up_answer(std::string_view body) {
  bool sent = false;
  if (!read_object(body, true, {flag_field("mail_sent", sent, true)})) return std::nullopt;
  return sent;
}

// The error read is strict, so an error body carrying any key besides `error` gives none, not a
// word.
std::optional<std::string> read_service_error(std::string_view body) {
  std::optional<std::string> word;
  Field f{"error", true, [&word](const JsonValue& v) {
            if (v.kind != JsonKind::string) return false;
            word = v.text;
            return true;
          }};
  if (!read_object(body, true, {f})) return std::nullopt;
  return word;
}

bool is_one_json_value(std::string_view body) {
  // Uses the parser's default options, unlike read_object, which keeps repeated keys.
  auto parsed = basics::parse_strict_json(body);
  if (!parsed) return false;
  wipe_json(*parsed);
  return true;
}

}  // namespace brusk::account
