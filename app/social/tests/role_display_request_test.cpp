// The role display request against the services stand-in over TLS, with a
// signing key made here: the claim comes back bound to the nonce that was
// sent and verifies only with the key the test trusts.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include <nlohmann/json.hpp>

#include "account/account_api.h"
#include "app/social/role_display_request.h"
#include "brusk-basics/hex.h"
#include "brusk-basics/testing/temp_folder.h"
#include "tools/stand-in/stand_in_process.h"

namespace brusk::app::social {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Pairs the hex private seed, which goes to the server on its command line, with the public key
// that the client trusts under an id.
struct TestKey {
  std::string seed_hex;
  pass::TokenKey trusted;
};

// Makes a fresh Ed25519 key through OpenSSL's EVP calls and copies out its 32-byte raw seed and
// public key. Two calls with the same id therefore give the same id but different keys, which the
// wrong-key check below relies on.
TestKey make_key(std::string id) {
  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr),
                                                                   EVP_PKEY_CTX_free);
  EVP_PKEY* raw = nullptr;
  EVP_PKEY_keygen_init(ctx.get());
  EVP_PKEY_keygen(ctx.get(), &raw);
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(raw, EVP_PKEY_free);
  std::uint8_t seed[32], pub[32];
  std::size_t n = 32;
  EVP_PKEY_get_raw_private_key(key.get(), seed, &n);
  // Reset because the previous call writes the produced length into n, and the next call reads n
  // as its buffer size.
  n = 32;
  EVP_PKEY_get_raw_public_key(key.get(), pub, &n);
  TestKey out;
  out.seed_hex = basics::hex_lower(std::span<const std::uint8_t>(seed, 32));
  // The id matches the "test-1" given to the server with --role-display, so only the key bytes
  // differ between the trusted key and a second make_key("test-1").
  out.trusted.id = std::move(id);
  std::copy(pub, pub + 32, out.trusted.public_key.begin());
  return out;
}

// Wall-clock seconds since the Unix epoch, the scale that the claim's issued_at and expires_at are
// compared on.
std::uint64_t unix_now() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

TEST(RoleDisplayRequest, TheStandInsClaimComesBackForTheNonceSent) {
  basics::testing::TempDir dir;
  { stand_in::StandInProcess m(BRUSK_STAND_IN, {"--make-test-authority", dir.path.string(), "localhost"}); }
  // SSL_CERT_FILE points OpenSSL's default trust file at the generated ca.pem, so the HTTPS client
  // accepts the server's certificate for localhost.
  basics::testing::ScopedEnv trust("SSL_CERT_FILE", (dir.path / "ca.pem").string());
  const TestKey key = make_key("test-1");
  // Port 0 lets the server choose a free port, read back as https_port. --role-display hands it
  // the key id, the seed and the role "dev", which it signs claims with.
  stand_in::StandInProcess server(BRUSK_STAND_IN,
                                  {"--tls-port", "0", "--cert", (dir.path / "server.pem").string(), "--key",
                                   (dir.path / "server.key").string(), "--demo-account", "dev@example.invalid:password-123",
                                   "--role-display", "test-1:" + key.seed_hex + ":dev"});
  ASSERT_GT(server.https_port, 0);
  const account::ServiceEndpoint endpoint{"localhost", "", static_cast<std::uint16_t>(server.https_port)};
  auto client = account::new_https_client(endpoint, std::nullopt);
  auto signed_in = client->sign_in({"dev@example.invalid", "password-123", "0.2.0"});
  ASSERT_TRUE(signed_in) << int(signed_in.error());
  // Kept as plain text so each request below gets its own SecretBuffer, and the wire check can
  // search for the exact bearer.
  const std::string sign_in_key(signed_in->key.view());

  // The receiver is dropped at once because role_display_request returns its result directly. The
  // null last field leaves out the repaint signal that the worker case passes.
  auto request = [&](std::string nonce) {
    auto [sender, receiver] = RoleDisplayChannel::make();
    (void)receiver;
    return RoleDisplayRequest{std::move(sender), endpoint, std::move(nonce), basics::SecretBuffer(sign_in_key), nullptr};
  };
  const std::string nonce = "0123456789abcdef0123456789abcdef";
  // The time the claim is checked at is read once the service has answered
  // (the service may issue it in the second after the request left).
  const auto requests_seen = [&] { return nlohmann::json::parse(server.body_of("GET", "/control/requests")).size(); };
  // The clock callback counts the requests again. So seen_at_clock == before + 1 shows that the
  // check time was taken only after the service had recorded this request.
  const std::size_t before = requests_seen();
  std::size_t seen_at_clock = 0;
  auto claim = role_display_request(request(nonce), {key.trusted}, [&] {
    seen_at_clock = requests_seen();
    return unix_now();
  });
  ASSERT_TRUE(claim.has_value()) << claim.error();
  EXPECT_EQ(seen_at_clock, before + 1);
  EXPECT_EQ(claim->role, pass::DisplayRole::Dev);
  EXPECT_EQ(claim->nonce, nonce);
  // A claim lives at most 60 seconds, so checking it 120 seconds ahead must find it expired.
  EXPECT_LE(claim->expires_at - claim->issued_at, 60u);

  // Another key, or a claim checked against another nonce, gives none.
  EXPECT_FALSE(role_display_request(request(nonce), {make_key("test-1").trusted}, unix_now).has_value());
  EXPECT_FALSE(role_display_request(request(nonce), {key.trusted}, [] { return unix_now() + 120; }).has_value());

  // What went over the wire: the key as bearer, the nonce as the only key.
  const auto list = nlohmann::json::parse(server.body_of("GET", "/control/requests"));
  // Each recorded request is stored as hex of its raw bytes, and the list's last entry is the most
  // recent request sent.
  auto last = basics::hex_decode(list.back().get<std::string>());
  const std::string raw(last->begin(), last->end());
  EXPECT_TRUE(raw.starts_with("POST /v1/account/role-display HTTP/1.1\r\n")) << raw;
  EXPECT_NE(raw.find("\r\nAuthorization: Bearer " + sign_in_key + "\r\n"), std::string::npos) << raw;
  // The body comes last, after the blank line that ends the headers, and equals
  // role_display_body's output for the nonce.
  EXPECT_TRUE(raw.ends_with("\r\n\r\n{\"nonce\":\"" + nonce + "\"}")) << raw;

  // The worker sends exactly one answer on its channel.
  auto worker = role_display_worker({key.trusted});
  auto [sender, receiver] = RoleDisplayChannel::make();
  worker->start(RoleDisplayRequest{std::move(sender), endpoint, nonce, basics::SecretBuffer(sign_in_key),
                                   std::make_shared<look::RepaintSignal>()});
  std::optional<RoleDisplayAnswer> answer;
  // Waits up to 20 seconds on the steady clock. Status::Item means one answer arrived and was
  // stored in answer.
  ASSERT_EQ(receiver.receive_until(std::chrono::steady_clock::now() + 20s, answer), RoleDisplayChannel::Status::Item);
  ASSERT_TRUE(answer->has_value()) << answer->error();
  EXPECT_EQ((*answer)->role, pass::DisplayRole::Dev);
}

TEST(RoleDisplayRequest, TheAnswerReaderTakesOnlyAClaim) {
  struct Case {
    std::string body;
    std::optional<std::string> claim;
  };
  const std::vector<Case> cases = {
      {R"({"claim":"a.b.c.d"})", "a.b.c.d"},
      {" \n {\"claim\" : \"x\"} \t", "x"},
      {R"({"claim":"x","more":1})", std::nullopt},
      {R"({"claim":"x","claim":"y"})", std::nullopt},
      {R"({"claim":7})", std::nullopt},
      {R"({})", std::nullopt},
      {R"({"claim":"x"} trailing)", std::nullopt},
      {R"(["x"])", std::nullopt},
      {"", std::nullopt},
  };
  // Only a JSON object whose single member is a string "claim" is accepted, with whitespace around
  // it allowed. Extra or repeated members, a non-string value, no member, trailing text, an array
  // or an empty body all give nullopt.
  for (const auto& c : cases) EXPECT_EQ(read_role_display_answer(c.body), c.claim) << c.body;
  // The nonce is written as the only member, with no spaces.
  EXPECT_EQ(role_display_body("0123456789abcdef0123456789abcdef"), "{\"nonce\":\"0123456789abcdef0123456789abcdef\"}");
}

}  // namespace
}  // namespace brusk::app::social
