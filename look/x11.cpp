/*
 * Wraps the raw Xlib calls the window code needs. Most functions first ask SDL for the window's X
 * display and window id, and give a neutral answer (none, false or no action) when the window is
 * not on X11. Queries go straight to the server, and property writes and hints are flushed at
 * once, so they take effect without waiting for other traffic. x_runs_without_error brackets a
 * piece of work with syncs and a temporary process-wide error handler, so errors are noted in a
 * flag instead of ending the program.
 */
#include "look/x11.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>

namespace brusk::look {

namespace {

// The display connection and X window id of one SDL window, as SDL reports them.
struct XWindow {
  Display* display = nullptr;
  ::Window window = 0;
};

// A null window and a window on another SDL subsystem both give none.
std::optional<XWindow> x_window(SDL_Window* window) {
  if (!window) return std::nullopt;
  SDL_SysWMinfo info;
  // SDL_GetWindowWMInfo fails unless the version field is filled in first.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
  return XWindow{info.info.x11.display, info.info.x11.window};
}

}  // namespace

std::optional<ServerPointer> x_server_pointer(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
  Display* display = info.info.x11.display;
  ::Window root = 0, child = 0;
  int rx = 0, ry = 0, wx = 0, wy = 0;
  unsigned int mask = 0;
  // Asking about the root window makes rx and ry screen coordinates whatever window is under the
  // pointer; the mask's Button1Mask bit is the primary button.
  if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rx, &ry, &wx, &wy, &mask))
    return std::nullopt;
  return ServerPointer{rx, ry, (mask & Button1Mask) != 0};
}

void watch_x_visibility(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  Display* display = info.info.x11.display;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, info.info.x11.window, &attributes)) return;
  // The visibility bit is added to the mask SDL already selected; selecting it alone would cut off
  // SDL's own events for this window.
  XSelectInput(display, info.info.x11.window, attributes.your_event_mask | VisibilityChangeMask);
  // SDL drops window-system events unless they are enabled, and without them no VisibilityNotify
  // reaches x_fully_covered.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

std::optional<bool> x_fully_covered(const SDL_Event& event, SDL_Window* window) {
  if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11)
    return std::nullopt;
  const XEvent& x = event.syswm.msg->msg.x11.event;
  // Any other kind of X event gives none.
  if (x.type != VisibilityNotify) return std::nullopt;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  // A visibility event for some other window also gives none.
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 ||
      x.xvisibility.window != info.info.x11.window)
    return std::nullopt;
  // Both unobscured and partly obscured states give false.
  return x.xvisibility.state == VisibilityFullyObscured;
}

}  // namespace brusk::look

namespace brusk::look {

bool x_compositing_manager(SDL_Window* window) {
  const auto x = x_window(window);
  if (!x) return false;
  // On screen 0 the name is _NET_WM_CM_S0; a selection without an owner reads as 0.
  const std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(x->display));
  const Atom selection = XInternAtom(x->display, name.c_str(), False);
  return XGetSelectionOwner(x->display, selection) != 0;
}

std::optional<unsigned long> x_alpha_visual(SDL_Window* window) {
  const auto x = x_window(window);
  if (!x) return std::nullopt;
  XVisualInfo found;
  // Takes the first 32-bit TrueColor visual the screen offers.
  if (!XMatchVisualInfo(x->display, DefaultScreen(x->display), 32, TrueColor, &found)) return std::nullopt;
  return static_cast<unsigned long>(found.visualid);
}

bool x_window_has_alpha(SDL_Window* window) {
  const auto x = x_window(window);
  if (!x) return false;
  XWindowAttributes attributes;
  // A depth of 32 is taken as having alpha, matching the visual x_alpha_visual looks for.
  return XGetWindowAttributes(x->display, x->window, &attributes) && attributes.depth == 32;
}

void x_keep_above_owner(SDL_Window* window, SDL_Window* owner) {
  const auto x = x_window(window), o = x_window(owner);
  if (!x || !o) return;
  XSetTransientForHint(x->display, x->window, o->window);
  XFlush(x->display);
}

bool x_show_without_focus(SDL_Window* window) {
  const auto x = x_window(window);
  if (!x) return false;
  const Atom user_time = XInternAtom(x->display, "_NET_WM_USER_TIME", False);
  // The property is written before the window is mapped, since the window manager reads it when
  // the map request arrives.
  const long never = 0;
  XChangeProperty(x->display, x->window, user_time, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&never), 1);
  XMapRaised(x->display, x->window);
  XFlush(x->display);
  return true;
}

namespace {

// Set by the handler below while x_runs_without_error waits (the
// interface thread's, the only one that talks to the display).
bool x_error_seen = false;
// Only records that an error came; the return value is ignored by Xlib.
int note_x_error(Display*, XErrorEvent*) {
  x_error_seen = true;
  return 0;
}

}  // namespace

bool x_runs_without_error(SDL_Window* window, const std::function<void()>& work) {
  const auto x = x_window(window);
  if (!x) {
    work();
    return true;
  }
  // This first sync drains earlier requests, so that an error they caused is not charged to work.
  XSync(x->display, False);
  x_error_seen = false;
  // The previous handler is kept and put back after the second sync, which waits for the answers
  // to work's requests.
  const auto previous = XSetErrorHandler(note_x_error);
  work();
  XSync(x->display, False);
  XSetErrorHandler(previous);
  return !x_error_seen;
}

bool x_ask_blur_behind(SDL_Window* window) {
  const auto x = x_window(window);
  if (!x) return false;
  const Atom region = XInternAtom(x->display, "_KDE_NET_WM_BLUR_BEHIND_REGION", False);
  // With zero items of format 32, the property is set but empty.
  const long none = 0;  // no rectangles follow
  XChangeProperty(x->display, x->window, region, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&none), 0);
  XFlush(x->display);
  return true;
}

}  // namespace brusk::look
