#pragma once
// The afternoon tour: what a player does in the demo world of scripts/run
// in an afternoon, driven through a Journey (real window, real X input).
// Sign in, Install from the demo world's feed, then every tab, the windows
// and pop-ups a player opens, chat in a room and a whisper, a friend
// accepted, one's own and another's profile, each mini-game played a
// little, a Listen Together party joined and one's own started and left,
// the theme, Settings, Report a bug, signing out and in.
//
// Only the driving lives here, with no test framework in it: the tour
// journey judges each step, and tools/window-bench drives the same tour
// before it measures.
//
//   auto world = tour::DemoWorld::start(folder);
//   Journey j((*world)->options());
//   auto done = tour::drive(j, **world, [](const tour::Step& s) { ... });
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/tests/journey.h"
#include "tools/demo-world/world_options.h"
#include "tools/stand-in/stand_in_process.h"

namespace brusk::app::journey::tour {

// The smallest size a layout sheet asks for (the title plaque's plate text
// is 10): a text drawn smaller on the screen is guessed at rather than read.
inline constexpr float kReadablePixels = 10.0f;

// The demo player's one name: the account's, Brusk Net's and the game's.
inline constexpr std::string_view kPlayerName = demo_world::kDemoName;

// The faults a player sees on a frame, one sentence each: an emoji drawn as
// the mark for want of a picture, a text below a readable size, a control
// partly covered by another (the PLAY corner over anything; on a `page`
// with nothing over it, any two controls), a "not available" text. The
// launcher must have been started with BRUSK_TEXT_RECORDS=1
// (DemoWorld::options does) for the texts to be judged.
std::vector<std::string> faults_of(const Frame& f, bool page);

// The demo world as scripts/run starts it, with the options it takes from
// tools/demo-world/world_options.h: the stand-in services with the demo
// account, the demo world's feed (the fake game's signed release, its
// download paced), world sign-in over TLS and the leaderboard; Brusk Net's
// stand-in with the demo friends, channels and room lines, over TLS with
// the same authority; and scripts/run's demo game folder, which the
// launcher shows until the game is installed. Only the fake world server's
// port is the tour's own, so tours side by side do not meet.
class DemoWorld {
 public:
  // Starts both stand-ins; their keys are made in `folder`. The sentence
  // when one does not start.
  static std::expected<std::unique_ptr<DemoWorld>, std::string> start(const fs::path& folder);

  // The launcher against this world with its painted texts recorded, as
  // scripts/run starts it: every run with the same user folder and home
  // (the world's "data" folder), so a second run goes on from the first.
  Options options() const;
  // The services and Brusk Net's stand-in ended and started again, as a
  // second scripts/run starts them: the services on the same ports, keeping
  // their sign-in keys in the data folder, Brusk Net's with the player's
  // world it kept there. The sentence when they do not start.
  std::expected<void, std::string> restart_services();
  const DemoAccount& account() const { return account_; }
  // Its keys and data folders, and the fake world server's port, which the
  // signed start plan of its release names.
  const demo_world::WorldPlaces& places() const { return places_; }
  std::uint16_t world_port() const { return world_port_; }
  const stand_in::StandInProcess& services() const { return *services_; }
  const stand_in::StandInProcess& brusk_net() const { return *net_; }

 private:
  DemoWorld() = default;
  std::expected<void, std::string> start_services(int http_port, int https_port);
  std::expected<void, std::string> start_brusk_net();
  demo_world::WorldPlaces places_;
  fs::path demo_game_;
  std::uint16_t world_port_ = 0;
  DemoAccount account_;
  std::unique_ptr<stand_in::StandInProcess> services_, net_;
};

// One step of the tour, once what it shows is on screen.
struct Step {
  std::string name;        // also the screenshot's name
  fs::path screenshot;     // empty when the tour takes none
  Frame frame;             // the records the step's screenshot was taken with
  // A page of its own (no window or pop-up over it): controls that overlap
  // there are a fault; over a page, a pop-up covers controls by its nature.
  bool page = false;
};

struct TourOptions {
  // A screenshot at every step (window-bench may leave them out).
  bool screenshots = true;
};

// The whole afternoon, from the sign-in window to Home signed in again.
// `seen` is told of every step; a sentence when the tour could not go on
// (what it waited for, and what the launcher showed).
std::expected<void, std::string> drive(Journey& j, const DemoWorld& world, const std::function<void(const Step&)>& seen,
                                       const TourOptions& options = {});

// A second run after the tour (a launcher started again with the same
// folders, the services restarted): it opens signed in with the game
// installed, and Home, How to Play, Mini-games and Meet Zarnet are as rich
// as before.
std::expected<void, std::string> drive_second_run(Journey& j, const std::function<void(const Step&)>& seen,
                                                  const TourOptions& options = {});

}  // namespace brusk::app::journey::tour
