#include "app/tests/journey.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <cmath>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>
#include <tuple>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <stb_image_write.h>

// The X headers last: their macros (None, Status, ...) clash with names above.
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/XKBlib.h>
#include <X11/keysym.h>

extern char** environ;

namespace brusk::app::journey {

namespace {

using Clock = std::chrono::steady_clock;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Starts a program with exactly `env`, its output into `log` (or nowhere);
// the extra descriptor `keep` stays open in the child.
pid_t spawn(const std::vector<std::string>& argv_text, const std::map<std::string, std::string>& env,
            const fs::path& log, int keep = -1) {
  std::vector<char*> argv;
  for (const auto& a : argv_text) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> env_text;
  for (const auto& [k, v] : env) env_text.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Its own process group, so ending it ends what it started too.
    ::setpgid(0, 0);
    const int out = log.empty() ? ::open("/dev/null", O_WRONLY) : ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    const int in = ::open("/dev/null", O_RDONLY);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    for (int fd = 3; fd < 1024; ++fd)
      if (fd != keep) ::close(fd);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  return pid;
}

// SIGTERM to the group, then SIGKILL after `grace`; reaps the leader.
std::optional<int> end_group(pid_t pid, std::chrono::milliseconds grace) {
  if (pid <= 0) return std::nullopt;
  ::kill(-pid, SIGTERM);
  ::kill(pid, SIGTERM);
  const auto until = Clock::now() + grace;
  int status = 0;
  while (Clock::now() < until) {
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      ::kill(-pid, SIGKILL);
      return WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::nullopt;
    }
    std::this_thread::sleep_for(20ms);
  }
  ::kill(-pid, SIGKILL);
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return std::nullopt;
}

std::string program_path(const char* variable, const char* built) {
  if (const char* v = std::getenv(variable); v && *v) return v;
  return built;
}

fs::path journeys_folder() {
#ifdef BRUSK_JOURNEY_DIR
  return BRUSK_JOURNEY_DIR;
#else
  return fs::temp_directory_path() / "brusk-journeys";
#endif
}

std::string test_name() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  if (!info) return "journey";
  std::string name = fmt::format("{}.{}", info->test_suite_name(), info->name());
  std::replace(name.begin(), name.end(), '/', '_');
  return name;
}

}  // namespace

Frame parse_frame(const std::string& text) {
  const auto j = nlohmann::json::parse(text);
  Frame f;
  f.frame = j.at("frame").get<std::uint64_t>();
  const auto& w = j.at("window");
  f.window_x = w.at("x");
  f.window_y = w.at("y");
  f.window_w = w.at("w");
  f.window_h = w.at("h");
  f.zoom = w.at("zoom");
  f.focused = w.at("focused");
  f.minimized = w.at("minimized");
  f.maximized = w.at("maximized");
  f.page = j.at("page");
  f.view = j.at("view");
  f.keyboard_focus = j.at("keyboard_focus");
  f.text_focus = j.at("text_focus");
  for (const auto& r : j.at("widgets")) {
    Widget x;
    x.id = r.at("id");
    x.role = r.at("role");
    x.label = r.at("label");
    x.x = r.at("x");
    x.y = r.at("y");
    x.w = r.at("w");
    x.h = r.at("h");
    x.enabled = r.at("enabled");
    x.selected = r.at("selected");
    x.hovered = r.at("hovered");
    x.value = r.at("value");
    if (auto s = r.find("seen"); s != r.end() && s->size() == 4) {
      x.seen_x = (*s)[0];
      x.seen_y = (*s)[1];
      x.seen_w = (*s)[2];
      x.seen_h = (*s)[3];
    } else {
      x.seen_x = x.x, x.seen_y = x.y, x.seen_w = x.w, x.seen_h = x.h;
    }
    f.widgets.push_back(std::move(x));
  }
  if (auto t = j.find("texts"); t != j.end())
    for (const auto& r : *t)
      f.texts.push_back({r.at("text"), r.at("size"), r.at("x"), r.at("y"), r.at("w"), r.at("h")});
  if (auto e = j.find("emoji_missing"); e != j.end()) f.emoji_missing = e->get<std::vector<std::string>>();
  return f;
}

namespace {

Display* x_of(void* p) { return static_cast<Display*>(p); }

}  // namespace

fs::path launcher_program() {
#ifdef BRUSK_LAUNCHER_PROGRAM
  return program_path("BRUSK_LAUNCHER_PROGRAM", BRUSK_LAUNCHER_PROGRAM);
#else
  return program_path("BRUSK_LAUNCHER_PROGRAM", "brusk-launcher");
#endif
}

fs::path stand_in_program() {
#ifdef BRUSK_STAND_IN
  return program_path("BRUSK_STAND_IN", BRUSK_STAND_IN);
#else
  return program_path("BRUSK_STAND_IN", "brusk-stand-in");
#endif
}

fs::path keep_with_journeys(const fs::path& picture, std::string_view name) {
  const fs::path kept = journeys_folder() / (std::string(name) + ".png");
  fs::create_directories(kept.parent_path());
  fs::copy_file(picture, kept, fs::copy_options::overwrite_existing);
  return kept;
}

// ---------------------------------------------------------------- Frame

const Widget* Frame::find(std::string_view label, std::string_view role) const {
  for (const auto& w : widgets)
    if (w.label == label && (role.empty() || w.role == role)) return &w;
  return nullptr;
}

std::string Frame::labels() const {
  std::string out;
  for (const auto& w : widgets) {
    if (!out.empty()) out += ", ";
    out += fmt::format("'{}'{}", w.label, w.enabled ? "" : " (off)");
  }
  return out;
}

std::string Frame::keyboard_label() const {
  for (const auto& w : widgets)
    if (w.id == keyboard_focus && keyboard_focus != 0) return w.label;
  return {};
}

std::pair<int, int> Frame::centre_of(const Widget& w) const {
  return {window_x + int(std::lround((w.x + w.w / 2) * zoom)), window_y + int(std::lround((w.y + w.h / 2) * zoom))};
}

// ---------------------------------------------------------------- display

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

// ---------------------------------------------------------------- journey

Journey::Journey(Options options) {
  char pattern[] = "/tmp/brusk-journey-XXXXXX";
  if (!::mkdtemp(pattern)) throw std::runtime_error("no temporary folder for the journey");
  folder_ = pattern;
  home_ = folder_ / "home";
  user_root_ = options.user_root.empty() ? folder_ / "root" : options.user_root;
  records_ = folder_ / "widgets.json";
  log_ = folder_ / "launcher.log";
  shots_ = journeys_folder() / test_name();
  if (!options.shots_folder.empty()) shots_ /= options.shots_folder;
  std::error_code ec;
  fs::remove_all(shots_, ec);
  fs::create_directories(shots_);
  fs::create_directories(home_ / ".local/share");
  fs::create_directories(home_ / ".config");
  fs::create_directories(home_ / ".cache");
  fs::create_directories(user_root_);

  display_ = std::make_unique<TestDisplay>(options.screen_width, options.screen_height, options.window_manager,
                                           folder_ / "wm-home");
  x_ = XOpenDisplay(display_->name().c_str());
  if (!x_) throw std::runtime_error("the journey could not reach its display");
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(x_of(x_), &event_base, &error_base, &major, &minor))
    throw std::runtime_error("the display has no XTest");
  // The pointer starts in a corner, away from everything.
  move_to(2, 2);

  std::map<std::string, std::string> env{
      {"DISPLAY", display_->name()},
      {"HOME", home_.string()},
      {"XDG_DATA_HOME", (home_ / ".local/share").string()},
      {"XDG_CONFIG_HOME", (home_ / ".config").string()},
      {"XDG_CACHE_HOME", (home_ / ".cache").string()},
      {"BRUSK_USER_ROOT", user_root_.string()},
      {"BRUSK_WIDGET_RECORDS", records_.string()},
      {"LIBGL_ALWAYS_SOFTWARE", "1"},
      {"SDL_AUDIODRIVER", "dummy"},
      {"PATH", std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"},
      {"USER", "journey"},
      // Brusk Net on this PC is another test's (port 8792): a journey
      // reaches none unless it names its own.
      {"BRUSK_SOCIAL_PORT", "1"},
  };
  for (const auto& [k, v] : options.env) env[k] = v;
  std::vector<std::string> argv{launcher_program().string()};
  argv.insert(argv.end(), options.args.begin(), options.args.end());
  pid_ = spawn(argv, env, log_);
  if (pid_ <= 0) throw std::runtime_error("the launcher did not start");
  const auto until = Clock::now() + options.start_limit;
  while (!fs::exists(records_)) {
    if (!running()) throw std::runtime_error("the launcher ended before its first frame:\n" + output());
    if (Clock::now() > until) throw std::runtime_error("the launcher drew no frame in time:\n" + output());
    std::this_thread::sleep_for(50ms);
  }
  // Up and drawn: let the first frames settle (focus, the window manager's
  // placement) before input arrives.
  wait_until([](const Frame& f) { return f.focused; }, 10s);
}

Journey::~Journey() {
  // What the display showed when the journey failed, for the person who
  // looks into it.
  // (An exception on its way out has not been counted as a failure yet.)
  const bool failed = ::testing::Test::HasFailure() || std::uncaught_exceptions() > 0;
  if (failed && x_) {
    try {
      screenshot("at-failure");
    } catch (const std::exception&) {
    }
  }
  if (pid_ > 0 && !exit_code_) {
    // The system's close first, as a session ending would; then force.
    ::kill(pid_, SIGTERM);
    const auto until = Clock::now() + 10s;
    int status = 0;
    bool ended = false;
    while (Clock::now() < until) {
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        ended = true;
        break;
      }
      std::this_thread::sleep_for(20ms);
    }
    if (!ended) end_group(pid_, 1s);
    ::kill(-pid_, SIGKILL);
  }
  if (x_) XCloseDisplay(x_of(x_));
  display_.reset();
  if (!failed) {
    std::error_code ec;
    fs::remove_all(folder_, ec);
  } else {
    std::fprintf(stderr, "journey folder kept: %s\nlauncher output:\n%s\n", folder_.c_str(), output().c_str());
  }
}

Frame Journey::frame() const {
  const auto until = Clock::now() + 5s;
  for (;;) {
    try {
      return parse_frame(slurp(records_));
    } catch (const std::exception& e) {
      if (Clock::now() > until) throw std::runtime_error(std::string("unreadable widget records: ") + e.what());
      std::this_thread::sleep_for(20ms);
    }
  }
}

bool Journey::wait_until(const std::function<bool(const Frame&)>& pred, std::chrono::milliseconds limit) const {
  const auto until = Clock::now() + limit;
  for (;;) {
    if (pred(frame())) return true;
    if (Clock::now() > until) return false;
    std::this_thread::sleep_for(40ms);
  }
}

Widget Journey::need(std::string_view label, std::chrono::milliseconds limit, bool enabled) const {
  std::optional<Widget> found;
  const bool ok = wait_until(
      [&](const Frame& f) {
        const Widget* w = f.find(label);
        if (w && (!enabled || w->enabled)) found = *w;
        return found.has_value();
      },
      limit);
  if (!ok) {
    throw std::runtime_error(fmt::format("no {}'{}' on screen; it shows: {}", enabled ? "usable " : "", label,
                                         frame().labels()));
  }
  return *found;
}

void Journey::sync_and_settle() {
  XSync(x_of(x_), False);
  std::this_thread::sleep_for(25ms);
}

void Journey::move_to(int x, int y) {
  XTestFakeMotionEvent(x_of(x_), -1, x, y, CurrentTime);
  sync_and_settle();
}

void Journey::hover(std::string_view label) {
  const Widget w = need(label, 20s, false);
  const auto [x, y] = frame().centre_of(w);
  move_to(x, y);
}

void Journey::click(std::string_view label, std::chrono::milliseconds limit) {
  click_held(label, 0ms, limit);
}

void Journey::click_held(std::string_view label, std::chrono::milliseconds hold, std::chrono::milliseconds limit) {
  // As a person does: onto the control, see it lit, then press. A control
  // that moved meanwhile (a row still settling) is followed to where it is.
  int x = 0, y = 0;
  for (int attempt = 0; attempt < 5; ++attempt) {
    const Widget w = need(label, limit);
    std::tie(x, y) = frame().centre_of(w);
    move_to(x, y);
    const bool lit = wait_until(
        [&](const Frame& f) {
          const Widget* now = f.find(label);
          return now && now->hovered;
        },
        1500ms);
    if (lit) break;
  }
  if (hold <= 0ms) {
    click_at(x, y);
    return;
  }
  move_to(x, y);
  XTestFakeButtonEvent(x_of(x_), 1, True, CurrentTime);
  sync_and_settle();
  std::this_thread::sleep_for(hold);
  XTestFakeButtonEvent(x_of(x_), 1, False, CurrentTime);
  sync_and_settle();
  std::this_thread::sleep_for(60ms);
}

void Journey::click_at(int x, int y, int button) {
  move_to(x, y);
  XTestFakeButtonEvent(x_of(x_), unsigned(button), True, CurrentTime);
  sync_and_settle();
  XTestFakeButtonEvent(x_of(x_), unsigned(button), False, CurrentTime);
  sync_and_settle();
  std::this_thread::sleep_for(60ms);
}

void Journey::drag(int x1, int y1, int x2, int y2, int steps) {
  move_to(x1, y1);
  XTestFakeButtonEvent(x_of(x_), 1, True, CurrentTime);
  sync_and_settle();
  std::this_thread::sleep_for(60ms);
  for (int i = 1; i <= steps; ++i) {
    move_to(x1 + (x2 - x1) * i / steps, y1 + (y2 - y1) * i / steps);
    std::this_thread::sleep_for(30ms);
  }
  std::this_thread::sleep_for(60ms);
  XTestFakeButtonEvent(x_of(x_), 1, False, CurrentTime);
  sync_and_settle();
  std::this_thread::sleep_for(60ms);
}

void Journey::scroll(int clicks) {
  const unsigned button = clicks > 0 ? 5 : 4;
  for (int i = 0; i < std::abs(clicks); ++i) {
    XTestFakeButtonEvent(x_of(x_), button, True, CurrentTime);
    XTestFakeButtonEvent(x_of(x_), button, False, CurrentTime);
    sync_and_settle();
  }
}

namespace {

// `held` are modifier keys (Control, Alt) pressed before the key and let go
// after it. The program reads the modifiers' state when it handles the key,
// which may be a frame later, so they are held for longer than a frame on
// either side, as a person holds them.
void press_keysym(Display* d, KeySym sym, bool shift, const std::vector<KeySym>& held = {}) {
  const KeyCode code = XKeysymToKeycode(d, sym);
  if (code == 0) throw std::runtime_error(fmt::format("no key on the display's keyboard for keysym {:#x}", sym));
  const KeyCode shift_code = XKeysymToKeycode(d, XK_Shift_L);
  for (KeySym m : held) XTestFakeKeyEvent(d, XKeysymToKeycode(d, m), True, CurrentTime);
  if (!held.empty()) {
    XSync(d, False);
    std::this_thread::sleep_for(100ms);
  }
  if (shift) XTestFakeKeyEvent(d, shift_code, True, CurrentTime);
  XTestFakeKeyEvent(d, code, True, CurrentTime);
  XSync(d, False);
  std::this_thread::sleep_for(12ms);
  XTestFakeKeyEvent(d, code, False, CurrentTime);
  if (shift) XTestFakeKeyEvent(d, shift_code, False, CurrentTime);
  if (!held.empty()) {
    XSync(d, False);
    std::this_thread::sleep_for(100ms);
  }
  for (auto m = held.rbegin(); m != held.rend(); ++m) XTestFakeKeyEvent(d, XKeysymToKeycode(d, *m), False, CurrentTime);
  XSync(d, False);
  std::this_thread::sleep_for(20ms);
}

}  // namespace

void Journey::key(std::string_view name) {
  bool shift = false;
  std::vector<KeySym> held;
  std::string_view rest = name;
  for (bool more = true; more;) {
    more = false;
    for (const auto& [prefix, sym] : {std::pair<std::string_view, KeySym>{"ctrl+", XK_Control_L}, {"alt+", XK_Alt_L}}) {
      if (rest.starts_with(prefix)) {
        held.push_back(sym);
        rest.remove_prefix(prefix.size());
        more = true;
      }
    }
    if (rest.starts_with("shift+")) {
      shift = more = true;
      rest.remove_prefix(6);
    }
  }
  const KeySym sym = XStringToKeysym(std::string(rest).c_str());
  if (sym == NoSymbol) throw std::runtime_error(fmt::format("unknown key name '{}'", name));
  press_keysym(x_of(x_), sym, shift, held);
}

void Journey::type(std::string_view text) {
  Display* d = x_of(x_);
  for (unsigned char c : text) {
    if (c >= 0x80) throw std::runtime_error("journeys type ASCII only");
    KeySym sym = c == '\n' ? XK_Return : c == '\t' ? XK_Tab : KeySym(c);
    const KeyCode code = XKeysymToKeycode(d, sym);
    // Upper-case letters and shifted symbols sit on the key's second level.
    bool shift = false;
    if (code != 0) shift = XkbKeycodeToKeysym(d, code, 0, 0) != sym;
    press_keysym(d, sym, shift);
  }
}

void Journey::type_into(std::string_view field, std::string_view text) {
  click(field);
  const std::uint32_t id = need(field, 20s, false).id;
  // A click that lands while the page is still being laid out again (just
  // after a resize, say) can miss the field: it is clicked once more.
  if (!wait_until([&](const Frame& f) { return f.text_focus == id; }, 4s)) click(field);
  if (!wait_until([&](const Frame& f) { return f.text_focus == id; }, 10s))
    throw std::runtime_error(fmt::format("the field '{}' did not take the keyboard; it is on '{}'", field,
                                         frame().keyboard_label()));
  type(text);
}

fs::path Journey::screenshot(std::string_view name) {
  sync_and_settle();
  std::this_thread::sleep_for(150ms);  // a frame or two for what was just asked
  Display* d = x_of(x_);
  const int w = display_->width(), h = display_->height();
  XImage* image = XGetImage(d, DefaultRootWindow(d), 0, 0, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
  if (!image) throw std::runtime_error("the display gave no picture");
  // The display is opaque: three channels are enough.
  std::vector<unsigned char> rgb(std::size_t(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      unsigned char* o = &rgb[(std::size_t(y) * w + x) * 3];
      o[0] = (p >> 16) & 0xFF;
      o[1] = (p >> 8) & 0xFF;
      o[2] = p & 0xFF;
    }
  XDestroyImage(image);
  const fs::path out = shots_ / fmt::format("{:02}-{}.png", ++shot_number_, name);
  // One filter for every row and the quickest compression: the writer's own
  // search for the smallest file (every filter on every row, its strongest
  // compression) took about twice as long, for files a few percent smaller.
  stbi_write_force_png_filter = 2;
  stbi_write_png_compression_level = 1;
  if (!stbi_write_png(out.c_str(), w, h, 3, rgb.data(), w * 3))
    throw std::runtime_error("the screenshot could not be written: " + out.string());
  return out;
}

std::string Journey::output() const { return slurp(log_); }

bool Journey::running() {
  if (pid_ <= 0 || exit_code_) return false;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) == pid_) {
    exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return false;
  }
  return true;
}

std::optional<int> Journey::wait_exit(std::chrono::milliseconds limit) {
  const auto until = Clock::now() + limit;
  while (running()) {
    if (Clock::now() > until) return std::nullopt;
    std::this_thread::sleep_for(30ms);
  }
  return exit_code_;
}

void Journey::activate_window() {
  Display* d = x_of(x_);
  const Window root = DefaultRootWindow(d);
  const Atom client_list = XInternAtom(d, "_NET_CLIENT_LIST", False);
  const Atom wm_pid = XInternAtom(d, "_NET_WM_PID", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, root, client_list, 0, 1024, False, XA_WINDOW, &type, &format, &count, &after, &data) !=
          Success ||
      !data)
    throw std::runtime_error("the window manager lists no windows");
  const auto* windows = reinterpret_cast<const Window*>(data);
  Window ours = 0;
  for (unsigned long i = 0; i < count && !ours; ++i) {
    unsigned char* p = nullptr;
    unsigned long n = 0, left = 0;
    if (XGetWindowProperty(d, windows[i], wm_pid, 0, 1, False, XA_CARDINAL, &type, &format, &n, &left, &p) == Success &&
        p && n == 1 && pid_t(*reinterpret_cast<const unsigned long*>(p)) == pid_)
      ours = windows[i];
    if (p) XFree(p);
  }
  XFree(data);
  if (!ours) throw std::runtime_error("the launcher's window is not among the managed windows");
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = ours;
  e.xclient.message_type = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = 2;  // from a pager or task bar
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  sync_and_settle();
}

void Journey::ask_to_close() {
  if (running()) ::kill(pid_, SIGTERM);
}

// ---------------------------------------------------------------- signing in

void sign_in(Journey& j, const DemoAccount& account, std::string_view shown, std::chrono::milliseconds limit) {
  ASSERT_TRUE(j.wait_until([](const Frame& f) { return f.view == 4; })) << j.frame().labels();
  j.type_into("email", account.mail);
  j.type_into("password", account.password);
  j.click(" Sign in ");
  ASSERT_TRUE(j.wait_until([&](const Frame& f) { return f.view == 0 && f.find("Account") && f.find(shown); }, limit))
      << j.frame().labels();
}

void put_away_music_player(Journey& j, std::chrono::milliseconds limit) {
  constexpr std::string_view kMinimise = "Minimise the music player";
  if (!j.wait_until([&](const Frame& f) { return f.find(kMinimise) != nullptr; }, limit)) return;
  j.click(kMinimise);
  j.wait_until([&](const Frame& f) { return f.find(kMinimise) == nullptr; });
}

// ---------------------------------------------------------------- the music windows

namespace {

// A connection to the journey's display for reading the window manager's
// lists; closed with the object.
class WindowList {
 public:
  explicit WindowList(const std::string& display) : d_(XOpenDisplay(display.c_str())) {}
  ~WindowList() {
    if (d_) XCloseDisplay(d_);
  }
  WindowList(const WindowList&) = delete;
  WindowList& operator=(const WindowList&) = delete;

  std::vector<ScreenWindow> of(pid_t pid) {
    std::vector<ScreenWindow> out;
    if (!d_) return out;
    const Window root = DefaultRootWindow(d_);
    const auto stack = property<Window>(root, "_NET_CLIENT_LIST_STACKING", XA_WINDOW, 4096);
    for (std::size_t i = 0; i < stack.size(); ++i) {
      const Window w = stack[i];
      const auto pids = property<unsigned long>(w, "_NET_WM_PID", XA_CARDINAL, 1);
      if (pids.empty() || pid_t(pids[0]) != pid) continue;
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

std::unique_ptr<stand_in::StandInProcess> start_social_stand_in(std::vector<std::string> args) {
#ifdef BRUSK_STAND_IN_SOCIAL
  const fs::path program = program_path("BRUSK_STAND_IN_SOCIAL", BRUSK_STAND_IN_SOCIAL);
#else
  const fs::path program = program_path("BRUSK_STAND_IN_SOCIAL", "brusk-stand-in-social");
#endif
  args.insert(args.begin(), {"--port", "0"});
  return std::make_unique<stand_in::StandInProcess>(program.string(), std::move(args));
}

void reach_brusk_net(Options& o, const stand_in::StandInProcess& net) {
  o.env["BRUSK_SOCIAL_PORT"] = std::to_string(net.ws_port);
}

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

std::unique_ptr<stand_in::StandInProcess> SignInJourneys::service_;
DemoAccount SignInJourneys::account_;

std::unique_ptr<stand_in::StandInProcess> start_account_service(const DemoAccount& account,
                                                                std::vector<std::string> more) {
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
