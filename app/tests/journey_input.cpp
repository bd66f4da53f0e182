// A journey's pointer and keyboard: XTest moves, clicks, drags, scrolls,
// keys and typing as a person does them, and the window manager asked to
// bring the launcher's window forward.
#include "app/tests/journey.h"

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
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

void Journey::click_in(const Region& where, std::string_view label, std::chrono::milliseconds limit) {
  press(&where, label, 0ms, limit);
}

void Journey::click_held(std::string_view label, std::chrono::milliseconds hold, std::chrono::milliseconds limit) {
  press(nullptr, label, hold, limit);
}

bool Journey::press(const Region* where, std::string_view label, std::chrono::milliseconds hold,
                    std::chrono::milliseconds limit, bool only_lit) {
  // As a person does: onto the control, see it lit, then press. A control
  // that moved meanwhile (a row still settling) is followed to where it is.
  int x = 0, y = 0;
  bool lit = false;
  for (int attempt = 0; attempt < 5 && !lit; ++attempt) {
    const Widget w = where ? need_in(*where, label, limit) : need(label, limit);
    std::tie(x, y) = frame().centre_of(w);
    move_to(x, y);
    lit = wait_until(
        [&](const Frame& f) {
          const Widget* now = where ? f.find_in(*where, label) : f.find(label);
          return now && now->hovered;
        },
        1500ms);
  }
  // A control that never lit may stand under another now (a window its
  // first click opened).
  if (!lit && only_lit) return false;
  if (hold <= 0ms) {
    click_at(x, y);
    return true;
  }
  move_to(x, y);
  XTestFakeButtonEvent(x_of(x_), 1, True, CurrentTime);
  sync_and_settle();
  std::this_thread::sleep_for(hold);
  XTestFakeButtonEvent(x_of(x_), 1, False, CurrentTime);
  sync_and_settle();
  std::this_thread::sleep_for(60ms);
  return true;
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
  using Clock = std::chrono::steady_clock;
  const std::uint64_t first_frame = taken ? frame().frame : 0;
  const auto started = Clock::now();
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
  if (taken && held) {
    // Held until the launcher has drawn a frame begun after the last move,
    // as a hand holds on while the window catches up: a launcher that sees
    // the release in the same frame as the last moves lets go where the
    // frame before left the pointer. (The record then read is at most one
    // frame old, and the frame after it may have begun before the move.)
    // A last stretch that moved nothing (a window at its smallest) brings
    // no record: it is let go once the records stay still for a few frames.
    const std::uint64_t after_move = frame().frame;
    const std::uint64_t frames = after_move > first_frame ? after_move - first_frame : 1;
    const auto frame_time = (Clock::now() - started) / frames;
    const auto quiet = std::max<Clock::duration>(1s, 3 * frame_time);
    std::uint64_t last = after_move;
    auto last_change = Clock::now();
    wait_until(
        [&](const Frame& f) {
          if (f.frame != last) last = f.frame, last_change = Clock::now();
          return f.frame >= after_move + 2 || Clock::now() - last_change > quiet;
        },
        20s);
  }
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

namespace {

// The character of UTF-8 at `at`, moving past it; none for a broken one.
std::optional<char32_t> next_utf8(std::string_view text, std::size_t& at) {
  const auto b = static_cast<unsigned char>(text[at]);
  const int n = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
  if (n < 0 || at + std::size_t(n) + 1 > text.size()) return std::nullopt;
  char32_t c = n == 0 ? b : b & (0x3F >> n);
  for (int i = 1; i <= n; ++i) {
    const auto more = static_cast<unsigned char>(text[at + std::size_t(i)]);
    if ((more & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (more & 0x3F);
  }
  at += std::size_t(n) + 1;
  return c;
}

}  // namespace

void Journey::type(std::string_view text) {
  Display* d = x_of(x_);
  std::size_t at = 0;
  while (at < text.size()) {
    const auto c = next_utf8(text, at);
    if (!c) throw std::runtime_error("journeys type UTF-8 text");
    if (*c < 0x80) {
      KeySym sym = *c == '\n' ? XK_Return : *c == '\t' ? XK_Tab : KeySym(*c);
      const KeyCode code = XKeysymToKeycode(d, sym);
      // Upper-case letters and shifted symbols sit on the key's second level;
      // one further up (AltGr's, as "@" on a German keyboard) goes to a
      // spare key below.
      if (code != 0 && (XkbKeycodeToKeysym(d, code, 0, 0) == sym || XkbKeycodeToKeysym(d, code, 0, 1) == sym)) {
        press_keysym(d, sym, XkbKeycodeToKeysym(d, code, 0, 0) != sym);
        continue;
      }
    }
    // Latin-1 has keysyms of its own; every other character is its code
    // point with 0x01000000 added.
    const KeySym sym = *c == '\n' ? XK_Return : *c == '\t' ? XK_Tab : *c < 0x100 ? KeySym(*c) : KeySym(0x01000000 | *c);
    auto key = typed_keys_.find(sym);
    if (key == typed_keys_.end()) {
      if (spare_keys_.empty() && typed_keys_.empty()) {
        // The keys the display's keyboard leaves without a keysym.
        int first = 0, last = 0, per = 0;
        XDisplayKeycodes(d, &first, &last);
        KeySym* map = XGetKeyboardMapping(d, KeyCode(first), last - first + 1, &per);
        for (int k = last; k >= first && map; --k) {
          bool empty = true;
          for (int i = 0; i < per; ++i) empty &= map[(k - first) * per + i] == NoSymbol;
          if (empty) spare_keys_.push_back(static_cast<unsigned char>(k));
        }
        if (map) XFree(map);
      }
      if (spare_keys_.empty()) throw std::runtime_error("no spare key on the display's keyboard for a character");
      const unsigned char code = spare_keys_.back();
      spare_keys_.pop_back();
      // A key of its own for the rest of the journey: giving it back at once
      // could change it before the launcher has read the press.
      KeySym both[2] = {sym, sym};
      XChangeKeyboardMapping(d, code, 2, both, 1);
      XSync(d, False);
      std::this_thread::sleep_for(150ms);  // the launcher reads the new map
      key = typed_keys_.emplace(sym, code).first;
    }
    XTestFakeKeyEvent(d, key->second, True, CurrentTime);
    XSync(d, False);
    std::this_thread::sleep_for(12ms);
    XTestFakeKeyEvent(d, key->second, False, CurrentTime);
    XSync(d, False);
    std::this_thread::sleep_for(20ms);
  }
}

// The CLIPBOARD selection, owned on a connection and a thread of its own
// that answers the launcher's requests for it (UTF8_STRING, STRING, TARGETS).
struct Journey::ClipboardOwner {
  Display* d = nullptr;
  Window window = 0;
  Atom clipboard = 0, utf8 = 0, targets = 0;
  std::string text;
  std::mutex lock;
  std::atomic<bool> stop{false};
  std::thread serve;

  explicit ClipboardOwner(const std::string& display) {
    d = XOpenDisplay(display.c_str());
    if (!d) throw std::runtime_error("the clipboard could not reach the display");
    window = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    clipboard = XInternAtom(d, "CLIPBOARD", False);
    utf8 = XInternAtom(d, "UTF8_STRING", False);
    targets = XInternAtom(d, "TARGETS", False);
  }
  void own(std::string_view t) {
    {
      std::lock_guard guard(lock);
      text = t;
    }
    if (!serve.joinable()) {
      // From here on the connection is the thread's alone.
      XSetSelectionOwner(d, clipboard, window, CurrentTime);
      XSync(d, False);
      if (XGetSelectionOwner(d, clipboard) != window) throw std::runtime_error("the clipboard was not taken");
      serve = std::thread([this] { answer(); });
    }
  }
  void answer() {
    const int fd = ConnectionNumber(d);
    while (!stop) {
      while (XPending(d) > 0) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type != SelectionRequest) continue;
        const XSelectionRequestEvent& r = e.xselectionrequest;
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.display = d;
        reply.requestor = r.requestor;
        reply.selection = r.selection;
        reply.target = r.target;
        reply.time = r.time;
        reply.property = r.property != 0 ? r.property : r.target;
        if (r.target == targets) {
          const Atom offered[] = {targets, utf8, XA_STRING};
          XChangeProperty(d, r.requestor, reply.property, XA_ATOM, 32, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(offered), 3);
        } else if (r.target == utf8 || r.target == XA_STRING) {
          std::lock_guard guard(lock);
          XChangeProperty(d, r.requestor, reply.property, r.target, 8, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
        } else {
          reply.property = 0;
        }
        XSendEvent(d, r.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
        XFlush(d);
      }
      pollfd p{fd, POLLIN, 0};
      ::poll(&p, 1, 50);
    }
  }
  ~ClipboardOwner() {
    stop = true;
    if (serve.joinable()) serve.join();
    if (d) XCloseDisplay(d);
  }
};

void Journey::ClipboardOwnerEnd::operator()(ClipboardOwner* owner) const { delete owner; }

void Journey::set_clipboard(std::string_view text) {
  if (!clipboard_) clipboard_.reset(new ClipboardOwner(display_->name()));
  clipboard_->own(text);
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
