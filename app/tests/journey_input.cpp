// A journey's pointer and keyboard: XTest moves, clicks, drags, scrolls,
// keys and typing as a person does them, and the window manager asked to
// bring the launcher's window forward.
#include "app/tests/journey.h"

#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include <fmt/format.h>

// The X headers last: their macros (None, Status, ...) clash with names above.
#include "app/tests/journey_x.h"
#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>
#include <X11/XKBlib.h>
#include <X11/keysym.h>

namespace brusk::app::journey {

using detail::x_of;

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

bool Journey::drag(int x1, int y1, int x2, int y2, int steps, const std::function<bool(const Frame&)>& taken) {
  move_to(x1, y1);
  XTestFakeButtonEvent(x_of(x_), 1, True, CurrentTime);
  sync_and_settle();
  std::this_thread::sleep_for(60ms);
  bool held = true;
  for (int i = 1; i <= steps && held; ++i) {
    const int x = x1 + (x2 - x1) * i / steps, y = y1 + (y2 - y1) * i / steps;
    move_to(x, y);
    std::this_thread::sleep_for(30ms);
    if (i > 1 || !taken) continue;
    // A launcher that saw the press only with the first move in the same
    // frame took the pointer's place then for where it went down, and sees
    // no drag until the pointer moves on: it is moved by a few pixels and
    // back, as a hand does, until `taken` holds.
    held = false;
    const auto until = std::chrono::steady_clock::now() + 20s;
    for (int nudge = 0; !held && std::chrono::steady_clock::now() < until; ++nudge) {
      held = wait_until(taken, 1500ms);
      if (!held) move_to(x + (nudge % 2 == 0 ? (x2 < x1 ? -3 : 3) : 0), y);
    }
  }
  std::this_thread::sleep_for(60ms);
  XTestFakeButtonEvent(x_of(x_), 1, False, CurrentTime);
  sync_and_settle();
  std::this_thread::sleep_for(60ms);
  return held;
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

}  // namespace brusk::app::journey
