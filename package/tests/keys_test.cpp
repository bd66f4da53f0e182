/*
 * Tests trusted-key handling: the built-in key list, the checks applied to a JSON key list, and
 * the verification of a signature file against the data it signs. Keys come from the fixture's
 * everyday and backup TestKey pair. Each case builds its JSON by string formatting and compares
 * the exact error text returned, so changing any message means changing these expectations. Moduli
 * led by zero bytes appear in both groups: one is refused as too short when listed, yet one
 * verifies when it is given its own id.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "package/testing/fixture.h"
#include "format/base64.h"
#include "package/keys.h"

namespace brusk::package {
namespace {

using testing::TestKey;

TEST(TrustedKeys, BuiltInListLoads) {
  auto keys = built_in_trusted_keys();
  ASSERT_TRUE(keys) << keys.error();
  // Exactly two built-in keys, each with a 384-byte modulus and the exponent bytes 1, 0, 1.
  ASSERT_EQ(keys->size(), 2u);
  for (const TrustedKey& key : *keys) {
    EXPECT_EQ(key.modulus.size(), 384u);
    EXPECT_EQ(key.exponent, (std::vector<std::uint8_t>{1, 0, 1}));
  }
  // Only the absence of an exception is checked here; the result of load_trusted_keys is not
  // inspected.
  EXPECT_NO_THROW(load_trusted_keys());
}

// Builds one key-list object. An empty id or modulus is filled in from the key itself, so each
// case overrides only the field it means to break.
std::string key_entry(const TrustedKey& key, std::string id = {}, std::string modulus = {}, std::string exponent = "AQAB") {
  if (id.empty()) id = key_id_of(key.modulus);
  if (modulus.empty()) modulus = testing::base64(key.modulus);
  return fmt::format(R"({{"id": "{}", "role": "everyday", "modulus": "{}", "exponent": "{}"}})", id, modulus, exponent);
}

TEST(TrustedKeys, ListChecks) {
  const TrustedKey a = TestKey::everyday().trusted();
  const TrustedKey b = TestKey::backup().trusted();
  // Wraps entries in a key list with the given schema and turns the result into either "N keys" or
  // the error text, so success and failure compare as plain strings.
  auto list = [](std::string keys, int schema = 1) {
    auto r = check_key_list(fmt::format(R"({{"schemaVersion": {}, "keys": [{}]}})", schema, keys));
    return r ? fmt::format("{} keys", r->size()) : r.error();
  };
  // 383 bytes of 0x7F, one byte fewer than the built-in keys' modulus.
  std::vector<std::uint8_t> short_modulus(383, 0x7F);
  // The test key's modulus with one zero byte put in front; the list check still calls it too
  // short.
  std::vector<std::uint8_t> zero_led(a.modulus);
  zero_led.insert(zero_led.begin(), 0);
  const std::pair<std::string, std::string> cases[] = {
      {list(key_entry(a) + "," + key_entry(b)), "2 keys"},
      {list(key_entry(a) + "," + key_entry(b), 0), "the key list is empty or unknown"},
      {list(""), "the key list is empty or unknown"},
      {list(key_entry(a, {}, "not base64!")), "a listed key is malformed"},
      {list(key_entry(a, {}, {}, "AQAB\\n")), "a listed key is malformed"},
      {list(key_entry(a, key_id_of(short_modulus), testing::base64(short_modulus))), "a listed key is too short"},
      {list(key_entry(a, key_id_of(zero_led), testing::base64(zero_led))), "a listed key is too short"},
      {list(key_entry(a, {}, {}, "Aw==")), "a listed key has an unusual exponent"},
      {list(key_entry(a, "0123456789ABCDEF\\n" + std::string(40, 'x'))),
       "the listed key '0123456789ABCDEF\\u{a}xxxxxxxxxxxxxxxxxxx...' does not have that id"},
      {list(key_entry(a) + "," + key_entry(a)), "a key is listed twice"},
      {list(key_entry(a) + R"(, {"id": "x"})"), "the key list is not understood (missing field `modulus` at line 1 column 1"
                                                 + std::to_string(0) + ")"},
  };
  // The last case is compared by prefix only, so the loop stops one short of it.
  for (std::size_t i = 0; i + 1 < std::size(cases); ++i) EXPECT_EQ(cases[i].first, cases[i].second) << i;
  EXPECT_TRUE(cases[std::size(cases) - 1].first.starts_with("the key list is not understood (missing field `modulus`"));
  // A key entry that names the same field twice is refused as not understood.
  EXPECT_TRUE(list(R"({"id": "a", "id": "b"})").starts_with("the key list is not understood (duplicate field `id`"));
}

TEST(Signatures, Verification) {
  const TestKey& everyday = TestKey::everyday();
  const TestKey& backup = TestKey::backup();
  const std::vector<TrustedKey> keys{everyday.trusted(), backup.trusted()};
  // The data starts with a UTF-8 byte order mark and ends with CRLF, so verification has to use
  // the exact bytes.
  const std::string data = "\xEF\xBB\xBF{\"signed\": true}\r\n";
  const std::string good = everyday.signature_file(data);

  // On success the id of the key that signed is returned.
  EXPECT_EQ(*verify_signature_file(data, good, keys), everyday.id());
  // A byte order mark in front of the signature file itself is accepted.
  EXPECT_EQ(*verify_signature_file(data, "\xEF\xBB\xBF" + good, keys), everyday.id());
  // The signed file's mark is part of what is signed.
  EXPECT_EQ(verify_signature_file(data.substr(3), good, keys).error(),
            "this update's signature does not match its files; it was not installed");
  // The second key is tried for its own id only.
  EXPECT_EQ(*verify_signature_file(data, backup.signature_file(data), keys), backup.id());

  const std::string signature = testing::base64(everyday.sign(data));
  // Builds a signature file from raw parts so that each case can break one field; extra is
  // appended inside the JSON object.
  auto with = [&](std::string_view schema, std::string_view key, std::string_view sig, std::string_view extra = "") {
    return fmt::format(R"({{"schemaVersion": {}, "key": "{}", "signature": "{}"{}}})", schema, key, sig, extra);
  };
  // Key ids are matched with case: the uppercase form of the everyday id is treated as an unknown
  // key.
  std::string upper_id = everyday.id();
  for (char& c : upper_id) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // A signature made by the everyday key but filed under the backup id fails to match, and so does
  // the base64 text with its first four characters removed. An unknown field or trailing text
  // after the object makes the file not understood.
  const std::pair<std::string, std::string> cases[] = {
      {with("2", everyday.id(), signature), "the signature file has an unknown format"},
      {with("1", everyday.id(), signature, R"(, "comment": "x")"), "the signature file is not understood"},
      {"{}", "the signature file is not understood"},
      {good + " x", "the signature file is not understood"},
      {with("1", everyday.id(), ""), "the signature is malformed"},
      {with("1", upper_id, signature), "this update is signed by a key this launcher does not trust; it was not installed"},
      {with("1", backup.id(), signature), "this update's signature does not match its files; it was not installed"},
      {with("1", everyday.id(), signature.substr(4)), "this update's signature does not match its files; it was not installed"},
  };
  for (const auto& [file, message] : cases) EXPECT_EQ(verify_signature_file(data, file, keys).error(), message) << file;

  // A modulus led by zero bytes verifies as the same key (under its own id).
  TrustedKey zero_led = everyday.trusted();
  // Two zero bytes are put in front of the modulus; the id follows the new bytes, yet the same
  // signature still verifies.
  zero_led.modulus.insert(zero_led.modulus.begin(), {0, 0});
  const std::vector<TrustedKey> zero_keys{zero_led};
  EXPECT_TRUE(verify_signature_file(data, with("1", key_id_of(zero_led.modulus), signature), zero_keys));
}

}  // namespace
}  // namespace brusk::package
