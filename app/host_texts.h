#pragma once
// The small rules behind the host operations and the pop-ups: texts, View
// changes, placement and the install folder a chosen folder gives.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "look/ui.h"

namespace brusk::app {

// What covers the launcher.
enum View : std::uint8_t {
  kViewNone = 0,
  kViewSettings = 1,
  kViewReportBug = 3,
  kViewSignIn = 4,
  kViewInstallLocation = 5,
  kViewIcon = 6,
};

inline std::uint8_t toggled_settings(std::uint8_t view) { return view == kViewSettings ? kViewNone : kViewSettings; }

// The part of a picture that covers an area of `area` size, centred across
// and standing on the picture's foot (texture coordinates; each picture
// side counted as at least 1): the Brusk Net column's scene.
look::Rect cover_from_foot(ImVec2 area, ImVec2 picture);

// The top bar's clock: its label ("9:05pm") and the clock-face emoji for
// the hour and half hour, from the seconds of the local day.
struct ClockFace {
  std::string label;
  char32_t face = 0;
};
ClockFace clock_face(int seconds_of_day);

// One top-bar notice line and whether it is a friend request.
struct NoticeLine {
  std::string text;
  bool friend_request = false;
  bool operator==(const NoticeLine&) const = default;
};
std::vector<NoticeLine> notice_lines(const std::vector<std::string>& friend_requests,
                                     const std::map<std::string, std::uint64_t>& unread,
                                     const std::optional<std::map<std::string, std::string>>& display_names);

// "v" and the first line of release.txt when it is a dotted version, else
// "v0.01"; `text` none when the file could not be read.
std::string release_label_from(const std::optional<std::string>& text);

// The release label of a release.txt file, kept between calls: the shell
// shows it on every frame. The file is looked at again at most once a second
// (or at once for another path), and read again only when it changed
// (another file in its place, a new size or time) or came or went.
class ReleaseLabelFile {
 public:
  using Clock = std::chrono::steady_clock;
  const std::string& label(const std::filesystem::path& file, Clock::time_point now = Clock::now());

 private:
  struct Stamp {
    bool exists = false;
    std::uint64_t device = 0, inode = 0, size = 0;
    std::int64_t seconds = 0, nanoseconds = 0;
    bool operator==(const Stamp&) const = default;
  };
  static Stamp stamp_of(const std::filesystem::path& file);
  std::optional<std::filesystem::path> file_;
  Clock::time_point looked_at_;
  Stamp stamp_;
  std::string label_;
};

// Where a pop-up stands and how tall it may be, from the window's content
// rectangle and the sheet's kept-free margins.
struct PopupMargins {
  float top_h = 68, bottom_h = 140, column_w = 282, gap = 8, keep = 40;
};
struct PopupPlace {
  ImVec2 anchor;     // the pop-up's centre
  float max_height;  // nothing clamps it
};
PopupPlace popup_place(const look::Rect& content, const PopupMargins& m);

// The install folder for a folder the player chose that does not hold the
// game: the folder itself when its own name reads "kalumbruskthandrels"
// without spaces in any case, else a "Kalum Brusk Thandrels" folder in it.
std::filesystem::path install_folder_for_choice(const std::filesystem::path& chosen);

// A folder typed into a pop-up where no system folder chooser is installed:
// trimmed of white space at both ends, "~" or "~/..." taken from `home`; it
// must then be a whole path (beginning with "/"), else the error to show.
inline constexpr std::string_view kTypeWholePath = "Type the folder's whole path, beginning with /.";
std::expected<std::filesystem::path, std::string> typed_folder_path(std::string_view text,
                                                                    const std::optional<std::string>& home);

// The pop-up's title for a View, none for a View that shows no pop-up here.
std::optional<std::string_view> popup_title(std::uint8_t view);

// The View a new window opens with: the preview's own for a known preview
// screen; else Report a bug when a launcher crash report waits, the sign-in
// screen when an account client exists without a session, else nothing.
struct FirstViewFacts {
  bool known_preview = false;
  bool sign_in_preview = false;
  bool settings_preview = false;
  bool crash_report_waiting = false;
  bool has_account = false;
  bool has_session = false;
};
std::uint8_t first_view(const FirstViewFacts& f);

// What "Open the activity log" may do with the log's path: open it, create
// it first (missing), or refuse it (a link, or something not a plain file).
enum class LogOpen : std::uint8_t { Open, CreateThenOpen, Refuse };
LogOpen activity_log_open(const std::filesystem::path& log);

// What a close request of the main window means this frame.
struct CloseFacts {
  bool close_requested = false;
  bool game_under_way = false;  // the start channel is open
  bool job_running = false;     // the update manager runs a job
  bool close_confirm = false;   // the question is already showing
};
struct CloseDecision {
  bool stop_job = false;         // stop the update job (the window still closes)
  bool refuse = false;           // cancel the close, ask, restore a minimised window
  bool window_closes = false;
  bool operator==(const CloseDecision&) const = default;
};
CloseDecision close_decision(const CloseFacts& f);

// Whether a link may be opened: only secure web addresses.
bool is_https_link(std::string_view address);

}  // namespace brusk::app
