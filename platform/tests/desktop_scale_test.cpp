// The desktop's scale: the rule over its sources, and Xft.dpi read from a
// real X server's resources.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/desktop_scale.h"

// The X headers last: their macros clash with names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

using namespace brusk::platform;

namespace {

// Sets or removes one environment variable for the life of the object. Afterwards it puts back the
// earlier value, or removes the variable again when there was none.
struct EnvForTest {
  std::string name;
  std::optional<std::string> old;
  EnvForTest(std::string n, std::optional<std::string> value) : name(std::move(n)) {
    if (const char* v = std::getenv(name.c_str())) old = v;
    if (value) ::setenv(name.c_str(), value->c_str(), 1);
    else ::unsetenv(name.c_str());
  }
  ~EnvForTest() {
    if (old) ::setenv(name.c_str(), old->c_str(), 1);
    else ::unsetenv(name.c_str());
  }
};

TEST(DesktopScale, TheDesktopsOwnScaleInItsOrder) {
  const std::string gnome_at_two = "Xft.antialias:\t1\nXft.dpi:\t192\nXft.hinting:\t1\n";
  struct Case {
    const char* what;
    DesktopScaleFacts facts;
    std::optional<float> dpi;
  };
  // Each case's facts are GDK_SCALE, QT_SCALE_FACTOR and the resource text, in that order. A
  // factor counts as 96 dpi per unit: GDK_SCALE 2 gives 192, QT_SCALE_FACTOR 1.5 gives 144 and
  // 1.25 gives 120. An Xft.dpi of 0 or 100000 is rejected like text that is no number. A factor
  // that is not usable falls through to the next source, as "0" reaching Xft.dpi 144 shows.
  const Case cases[] = {
      {"nothing said", {}, std::nullopt},
      {"Xft.dpi", {std::nullopt, std::nullopt, gnome_at_two}, 192.0f},
      {"Xft.dpi with a fraction", {std::nullopt, std::nullopt, "Xft.dpi: 120.5\n"}, 120.5f},
      {"Xft.Dpi by its class", {std::nullopt, std::nullopt, "Xft.Dpi: 144\n"}, 144.0f},
      {"resources without Xft.dpi", {std::nullopt, std::nullopt, "*background: grey\n"}, std::nullopt},
      {"Xft.dpi that is no number", {std::nullopt, std::nullopt, "Xft.dpi: large\n"}, std::nullopt},
      {"Xft.dpi of nothing", {std::nullopt, std::nullopt, "Xft.dpi: 0\n"}, std::nullopt},
      {"Xft.dpi beyond reason", {std::nullopt, std::nullopt, "Xft.dpi: 100000\n"}, std::nullopt},
      {"GDK_SCALE wins over Xft.dpi", {"2", std::nullopt, "Xft.dpi: 120\n"}, 192.0f},
      {"QT_SCALE_FACTOR", {std::nullopt, "1.5", std::nullopt}, 144.0f},
      {"GDK_SCALE before QT_SCALE_FACTOR", {"1", "2", std::nullopt}, 96.0f},
      {"a GDK_SCALE that is no number is passed over", {"two", "1.25", std::nullopt}, 120.0f},
      {"a factor of 0 is passed over", {"0", std::nullopt, "Xft.dpi: 144\n"}, 144.0f},
      {"a negative factor is passed over", {std::nullopt, "-2", std::nullopt}, std::nullopt},
  };
  // The case's description is printed with any failing expectation.
  for (const Case& c : cases) EXPECT_EQ(desktop_dpi_from(c.facts), c.dpi) << c.what;
}

// An X server of the test's own (not the shared one the other tests draw
// on: its resources change here). Gone with the object.
class OwnXServer {
 public:
  // Starts Xvfb with -displayfd, so the server picks a free display and writes its number to the
  // pipe. A failed pipe, fork or exec leaves name_ empty, which the test reports.
  OwnXServer() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "320x200x24", "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    // The server writes its display number once it is ready.
    ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
    std::string number;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Non-blocking reads let the loop give up after 30 seconds. End of file, from a server that
    // has ended, stops it at once.
    while (pid_ > 0 && std::chrono::steady_clock::now() < until) {
      char c;
      const ssize_t n = ::read(fds[0], &c, 1);
      if (n == 1 && c == '\n') break;
      if (n == 1) {
        number += c;
        continue;
      }
      if (n == 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::close(fds[0]);
    // The display name is a colon before the number, such as ":1".
    if (!number.empty()) name_ = ":" + number;
  }
  // Only a server that was started is signalled and then collected.
  ~OwnXServer() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  const std::string& name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

TEST(DesktopScale, XftDpiFromTheXServersResources) {
  OwnXServer server;
  ASSERT_FALSE(server.name().empty()) << "no X server of the test's own";
  // The connection that sets the resources stays open while they are read,
  // as a desktop's settings daemon does.
  Display* desktop = XOpenDisplay(server.name().c_str());
  ASSERT_NE(desktop, nullptr);
  // RESOURCE_MANAGER on the root window holds the resource text; changing it is what changes
  // desktop_dpi's answer below.
  const Atom resource_manager = XInternAtom(desktop, "RESOURCE_MANAGER", False);
  const auto set_resources = [&](const std::string& text) {
    XChangeProperty(desktop, DefaultRootWindow(desktop), resource_manager, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    // XSync makes the server apply the change before desktop_dpi is called.
    XSync(desktop, False);
  };
  // DISPLAY points at this server, and both scale variables are removed so that only the resources
  // decide. Each variable is restored when the test ends.
  EnvForTest display("DISPLAY", server.name());
  EnvForTest gdk("GDK_SCALE", std::nullopt);
  EnvForTest qt("QT_SCALE_FACTOR", std::nullopt);

  EXPECT_EQ(desktop_dpi(), std::nullopt);  // a bare server says nothing
  // Other resources ahead of Xft.dpi are passed over.
  set_resources("Xcursor.size:\t48\nXft.dpi:\t144\n");
  EXPECT_EQ(desktop_dpi(), 144.0f);
  set_resources("Xft.dpi:\t192\n");
  EXPECT_EQ(desktop_dpi(), 192.0f);
  {
    EnvForTest scaled("GDK_SCALE", "1");
    EXPECT_EQ(desktop_dpi(), 96.0f);  // the session's own factor first
  }
  // With the property gone, the answer is nothing again.
  XDeleteProperty(desktop, DefaultRootWindow(desktop), resource_manager);
  XSync(desktop, False);
  EXPECT_EQ(desktop_dpi(), std::nullopt);
  XCloseDisplay(desktop);

  // Without DISPLAY there is no server to ask.
  EnvForTest no_display("DISPLAY", std::nullopt);
  EXPECT_EQ(desktop_dpi(), std::nullopt);
}

}  // namespace
