#pragma once
// Journeys: the real brusk-launcher program in a real window, driven as a
// person drives it. Each journey gets a private virtual X display (Xvfb)
// with a small window manager (openbox) on it, so focus, minimising and
// maximising behave as on a desktop and journeys never share a pointer.
// The pointer and keyboard are moved with XTest, the X server's own input
// injection; the launcher writes the labels and rectangles of the controls
// it drew (BRUSK_WIDGET_RECORDS), so a journey finds "Sign in" by its label,
// and screenshots of the whole display are written into the build folder
// (journeys/<suite>.<test>/NN-name.png) for a person to look at.
//
//   Journey j({.args = {"-service", address}});
//   j.click("email");
//   j.type("demo@example.invalid");
//   j.click(" Sign in ");
//   j.wait_until([](const Frame& f) { return f.view == 0; });
//   j.screenshot("home");
//
// Every wait has a deadline; a journey that cannot find what it waits for
// fails with the labels it could see.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tools/stand-in/stand_in_process.h"

namespace brusk::app::journey {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// One control as the launcher recorded it (rectangle in points).
struct Widget {
  std::uint32_t id = 0;
  std::string role;  // "button", "label", "text", "slider"
  std::string label;
  float x = 0, y = 0, w = 0, h = 0;
  bool enabled = true, selected = false, hovered = false;
  double value = 0;
  // The part a clip (a scrolled list, a window's edge) lets be seen; the
  // whole rectangle when nothing cuts it.
  float seen_x = 0, seen_y = 0, seen_w = 0, seen_h = 0;
};

// A text the launcher painted (recorded with BRUSK_TEXT_RECORDS=1): its
// words, size in points and the seen part of its rectangle.
struct TextSeen {
  std::string text;
  float size = 0;
  float x = 0, y = 0, w = 0, h = 0;
};

// A picture the launcher painted (recorded with the texts): its texture's
// name and the seen part of its rectangle.
struct PictureSeen {
  std::string name;
  float x = 0, y = 0, w = 0, h = 0;
};

// A rectangle in points, in the launcher window's own frame (as a widget's).
struct Box {
  float x = 0, y = 0, w = 0, h = 0;
  // Whether the part of `w` that can be seen lies inside (half a point spared).
  bool holds(const Widget& w) const;
};

// A window the launcher draws over its pages with controls of its own (the
// Brusk Net window), told apart from the page behind it, which may show the
// same labels (Home's "World" tab behind Brusk Net's "World" room): its
// controls are those recorded from its title strip `first` on (it is drawn
// after the page) whose seen part lies inside it, from `first`'s top-left
// corner to `corner`'s bottom-right one.
struct Region {
  std::string name;    // as failures name it: "the Brusk Net window"
  std::string first;   // the control its records start with (its title strip)
  std::string corner;  // the control at its bottom-right corner (its resize grip)
};
// The Brusk Net window.
Region brusk_net_window();

// One frame's records.
struct Frame {
  std::uint64_t frame = 0;
  int window_x = 0, window_y = 0, window_w = 0, window_h = 0;
  float zoom = 1;
  bool focused = false, minimized = false, maximized = false;
  int page = 0;  // the shell's page: 0 Home, 1 Patch Notes, 2 How to Play, 3 Mini-games, 4 Trading Post, 5 classes, 6 Zarnet
  int view = 0;  // what covers the launcher: 0 nothing, 1 Settings, 2 Details, 3 Report a bug, 4 sign-in, 5 install location, 6 icon
  std::uint32_t keyboard_focus = 0, text_focus = 0;
  std::vector<Widget> widgets;
  std::vector<TextSeen> texts;               // with BRUSK_TEXT_RECORDS=1 in the launcher's environment
  std::vector<PictureSeen> pictures;         // the same
  std::vector<std::string> emoji_missing;    // emoji drawn as the mark for want of a picture

  // The first widget with exactly this label (and role, when given).
  const Widget* find(std::string_view label, std::string_view role = {}) const;
  // Where the region stands in this frame; none while it is not drawn.
  std::optional<Box> box_of(const Region& where) const;
  // The first widget of the region with exactly this label (and role).
  const Widget* find_in(const Region& where, std::string_view label, std::string_view role = {}) const;
  // The first picture painted from the texture of this name.
  const PictureSeen* picture(std::string_view name) const;
  // Labels of the widgets, for failure messages.
  std::string labels() const;
  // The label of the widget the keyboard is on, or "".
  std::string keyboard_label() const;
  // A widget's centre on the screen, pixels.
  std::pair<int, int> centre_of(const Widget& w) const;
};

// "`label` is shown" (among the controls of `where`), as a click's effect
// or a wait's end.
std::function<bool(const Frame&)> showing(std::string_view label);
std::function<bool(const Frame&)> showing(const Region& where, std::string_view label);
// "`label` of `where` is shown chosen" (a row of a list marked as the open one).
std::function<bool(const Frame&)> chosen(const Region& where, std::string_view label);
// Whether the text field `field` shows exactly `text`, painted inside it
// (the launcher started with BRUSK_TEXT_RECORDS=1): what was typed has
// gone in before the next step.
bool field_shows(const Frame& f, std::string_view field, std::string_view text);

// The launcher's records file (BRUSK_WIDGET_RECORDS) read back.
Frame parse_frame(const std::string& text);

// A private X display with a window manager; gone with the object.
class TestDisplay {
 public:
  TestDisplay(int width, int height, bool window_manager, const fs::path& home);
  ~TestDisplay();
  TestDisplay(const TestDisplay&) = delete;
  TestDisplay& operator=(const TestDisplay&) = delete;
  const std::string& name() const { return name_; }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  std::string name_;
  int width_, height_;
  pid_t server_ = -1, manager_ = -1;
};

struct Options {
  // The launcher program to start (a copy installed somewhere, say) and the
  // folder it starts in; the built program and the test's folder when empty.
  fs::path program{};
  fs::path working_folder{};
  std::vector<std::string> args{};             // the launcher's arguments
  std::map<std::string, std::string> env{};    // added to (or replacing) the journey's environment
  int screen_width = 1600, screen_height = 1000;
  // The display's X resources (its RESOURCE_MANAGER text, as a desktop's
  // settings daemon leaves it: "Xft.dpi: 120" and the like), set before the
  // launcher starts; none when empty.
  std::string x_resources{};
  // The display's keyboard layout as setxkbmap names it ("de", "fr"), set
  // before the launcher starts, as a player's desktop has it; the X
  // server's own (us) when empty. `key` then presses the layout's own keys
  // ("udiaeresis", "dead_acute"), and `type` gives a character its layout
  // lacks on its first two levels a spare key.
  std::string keyboard_layout{};
  bool window_manager = true;
  // A user root to reuse (a second run of the same install); a fresh one
  // under the journey's folder when empty.
  fs::path user_root{};
  // Screenshots into this subfolder of the test's own (a second launcher
  // in one test), leaving the test's other pictures; the test's folder
  // itself, emptied first, when empty.
  std::string shots_folder{};
  // Waits for the first frame's records before the constructor returns.
  std::chrono::milliseconds start_limit = 60s;
};

class Journey {
 public:
  explicit Journey(Options options = {});
  ~Journey();
  Journey(const Journey&) = delete;
  Journey& operator=(const Journey&) = delete;

  // ---- what the launcher shows
  // The latest records (waits for a readable file).
  Frame frame() const;
  // Polls the records until `pred` holds; false at the deadline.
  bool wait_until(const std::function<bool(const Frame&)>& pred, std::chrono::milliseconds limit = 20s) const;
  // The widget, once it is drawn (and enabled, when asked); throws with the
  // labels on screen at the deadline.
  Widget need(std::string_view label, std::chrono::milliseconds limit = 20s, bool enabled = true) const;
  bool shows(std::string_view label) const { return frame().find(label) != nullptr; }
  // Waits until `shown` holds; fails naming `step` and the labels on screen
  // at the deadline.
  void wait_for(std::string_view step, const std::function<bool(const Frame&)>& shown,
                std::chrono::milliseconds limit = 20s) const;
  // The same among the controls of `where` alone.
  Widget need_in(const Region& where, std::string_view label, std::chrono::milliseconds limit = 20s,
                 bool enabled = true) const;

  // ---- real input through the X server
  void move_to(int x, int y);
  void hover(std::string_view label);
  // Moves onto the widget's centre and clicks the primary button.
  void click(std::string_view label, std::chrono::milliseconds limit = 20s);
  // The same on a control of `where`, never on one behind it.
  void click_in(const Region& where, std::string_view label, std::chrono::milliseconds limit = 20s);
  // A click and what it does: clicks the control, then waits until
  // `effect` holds, clicking it once more (where it is by then) each few
  // seconds that pass without it, as a person clicks again on a control
  // that did not answer; so only for a click that a second one does not
  // undo (opening a page, not a toggle). `effect` must be what the click
  // brings: one that holds already before it fails at once. Fails naming
  // `step` and the labels on screen when the control is not there or the
  // effect does not follow within `limit`.
  void click_until(std::string_view step, std::string_view label, const std::function<bool(const Frame&)>& effect,
                   std::chrono::milliseconds limit = 20s);
  void click_until(std::string_view step, const Region& where, std::string_view label,
                   const std::function<bool(const Frame&)>& effect, std::chrono::milliseconds limit = 20s);
  void click_at(int x, int y, int button = 1);
  // As `click`, with the button held down for `hold` first, as a person's
  // click is (several frames, where `click` is about one).
  void click_held(std::string_view label, std::chrono::milliseconds hold, std::chrono::milliseconds limit = 20s);
  // Presses, moves in steps to (x2, y2), releases. With `taken`, the steps
  // after the first wait until it holds, as a person's drag waits to see
  // what it took hold of (a busy launcher sees a press a frame or more late,
  // where the pointer is by then), the pointer moved by a few pixels and
  // back meanwhile; false when it did not hold in 20 s (the button is let
  // go there). A drag that took hold is let go once the launcher has drawn
  // a frame after the last move (one that saw the release with the last
  // moves would end where the frame before left the pointer).
  bool drag(int x1, int y1, int x2, int y2, int steps = 12,
            const std::function<bool(const Frame&)>& taken = {});
  void scroll(int clicks);  // positive: down
  // A key by its X name ("Tab", "Return", "Escape", "space", "shift+Tab"),
  // with "ctrl+" or "alt+" held around it ("ctrl+a", "alt+F4").
  void key(std::string_view name);
  // Types text (UTF-8) as key presses: ASCII on the keyboard's own keys,
  // any other character on a spare key given its keysym for the journey.
  void type(std::string_view text);
  // Puts a text on the display's clipboard: the journey owns the CLIPBOARD
  // selection and answers for it until it ends or the launcher copies.
  void set_clipboard(std::string_view text);
  // Clicks a text field, waits until it takes typed text, then types.
  void type_into(std::string_view field, std::string_view text);

  // ---- evidence
  // A picture of the whole display: <build>/journeys/<suite>.<test>/NN-name.png.
  fs::path screenshot(std::string_view name);
  // The launcher's output so far (stdout and stderr together).
  std::string output() const;

  // ---- the program
  bool running();
  // Waits for the launcher to end; its exit code, or none at the deadline.
  std::optional<int> wait_exit(std::chrono::milliseconds limit = 20s);
  // The system's close (SIGTERM, which SDL turns into a quit request).
  void ask_to_close();
  // Brings the launcher's window back to the front, as a click on its
  // task-bar entry does (the window manager's activation request).
  void activate_window();
  pid_t pid() const { return pid_; }

  const fs::path& folder() const { return folder_; }     // the journey's own temporary folder
  const fs::path& user_root() const { return user_root_; }
  const fs::path& home() const { return home_; }
  const TestDisplay& display() const { return *display_; }

 private:
  void sync_and_settle();
  // Onto the control (of `where`, when given), seen lit, then pressed and
  // held for `hold`; with `only_lit`, a control that did not light is not
  // pressed (false).
  bool press(const Region* where, std::string_view label, std::chrono::milliseconds hold,
             std::chrono::milliseconds limit, bool only_lit = false);
  void click_until(std::string_view step, const Region* where, std::string_view label,
                   const std::function<bool(const Frame&)>& effect, std::chrono::milliseconds limit);
  fs::path folder_, home_, user_root_, records_, log_, shots_;
  std::unique_ptr<TestDisplay> display_;
  void* x_ = nullptr;  // the X connection input is sent through
  // Keys given to characters the keyboard lacks, and those still spare.
  std::map<unsigned long, unsigned char> typed_keys_;
  std::vector<unsigned char> spare_keys_;
  struct ClipboardOwner;
  struct ClipboardOwnerEnd {
    void operator()(ClipboardOwner* owner) const;
  };
  std::unique_ptr<ClipboardOwner, ClipboardOwnerEnd> clipboard_;
  pid_t pid_ = -1;
  std::optional<int> exit_code_;
  int shot_number_ = 0;
};

// Keeps a picture made outside a journey (a capture run's) among the
// journeys' screenshots, as <build>/journeys/<name>.png; its path there.
fs::path keep_with_journeys(const fs::path& picture, std::string_view name);

// The built programs the journeys start.
fs::path launcher_program();
fs::path stand_in_program();

// ---- signing in as a person does, against the stand-in account service

// An account the stand-in knows (its --demo-account).
struct DemoAccount {
  std::string mail = "demo@example.invalid";
  std::string password = "demo-password-1";
  std::string name = "Demo";
};

// The stand-in account service with the account (and `more` of its
// options) on a free loopback port; ask running() whether it started.
std::unique_ptr<stand_in::StandInProcess> start_account_service(const DemoAccount& account = {},
                                                                std::vector<std::string> more = {});
// Options that start the launcher signed out against that service.
Options signed_out_against(const stand_in::StandInProcess& service);

// Types `text` into a field of the sign-in form (in place of what it held)
// and waits until the field holds all of it: the form records each field's
// length in bytes, the password's too. Keys the launcher holds back for a
// later frame (one pressed again, or after Ctrl+A) come in a frame or two
// late: the next step begins once they are in.
void type_into_form(Journey& j, std::string_view field, std::string_view text);

// Types the account into the sign-in window, clicks Sign in and waits until
// Home shows the account menu and `shown` (a failure otherwise).
void sign_in(Journey& j, const DemoAccount& account, std::string_view shown = "Account",
             std::chrono::milliseconds limit = 30s);

// The music player opens beside the launcher at the start and plays by
// itself: minimised into its button, its window is gone. Nothing happens
// when the top bar's music button says the player is not open, or does not
// show within `limit`. False when an open player did not go.
bool put_away_music_player(Journey& j, std::chrono::milliseconds limit = 5s);

// ---- the music windows: the player, the music library and the Listen
// Together window are X windows of their own beside the launcher's

inline constexpr std::string_view kMusicPlayerTitle = "Kalum Brusk Thandrels: music";
inline constexpr std::string_view kMusicLibraryTitle = "Kalum Brusk Thandrels: music library";
inline constexpr std::string_view kListenTogetherTitle = "Kalum Brusk Thandrels: Listen Together";

// One of the launcher's windows as the window manager lists it.
struct ScreenWindow {
  unsigned long id = 0;
  std::string title;
  int x = 0, y = 0, w = 0, h = 0;   // the inside, on the screen, pixels
  unsigned long transient_for = 0;  // the window it belongs to, if any
  int stacking = -1;                // place in the manager's stacking list, bottom first
  bool contains(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
};
// The launcher's managed windows, bottom first.
std::vector<ScreenWindow> launcher_windows(const Journey& j);
// The one titled exactly `title`, while it is open.
std::optional<ScreenWindow> launcher_window(const Journey& j, std::string_view title);
// Any managed window on the journey's display titled exactly `title` (a
// message box, which need not say whose it is).
std::optional<ScreenWindow> screen_window(const Journey& j, std::string_view title);
// The launcher's main window (its title starts with the launcher's name).
std::optional<ScreenWindow> launcher_main_window(const Journey& j);
// Waits until the window titled `title` is open and has a size: where it
// is, or none at the deadline.
std::optional<ScreenWindow> wait_for_window(const Journey& j, std::string_view title,
                                            std::chrono::milliseconds limit = 20s);
// Waits until no window is titled `title`; false at the deadline.
bool wait_until_window_gone(const Journey& j, std::string_view title, std::chrono::milliseconds limit = 20s);
// Opens the music player with the top bar's music button when it is
// minimised there (nothing to do when it is open) and waits for its window.
std::optional<ScreenWindow> open_music_player(Journey& j, std::chrono::milliseconds limit = 20s);

// ---- Brusk Net's stand-in

// brusk-stand-in-social with `args` ("--demo", "--record", a folder, ...) on
// a loopback port it picks itself: its ws_port, 0 when it did not start.
std::unique_ptr<stand_in::StandInProcess> start_social_stand_in(std::vector<std::string> args);
// Sends the launcher to it (BRUSK_SOCIAL_PORT).
void reach_brusk_net(Options& o, const stand_in::StandInProcess& net);
// A test authority for "localhost" made in `folder` by Brusk Net's
// stand-in: ca.pem, and the cert.pem and key.pem it signed, for services
// that answer over TLS to a launcher trusting ca.pem (SSL_CERT_FILE).
// False when it could not be made.
bool make_localhost_authority(const fs::path& folder);
// Every client frame it recorded into `record`, hexadecimal, one a line, in
// the order they came (one connection at a time).
std::vector<std::string> recorded_frames(const fs::path& record);

// The base of every journey that starts signed out and signs in: one
// stand-in account service for the suite (with `more` of the stand-in's
// options), on a free port.
//   class MyJourney : public SignInJourneys {};
//   TEST_F(MyJourney, X) { Journey j(signed_out()); sign_in(j); ... }
// A suite with another account or options starts its own service:
//   static void SetUpTestSuite() { start_service({.mail = "me@example.invalid"}, {"--demo-leaderboard"}); }
// With Brusk Net, the test starts the social stand-in it needs:
//   const auto net = start_social_stand_in({"--demo"});
//   Journey j(signed_out_with(*net)); sign_in(j, "Open Brusk Net");
class SignInJourneys : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { start_service(); }
  static void TearDownTestSuite() { service_.reset(); }
  void SetUp() override { ASSERT_TRUE(service_ && service_->running()) << "the stand-in did not start"; }

  static void start_service(DemoAccount account = {}, std::vector<std::string> more = {});
  static const stand_in::StandInProcess& service() { return *service_; }
  static const DemoAccount& account() { return account_; }
  // Options that start the launcher signed out against the stand-in.
  static Options signed_out();
  // The same, with Brusk Net reached at `net` (start_social_stand_in).
  static Options signed_out_with(const stand_in::StandInProcess& net);
  static void sign_in(Journey& j, std::string_view shown = "Account", std::chrono::milliseconds limit = 30s) {
    journey::sign_in(j, account_, shown, limit);
  }

 private:
  static std::unique_ptr<stand_in::StandInProcess> service_;
  static DemoAccount account_;
};

}  // namespace brusk::app::journey
