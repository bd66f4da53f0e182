#pragma once
// The desktop's own scale, in place of the monitor's effective DPI. Under
// X11 the display's DPI is worked out from the monitor's size in
// millimetres (a 27-inch 1080p monitor reads about 82), which is not what
// the desktop draws at; the desktop says that itself: a scale factor in the
// environment (GDK_SCALE, QT_SCALE_FACTOR) or the Xft.dpi of the X server's
// resources.
#include <optional>
#include <string>

namespace brusk::platform {

// What the desktop says about its scale; each part absent when not set.
struct DesktopScaleFacts {
  std::optional<std::string> gdk_scale;        // GDK_SCALE
  std::optional<std::string> qt_scale_factor;  // QT_SCALE_FACTOR
  std::optional<std::string> x_resources;      // the root window's RESOURCE_MANAGER text
};

// The desktop's effective DPI (96 at a scale of 1), in this order: GDK_SCALE
// (a factor the user set for the session), then QT_SCALE_FACTOR, then the
// resources' Xft.dpi. A value that is no number, or outside 0.25 to 8 times
// 96, is passed over. None when the desktop says nothing usable.
std::optional<float> desktop_dpi_from(const DesktopScaleFacts& facts);

// The same for this process: its environment, and the resources of the X
// server named by DISPLAY (none asked for without one).
std::optional<float> desktop_dpi();

}  // namespace brusk::platform
