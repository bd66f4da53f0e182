// Any bytes as the pass folder's files and the service's signed passes and
// tokens. The first byte picks the reader; the rest is its text. Signed
// kinds are signed here with a key of this run, so that the readers behind
// the signature check see the text too. Every reader gives its record or
// its refusal, never a crash.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "brusk-pass/folder.h"
#include "brusk-pass/pass.h"
#include "brusk-pass/role_display.h"
#include "brusk-pass/tests/signing.h"
#include "brusk-pass/token.h"
#include "brusk-pass/world_login.h"

namespace {

using namespace brusk::pass;
namespace fs = std::filesystem;

constexpr std::uint64_t kNow = 1'700'000'030;

const testing::TestSigner& signer() {
  static const testing::TestSigner s;
  return s;
}

void game_written_file(std::string_view text, std::uint8_t which) {
  static const fs::path folder = fs::temp_directory_path() / ("fuzz-pass-folder-" + std::to_string(::getpid()));
  static constexpr std::string_view kNames[] = {files::kStartNumber, files::kOnlineState, files::kLobbyRequest,
                                                files::kTradeRequest, files::kRegrantRequest};
  fs::create_directories(folder);
  const std::string_view name = kNames[which % std::size(kNames)];
  std::ofstream(folder / name, std::ios::binary | std::ios::trunc) << text;
  (void)read_start_number(folder);
  (void)read_online_state(folder);
  (void)read_lobby_request(folder);
  (void)read_trade_request(folder);
  (void)read_regrant_request(folder);
  (void)read_new_start_number(folder, "0123456789abcdef0123456789abcdef");
  // The child that runs the inputs ends without running destructors: the
  // folder goes with each input, not at the end.
  fs::remove_all(folder);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t which = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::vector<TokenKey> keys{signer().key("fuzz")};
  switch (which % 6) {
    case 0: {
      static constexpr std::string_view kKeys[] = {"id", "lobby", "role"};
      (void)read_pass_fields(text, kKeys);
      (void)normalize_lobby_code(text);
      game_written_file(text, which / 6);
      break;
    }
    case 1:
      (void)verify_world_login(signer().token(kWorldLoginScheme, "fuzz", text), keys, kNow);
      break;
    case 2:
      (void)verify_role_display(signer().token(kRoleDisplayScheme, "fuzz", text), keys,
                                "abcdefabcdefabcdefabcdefabcdef01", kNow);
      break;
    case 3:
      (void)verify_world_login(text, keys, kNow);
      (void)verify_role_display(text, keys, "abcdefabcdefabcdefabcdefabcdef01", kNow);
      (void)read_pass_sig_line(text);
      (void)payload::parse_strict(text);
      break;
    case 4:
      (void)read_play_pass(signer().signed_pass(text), keys);
      (void)read_play_pass(text, keys);
      break;
    default:
      if (auto notice = read_service_notice(signer().signed_pass(text), keys)) (void)check_notice_times(*notice, kNow);
      (void)read_service_notice(text, keys);
      break;
  }
  return 0;
}
