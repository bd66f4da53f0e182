#pragma once
// The demo world's web pages, on both ports:
//   GET /demo/                   the maker's web site's stand-in
//   GET /demo/terms              the terms of service
//   GET /demo/privacy            the privacy notice
//   GET /demo/community/<id>     discord, youtube, itchio, x
#include "tools/stand-in/server.h"

namespace brusk::stand_in {

void add_demo_page_routes(Server& server);

}  // namespace brusk::stand_in
