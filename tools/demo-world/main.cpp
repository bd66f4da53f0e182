// brusk-demo-world: the demo world's keys for `scripts/run`.
//
//   brusk-demo-world keys FOLDER
//
// Makes the demo signing keys in FOLDER the first time (private halves
// readable by the user only) and prints the launcher's build settings that
// trust them, one "NAME=VALUE" a line.
#include <cstdio>
#include <string>

#include "tools/demo-world/demo_world.h"

int main(int argc, char** argv) {
  namespace dw = brusk::demo_world;
  if (argc != 3 || std::string(argv[1]) != "keys") {
    std::fprintf(stderr, "usage: brusk-demo-world keys FOLDER\n");
    return 2;
  }
  const dw::fs::path folder = dw::fs::absolute(argv[2]);
  auto keys = dw::load_or_make_keys(folder);
  if (!keys) {
    std::fprintf(stderr, "brusk-demo-world: %s\n", keys.error().c_str());
    return 1;
  }
  std::printf("BRUSK_TRUSTED_KEY_LIST=%s\n", (folder / dw::kTrustedKeyListFile).c_str());
  std::printf("BRUSK_START_PLAN_SIGNERS=%s\n", dw::plan_signer_hex(*keys).c_str());
  std::printf("BRUSK_TOKEN_KEY_LIVE_1=%s\n", dw::token_key_hex(*keys).c_str());
  return 0;
}
