#pragma once
// The demo world's own web pages: short terms of service and privacy
// notice, and a page for each community link, served by the stand-in, so
// the links of a `scripts/run` launcher open somewhere real. The demo
// launcher's build settings name them (demo_page_settings).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brusk::demo_world {

// The pages live under this path of the services' address.
inline constexpr std::string_view kDemoPagesPath = "/demo/";

// The page at a request path ("/demo/terms", "/demo/community/discord"),
// as HTML; none for any other path.
std::optional<std::string> demo_page(std::string_view path);

// The launcher's build settings that point at the pages under `base` (the
// services' address, ending in "/"), one "NAME=VALUE" each.
std::vector<std::string> demo_page_settings(std::string_view base);

}  // namespace brusk::demo_world
