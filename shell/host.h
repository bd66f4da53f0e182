#pragma once
// What the shell asks of the application while it draws a frame. The app's
// state implements `ShellHost`; the shell holds it only for the length of one
// `whole_window` call and calls nothing else of the app. The window commands
// the chrome sends (move, resize, maximise) go through `WindowControl`, which
// the host hands out for the window being drawn.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "look/ui.h"

namespace brusk::shell {

// The tab shown under the top bar; the value is the tab's place in the bar.
enum class Page : std::uint8_t {
  Home = 0,
  PatchNotes = 1,
  HowToPlay = 2,
  MiniGames = 3,
  TradingPost = 4,
  MeetTheClasses = 5,
  MeetZarnet = 6,
};
inline constexpr int kPageCount = 7;

// One notice of the top bar's badge and notices panel.
struct TopBarNotice {
  enum Kind : std::uint8_t { Notice = 0, FriendRequest = 1, Invite = 2, Update = 3 };
  std::string text;
  std::uint8_t kind = Notice;
  bool operator==(const TopBarNotice&) const = default;
};

// The server status line: its text and 0 fine, 1 alarm, 2 waiting.
struct ServerStatus {
  std::string text;
  std::uint8_t state = 0;
};

// The class page's request to open an ability in the game's own engine,
// left for the router to hand to the host: the class's id ("warrior"), the
// light ("day" or "dark") and the game's ability number.
struct CastPreviewRequest {
  std::string class_id;
  std::string light;
  std::uint32_t ability_id = 0;
};

enum class ResizeDirection : std::uint8_t { North, South, West, East, NorthWest, NorthEast, SouthWest, SouthEast };

// The borderless window's commands. The window has no system title bar, so a
// move or resize that begins here is carried out by the implementation while
// the primary button stays down.
class WindowControl {
 public:
  virtual ~WindowControl() = default;
  virtual bool maximised() const = 0;
  virtual void begin_move() = 0;
  virtual void begin_resize(ResizeDirection direction) = 0;
  virtual void minimise() = 0;
  virtual void maximise() = 0;
  virtual void restore() = 0;
  // Asks the app's own close handling (which may ask to confirm first).
  virtual void close() = 0;
  // Carries a move or resize begun here on while the primary button stays
  // down; called once a frame. True while one runs.
  virtual bool follow_pointer() { return false; }
  virtual bool following() const { return false; }
};

// The app's side, in the table's fixed order. Drawing operations get the
// area to draw into; every call happens on the interface thread inside the
// frame and never waits.
class ShellHost {
 public:
  virtual ~ShellHost() = default;
  // 0: false while the sign-in screen covers the window.
  virtual bool shell_visible() = 0;
  // 1: the app's sign-in form, drawn into the area at the scene's scale.
  virtual void sign_in_form_panel(look::Area& ui, float scale) = 0;
  // 2: the sign-in card's title.
  virtual std::string sign_in_form_texts() = 0;
  // 3: true while the form shows Make an account.
  virtual bool sign_in_form_ready() = 0;
  // 4: none while no server status is known.
  virtual std::optional<ServerStatus> server_status_poller() = 0;
  // 5, 6
  virtual bool sign_in_can_close() = 0;
  virtual void close_sign_in() = 0;
  // 7, 8: the account button's name and picture.
  virtual std::string account_status_text() = 0;
  virtual look::Texture account_badge() = 0;
  // 9
  virtual void open_icon_chooser() = 0;
  // 10: adds the local-time plate to the row the area is laying out.
  virtual void top_bar_clock(look::Area& ui) = 0;
  // 11: a fresh list every call.
  virtual std::vector<TopBarNotice> top_bar_notices() = 0;
  // 12: the play screen (bottom bar and PLAY corner) into the area.
  virtual void play_screen_method(look::Area& ui) = 0;
  // 13, 14
  virtual std::optional<std::string> start_file_problem() = 0;
  virtual std::optional<std::string> dev_cast_preview(look::Area& ui, const CastPreviewRequest& request) = 0;
  // 15: the PLAY corner's height as drawn last frame; 0 before the first.
  virtual float play_corner_height() = 0;
  // 16: the game's release label ("v0.01" by default); none hides the plaque.
  virtual std::optional<std::string> release_label() = 0;
  // 17, 18: the sign-in scene's local sign-in button.
  virtual std::optional<std::string> local_sign_in_label() = 0;
  virtual void note_no_test_sign_in() = 0;
  // 19
  virtual bool can_play() = 0;
  // 20: the Brusk Net column's picture with its dark top.
  virtual void brusk_net_shade(look::Area& ui, look::Rect art, Page page) = 0;
  // 21, 22: start the social workers once; the second also draws the
  // friends list (or the page's own column content) into the area.
  virtual void start_social_workers() = 0;
  virtual void ensure_social_workers(look::Area& ui, Page page) = 0;
  // 23, 24: the docked chat boxes in the free spot; Home's chat card.
  virtual void chat_composer(look::Area& ui, look::Rect spot) = 0;
  virtual void chat_panel(look::Area& ui, look::Rect chat) = 0;
  // 25, 26: the app's own pages.
  virtual void mini_games_page(look::Area& ui) = 0;
  virtual void trading_post_page(look::Area& ui) = 0;
  // 27, 28
  virtual void sign_out() = 0;
  virtual void toggle_settings() = 0;
  // 29, 30, 31: the music player.
  virtual void request_music_player() = 0;
  virtual void music_button(look::Area& ui) = 0;
  // `quiet`: a part of the page that holds no control (Home's Welcome
  // picture), where a music window may stand when the screen has no room
  // around the launcher's.
  virtual void music_popout_window(look::Area& ui, look::Rect page, std::optional<look::Rect> quiet) = 0;
  // 32, 33
  virtual void open_bug_report() = 0;
  virtual bool has_account_session() = 0;
  // 34, 35: developer Play linking the account to the heroes.
  virtual bool is_linking_heroes() = 0;
  virtual void link_account_popup(look::Area& ui) = 0;
  // 36, 37: the sign-in screen on its Sign in side, or on its default side.
  virtual void show_sign_in() = 0;
  virtual void reopen_sign_in() = 0;
  // 38: the window being drawn; null when there is none to command.
  virtual WindowControl* window_control() = 0;
};

}  // namespace brusk::shell
