// The stand-in services a journey starts (the account service, Brusk
// Net's stand-in) and signing in against them as a person does.
#include "app/tests/journey.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/tests/journey_process.h"

namespace brusk::app::journey {

using detail::program_path;

// Typing nothing focuses the field, and ctrl+a selects what it holds so the text replaces it. The
// wait holds until the field's value equals text.size(), for example 8 for an eight-character
// password, which shows every key arrived.
void type_into_form(Journey& j, std::string_view field, std::string_view text) {
  j.type_into(field, "");
  j.key("ctrl+a");
  j.type(text);
  j.wait_for(fmt::format("'{}' holds what was typed", field), [&](const Frame& f) {
    const Widget* w = f.find(field);
    return w && w->value == double(text.size());
  });
}

// The sign-in form (view 4) must be up first. The button's label is matched with its spaces.
// Success is Home (view 0) showing the Account button and `shown` within `limit`.
void sign_in(Journey& j, const DemoAccount& account, std::string_view shown, std::chrono::milliseconds limit) {
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.view == 4; })) << j.frame().labels();
  type_into_form(j, "email", account.mail);
  type_into_form(j, "password", account.password);
  j.click(" Sign in ");
  ASSERT_TRUE(j.wait_until([&](const Frame& f) { return f.view == 0 && f.find("Account") && f.find(shown); }, limit))
      << j.frame().labels();
}

// Returns true at once when no music button appears within `limit` or the player is already put
// away. Only when the button says the player is open does it click Minimise, and the result is
// then whether the button turns to "open it" and Minimise goes.
bool put_away_music_player(Journey& j, std::chrono::milliseconds limit) {
  constexpr std::string_view kMinimise = "Minimise the music player";
  // The top bar's music button says whether the player is open, from the
  // frame that opens it on, before the player's own window has come.
  constexpr std::string_view kOpenIt = "Music player: open it.";
  constexpr std::string_view kPutAway = "Music player: minimise it into this button. Music keeps playing.";
  if (!j.wait_until([&](const Frame& f) { return f.find(kOpenIt) || f.find(kPutAway); }, limit)) return true;
  if (!j.shows(kPutAway)) return true;
  // Its own control, not the top bar's button, which its window may cover.
  j.click(kMinimise);
  return j.wait_until([&](const Frame& f) { return f.find(kOpenIt) && !f.find(kMinimise); });
}

namespace {

fs::path social_stand_in_program() {
#ifdef BRUSK_STAND_IN_SOCIAL
  return program_path("BRUSK_STAND_IN_SOCIAL", BRUSK_STAND_IN_SOCIAL);
#else
  return program_path("BRUSK_STAND_IN_SOCIAL", "brusk-stand-in-social");
#endif
}

}  // namespace

std::unique_ptr<stand_in::StandInProcess> start_social_stand_in(std::vector<std::string> args) {
  // Port 0 leaves the choice of a free port to the system.
  args.insert(args.begin(), {"--port", "0"});
  return std::make_unique<stand_in::StandInProcess>(social_stand_in_program().string(), std::move(args));
}

bool make_localhost_authority(const fs::path& folder) {
  const std::string program = social_stand_in_program().string();
  const std::string where = folder.string();
  const char* argv[] = {program.c_str(), "--make-test-authority", where.c_str(), "localhost", nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 && fs::exists(folder / "ca.pem") &&
         fs::exists(folder / "cert.pem") && fs::exists(folder / "key.pem");
}

void reach_brusk_net(Options& o, const stand_in::StandInProcess& net) {
  // Replaces any port set earlier in o.env.
  o.env["BRUSK_SOCIAL_PORT"] = std::to_string(net.ws_port);
}

// Files named "frames-" are read in sorted name order, so their lines keep that order, and empty
// lines are dropped. A folder that cannot be read gives an empty list, since the error code takes
// the failure.
std::vector<std::string> recorded_frames(const fs::path& record) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(record, ec))
    if (e.path().filename().string().starts_with("frames-")) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  std::vector<std::string> out;
  for (const auto& f : files) {
    std::ifstream in(f);
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) out.push_back(line);
  }
  return out;
}

// State shared by all SignInJourneys: start_service must run first, as signed_out dereferences
// service_.
std::unique_ptr<stand_in::StandInProcess> SignInJourneys::service_;
DemoAccount SignInJourneys::account_;

std::unique_ptr<stand_in::StandInProcess> start_account_service(const DemoAccount& account,
                                                                std::vector<std::string> more) {
  // The demo account goes as one argument, mail:password:name.
  std::vector<std::string> args{"--port", "0", "--demo-account",
                                account.mail + ":" + account.password + ":" + account.name};
  args.insert(args.end(), more.begin(), more.end());
  return std::make_unique<stand_in::StandInProcess>(stand_in_program().string(), std::move(args));
}

Options signed_out_against(const stand_in::StandInProcess& service) {
  Options o;
  o.args = {"-service", "http://127.0.0.1:" + std::to_string(service.http_port) + "/"};
  return o;
}

void SignInJourneys::start_service(DemoAccount account, std::vector<std::string> more) {
  // Assigning releases any service started before.
  service_ = start_account_service(account, std::move(more));
  account_ = std::move(account);
}

Options SignInJourneys::signed_out() { return signed_out_against(*service_); }

Options SignInJourneys::signed_out_with(const stand_in::StandInProcess& net) {
  Options o = signed_out();
  reach_brusk_net(o, net);
  return o;
}

}  // namespace brusk::app::journey
