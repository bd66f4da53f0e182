// The demo world's own web pages (tools/demo-world/demo_pages.h): the terms,
// the privacy notice and the community pages a demo launcher links to.
#include "tools/stand-in/demo_pages.h"

#include "tools/demo-world/demo_pages.h"

namespace brusk::stand_in {

void add_demo_page_routes(Server& server) {
  server.add_route(std::string(demo_world::kDemoPagesPath), [](const Request& req, Connection& conn) {
    if (req.method != "GET") return false;
    auto html = demo_world::demo_page(req.path);
    if (!html) return false;
    Response r;
    r.content_type = "text/html; charset=utf-8";
    r.body = std::move(*html);
    conn.send(r);
    return true;
  });
}

}  // namespace brusk::stand_in
