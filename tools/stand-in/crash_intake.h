#pragma once
// The crash intake: takes crash report uploads and keeps each exactly as it
// arrived, for tests to read back.
//   POST /crash-intake[/...][?status=N]   records the upload; answers N (202 by default)
//   GET  /crash-intake-uploads            the uploads so far, oldest first, as JSON:
//        [{"path", "report_id", "content_type", "body_hex", "raw_hex"}]
//   POST /crash-intake-uploads/reset      forgets them
#include "tools/stand-in/server.h"

namespace brusk::stand_in {

void add_crash_intake_routes(Server& server);

}  // namespace brusk::stand_in
