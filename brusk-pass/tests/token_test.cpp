/*
 * Tests the two signed token kinds, world sign-in grants and role display claims: their four
 * dotted pieces, size limits, signature checks and field rules. A Fixture holds a TestSigner and a
 * key list naming its public key as k1. grant_json and claim_json give a valid payload, which each
 * row edits and signs afresh so that only the rule under test can fail. verify_world_login and
 * verify_role_display take the token, the keys and the current time, the role check also the
 * expected nonce, and return the checked contents or a TokenError. Endpoint and host-name rules
 * and the request headers are tested alongside.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "brusk-pass/role_display.h"
#include "brusk-pass/text.h"
#include "brusk-pass/world_login.h"
#include "signing.h"

using namespace brusk::pass;
using brusk::pass::testing::TestSigner;
using nlohmann::ordered_json;

namespace {

// The time used as now; both payloads are issued at it and expire 60 seconds later.
constexpr std::uint64_t kIssued = 1'700'000'000;
const std::string kStart = "0123456789abcdef0123456789abcdef";
// Grants carry a 64-digit nonce and claims a 32-digit one; the claim nonce is also the value
// passed to verify_role_display as expected.
const std::string kNonce64(64, 'e');
const std::string kNonce32 = "abcdefabcdefabcdefabcdefabcdef01";

// A valid version-1 grant: no rewards, a null display_name, and a service object with exactly
// these four keys.
ordered_json grant_json() {
  return ordered_json{
      {"v", 1},
      {"audience", "brusk-world-login"},
      {"account", "acct-7.x_Y"},
      {"start", kStart},
      {"service",
       {{"service_id", "eu-1"},
        {"tls_name", "world.example.test"},
        {"realmd_endpoint", "realm.example.test:3724"},
        {"world_endpoint", "[::1]:8085"}}},
      {"nonce", kNonce64},
      {"issued_at", kIssued},
      {"expires_at", kIssued + 60},
      {"display_name", nullptr}};
}

// A valid version-1 claim for the gm role whose nonce matches kNonce32.
ordered_json claim_json() {
  return ordered_json{{"v", 1},          {"audience", "brusk-launcher-role-display"},
                      {"account", "a1"}, {"role", "gm"},
                      {"epoch", 3},      {"nonce", kNonce32},
                      {"issued_at", kIssued}, {"expires_at", kIssued + 60}};
}

struct Fixture {
  TestSigner signer;
  // keys is built from signer, which works because members are initialized in declaration order
  // and signer comes first.
  std::vector<TokenKey> keys{signer.key("k1")};
  std::string grant(const ordered_json& j, std::string_view key_id = "k1") const {
    return signer.token(kWorldLoginScheme, key_id, j.dump());
  }
  std::string claim(const ordered_json& j, std::string_view key_id = "k1") const {
    return signer.token(kRoleDisplayScheme, key_id, j.dump());
  }
};

// Splits on every dot, replaces the piece at index and joins again. Every other piece, the
// signature included, is kept as it was, so a changed piece normally no longer matches its
// signature.
std::string with_piece(const std::string& token, int index, std::string_view piece) {
  std::vector<std::string> parts;
  std::size_t pos = 0;
  for (;;) {
    auto dot = token.find('.', pos);
    parts.push_back(token.substr(pos, dot == std::string::npos ? std::string::npos : dot - pos));
    if (dot == std::string::npos) break;
    pos = dot + 1;
  }
  parts[static_cast<std::size_t>(index)] = std::string(piece);
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? "." : "") + parts[i];
  return out;
}

}  // namespace

TEST(SignedTokens, LayoutAndSignatureChecks) {
  Fixture f;
  const std::string good = f.grant(grant_json());
  ASSERT_TRUE(verify_world_login(good, f.keys, kIssued));
  // The piece after the last dot is the signature.
  const std::string sig = good.substr(good.rfind('.') + 1);
  TestSigner other;

  struct Row {
    std::string name;
    std::string token;
    TokenError want;
  };
  // A token must have exactly four pieces, an exactly matching scheme, a key id without + or / and
  // a signature without padding or a 4k+1 length, or it is Malformed. A signature of the wrong
  // byte count, an unknown key id or a foreign key gives BadSignature instead. The last four rows
  // are correctly signed, so their failure comes from the payload: it must decode, be JSON, have
  // nothing after it and carry no byte-order mark.
  const Row rows[] = {
      {"three pieces", good.substr(0, good.rfind('.')), TokenError::Malformed},
      {"five pieces", good + ".x", TokenError::Malformed},
      {"empty key id", with_piece(good, 1, ""), TokenError::Malformed},
      {"scheme in capitals", with_piece(good, 0, "BRUSK-WORLD-LOGIN-V1"), TokenError::Malformed},
      {"scheme with blank", with_piece(good, 0, "brusk-world-login-v1 "), TokenError::Malformed},
      {"key id 65", f.grant(grant_json(), std::string(65, 'k')), TokenError::Malformed},
      {"key id with +", with_piece(good, 1, "k+1"), TokenError::Malformed},
      {"key id with /", with_piece(good, 1, "k/1"), TokenError::Malformed},
      {"signature with =", with_piece(good, 3, sig + "=="), TokenError::Malformed},
      {"signature 4n+1", with_piece(good, 3, sig + "AAA"), TokenError::Malformed},
      {"signature of 63 bytes", with_piece(good, 3, base64url_encode(std::string(63, 'x'))), TokenError::BadSignature},
      {"signature of 65 bytes", with_piece(good, 3, base64url_encode(std::string(65, 'x'))), TokenError::BadSignature},
      {"unknown key id", f.grant(grant_json(), "k2"), TokenError::BadSignature},
      {"other key's signature", other.token(kWorldLoginScheme, "k1", grant_json().dump()), TokenError::BadSignature},
      {"payload not base64url",
       [&] { std::string h = std::string(kWorldLoginScheme) + ".k1.%%%"; return h + "." + base64url_encode(f.signer.sign(h)); }(),
       TokenError::Malformed},
      {"payload not JSON", f.signer.token(kWorldLoginScheme, "k1", "hello"), TokenError::Malformed},
      {"payload followed by x", f.signer.token(kWorldLoginScheme, "k1", grant_json().dump() + "x"), TokenError::Malformed},
      {"payload with BOM", f.signer.token(kWorldLoginScheme, "k1", "\xEF\xBB\xBF" + grant_json().dump()), TokenError::Malformed},
  };
  for (const auto& r : rows) {
    auto got = verify_world_login(r.token, f.keys, kIssued);
    ASSERT_FALSE(got) << r.name;
    EXPECT_EQ(got.error(), r.want) << r.name;
  }

  // Any change to the signed payload text breaks the signature.
  std::string payload = good.substr(good.find('.', 21) + 1);
  payload = payload.substr(0, payload.find('.'));
  std::string flipped = payload;
  // Swapping between A and B makes sure the character really changes.
  flipped[5] = flipped[5] == 'A' ? 'B' : 'A';
  auto t = verify_world_login(with_piece(good, 2, flipped), f.keys, kIssued);
  ASSERT_FALSE(t);
  EXPECT_EQ(t.error(), TokenError::BadSignature);
  // An empty key list trusts nothing; a key id of 64 is fine.
  EXPECT_EQ(verify_world_login(good, {}, kIssued).error(), TokenError::BadSignature);
  TestSigner long_id;
  std::vector<TokenKey> long_keys{long_id.key(std::string(64, 'k'))};
  EXPECT_TRUE(verify_world_login(long_id.token(kWorldLoginScheme, std::string(64, 'k'), grant_json().dump()),
                                 long_keys, kIssued));
  // Trailing JSON white space after the payload is still accepted.
  EXPECT_TRUE(verify_world_login(f.signer.token(kWorldLoginScheme, "k1", grant_json().dump() + " \n\t\r"),
                                 f.keys, kIssued));
}

TEST(SignedTokens, SizeLimits) {
  // A token of exactly `size` bytes: the payload padded with JSON white
  // space. Unpadded base64 never has a length of 4k+1, so the key id's length
  // is chosen too: the first of four lengths in a row that reaches the size.
  struct Made {
    std::string token, key_id;
  };
  auto token_of_size = [](const TestSigner& s, std::string_view scheme, const std::string& json, std::size_t size) {
    for (const std::string id : {"k1", "k12", "k123", "k1234"}) {
      // The fixed part holds the scheme, the key id, three dots and 86 characters for the 64-byte
      // signature (21 full groups of four plus two).
      const std::size_t fixed = scheme.size() + id.size() + 3 + 86;
      for (std::size_t n = json.size(); fixed + n / 3 * 4 <= size; ++n) {
        // Unpadded length of n bytes: four characters per full group plus n%3+1 for a partial one.
        // For example, n=100 gives 33*4=132 plus 2, so 134.
        const std::size_t b64 = n / 3 * 4 + (n % 3 ? n % 3 + 1 : 0);
        if (fixed + b64 == size) return Made{s.token(scheme, id, json + std::string(n - json.size(), ' ')), id};
      }
    }
    // If no key id length reaches the size exactly, the token comes back empty and the size
    // assertion fails.
    return Made{};
  };
  using Verify = std::function<std::optional<TokenError>(const std::string&, const std::vector<TokenKey>&)>;
  // Wraps each verifier so both kinds can run through one loop, with no error meaning the token
  // was accepted.
  const Verify world = [](const std::string& token, const std::vector<TokenKey>& keys) -> std::optional<TokenError> {
    auto v = verify_world_login(token, keys, kIssued);
    if (v) return std::nullopt;
    return v.error();
  };
  const Verify role = [](const std::string& token, const std::vector<TokenKey>& keys) -> std::optional<TokenError> {
    auto v = verify_role_display(token, keys, kNonce32, kIssued);
    if (v) return std::nullopt;
    return v.error();
  };
  struct Case {
    std::string_view scheme;
    std::string json;
    std::size_t most;
    Verify verify;
  };
  // Grants may be at most 8192 bytes and claims at most 4096. The limit itself and one byte past
  // it are tried, and one byte past is Malformed even though the signature is good.
  const std::vector<Case> cases{{kWorldLoginScheme, grant_json().dump(), 8192, world},
                                {kRoleDisplayScheme, claim_json().dump(), 4096, role}};
  TestSigner s;
  for (const Case& c : cases) {
    for (const std::size_t size : {c.most, c.most + 1}) {
      const Made made = token_of_size(s, c.scheme, c.json, size);
      ASSERT_EQ(made.token.size(), size) << c.scheme;
      // A key is made under the chosen id so that only the size decides the result.
      const auto error = c.verify(made.token, {s.key(made.key_id)});
      if (size == c.most) {
        EXPECT_EQ(error, std::nullopt) << c.scheme << " at " << size << " bytes";
      } else {
        EXPECT_EQ(error, TokenError::Malformed) << c.scheme << " at " << size << " bytes";
      }
    }
  }
}

TEST(WorldLogin, GrantFieldRules) {
  Fixture f;
  using Edit = std::function<void(ordered_json&)>;
  // Version 3 brings in rewards; this edit gives one reward and no display name.
  auto v3 = [](ordered_json& j) { j["v"] = 3; j["rewards"] = {"pet:owl"}; };
  struct Row {
    std::string name;
    Edit edit;
    bool ok;
  };
  std::vector<std::string> sixteen;
  // Sixteen distinct 46-character rewards: "reward_", a two-digit index, a colon and 36 letters.
  for (int i = 0; i < 16; ++i) sixteen.push_back(fmt::format("reward_{:02}:{}", i, std::string(36, 'x')));
  // Version 1 allows no name and no rewards. Version 2 needs a valid player name and no rewards.
  // Version 3 needs 1 to 16 distinct lower-case rewards shaped "part:part" of at most 48
  // characters, and its name is optional. A window of 0 or 61 seconds is refused while 60 passes;
  // start must be 32 and nonce 64 lower hex digits, with no key missing or extra.
  const Row rows[] = {
      {"v1 plain", [](ordered_json&) {}, true},
      {"v1 without display_name key", [](ordered_json& j) { j.erase("display_name"); }, true},
      {"v1 with name", [](ordered_json& j) { j["display_name"] = "Ana"; }, false},
      {"v1 with reward", [](ordered_json& j) { j["rewards"] = {"a:b"}; }, false},
      {"v2 with name", [](ordered_json& j) { j["v"] = 2; j["display_name"] = "Ana Bel"; }, true},
      {"v2 without name", [](ordered_json& j) { j["v"] = 2; }, false},
      {"v2 name with blank before", [](ordered_json& j) { j["v"] = 2; j["display_name"] = " Ana"; }, false},
      {"v2 name of 25", [](ordered_json& j) { j["v"] = 2; j["display_name"] = std::string(25, 'n'); }, false},
      {"v2 with reward", [](ordered_json& j) { j["v"] = 2; j["display_name"] = "Ana"; j["rewards"] = {"a:b"}; }, false},
      {"v3 one reward", v3, true},
      {"v3 with name", [&](ordered_json& j) { v3(j); j["display_name"] = "Ana"; }, true},
      {"v3 sixteen rewards", [&](ordered_json& j) { j["v"] = 3; j["rewards"] = sixteen; }, true},
      {"v3 seventeen rewards", [&](ordered_json& j) { j["v"] = 3; auto r = sixteen; r.push_back("z:z"); j["rewards"] = r; }, false},
      {"v3 no rewards", [](ordered_json& j) { j["v"] = 3; j["rewards"] = ordered_json::array(); }, false},
      {"v3 rewards null", [](ordered_json& j) { j["v"] = 3; j["rewards"] = nullptr; }, false},
      {"v3 equal rewards", [](ordered_json& j) { j["v"] = 3; j["rewards"] = {"a:b", "a:b"}; }, false},
      {"v3 reward upper case", [](ordered_json& j) { j["v"] = 3; j["rewards"] = {"a:B"}; }, false},
      {"v3 reward two colons", [](ordered_json& j) { j["v"] = 3; j["rewards"] = {"a:b:c"}; }, false},
      {"v3 reward empty part", [](ordered_json& j) { j["v"] = 3; j["rewards"] = {":b"}; }, false},
      {"v3 reward empty end", [](ordered_json& j) { j["v"] = 3; j["rewards"] = {"a:"}; }, false},
      {"v3 reward of 49", [](ordered_json& j) { j["v"] = 3; j["rewards"] = {"a:" + std::string(47, 'b')}; }, false},
      {"v0", [](ordered_json& j) { j["v"] = 0; }, false},
      {"v4", [](ordered_json& j) { j["v"] = 4; }, false},
      {"window 0", [](ordered_json& j) { j["expires_at"] = kIssued; }, false},
      {"window 61", [](ordered_json& j) { j["expires_at"] = kIssued + 61; }, false},
      {"start upper", [](ordered_json& j) { j["start"] = "0123456789ABCDEF0123456789abcdef"; }, false},
      {"start 31", [](ordered_json& j) { j["start"] = kStart.substr(1); }, false},
      {"start 33", [](ordered_json& j) { j["start"] = kStart + "0"; }, false},
      {"nonce 63", [](ordered_json& j) { j["nonce"] = std::string(63, 'e'); }, false},
      {"nonce 65", [](ordered_json& j) { j["nonce"] = std::string(65, 'e'); }, false},
      {"nonce upper", [](ordered_json& j) { j["nonce"] = std::string(64, 'E'); }, false},
      {"audience", [](ordered_json& j) { j["audience"] = "brusk-world"; }, false},
      {"account with blank", [](ordered_json& j) { j["account"] = "a b"; }, false},
      {"service fifth key", [](ordered_json& j) { j["service"]["extra"] = "x"; }, false},
      {"service without world_endpoint", [](ordered_json& j) { j["service"].erase("world_endpoint"); }, false},
      {"extra key", [](ordered_json& j) { j["extra"] = 1; }, false},
      {"missing nonce", [](ordered_json& j) { j.erase("nonce"); }, false},
      {"v as text", [](ordered_json& j) { j["v"] = "1"; }, false},
      {"v with fraction", [](ordered_json& j) { j["v"] = 1.0; }, false},
      {"negative time", [](ordered_json& j) { j["issued_at"] = -1; }, false},
      {"v above 32 bits", [](ordered_json& j) { j["v"] = 4294967297ull; }, false},
      {"tls_name trailing dot", [](ordered_json& j) { j["service"]["tls_name"] = "a.b."; }, false},
      {"tls_name IPv4", [](ordered_json& j) { j["service"]["tls_name"] = "10.0.0.1"; }, true},
  };
  for (const auto& r : rows) {
    ordered_json j = grant_json();
    r.edit(j);
    // Verifying one second after issue keeps every untouched grant current, so any refusal comes
    // from the edit.
    auto got = verify_world_login(f.grant(j), f.keys, kIssued + 1);
    EXPECT_EQ(got.has_value(), r.ok) << r.name;
    // The error code is only compared when the row is refused as wanted; an unexpected acceptance
    // is already reported above.
    if (!r.ok && !got) {
      EXPECT_EQ(got.error(), TokenError::Malformed) << r.name;
    }
  }
}

TEST(WorldLogin, RepeatedKeysArraysAndTime) {
  Fixture f;
  std::string dup = grant_json().dump();
  // Inserting just after the opening brace gives the object a second v key, and repeated keys are
  // refused even when their values agree.
  dup.insert(1, "\"v\":1,");
  EXPECT_EQ(verify_world_login(f.signer.token(kWorldLoginScheme, "k1", dup), f.keys, kIssued).error(),
            TokenError::Malformed);

  // The array form in field order, with the last two values left off.
  ordered_json arr = ordered_json::array();
  const ordered_json whole = grant_json();
  // The service object is given as a four-element array in the order of its keys.
  for (const auto& [k, v] : whole.items())
    if (k != "display_name") arr.push_back(k == "service" ? ordered_json::array({"eu-1", "w.test", "r.test:1", "w.test:2"}) : v);
  auto from_array = verify_world_login(f.signer.token(kWorldLoginScheme, "k1", arr.dump()), f.keys, kIssued);
  ASSERT_TRUE(from_array);
  EXPECT_EQ(from_array->service.realmd_endpoint, "r.test:1");
  EXPECT_FALSE(from_array->display_name);
  // Removing expires_at, the last remaining value, leaves the array short, and it is refused.
  arr.erase(arr.size() - 1);
  EXPECT_FALSE(verify_world_login(f.signer.token(kWorldLoginScheme, "k1", arr.dump()), f.keys, kIssued));

  const std::string tok = f.grant(grant_json());
  EXPECT_TRUE(verify_world_login(tok, f.keys, kIssued));
  EXPECT_TRUE(verify_world_login(tok, f.keys, kIssued + 59));
  // A grant is current from issued_at up to but not including expires_at.
  EXPECT_EQ(verify_world_login(tok, f.keys, kIssued - 1).error(), TokenError::NotCurrent);
  EXPECT_EQ(verify_world_login(tok, f.keys, kIssued + 60).error(), TokenError::NotCurrent);
}

TEST(WorldLogin, EndpointsAndHostNames) {
  // Ports may carry a plus sign or leading zeros but must fall in 1 to 65535. An IPv6 address is
  // accepted with or without brackets, since the last colon starts the port.
  for (auto ok : {"realm.example.test:3724", "10.1.2.3:80", "[2001:db8::1]:443", "2001:db8::1:443",
                  "host:+8080", "host:00080", "localhost:65535", "[[::1]]:1"})
    EXPECT_TRUE(is_endpoint(ok)) << ok;
  for (auto bad : {"host", "host:", "host:0", "host:65536", "host:-1", ":80", "-host.test:80",
                   "a..b:80", "host\t:80", "host:8\t0", "1.2.3.4.:80", "[1:2]:80", "[fe80::1%eth0]:80", "ho st:80"})
    EXPECT_FALSE(is_endpoint(bad)) << bad;
  // A 317-character host makes the endpoint too long.
  EXPECT_FALSE(is_endpoint(std::string(317, 'a') + ":8000"));

  EXPECT_TRUE(is_dns_host_name("10.0.0.1"));
  // A 63-character label is the longest allowed; the 64-character name below is refused.
  EXPECT_TRUE(is_dns_host_name(std::string(63, 'a') + ".b"));
  for (auto bad : {"a.b.", "a..b", ".a", "", "a-.b", "a_b.c"}) EXPECT_FALSE(is_dns_host_name(bad)) << bad;
  EXPECT_FALSE(is_dns_host_name(std::string(64, 'a')));
  std::string name;
  while (name.size() < 254) name += "abcdefg.";
  EXPECT_FALSE(is_dns_host_name(name.substr(0, 254)));
  EXPECT_TRUE(is_dns_host_name(name.substr(0, 253)));
}

TEST(WorldLogin, RequestHeaders) {
  auto h = world_login_headers("s", std::string(1024, 'r'));
  ASSERT_TRUE(h);
  EXPECT_EQ((*h)[0].first, "x-brusk-session");
  // Both header values are sent base64url-encoded.
  EXPECT_EQ((*h)[0].second, base64url_encode("s"));
  EXPECT_EQ((*h)[1].first, "x-brusk-renew");
  EXPECT_EQ((*h)[1].second, base64url_encode(std::string(1024, 'r')));
  EXPECT_FALSE(world_login_headers("", "r"));
  // The renew value may be up to 1024 bytes. An empty session and control characters, DEL and
  // U+0085 among them, are refused.
  EXPECT_FALSE(world_login_headers("s", std::string(1025, 'r')));
  EXPECT_FALSE(world_login_headers("s\n", "r"));
  EXPECT_FALSE(world_login_headers("s", "r\x7f"));
  EXPECT_FALSE(world_login_headers("s\u0085", "r"));
}

TEST(RoleDisplay, ClaimRules) {
  Fixture f;
  using Edit = std::function<void(ordered_json&)>;
  struct Row {
    std::string name;
    Edit edit;
    std::optional<TokenError> want;  // none: accepted
    DisplayRole role = DisplayRole::None;
  };
  // A role may be missing, null, "gm", "dev" or an object with a dev key; other spellings, empty
  // text and numbers are Malformed. The account must be 1 to 128 characters without blanks, and
  // epoch any unsigned 64-bit whole number. A wrong nonce gives NonceMismatch, but a claim that is
  // also stale reports NotCurrent.
  const Row rows[] = {
      {"gm", [](ordered_json&) {}, std::nullopt, DisplayRole::Gm},
      {"dev", [](ordered_json& j) { j["role"] = "dev"; }, std::nullopt, DisplayRole::Dev},
      {"no role key", [](ordered_json& j) { j.erase("role"); }, std::nullopt, DisplayRole::None},
      {"null role", [](ordered_json& j) { j["role"] = nullptr; }, std::nullopt, DisplayRole::None},
      {"role as object", [](ordered_json& j) { j["role"] = {{"dev", nullptr}}; }, std::nullopt, DisplayRole::Dev},
      {"role GM", [](ordered_json& j) { j["role"] = "GM"; }, TokenError::Malformed},
      {"role other", [](ordered_json& j) { j["role"] = "admin"; }, TokenError::Malformed},
      {"role empty", [](ordered_json& j) { j["role"] = ""; }, TokenError::Malformed},
      {"role number", [](ordered_json& j) { j["role"] = 0; }, TokenError::Malformed},
      {"v0", [](ordered_json& j) { j["v"] = 0; }, TokenError::Malformed},
      {"v2", [](ordered_json& j) { j["v"] = 2; }, TokenError::Malformed},
      {"audience", [](ordered_json& j) { j["audience"] = "brusk-world-login"; }, TokenError::Malformed},
      {"account empty", [](ordered_json& j) { j["account"] = ""; }, TokenError::Malformed},
      {"account 129", [](ordered_json& j) { j["account"] = std::string(129, 'a'); }, TokenError::Malformed},
      {"account 128", [](ordered_json& j) { j["account"] = std::string(128, 'a'); }, std::nullopt, DisplayRole::Gm},
      {"account blank", [](ordered_json& j) { j["account"] = "a b"; }, TokenError::Malformed},
      {"nonce upper", [](ordered_json& j) { j["nonce"] = "ABCDEFabcdefabcdefabcdefabcdef01"; }, TokenError::Malformed},
      {"nonce other", [](ordered_json& j) { j["nonce"] = std::string(32, '0'); }, TokenError::NonceMismatch},
      {"window 61", [](ordered_json& j) { j["expires_at"] = kIssued + 61; }, TokenError::Malformed},
      {"window 0", [](ordered_json& j) { j["expires_at"] = kIssued; }, TokenError::Malformed},
      {"epoch max", [](ordered_json& j) { j["epoch"] = UINT64_MAX; }, std::nullopt, DisplayRole::Gm},
      {"epoch 0", [](ordered_json& j) { j["epoch"] = 0; }, std::nullopt, DisplayRole::Gm},
      {"epoch negative", [](ordered_json& j) { j["epoch"] = -1; }, TokenError::Malformed},
      {"epoch fraction", [](ordered_json& j) { j["epoch"] = 1.5; }, TokenError::Malformed},
      {"no epoch", [](ordered_json& j) { j.erase("epoch"); }, TokenError::Malformed},
      {"no nonce", [](ordered_json& j) { j.erase("nonce"); }, TokenError::Malformed},
      {"extra key", [](ordered_json& j) { j["x"] = 1; }, TokenError::Malformed},
      {"stale and other nonce",
       [](ordered_json& j) { j["nonce"] = std::string(32, '0'); j["issued_at"] = kIssued - 100; j["expires_at"] = kIssued - 50; },
       TokenError::NotCurrent},
  };
  for (const auto& r : rows) {
    ordered_json j = claim_json();
    r.edit(j);
    // Verified ten seconds after issue, well inside the 60-second window.
    auto got = verify_role_display(f.claim(j), f.keys, kNonce32, kIssued + 10);
    if (!r.want) {
      ASSERT_TRUE(got) << r.name << " " << int(got.error());
      EXPECT_EQ(got->role, r.role) << r.name;
    } else {
      ASSERT_FALSE(got) << r.name;
      EXPECT_EQ(got.error(), *r.want) << r.name;
    }
  }
}

TEST(RoleDisplay, NonceTimeAndArrayForm) {
  Fixture f;
  const std::string tok = f.claim(claim_json());
  // The expected nonce itself must be 32 lower hex digits, or the call is Malformed.
  EXPECT_EQ(verify_role_display(tok, f.keys, "ABCDEFabcdefabcdefabcdefabcdef01", kIssued).error(), TokenError::Malformed);
  EXPECT_EQ(verify_role_display(tok, f.keys, "short", kIssued).error(), TokenError::Malformed);
  EXPECT_EQ(verify_role_display(tok, f.keys, kNonce32, kIssued + 60).error(), TokenError::NotCurrent);
  auto claim = verify_role_display(tok, f.keys, kNonce32, kIssued + 59);
  ASSERT_TRUE(claim);
  // claim_is_current re-checks a claim already read against another time, with the same end bound
  // at expires_at.
  EXPECT_TRUE(claim_is_current(*claim, kIssued));
  EXPECT_FALSE(claim_is_current(*claim, kIssued + 60));
  // Claim key ids may be up to 128 characters, as the 128-character key below shows.
  EXPECT_EQ(verify_role_display(f.claim(claim_json(), std::string(129, 'k')), f.keys, kNonce32, kIssued).error(),
            TokenError::Malformed);
  TestSigner s128;
  std::vector<TokenKey> k128{s128.key(std::string(128, 'k'))};
  EXPECT_TRUE(verify_role_display(s128.token(kRoleDisplayScheme, std::string(128, 'k'), claim_json().dump()), k128,
                                  kNonce32, kIssued));

  // The array form lists the eight claim fields in order with a null role, and here the window is
  // five seconds.
  ordered_json arr = ordered_json::array({1, "brusk-launcher-role-display", "a1", nullptr, 0, kNonce32, kIssued, kIssued + 5});
  auto from_array = verify_role_display(f.claim(arr), f.keys, kNonce32, kIssued);
  ASSERT_TRUE(from_array);
  EXPECT_EQ(from_array->role, DisplayRole::None);
  // Dropping expires_at leaves seven values, and the claim is refused.
  arr.erase(7);
  EXPECT_FALSE(verify_role_display(f.claim(arr), f.keys, kNonce32, kIssued));
  // A world sign-in token is not a claim.
  EXPECT_EQ(verify_role_display(f.grant(grant_json()), f.keys, kNonce32, kIssued).error(), TokenError::Malformed);
}
