#pragma once
// The update feed of the stand-in: files that tests publish (the notice, its
// signature, full and changes packages, a launcher program) served under
// /updates/ with ranges, and answers that misbehave on request.
//
//   POST /control/update-feed/file?name=N          the body becomes file N
//   POST /control/update-feed/behave?name=N&mode=M [&at=B][&status=S][&times=K]
//        the next K requests of N (1 by default) misbehave: M is
//        "cut" (B body bytes, then the connection closes), "stall" (B body
//        bytes, then nothing until the client gives up), "ignore-range"
//        (a whole 200 answer to a range request), "416", or "status" (S)
//   GET  /control/update-feed/hits?name=N          {"count": n, "ranges": [...]}
//   POST /control/update-feed/pace?bytes_per_second=R  bodies are sent at R bytes a
//        second from now on (0: at once)
//   POST /control/update-feed/reset                every file and behaviour gone
//   GET  /updates/N                                the file; "Range: bytes=B-" gives 206
#include <cstdint>
#include <string>

#include "tools/stand-in/server.h"

namespace brusk::stand_in {

void add_update_feed_routes(Server& server);
// What the control routes do, for the stand-in's own start. A package is
// paced by set_feed_seconds; any other file answers at once.
enum class FeedFileKind { Other, Package };
void put_feed_file(const std::string& name, std::string bytes, FeedFileKind kind = FeedFileKind::Other);
void set_feed_pace(std::uint64_t bytes_per_second);
// Every whole package takes about this long (its size divided by the
// seconds a second; a resumed rest takes its share); 0 turns it off.
void set_feed_seconds(std::uint64_t seconds);

}  // namespace brusk::stand_in
