#pragma once
// The demo world's signed goods: demo signing keys made once per folder
// (private halves readable by the user only, never committed), a release of
// the fake game signed with them, the update notice that offers it, and world
// sign-in grants. `scripts/run` and the journeys use the same code, so the
// launcher a person runs and the one the tests drive see the same world.
#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace brusk::demo_world {

namespace fs = std::filesystem;

// The private keys of one demo world.
struct Keys {
  std::string package_pem;                 // RSA-3072: package lists and update notices
  std::array<std::uint8_t, 32> plan{};     // Ed25519: start plans
  std::array<std::uint8_t, 32> token{};    // Ed25519: the account service's key "live-1"
};

// File names in a key folder.
inline constexpr std::string_view kPackageKeyFile = "package-key.pem";
inline constexpr std::string_view kPlanKeyFile = "start-plan-key.txt";
inline constexpr std::string_view kTokenKeyFile = "token-key.txt";
// The public halves, in the forms the launcher's build settings take.
inline constexpr std::string_view kTrustedKeyListFile = "trusted-keys.json";       // BRUSK_TRUSTED_KEY_LIST
inline constexpr std::string_view kPlanSignersFile = "start-plan-signers.txt";     // BRUSK_START_PLAN_SIGNERS
inline constexpr std::string_view kTokenKeyPublicFile = "token-key-live-1.txt";    // BRUSK_TOKEN_KEY_LIVE_1

// Reads the keys of the folder, making the missing ones first (mode 0600,
// the folder 0700); writes the public files each time.
std::expected<Keys, std::string> load_or_make_keys(const fs::path& folder);

// The public halves.
std::string trusted_key_list(const Keys& keys);
std::string plan_signer_hex(const Keys& keys);
std::string token_key_hex(const Keys& keys);

// The fake game's programs that go into the release.
struct Programs {
  fs::path game, server, loading;
};

struct ReleaseOptions {
  std::string version = "1.4.0";
  std::string release = "1.4.0";        // release.txt: the dotted version the launcher shows
  std::uint16_t world_port = 0;        // the fake world server's port, fixed in the signed plan
  std::size_t filler_bytes = 0;         // stand-in sound banks of noise, for a longer download
  std::string behaviour = "game.window=1\ngame.hang=1\ngame.fresh_start=1\n";
  std::string leaderboard_url;          // the mini-games leaderboard the game names, "" for none
  bool content = true;                  // the game's add-on content (game_content.h)
  std::map<std::string, std::string> more;  // further files by package path, listed and signed with the rest
};

// Every file of the release by package path, with its policy, signed file
// list and signature: the programs, the signed start plan, the add-on
// content the launcher reads from a game folder, and filler banks.
std::expected<std::map<std::string, std::string>, std::string> release_files(const Keys& keys, const Programs& programs,
                                                                           const ReleaseOptions& options);

// The package as the feed offers it: a ZIP with one top folder; programs
// keep their execute bit. Entries carry a fixed time, so the same files
// make the same bytes.
std::expected<std::string, std::string> zip_of(const std::map<std::string, std::string>& files);

// The update notice offering the game package at `package_url` (and this
// launcher's own version, so no self-update is offered), with its signature
// file.
struct SignedNotice {
  std::string notice, signature;
};
std::expected<SignedNotice, std::string> signed_notice(const Keys& keys, std::string_view version,
                                                       std::string_view package_url, std::string_view package,
                                                       std::string_view launcher_url, std::string_view launcher);

// A signed "brusk-world-login-v1" grant for one game start, valid for a minute.
struct GrantFor {
  std::string account, start, service_id;
  std::uint64_t now = 0;
};
std::expected<std::string, std::string> world_grant(const Keys& keys, const GrantFor& grant);

// An RSA signature file ({"schemaVersion": 1, "key": ..., "signature": ...}).
std::expected<std::string, std::string> signature_file(const Keys& keys, std::string_view bytes);

}  // namespace brusk::demo_world
