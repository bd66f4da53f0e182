#include "app/tests/tour.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <thread>

#include <fmt/format.h>

#include "app/tests/mini_games_play.h"
#include "brusk-basics/testing/free_port.h"
#include "tools/demo-world/demo_world.h"
#include "tools/demo-world/game_content.h"
#include "tools/demo-world/world_options.h"

namespace brusk::app::journey::tour {

namespace {

using Clock = std::chrono::steady_clock;

// A Listen Together party of Hollis's that the social stand-in knows.
constexpr const char* kHollisParty = "listen-together:c0ffee00c0ffee00c0ffee00c0ffee00";
// A player new in the demo world, who names their friend code in World.
constexpr const char* kKestrelCode = "K7QD2M";

// The tour cannot go on: what it waited for.
struct Stuck : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return out;
}

bool offers(const Frame& f, std::string_view label) {
  const Widget* w = f.find(label, "button");
  return w != nullptr && w->enabled;
}

// A painted text that is exactly `words` (a name, not a word inside a line).
bool shows_text_exactly(const Frame& f, std::string_view words) {
  for (const auto& t : f.texts)
    if (t.text == words) return true;
  return false;
}

bool shows_text(const Frame& f, std::string_view words) {
  for (const auto& t : f.texts)
    if (t.text.find(words) != std::string::npos) return true;
  for (const auto& w : f.widgets)
    if (w.label.find(words) != std::string::npos) return true;
  return false;
}

// A control a player can see and use (judged by the part its clip lets be
// seen: a row a scrolled list cuts off lies under nothing).
bool is_control(const Widget& w) {
  return w.enabled && w.seen_w > 1 && w.seen_h > 1 && (w.role == "button" || w.role == "slider" || w.role == "text");
}

// How far the seen parts of two controls overlap, in points each way (<= 0:
// not at all).
std::pair<float, float> overlap(const Widget& a, const Widget& b) {
  return {std::min(a.seen_x + a.seen_w, b.seen_x + b.seen_w) - std::max(a.seen_x, b.seen_x),
          std::min(a.seen_y + a.seen_h, b.seen_y + b.seen_h) - std::max(a.seen_y, b.seen_y)};
}

bool inside(const Widget& small, const Widget& large) {
  const auto [ix, iy] = overlap(small, large);
  return ix * iy >= small.seen_w * small.seen_h - 1;
}

void wait_for(Journey& j, std::string_view what, const std::function<bool(const Frame&)>& ready,
              std::chrono::milliseconds limit = 20s) {
  if (!j.wait_until(ready, limit))
    throw Stuck(fmt::format("{}: not on screen in time; it shows: {}", what, j.frame().labels()));
}

// A click once, and what it shows waited for: a toggle's.
void click_once(Journey& j, std::string_view label, std::string_view what,
                const std::function<bool(const Frame&)>& ready) {
  j.click(label);
  wait_for(j, what, ready);
}

// A click that shows `ready`, clicked again when the launcher did not take
// it (a click can land while a page or window is laid out anew): only for
// a click a second one does not undo. Where `ready` holds already (Home
// while on Home), the click is made once all the same.
void click_until(Journey& j, std::string_view label, std::string_view what,
                 const std::function<bool(const Frame&)>& ready) {
  if (ready(j.frame())) return click_once(j, label, what, ready);
  try {
    j.click_until(what, label, ready);
  } catch (const std::runtime_error& e) {
    throw Stuck(e.what());
  }
}

class Afternoon {
 public:
  Afternoon(Journey& j, const DemoWorld& world, const std::function<void(const Step&)>& seen, const TourOptions& o)
      : j_(j), world_(world), seen_(seen), options_(o) {}

  void run() {
    sign_in();
    one_name_in_the_top_bar();
    install();
    pages();
    mini_games();
    classes();
    chat();
    refused_line();
    friends_and_profiles();
    favourites();
    find_a_friend();
    parties();
    theme_settings_and_report();
    sign_out_and_in();
  }

 private:
  void click_until(std::string_view label, std::string_view what, const std::function<bool(const Frame&)>& ready) {
    tour::click_until(j_, label, what, ready);
  }
  void click_once(std::string_view label, std::string_view what, const std::function<bool(const Frame&)>& ready) {
    tour::click_once(j_, label, what, ready);
  }

  // Once `ready` holds: a screenshot, and the step told.
  void step(std::string_view name, const std::function<bool(const Frame&)>& ready, bool page = false,
            std::chrono::milliseconds limit = 20s) {
    wait_for(j_, name, ready, limit);
    // Pictures and clips settle for a moment.
    std::this_thread::sleep_for(500ms);
    Step s;
    s.name = name;
    s.page = page;
    s.frame = j_.frame();
    if (options_.screenshots) s.screenshot = j_.screenshot(name);
    if (seen_) seen_(s);
  }

  void sign_in() {
    wait_for(j_, "the sign-in window", [](const Frame& f) { return f.view == 4; });
    step("sign-in", [](const Frame& f) { return f.view == 4 && f.find("email"); });
    type_into_form(j_, "email", world_.account().mail);
    type_into_form(j_, "password", world_.account().password);
    j_.click(" Sign in ");
    wait_for(j_, "Home, signed in", [](const Frame& f) { return f.view == 0 && f.find("Account") && f.find("Home"); },
             30s);
    put_away_music_player(j_);
  }

  // The demo player has one name: the top bar's is the one Brusk Net and the
  // profile give (own_profile_named_alike checks the profile).
  void one_name_in_the_top_bar() {
    const std::string name = world_.account().name;
    wait_for(j_, "the player's name in the top bar", [&](const Frame& f) { return shows_text_exactly(f, name); });
    if (name != kPlayerName) throw Stuck("the demo account is not named " + std::string(kPlayerName));
  }

  void own_profile_named_alike() {
    wait_for(j_, "the own profile named as the top bar", [](const Frame& f) {
      return f.find("Edit profile") && shows_text_exactly(f, kPlayerName);
    });
    for (const char* other : {"Demo"})
      if (shows_text_exactly(j_.frame(), other)) throw Stuck(std::string("a second name for the player: ") + other);
  }

  // Install from the feed, whose package comes slowly enough to pause; the
  // install's end starts the game, which is closed again.
  void install() {
    step("before-install", [](const Frame& f) { return offers(f, "Install"); }, true, 30s);
    j_.click("Install");
    // The install location is asked for first when the launcher shows it.
    wait_for(j_, "the install started", [](const Frame& f) { return f.view == 5 || offers(f, "Pause"); });
    if (j_.frame().view == 5) {
      step("install-location", [](const Frame& f) { return f.view == 5 && f.find("Install here"); });
      j_.click("Install here");
    }
    step("installing", [](const Frame& f) { return offers(f, "Pause"); }, false, 30s);
    click_once("Pause", "the download paused", [](const Frame& f) { return offers(f, "Resume"); });
    step("paused", [](const Frame& f) { return offers(f, "Resume"); });
    click_once("Resume", "the download going on", [](const Frame& f) { return !f.find("Resume"); });
    const fs::path work = j_.user_root() / "Game" / "game";
    // After the paced download the install checks some five thousand files,
    // which takes minutes on a busy machine.
    wait_for(j_, "the game's window", [&](const Frame&) { return fs::exists(work / "got-window.txt"); }, 300s);
    // Back to the launcher, which the start put away (as a click on its
    // task-bar entry does; again if it was put away after the first).
    bool back = false;
    for (int i = 0; i < 6 && !back; ++i) {
      j_.activate_window();
      back = j_.wait_until([](const Frame& f) { return offers(f, "Close the game") && !f.minimized; }, 5s);
    }
    if (!back) wait_for(j_, "Close the game", [](const Frame& f) { return offers(f, "Close the game"); }, 1s);
    step("game-running", [](const Frame& f) { return offers(f, "Close the game"); });
    j_.click("Close the game");
    // Asked first (Keep playing or Close the game), or closed at once.
    wait_for(j_, "the game closing", [](const Frame& f) { return offers(f, "Keep playing") || offers(f, "PLAY"); },
             30s);
    if (offers(j_.frame(), "Keep playing")) {
      step("close-the-game", [](const Frame& f) { return offers(f, "Keep playing"); });
      click_until("Close the game", "PLAY", [](const Frame& f) { return offers(f, "PLAY"); });
    }
    wait_for(j_, "PLAY", [](const Frame& f) { return offers(f, "PLAY"); }, 30s);
    // The music player follows the new game folder with a card of its own.
    put_away_music_player(j_, 3s);
    if (trimmed(slurp(j_.user_root() / "Game" / "release.txt")) != "1.4.0")
      throw Stuck("the installed release.txt is not the feed's 1.4.0");
  }

  void pages() {
    step("home", [](const Frame& f) { return f.page == 0 && shows_text(f, "v1.4.0") && f.find("Hollis"); }, true);
    click_until("Patch Notes", "Patch Notes", [](const Frame& f) { return f.page == 1; });
    step("patch-notes", [](const Frame& f) { return f.page == 1 && shows_text(f, "Patch Notes - v1.4.0"); }, true);
    click_until("How to Play", "How to Play", [](const Frame& f) { return f.page == 2; });
    // (Styled headings are painted word by word.)
    step("how-to-play", [](const Frame& f) { return f.page == 2 && shows_text(f, "Devavazer"); }, true);
    click_until("Trading Post", "Trading Post", [](const Frame& f) { return f.page == 4; });
    step("trading-post", [](const Frame& f) { return f.page == 4; }, true);
    click_until("Meet Zarnet", "Meet Zarnet", [](const Frame& f) { return f.page == 6; });
    step("meet-zarnet", [](const Frame& f) { return f.page == 6 && shows_text(f, "Zarnet builds"); }, true);
  }

  void mini_games() {
    click_until("Mini-games", "Mini-games", [](const Frame& f) { return f.page == 3; });
    // The game names the demo world's leaderboard: its rows, not local scores.
    step("mini-games", [](const Frame& f) { return f.page == 3 && f.find("Leaderboard: Zarnet"); }, true);
    // A little of the Circle game: circles clicked as their rings close,
    // until one scores.
    const double score_before = games::score_of(j_.frame());
    const int clicked = games::play_circles(j_, 1, 30s, [&](const Frame& f) { return games::score_of(f) > score_before; });
    if (clicked == 0) throw Stuck("the Circle game showed no circle to click");
    step("circle-game", [&](const Frame& f) { return f.page == 3 && games::score_of(f) > score_before; });
    // A short run of the Runner alone, the Circle game switched off, until
    // the hero cleared an obstacle.
    j_.click("Circle game");
    wait_for(j_, "the Runner", [](const Frame& f) { return f.find("Runner hero") != nullptr; });
    j_.hover("Score");
    const games::Run run = games::run_and_jump(j_, 1, 1, 30s);
    if (run.jumps == 0) throw Stuck("the Runner brought no obstacle to jump");
    if (!run.jumped) throw Stuck("the Runner's hero did not jump");
    if (run.cleared == 0)
      throw Stuck(fmt::format("the Runner's hero cleared no obstacle in {} jumps", run.jumps));
    step("runner", [](const Frame& f) { return f.page == 3 && f.find("Runner hero"); });
    // Both games on again for the next player.
    j_.click("Circle game");
    wait_for(j_, "the Circle game on again", [](const Frame& f) {
      const Widget* c = f.find("Circle game", "button");
      return c && c->selected;
    });
  }

  // Meet the classes with the friends list folded, where the page reaches
  // under the PLAY corner, and a class opened with its ability preview.
  void classes() {
    click_once("\xC2\xBB", "the folded friends list", [](const Frame& f) { return f.find("\xC2\xAB") != nullptr; });
    click_until("Meet the classes", "Meet the classes", [](const Frame& f) { return f.page == 5; });
    step("classes-folded", [](const Frame& f) { return f.page == 5 && f.find("Mage") && !f.find("Back"); }, true);
    click_until("Mage", "the Mage's page", [](const Frame& f) { return f.find("Back") != nullptr; });
    step("mage", [](const Frame& f) { return f.find("Back") && f.find("Clip position"); }, true);
    click_once("\xC2\xAB", "the friends list unfolded", [](const Frame& f) { return f.find("Search friends") != nullptr; });
    click_until("Back", "the classes again", [](const Frame& f) { return !f.find("Back"); });
    step("classes", [](const Frame& f) { return f.page == 5 && f.find("Mage") && !f.find("Back"); }, true);
    click_until("Home", "Home", [](const Frame& f) { return f.page == 0; });
  }

  // The World room with the demo world's lines and a line of one's own,
  // the emoji picker, the chat's settings and a whisper answered.
  void chat() {
    step("world-room", [](const Frame& f) { return f.find("Write to World") && f.find(kHollisParty); }, true, 30s);
    j_.type_into("Write to World", "good afternoon");
    j_.key("Return");
    // (Chat lines are painted word by word.)
    step("world-line", [](const Frame& f) { return shows_text(f, "afternoon"); }, true);

    j_.click("Emoji");
    step("emoji-picker", [](const Frame& f) { return f.find("Smileys & Emotion") != nullptr; });
    j_.click("Animals & Nature");
    step("emoji-animals", [](const Frame& f) {
      const Widget* w = f.find("Animals & Nature");
      return w && w->selected;
    });
    j_.key("Escape");
    wait_for(j_, "the emoji picker put away", [](const Frame& f) { return !f.find("Smileys & Emotion"); });
    j_.click("Chat settings");
    step("chat-settings", [](const Frame& f) { return f.find("Hide swear words") != nullptr; });
    j_.click("Chat settings");
    wait_for(j_, "the chat settings put away", [](const Frame& f) { return !f.find("Hide swear words"); });

    // A whisper to Hollis, who answers.
    j_.click("Hollis");
    wait_for(j_, "the whisper box", [](const Frame& f) { return f.find("Write a message") != nullptr; });
    j_.type_into("Write a message", "coming to the gate?");
    j_.key("Return");
    step("whisper", [](const Frame& f) { return shows_text(f, "way!"); });
  }

  // Wren's friend request accepted; Brusk Net with one's own profile and a
  // guild member's.
  void friends_and_profiles() {
    click_until("Home", "Home", [](const Frame& f) { return f.page == 0; });
    wait_for(j_, "Wren's request", [](const Frame& f) { return f.page == 0 && offers(f, "Accept"); });
    j_.click("Accept");
    step("friend-accepted", [](const Frame& f) { return !f.find("Accept") && f.find("Wren"); }, true);

    j_.click("Open Brusk Net");
    step("brusk-net", [](const Frame& f) { return f.find("Close Brusk Net") && f.find("Emberwatch"); }, false, 30s);
    j_.click("My profile");
    step("own-profile", [](const Frame& f) { return f.find("Edit profile") != nullptr; });
    own_profile_named_alike();
    // A member's row opens its card and a second click shuts it: each click
    // once, its effect seen before the next.
    j_.click("Emberwatch");
    wait_for(j_, "Emberwatch's members", [](const Frame& f) { return f.find("Member Brannoc") != nullptr; });
    j_.click("Member Brannoc");
    wait_for(j_, "Brannoc's card", [](const Frame& f) { return f.find("Profile", "button") != nullptr; });
    j_.click("Profile");
    step("brannoc-profile", [](const Frame& f) { return f.find("Block") != nullptr; });
    j_.click("Close Brusk Net");
    wait_for(j_, "Brusk Net closed", [](const Frame& f) { return !f.find("Close Brusk Net"); });
  }

  // Hollis's Listen Together party from the World line, joined and left;
  // a party of one's own, started and left.
  void parties() {
    // The chat still shows the whisper to Hollis: back to the World room.
    j_.click("World");
    wait_for(j_, "Hollis's party link", [](const Frame& f) { return f.find(kHollisParty) != nullptr; }, 30s);
    j_.click(kHollisParty);
    step("hollis-party-found", [](const Frame& f) { return offers(f, "Join") && shows_text(f, "Hollis is listening"); });
    if (shows_text(j_.frame(), "unknown or has run out")) throw Stuck("Hollis's party is unknown");
    j_.click("Join");
    step("hollis-party", [](const Frame& f) { return f.find("Leave") && shows_text(f, "Hollis"); });
    party_on_the_player_card();
    j_.click("Leave");
    wait_for(j_, "Hollis's party left", [](const Frame& f) { return !f.find("Leave"); });

    // The music player open, or put away into the top bar's button.
    wait_for(j_, "the music player or its button",
             [](const Frame& f) { return offers(f, "Library") || offers(f, "Music player: open it."); });
    if (!offers(j_.frame(), "Library"))
      click_until("Music player: open it.", "the music player opened", [](const Frame& f) { return offers(f, "Library"); });
    // The library and the Listen Together section fold again on a second
    // click: each clicked once, its effect seen before the next.
    j_.click("Library");
    step("music-library", [](const Frame& f) { return offers(f, "Listen Together"); });
    j_.click("Listen Together");
    wait_for(j_, "the Listen Together section", [](const Frame& f) { return offers(f, "Start a party"); });
    j_.click("Start a party");
    step("own-party", [](const Frame& f) { return f.find("Leave") != nullptr; });
    j_.click("Leave");
    wait_for(j_, "one's own party left", [](const Frame& f) { return !f.find("Leave"); });
  }

  // A line the rooms refuse: its sentence shows above the room, and goes
  // once the player changes the line.
  void refused_line() {
    constexpr std::string_view kRefused = "A line is 1-240 characters, without '|'.";
    // The chat still shows the whisper to Hollis: back to the World room.
    click_until("World", "the World room", [](const Frame& f) { return f.find("Write to World") != nullptr; });
    j_.type_into("Write to World", "a|b");
    j_.key("Return");
    step("line-refused", [&](const Frame& f) { return f.find(kRefused) != nullptr; });
    j_.type_into("Write to World", "");
    j_.key("ctrl+a");
    j_.key("BackSpace");
    step("refusal-gone", [&](const Frame& f) { return f.find(kRefused) == nullptr; }, true);
  }

  // Wren, accepted, made a favourite and Hollis no more: a second run finds
  // them so (SecondRun).
  void favourites() {
    // Found by the search box: the list is longer than the column.
    const auto star = [&](std::string_view name, bool favourite) {
      j_.type_into("Search friends", "");
      j_.key("ctrl+a");
      j_.type(name);
      const std::string label = "Favorite " + std::string(name);
      wait_for(j_, label, [&](const Frame& f) { return f.find(label) && f.find("Favorite Brannoc") == nullptr; });
      click_once(label, label, [&](const Frame& f) {
        const Widget* w = f.find(label);
        return w && w->selected == favourite;
      });
    };
    star("Wren", true);
    step("favourites", [](const Frame& f) {
      const Widget* w = f.find("Favorite Wren");
      return w && w->selected;
    });
    star("Hollis", false);
    j_.type_into("Search friends", "");
    j_.key("ctrl+a");
    j_.key("BackSpace");
    wait_for(j_, "the whole list again", [](const Frame& f) { return f.find("Favorite Brannoc") != nullptr; });
  }

  // A newcomer finds a player to befriend: Kestrel names their friend code
  // in World, and Brusk Net's Friends page says the request went.
  void find_a_friend() {
    click_until("World", "the World room", [](const Frame& f) { return f.find("Write to World") != nullptr; });
    wait_for(j_, "Kestrel's friend code in World", [](const Frame& f) { return shows_text(f, kKestrelCode); }, 30s);
    j_.click("Open Brusk Net");
    wait_for(j_, "Brusk Net", [](const Frame& f) { return f.find("Close Brusk Net") != nullptr; }, 30s);
    click_until("Friends", "the Friends page", [](const Frame& f) { return f.find("Their friend code") != nullptr; });
    j_.type_into("Their friend code", kKestrelCode);
    j_.click("Add friend");
    step("friend-request-sent", [](const Frame& f) { return f.find("Friend request sent to Kestrel.") != nullptr; });
    j_.click("Close Brusk Net");
    wait_for(j_, "Brusk Net closed", [](const Frame& f) { return !f.find("Close Brusk Net"); });
  }

  // In the party, the player card shows the party's song and where it is.
  void party_on_the_player_card() {
    wait_for(j_, "the player card or its button", [](const Frame& f) {
      return f.find("Song position") || offers(f, "Music player: open it.");
    });
    if (!j_.frame().find("Song position"))
      click_until("Music player: open it.", "the player card", [](const Frame& f) { return f.find("Song position"); });
    wait_for(j_, "the song's place on the player card", [](const Frame& f) {
      const Widget* bar = f.find("Song position");
      return bar && bar->value > 0;
    });
    j_.hover("Song position");
    step("party-on-the-player", [](const Frame& f) {
      for (const auto& w : f.widgets)
        if (w.role == "label" && w.label.find(" / ") != std::string::npos && w.label.find('\n') != std::string::npos &&
            !w.label.starts_with("No song playing"))
          return true;
      return false;
    });
  }

  void theme_settings_and_report() {
    j_.click("Theme: backdrop and dust colours, profiles and share codes");
    step("theme", [](const Frame& f) { return f.find("backdrop colour wheel") != nullptr; });
    click_until("Close the theme window", "the theme window closed",
                [](const Frame& f) { return !f.find("backdrop colour wheel"); });
    // Settings and Report a bug are in the account menu.
    click_once("Account", "the account menu", [](const Frame& f) { return f.find("Settings") != nullptr; });
    click_until("Settings", "Settings", [](const Frame& f) { return f.view == 1; });
    step("settings", [](const Frame& f) { return f.view == 1; });
    click_once("x", "Settings closed", [](const Frame& f) { return f.view == 0; });
    click_once("Account", "the account menu", [](const Frame& f) { return f.find("Report a bug") != nullptr; });
    click_until("Report a bug", "Report a bug", [](const Frame& f) { return f.view == 3; });
    step("report-a-bug", [](const Frame& f) { return f.view == 3 && f.find("Make a crash report"); });
    click_once("x", "Report a bug closed", [](const Frame& f) { return f.view == 0; });
  }

  // Sign out and in again: the installed game is still there.
  void sign_out_and_in() {
    click_once("Account", "the account menu", [](const Frame& f) { return f.find("Sign out") != nullptr; });
    step("account-menu", [](const Frame& f) { return f.find("Sign out") != nullptr; });
    click_until("Sign out", "signed out", [](const Frame& f) { return !f.find("Account"); });
    // Signed out, the launcher stays where it was and offers to sign in.
    step("signed-out", [](const Frame& f) { return f.view == 0 && !f.find("Account") && f.find("Sign in"); });
    click_until("Sign in", "the sign-in window", [](const Frame& f) { return f.view == 4; });
    step("sign-in-again", [](const Frame& f) { return f.view == 4 && f.find("email"); });
    // The form may keep the address of the last sign-in: typed over.
    type_into_form(j_, "email", world_.account().mail);
    type_into_form(j_, "password", world_.account().password);
    j_.click(" Sign in ");
    wait_for(j_, "Home, signed in again", [](const Frame& f) { return f.view == 0 && f.find("Account"); }, 30s);
    put_away_music_player(j_);
    step("signed-in-again", [](const Frame& f) { return f.view == 0 && offers(f, "PLAY") && f.find("Hollis"); }, true,
         30s);
    // The service keeps the player's friends: Wren, accepted, asks no more.
    if (j_.wait_until([](const Frame& f) { return f.find("Accept") != nullptr; }, 2s))
      throw Stuck("Wren's friend request is back after signing in again");
  }

  Journey& j_;
  const DemoWorld& world_;
  const std::function<void(const Step&)>& seen_;
  TourOptions options_;
};

// A second run: the launcher opens signed in with the game installed, and
// the pages the game's content feeds are as rich as before.
class SecondRun {
 public:
  SecondRun(Journey& j, const std::function<void(const Step&)>& seen, const TourOptions& o)
      : j_(j), seen_(seen), options_(o) {}

  // Brusk Net's stand-in was started again from the data folder: Wren is a
  // friend and a favourite, Hollis no favourite, and the line written in
  // World is still there.
  void kept_from_the_first_run() {
    step("again-friends", [](const Frame& f) {
      const Widget* wren = f.find("Favorite Wren");
      const Widget* hollis = f.find("Favorite Hollis");
      return wren && wren->selected && hollis && !hollis->selected;
    });
    step("again-world-line", [](const Frame& f) { return shows_text(f, "afternoon"); });
  }

  void run() {
    wait_for(j_, "Home, signed in by the kept key", [](const Frame& f) {
      if (f.view == 4) throw Stuck("the second run asks to sign in again");
      return f.view == 0 && f.find("Account") && offers(f, "PLAY");
    }, 60s);
    put_away_music_player(j_, 3s);
    step("again-home", [](const Frame& f) { return f.page == 0 && shows_text(f, "v1.4.0") && f.find("Hollis"); });
    if (j_.wait_until([](const Frame& f) { return f.find("Accept") != nullptr; }, 2s))
      throw Stuck("Wren's friend request is back in the second run");
    kept_from_the_first_run();
    click_until(j_, "Patch Notes", "Patch Notes", [](const Frame& f) { return f.page == 1; });
    step("again-patch-notes", [](const Frame& f) { return f.page == 1 && shows_text(f, "Patch Notes - v1.4.0"); });
    click_until(j_, "How to Play", "How to Play", [](const Frame& f) { return f.page == 2; });
    step("again-how-to-play", [](const Frame& f) { return f.page == 2 && shows_text(f, "Devavazer"); });
    click_until(j_, "Mini-games", "Mini-games", [](const Frame& f) { return f.page == 3; });
    step("again-mini-games", [](const Frame& f) { return f.page == 3 && f.find("Leaderboard: Zarnet"); });
    click_until(j_, "Meet Zarnet", "Meet Zarnet", [](const Frame& f) { return f.page == 6; });
    step("again-meet-zarnet", [](const Frame& f) { return f.page == 6 && shows_text(f, "Zarnet builds"); });
    click_until(j_, "Home", "Home", [](const Frame& f) { return f.page == 0; });
  }

 private:
  void step(std::string_view name, const std::function<bool(const Frame&)>& ready) {
    wait_for(j_, name, ready, 30s);
    std::this_thread::sleep_for(500ms);
    Step s;
    s.name = name;
    s.page = true;
    s.frame = j_.frame();
    if (options_.screenshots) s.screenshot = j_.screenshot(name);
    if (seen_) seen_(s);
  }

  Journey& j_;
  const std::function<void(const Step&)>& seen_;
  TourOptions options_;
};

}  // namespace

std::vector<std::string> faults_of(const Frame& f, bool page) {
  std::vector<std::string> faults;
  for (const auto& code : f.emoji_missing) faults.push_back("emoji without a picture, drawn as the mark: " + code);
  for (const auto& t : f.texts) {
    if (t.size * f.zoom < kReadablePixels)
      faults.push_back(fmt::format("text at {:.1f} px, too small to read: \"{}\"", t.size * f.zoom, t.text));
    if (lower(t.text).find("not available") != std::string::npos) faults.push_back("\"" + t.text + "\"");
  }
  // Controls under the PLAY corner: the corner is drawn over the pages, so a
  // page's control that reaches under it is partly hidden and partly not
  // reachable.
  static const std::set<std::string, std::less<>> corner = {"PLAY", "Install", "Update", "Repair", "Checking...",
                                                            "Close the game", "Cancel start"};
  for (const Widget& c : f.widgets) {
    if (c.role != "button" || !corner.contains(c.label)) continue;
    for (const Widget& w : f.widgets) {
      if (&w == &c || corner.contains(w.label) || !is_control(w)) continue;
      const auto [ix, iy] = overlap(c, w);
      // The corner's own controls lie inside it.
      if (ix <= 2 || iy <= 2 || inside(w, c)) continue;
      faults.push_back(fmt::format("'{}' is partly under '{}'", w.label, c.label));
    }
  }
  // On a page of its own, two controls that overlap hide part of each other.
  // (A control inside another, as a row's buttons in the row, is not
  // covered.)
  if (page)
    for (std::size_t a = 0; a < f.widgets.size(); ++a)
      for (std::size_t b = a + 1; b < f.widgets.size(); ++b) {
        const Widget &x = f.widgets[a], &y = f.widgets[b];
        if (!is_control(x) || !is_control(y) || corner.contains(x.label) || corner.contains(y.label)) continue;
        const auto [ix, iy] = overlap(x, y);
        if (ix <= 2 || iy <= 2 || inside(x, y) || inside(y, x)) continue;
        faults.push_back(fmt::format("'{}' and '{}' overlap", x.label, y.label));
      }
  return faults;
}

std::expected<std::unique_ptr<DemoWorld>, std::string> DemoWorld::start(const fs::path& folder) {
  std::unique_ptr<DemoWorld> world(new DemoWorld);
  world->places_ = {folder / "keys", folder / "data"};
  // The demo world's keys first: the stand-in signs with the same ones.
  auto keys = demo_world::load_or_make_keys(world->places_.keys);
  if (!keys) return std::unexpected("the demo world's keys: " + keys.error());
  fs::create_directories(world->places_.data / "user");
  for (const char* sub : {".config", ".local/share", ".cache"}) fs::create_directories(world->places_.data / "home" / sub);
  // The demo account, as scripts/run gives it.
  world->account_ = {std::string(demo_world::kDemoMail), std::string(demo_world::kDemoPassword),
                     std::string(demo_world::kDemoName)};
  // The fake world server's port is part of the signed start plan: one of
  // this run's own, so journeys side by side do not meet.
  world->world_port_ = basics::testing::free_loopback_port();
  if (auto started = world->start_services(0, 0); !started) return std::unexpected(started.error());
  if (auto started = world->start_brusk_net(); !started) return std::unexpected(started.error());
  // Until the game is installed the launcher looks at scripts/run's demo
  // game folder: the release's add-on content and a player's data.
  world->demo_game_ = folder / "demo-game";
  auto content = demo_world::game_content(
      {demo_world::built_source_folder(),
       "http://127.0.0.1:" + std::to_string(world->services_->http_port) + "/leaderboard"});
  if (!content) return std::unexpected("the demo game's content: " + content.error());
  (*content)["data/player-id.txt"] = "5eed0c0ffee0c0de\n";
  (*content)["data/last-character.txt"] = std::string(kPlayerName) + "\n";
  fs::create_directories(world->demo_game_ / "brusk-settings");
  if (auto written = demo_world::write_files(world->demo_game_, *content); !written)
    return std::unexpected("the demo game folder: " + written.error());
  return world;
}

// The services with scripts/run's own options (the paced download too);
// only the fake world server's port is this run's.
std::expected<void, std::string> DemoWorld::start_services(int http_port, int https_port) {
  std::vector<std::string> options = demo_world::services_options(places_, http_port, https_port);
  options.insert(options.end(), {"--demo-world-port", std::to_string(world_port_)});
  services_ = std::make_unique<stand_in::StandInProcess>(stand_in_program().string(), std::move(options));
  if (!services_->running() || services_->http_port <= 0 || services_->https_port <= 0)
    return std::unexpected("the demo world's services did not start");
  return {};
}

// Brusk Net's stand-in with scripts/run's own options: the demo player's
// world kept in the data folder, and the World and LFG rooms' lines.
std::expected<void, std::string> DemoWorld::start_brusk_net() {
  net_ = start_social_stand_in(demo_world::brusk_net_options(places_));
  if (net_->ws_port <= 0) return std::unexpected("Brusk Net's stand-in did not start listening");
  return {};
}

std::expected<void, std::string> DemoWorld::restart_services() {
  const int http = services_->http_port, https = services_->https_port;
  services_.reset();
  net_.reset();
  // The ports of the last run, as scripts/run asks for them: the installed
  // game names the leaderboard by its address.
  bool started = false;
  for (int attempt = 0; attempt < 20 && !started; ++attempt) {
    if (auto s = start_services(http, https); s) {
      if (services_->http_port != http || services_->https_port != https)
        return std::unexpected("the demo world's services came back on other ports");
      started = true;
    } else {
      std::this_thread::sleep_for(250ms);
    }
  }
  if (!started) return std::unexpected("the demo world's services did not start again");
  // Brusk Net's stand-in on a port of its own again, with what the player
  // changed in the first run read back from the data folder.
  return start_brusk_net();
}

Options DemoWorld::options() const {
  Options o;
  o.user_root = places_.data / "user";
  o.env["HOME"] = (places_.data / "home").string();
  o.env["XDG_CONFIG_HOME"] = (places_.data / "home/.config").string();
  o.env["XDG_DATA_HOME"] = (places_.data / "home/.local/share").string();
  o.env["XDG_CACHE_HOME"] = (places_.data / "home/.cache").string();
  o.args = {"-service", "https://localhost:" + std::to_string(services_->https_port) + "/", "-update-source",
            "http://127.0.0.1:" + std::to_string(services_->http_port) + "/updates/feed/current.json",
            "--world-login-service-id", "demo-world", "-root", demo_game_.string()};
  // The key that locks the kept sign-in key in the data folder too.
  for (const auto& [name, value] : demo_world::launcher_environment(places_.data)) o.env[name] = value;
  o.env["SSL_CERT_FILE"] = (places_.keys / "tls/ca.pem").string();
  o.env["BRUSK_TEST_START_PLAN_SIGNERS"] = trimmed(slurp(places_.keys / demo_world::kPlanSignersFile));
  o.env["BRUSK_TEST_TRUSTED_KEY_LIST"] = (places_.keys / demo_world::kTrustedKeyListFile).string();
  o.env["BRUSK_TEST_TOKEN_KEY_LIVE_1"] = trimmed(slurp(places_.keys / demo_world::kTokenKeyPublicFile));
  o.env["BRUSK_TEXT_RECORDS"] = "1";
  reach_brusk_net(o, *net_);
  return o;
}

std::expected<void, std::string> drive(Journey& j, const DemoWorld& world, const std::function<void(const Step&)>& seen,
                                       const TourOptions& options) {
  try {
    Afternoon(j, world, seen, options).run();
    return {};
  } catch (const std::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
}

std::expected<void, std::string> drive_second_run(Journey& j, const std::function<void(const Step&)>& seen,
                                                  const TourOptions& options) {
  try {
    SecondRun(j, seen, options).run();
    return {};
  } catch (const std::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
}

}  // namespace brusk::app::journey::tour
