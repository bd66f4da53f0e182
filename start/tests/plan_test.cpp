/*
 * Tests loading of the signed start plan. With no plan file the built-in plan is used. A plan file
 * must carry a signature line made by one of the trusted keys, stay under a size limit, not be a
 * link and still meet the launcher's own rules. Signer makes a fresh Ed25519 key pair with
 * OpenSSL, so each test has its own trusted and untrusted keys. locate_game_engine is checked too,
 * along with the problem it records in start_file_problem.
 */
#include <gtest/gtest.h>

#include "start/plan.h"
#include "start/run.h"
#include "start/tests/fixture.h"

using namespace brusk::start;
using namespace start_test;

namespace {
// Draws a random 32-byte Ed25519 private key and derives its 32-byte public key into pub.
struct Signer {
  std::array<std::uint8_t, 32> priv{};
  SignerKey pub{};
  Signer() {
    RAND_bytes(priv.data(), priv.size());
    EVP_PKEY* k = EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, priv.data(), priv.size());
    std::size_t len = pub.size();
    EVP_PKEY_get_raw_public_key(k, pub.data(), &len);
    EVP_PKEY_free(k);
  }
};
}  // namespace

TEST(LoadStartPlan, SignedBuiltInAndRefused) {
  GameFolder g;
  Signer trusted, other;
  // The trusted key is listed second, so a match anywhere in the list is accepted, not only at the
  // front.
  const std::vector<SignerKey> keys{other.pub, trusted.pub};

  // No file: the built-in plan.
  auto built_in = load_start_plan(g.game, keys);
  ASSERT_TRUE(built_in) << built_in.error();
  EXPECT_EQ(built_in->work_dir, "game");
  EXPECT_EQ(built_in->server.ready_port, 3725);

  const auto body = g.plan_json().dump();
  const auto file = g.game / kStartPlanFileName;
  write(file, sign_start_plan(trusted.priv, body).value());
  auto plan = load_start_plan(g.game, keys);
  ASSERT_TRUE(plan) << plan.error();
  EXPECT_EQ(plan->server.ready_port, g.port);

  EXPECT_EQ(load_start_plan(g.game, {other.pub}).error(), "the start plan's signature is not trusted");
  // An empty key list trusts nothing, so even a correctly signed plan is refused.
  EXPECT_EQ(load_start_plan(g.game, {}).error(), "the start plan's signature is not trusted");

  // One changed byte of the body breaks the signature.
  auto tampered = sign_start_plan(trusted.priv, body).value();
  // Changing a byte near the end alters the body and leaves the signature line readable, so the
  // refusal is about trust rather than format.
  tampered[tampered.size() - 2] = ' ';
  write(file, tampered);
  EXPECT_EQ(load_start_plan(g.game, keys).error(), "the start plan's signature is not trusted");

  write(file, "not a signature\n" + body);
  EXPECT_EQ(load_start_plan(g.game, keys).error(), "the start plan's signature line is unreadable");

  // The 70000-byte body is correctly signed, so only the size limit can refuse it.
  write(file, sign_start_plan(trusted.priv, std::string(70000, ' ')).value());
  EXPECT_EQ(load_start_plan(g.game, keys).error(), "the start plan is too large");

  // A signed plan still meets the launcher's own rules.
  auto bad = g.plan_json();
  bad["game"]["program"] = "game/evil.exe";
  write(file, sign_start_plan(trusted.priv, bad.dump()).value());
  // The launcher's rule message is prefixed with the field it came from, here "game program: ".
  EXPECT_EQ(load_start_plan(g.game, keys).error(), "game program: only programs inside the package's bin folder may be started");

  fs::remove(file);
  write(g.root / "elsewhere.signed", sign_start_plan(trusted.priv, body).value());
  // The link points at a correctly signed plan, so the refusal comes from the link alone.
  fs::create_symlink(g.root / "elsewhere.signed", file);
  EXPECT_EQ(load_start_plan(g.game, keys).error(), "the start plan is a link");
}

TEST(LoadStartPlan, BuildSettingKeysRead) {
  // The default build trusts no key; whatever the setting holds must read.
  for (const auto& key : start_plan_signer_keys()) EXPECT_EQ(key.size(), 32u);
  auto parsed = brusk::format::parse_start_plan(built_in_plan_text());
  EXPECT_TRUE(parsed) << parsed.error();
}

TEST(LocateGameEngine, FindsTheGameProgramOrKeepsTheProblem) {
  GameFolder g;
  auto engine = locate_game_engine(g.game);
  ASSERT_TRUE(engine) << engine.error();
  EXPECT_EQ(engine->program, g.game / "bin/KalumBruskThandrels.exe");
  EXPECT_EQ(engine->folder, g.game / "bin");

  fs::remove(g.game / "bin/KalumBruskThandrels.exe");
  EXPECT_EQ(locate_game_engine(g.game).error(), kNeedsInstalledGame);
  // After a refusal, start_file_problem returns the same text that locate_game_engine gave.
  EXPECT_EQ(start_file_problem(), std::string(kNeedsInstalledGame));

  // A start plan that is refused blocks the 3D view with its own reason, the
  // game program there or not; the first problem of the run is kept.
  write(g.game / kStartPlanFileName, "not a signature\n" + g.plan_json().dump());
  EXPECT_EQ(locate_game_engine(g.game).error(),
            "The game's start file could not be used (the start plan's signature line is unreadable), so the 3D view "
            "cannot open the game's engine. Update or reinstall Kalum Brusk Thandrels, then try again.");
  // Putting the program back does not clear the refused plan, and start_file_problem still returns
  // the first problem of the run.
  fs::copy_file(FAKE_GAME, g.game / "bin/KalumBruskThandrels.exe");
  EXPECT_FALSE(locate_game_engine(g.game));
  EXPECT_EQ(start_file_problem(), std::string(kNeedsInstalledGame));
}
