// The journey itself: the launcher started on its own display with its own
// folders, its frames read back from the widget records, waits, screenshots
// and its end. The pointer and keyboard: journey_input.cpp; the display:
// journey_display.cpp; its windows: journey_windows.cpp; the stand-ins and
// signing in: journey_services.cpp.
#include "app/tests/journey.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <stb_image_write.h>

#include "app/tests/journey_process.h"
#include "brusk-basics/testing/temp_folder.h"

// The X headers last: their macros (None, Status, ...) clash with names above.
#include "app/tests/journey_x.h"
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace brusk::app::journey {

using detail::Clock;
using detail::end_group;
using detail::program_path;
using detail::spawn;
using detail::x_of;

namespace {

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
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

// setxkbmap on the display, waited for; a journey that asked for a layout
// and did not get it fails here rather than typing on the wrong keys.
void set_keyboard_layout(const std::string& display, const std::string& layout) {
  const pid_t pid = spawn({"/usr/bin/setxkbmap", "-display", display, layout}, {{"PATH", "/usr/bin:/bin"}}, {});
  if (pid <= 0) throw std::runtime_error("setxkbmap did not start");
  const auto until = Clock::now() + 20s;
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) != pid) {
    if (Clock::now() > until) {
      end_group(pid, 1s);
      throw std::runtime_error("setxkbmap did not finish");
    }
    std::this_thread::sleep_for(10ms);
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error(fmt::format("setxkbmap could not set the layout '{}'", layout));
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
  if (auto p = j.find("pictures"); p != j.end())
    for (const auto& r : *p) f.pictures.push_back({r.at("name"), r.at("x"), r.at("y"), r.at("w"), r.at("h")});
  if (auto e = j.find("emoji_missing"); e != j.end()) f.emoji_missing = e->get<std::vector<std::string>>();
  return f;
}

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

const Widget* Frame::find(std::string_view label, std::string_view role) const {
  for (const auto& w : widgets)
    if (w.label == label && (role.empty() || w.role == role)) return &w;
  return nullptr;
}

bool Box::holds(const Widget& c) const {
  constexpr float spare = 0.5f;
  return c.seen_x >= x - spare && c.seen_y >= y - spare && c.seen_x + c.seen_w <= x + w + spare &&
         c.seen_y + c.seen_h <= y + h + spare;
}

Region brusk_net_window() { return {"the Brusk Net window", "Brusk Net", "Resize Brusk Net"}; }

namespace {

// Where the region's records start (its title strip's place in the list)
// and the box it covers; none while it is not drawn.
std::optional<std::pair<std::size_t, Box>> region_in(const Frame& f, const Region& r) {
  // The last corner, and the last title strip recorded before it: a page
  // behind showing a control of the same name is recorded before both.
  std::optional<std::size_t> corner, first;
  for (std::size_t i = 0; i < f.widgets.size(); ++i)
    if (f.widgets[i].label == r.corner) corner = i;
  if (!corner) return std::nullopt;
  for (std::size_t i = 0; i < *corner; ++i)
    if (f.widgets[i].label == r.first) first = i;
  if (!first) return std::nullopt;
  const Widget& a = f.widgets[*first];
  const Widget& b = f.widgets[*corner];
  return std::pair{*first, Box{a.x, a.y, b.x + b.w - a.x, b.y + b.h - a.y}};
}

}  // namespace

std::optional<Box> Frame::box_of(const Region& where) const {
  const auto r = region_in(*this, where);
  if (!r) return std::nullopt;
  return r->second;
}

const Widget* Frame::find_in(const Region& where, std::string_view label, std::string_view role) const {
  const auto r = region_in(*this, where);
  if (!r) return nullptr;
  for (std::size_t i = r->first; i < widgets.size(); ++i) {
    const Widget& w = widgets[i];
    if (w.label == label && (role.empty() || w.role == role) && r->second.holds(w)) return &w;
  }
  return nullptr;
}

std::function<bool(const Frame&)> showing(std::string_view label) {
  return [label = std::string(label)](const Frame& f) { return f.find(label) != nullptr; };
}

std::function<bool(const Frame&)> showing(const Region& where, std::string_view label) {
  return [where, label = std::string(label)](const Frame& f) { return f.find_in(where, label) != nullptr; };
}

bool field_shows(const Frame& f, std::string_view field, std::string_view text) {
  const Widget* w = f.find(field);
  if (!w) return false;
  for (const auto& t : f.texts) {
    const float cx = t.x + t.w / 2, cy = t.y + t.h / 2;
    if (t.text == text && cx >= w->x && cx <= w->x + w->w && cy >= w->y && cy <= w->y + w->h) return true;
  }
  return false;
}

std::function<bool(const Frame&)> chosen(const Region& where, std::string_view label) {
  return [where, label = std::string(label)](const Frame& f) {
    const Widget* w = f.find_in(where, label);
    return w && w->selected;
  };
}

const PictureSeen* Frame::picture(std::string_view name) const {
  for (const auto& p : pictures)
    if (p.name == name) return &p;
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

Journey::Journey(Options options) {
  // In the system's temporary folder, as the rest of the run; kept there
  // when the journey fails.
  folder_ = basics::testing::make_temp_folder("brusk-journey");
  if (folder_.empty()) throw std::runtime_error("no temporary folder for the journey");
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
  if (!options.keyboard_layout.empty()) set_keyboard_layout(display_->name(), options.keyboard_layout);
  x_ = XOpenDisplay(display_->name().c_str());
  if (!x_) throw std::runtime_error("the journey could not reach its display");
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(x_of(x_), &event_base, &error_base, &major, &minor))
    throw std::runtime_error("the display has no XTest");
  // The pointer starts in a corner, away from everything.
  move_to(2, 2);
  if (!options.x_resources.empty()) {
    // Kept by this connection, which stays open as long as the journey.
    Display* d = x_of(x_);
    XChangeProperty(d, DefaultRootWindow(d), XInternAtom(d, "RESOURCE_MANAGER", False), XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(options.x_resources.data()),
                    static_cast<int>(options.x_resources.size()));
    XSync(d, False);
  }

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
  std::vector<std::string> argv{options.program.empty() ? launcher_program().string() : options.program.string()};
  argv.insert(argv.end(), options.args.begin(), options.args.end());
  pid_ = spawn(argv, env, log_, -1, options.working_folder);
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
    if (!ended) {
      // A launcher that had to be forced leaves what it started (a game and
      // its world server, in groups of their own) to nobody: they go too.
      const std::vector<pid_t> started = detail::descendants(pid_);
      end_group(pid_, 1s);
      for (const pid_t p : started) {
        ::kill(-p, SIGKILL);
        ::kill(p, SIGKILL);
      }
    }
    ::kill(-pid_, SIGKILL);
  }
  clipboard_.reset();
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

Widget Journey::need_in(const Region& where, std::string_view label, std::chrono::milliseconds limit,
                        bool enabled) const {
  std::optional<Widget> found;
  const bool ok = wait_until(
      [&](const Frame& f) {
        const Widget* w = f.find_in(where, label);
        if (w && (!enabled || w->enabled)) found = *w;
        return found.has_value();
      },
      limit);
  if (!ok) {
    const Frame f = frame();
    throw std::runtime_error(fmt::format("no {}'{}' in {}{}; it shows: {}", enabled ? "usable " : "", label, where.name,
                                         f.box_of(where) ? "" : " (not open)", f.labels()));
  }
  return *found;
}

void Journey::wait_for(std::string_view step, const std::function<bool(const Frame&)>& shown,
                       std::chrono::milliseconds limit) const {
  if (!wait_until(shown, limit))
    throw std::runtime_error(fmt::format("step '{}': not shown in {} s; it shows: {}", step,
                                         std::chrono::duration_cast<std::chrono::seconds>(limit).count(),
                                         frame().labels()));
}

void Journey::click_until(std::string_view step, std::string_view label,
                          const std::function<bool(const Frame&)>& effect, std::chrono::milliseconds limit) {
  click_until(step, nullptr, label, effect, limit);
}

void Journey::click_until(std::string_view step, const Region& where, std::string_view label,
                          const std::function<bool(const Frame&)>& effect, std::chrono::milliseconds limit) {
  click_until(step, &where, label, effect, limit);
}

void Journey::click_until(std::string_view step, const Region* where, std::string_view label,
                          const std::function<bool(const Frame&)>& effect, std::chrono::milliseconds limit) {
  // Long enough for a busy launcher to show what a click did, short enough
  // to click again well within the step's time.
  constexpr auto kAgain = 4s;
  const std::string place = where ? fmt::format("'{}' in {}", label, where->name) : fmt::format("'{}'", label);
  if (effect(frame()))
    throw std::runtime_error(fmt::format("step '{}': what the click on {} is to bring shows before it; it shows: {}",
                                         step, place, frame().labels()));
  const auto until = Clock::now() + limit;
  const auto left = [&] {
    return std::max(std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()), 1ms);
  };
  int clicks = 0;
  while (clicks == 0 || Clock::now() < until) {
    // Clicked again only while it is there to click: a click that took may
    // have taken the control away before its effect shows.
    const Frame f = frame();
    const Widget* w = where ? f.find_in(*where, label) : f.find(label);
    if (clicks == 0 || (w && w->enabled)) {
      try {
        // Again only on a control that lights under the pointer: one that
        // does not may lie under what the first click opened.
        // (A click again looks for the control briefly: it may go.)
        if (press(where, label, 0ms, clicks == 0 ? left() : std::min<std::chrono::milliseconds>(2s, left()), clicks > 0))
          ++clicks;
      } catch (const std::exception& e) {
        // Gone between the look and the click again: the click before took
        // it away, and what it brings is waited for below.
        if (clicks == 0) throw std::runtime_error(fmt::format("step '{}': {}", step, e.what()));
      }
    }
    if (wait_until(effect, std::min<std::chrono::milliseconds>(kAgain, left()))) return;
  }
  throw std::runtime_error(fmt::format("step '{}': clicked {} {} time{}, and what it is to bring did not show in {} s; "
                                       "it shows: {}",
                                       step, place, clicks, clicks == 1 ? "" : "s",
                                       std::chrono::duration_cast<std::chrono::seconds>(limit).count(),
                                       frame().labels()));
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

void Journey::ask_to_close() {
  if (running()) ::kill(pid_, SIGTERM);
}

}  // namespace brusk::app::journey
