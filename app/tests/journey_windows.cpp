// The launcher's windows on a journey's display, as the window manager
// lists them: the main window and the music windows, found by title.
#include "app/tests/journey.h"

#include <string>
#include <vector>

// The X headers last: their macros (None, Status, ...) clash with names above.
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace brusk::app::journey {

namespace {

// A window can close between reading the stacking list and asking about
// it; Xlib's default answer to the BadWindow that follows ends the test's
// process (and leaves ctest waiting on the launcher). Such an error only
// means the window is gone; any other goes to the handler before.
XErrorHandler g_before_window_list = nullptr;
int window_gone(Display* d, XErrorEvent* e) {
  if (e->error_code == BadWindow || e->error_code == BadDrawable) return 0;
  return g_before_window_list ? g_before_window_list(d, e) : 0;
}

// A connection to the journey's display for reading the window manager's
// lists; closed with the object.
class WindowList {
 public:
  explicit WindowList(const std::string& display) : d_(XOpenDisplay(display.c_str())) {
    static const bool handled = [] {
      g_before_window_list = XSetErrorHandler(window_gone);
      return true;
    }();
    (void)handled;
  }
  ~WindowList() {
    if (d_) XCloseDisplay(d_);
  }
  WindowList(const WindowList&) = delete;
  WindowList& operator=(const WindowList&) = delete;

  // The managed windows of the process (of any, for 0), bottom first.
  std::vector<ScreenWindow> of(pid_t pid) {
    std::vector<ScreenWindow> out;
    if (!d_) return out;
    const Window root = DefaultRootWindow(d_);
    const auto stack = property<Window>(root, "_NET_CLIENT_LIST_STACKING", XA_WINDOW, 4096);
    for (std::size_t i = 0; i < stack.size(); ++i) {
      const Window w = stack[i];
      const auto pids = property<unsigned long>(w, "_NET_WM_PID", XA_CARDINAL, 1);
      if (pid != 0 && (pids.empty() || pid_t(pids[0]) != pid)) continue;
      ScreenWindow x;
      x.id = w;
      const auto name = property<char>(w, "_NET_WM_NAME", XInternAtom(d_, "UTF8_STRING", False), 1024);
      x.title.assign(name.begin(), name.end());
      x.stacking = int(i);
      XWindowAttributes a;
      if (XGetWindowAttributes(d_, w, &a)) {
        Window child = 0;
        XTranslateCoordinates(d_, w, root, 0, 0, &x.x, &x.y, &child);
        x.w = a.width;
        x.h = a.height;
      }
      Window owner = 0;
      if (XGetTransientForHint(d_, w, &owner)) x.transient_for = owner;
      out.push_back(std::move(x));
    }
    return out;
  }

 private:
  // A property's items (Xlib hands 32-bit items as longs).
  template <typename T>
  std::vector<T> property(Window w, const char* name, Atom type, long items) {
    std::vector<T> out;
    Atom got = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d_, w, XInternAtom(d_, name, False), 0, items, False, type, &got, &format, &n, &after,
                           &data) == Success &&
        data) {
      const auto* v = reinterpret_cast<const T*>(data);
      out.assign(v, v + n);
    }
    if (data) XFree(data);
    return out;
  }
  Display* d_;
};

}  // namespace

std::vector<ScreenWindow> launcher_windows(const Journey& j) {
  WindowList list(j.display().name());
  return list.of(j.pid());
}

std::optional<ScreenWindow> launcher_window(const Journey& j, std::string_view title) {
  for (auto& w : launcher_windows(j))
    if (w.title == title) return w;
  return std::nullopt;
}

std::optional<ScreenWindow> screen_window(const Journey& j, std::string_view title) {
  WindowList list(j.display().name());
  for (auto& w : list.of(0))
    if (w.title == title) return w;
  return std::nullopt;
}

std::optional<ScreenWindow> launcher_main_window(const Journey& j) {
  for (auto& w : launcher_windows(j))
    if (w.title.starts_with("Kalum Brusk Thandrels Launcher")) return w;
  return std::nullopt;
}

std::optional<ScreenWindow> wait_for_window(const Journey& j, std::string_view title,
                                            std::chrono::milliseconds limit) {
  std::optional<ScreenWindow> found;
  j.wait_until(
      [&](const Frame&) {
        found = launcher_window(j, title);
        return found && found->w > 0 && found->h > 0;
      },
      limit);
  if (found && (found->w <= 0 || found->h <= 0)) found.reset();
  return found;
}

bool wait_until_window_gone(const Journey& j, std::string_view title, std::chrono::milliseconds limit) {
  return j.wait_until([&](const Frame&) { return !launcher_window(j, title).has_value(); }, limit);
}

std::optional<ScreenWindow> open_music_player(Journey& j, std::chrono::milliseconds limit) {
  constexpr std::string_view kOpen = "Music player: open it.";
  if (j.shows(kOpen)) j.click(kOpen, limit);
  return wait_for_window(j, kMusicPlayerTitle, limit);
}

}  // namespace brusk::app::journey
