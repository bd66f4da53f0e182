// The demo world's own web pages: the build settings `scripts/run` gives its
// launcher name the terms, the privacy notice, the web site and each
// community page, and the stand-in serves every one of them, so no link of
// a demo launcher opens a browser error page.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/tests/journey.h"
#include "gatehouse/links.h"
#include "tools/demo-world/demo_pages.h"
#include "tools/stand-in/stand_in_process.h"

namespace brusk::app {
namespace {

TEST(DemoWorldPages, TheLaunchersSettingsNamePagesTheStandInServes) {
  stand_in::StandInProcess service(journey::stand_in_program().string(), {"--port", "0"});
  ASSERT_TRUE(service.running());
  const std::string base = "https://localhost:" + std::to_string(service.http_port) + "/";
  std::set<std::string> named;
  for (const std::string& line : demo_world::demo_page_settings(base)) {
    SCOPED_TRACE(line);
    const std::size_t equals = line.find('=');
    ASSERT_NE(equals, std::string::npos);
    const std::string name = line.substr(0, equals), address = line.substr(equals + 1);
    named.insert(name);
    // An address the launcher offers (https, not on the reserved domain).
    ASSERT_TRUE(address.starts_with(base));
    EXPECT_TRUE(gatehouse::offered_address(address));
    EXPECT_TRUE(gatehouse::is_openable_link(address));
    // Served as a short page of its own.
    const std::string path = "/" + address.substr(base.size());
    const std::string answer = service.request("GET", path);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 200")) << answer.substr(0, 40);
    EXPECT_NE(answer.find("text/html"), std::string::npos);
    EXPECT_NE(answer.find("<h1>"), std::string::npos);
  }
  // Every page a launcher links to, by the settings' names.
  EXPECT_EQ(named, (std::set<std::string>{"BRUSK_TERMS_OF_SERVICE", "BRUSK_PRIVACY_NOTICE", "BRUSK_MAKER_WEB_SITE",
                                          "BRUSK_LINK_DISCORD", "BRUSK_LINK_YOUTUBE", "BRUSK_LINK_ITCHIO",
                                          "BRUSK_LINK_X"}));
  const std::string terms = service.body_of("GET", "/demo/terms");
  EXPECT_NE(terms.find("Terms of Service"), std::string::npos);
  EXPECT_NE(service.body_of("GET", "/demo/privacy").find("Privacy notice"), std::string::npos);
  // Nothing else under the pages' path.
  for (const char* other : {"/demo/community/instagram", "/demo/terms/..", "/demo/nothing"})
    EXPECT_TRUE(service.request("GET", other).starts_with("HTTP/1.1 404")) << other;
}

}  // namespace
}  // namespace brusk::app
