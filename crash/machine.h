#pragma once
// The two machine texts of a crash report: the operating system and the
// display adapters. On Linux the system text comes from /etc/os-release and
// uname; the display text from the OpenGL renderer the window reports.
#include <string>
#include <string_view>

namespace brusk::crash {

// "Debian GNU/Linux 12 (bookworm) (Linux 6.1.0-18-amd64 x86_64)"; always a
// text, "Unavailable" when nothing can be read.
std::string system_version_text();
// The same from given texts, for tests.
std::string os_text_from(std::string_view os_release, std::string_view kernel_release, std::string_view machine);

// The window calls this once its OpenGL context exists, with GL_RENDERER and
// GL_VERSION.
void set_gpu_renderer(std::string_view renderer, std::string_view driver_version);
// "{renderer} (driver {version})", or "Unavailable" before the window said.
std::string gpu_description();

}  // namespace brusk::crash
