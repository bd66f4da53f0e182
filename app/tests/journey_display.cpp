// A journey's own virtual display (Xvfb), with openbox on it where the
// journey wants a window manager.
#include "app/tests/journey.h"

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

#include <fmt/format.h>

#include "app/tests/journey_process.h"

// The X headers last: their macros (None, Status, ...) clash with names above.
#include "app/tests/journey_x.h"

namespace brusk::app::journey {

using detail::Clock;
using detail::end_group;
using detail::spawn;

TestDisplay::TestDisplay(int width, int height, bool window_manager, const fs::path& home)
    : width_(width), height_(height) {
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("no pipe for the display number");
  const std::string xvfb = fs::exists("/usr/bin/Xvfb") ? "/usr/bin/Xvfb" : "Xvfb";
  server_ = spawn({xvfb, "-displayfd", std::to_string(fds[1]), "-screen", "0", fmt::format("{}x{}x24", width, height),
                   "-nolisten", "tcp", "-noreset"},
                  {{"PATH", "/usr/bin:/bin"}}, {}, fds[1]);
  ::close(fds[1]);
  // The server writes its display number once it is ready.
  std::string number;
  const auto until = Clock::now() + 30s;
  ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
  while (Clock::now() < until) {
    char c;
    const ssize_t n = ::read(fds[0], &c, 1);
    if (n == 1) {
      if (c == '\n') break;
      number += c;
      continue;
    }
    if (n == 0) break;
    std::this_thread::sleep_for(10ms);
  }
  ::close(fds[0]);
  if (number.empty()) {
    end_group(server_, 2s);
    throw std::runtime_error("the virtual display did not start");
  }
  name_ = ":" + number;
  if (!window_manager) return;
  fs::create_directories(home);
  manager_ = spawn({"/usr/bin/openbox", "--sm-disable"},
                   {{"DISPLAY", name_}, {"HOME", home.string()}, {"PATH", "/usr/bin:/bin"},
                    {"XDG_CONFIG_HOME", (home / ".config").string()}, {"XDG_CACHE_HOME", (home / ".cache").string()}},
                   {});
  // Ready once it has claimed the screen (the EWMH check window).
  Display* d = XOpenDisplay(name_.c_str());
  if (!d) return;
  const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
  const auto wm_until = Clock::now() + 20s;
  while (Clock::now() < wm_until) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, AnyPropertyType, &type, &format,
                                          &items, &after, &data) == Success &&
                       items > 0;
    if (data) XFree(data);
    if (found) break;
    std::this_thread::sleep_for(20ms);
  }
  XCloseDisplay(d);
}

TestDisplay::~TestDisplay() {
  end_group(manager_, 2s);
  end_group(server_, 5s);
}

}  // namespace brusk::app::journey
