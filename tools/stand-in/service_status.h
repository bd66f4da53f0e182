#pragma once
// The service's status answer, polled by the launcher's status line.
//   GET  .../v1/status                       200 {"status":"up"} (after any base path)
//   POST /control/service-status?mode=M      how it answers from now on: "up",
//        "down" (503 {"error":"unavailable"}) or "stall" (nothing until the
//        client gives up)
//   GET  /control/service-status/hits        {"count": n}: status requests so far
//   POST /control/service-status/reset       mode "up", count 0
#include "tools/stand-in/server.h"

namespace brusk::stand_in {

void add_service_status_routes(Server& server);

}  // namespace brusk::stand_in
