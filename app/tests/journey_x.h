#pragma once
// The journey's X display behind the harness's opaque handle. Include it
// after every other header: Xlib's macros (None, Status, True, ...) clash
// with names in them.
#include <X11/Xlib.h>

namespace brusk::app::journey::detail {

inline Display* x_of(void* p) { return static_cast<Display*>(p); }

}  // namespace brusk::app::journey::detail
