#include "platform/desktop_scale.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>

// The X headers last: their macros (None, Status, ...) clash with names above.
#include <X11/Xlib.h>
#include <X11/Xresource.h>

namespace brusk::platform {

namespace {

constexpr float kReferenceDpi = 96;
constexpr float kLowestFactor = 0.25f, kHighestFactor = 8;

// A decimal number as the desktop writes it ("2", "1.5", " 144 "), in any
// locale; none for anything else.
std::optional<float> number_of(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n')) text.remove_suffix(1);
  float value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<float> dpi_of_factor(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const auto factor = number_of(*text);
  if (!factor || *factor < kLowestFactor || *factor > kHighestFactor) return std::nullopt;
  return *factor * kReferenceDpi;
}

// Xft.dpi of a resource text, read with Xlib's own resource reader (the
// class "Xft.Dpi", as the font libraries ask for it).
std::optional<float> xft_dpi(const std::string& resources) {
  static std::once_flag initialised;
  std::call_once(initialised, [] { XrmInitialize(); });
  XrmDatabase database = XrmGetStringDatabase(resources.c_str());
  if (database == nullptr) return std::nullopt;
  char* type = nullptr;
  XrmValue value{};
  std::optional<float> dpi;
  if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr != nullptr)
    dpi = number_of(std::string_view(value.addr, ::strnlen(value.addr, value.size)));
  XrmDestroyDatabase(database);
  if (!dpi || *dpi < kLowestFactor * kReferenceDpi || *dpi > kHighestFactor * kReferenceDpi) return std::nullopt;
  return dpi;
}

std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

// The RESOURCE_MANAGER text of the X server in DISPLAY, as read when the
// connection opened.
std::optional<std::string> x_server_resources() {
  if (!environment("DISPLAY")) return std::nullopt;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return std::nullopt;
  std::optional<std::string> text;
  if (const char* resources = XResourceManagerString(display)) text = resources;
  XCloseDisplay(display);
  return text;
}

}  // namespace

std::optional<float> desktop_dpi_from(const DesktopScaleFacts& facts) {
  if (auto dpi = dpi_of_factor(facts.gdk_scale)) return dpi;
  if (auto dpi = dpi_of_factor(facts.qt_scale_factor)) return dpi;
  if (facts.x_resources) return xft_dpi(*facts.x_resources);
  return std::nullopt;
}

std::optional<float> desktop_dpi() {
  DesktopScaleFacts facts;
  facts.gdk_scale = environment("GDK_SCALE");
  facts.qt_scale_factor = environment("QT_SCALE_FACTOR");
  // The X server is asked only when the environment has said nothing.
  if (auto dpi = desktop_dpi_from(facts)) return dpi;
  facts.x_resources = x_server_resources();
  return desktop_dpi_from(facts);
}

}  // namespace brusk::platform
