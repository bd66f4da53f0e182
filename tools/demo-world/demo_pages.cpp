#include "tools/demo-world/demo_pages.h"

#include <fmt/format.h>

#include <array>
#include <utility>

namespace brusk::demo_world {

namespace {

std::string page(std::string_view title, std::string_view body) {
  // {0} is used twice, for the tab title and the heading. Doubled braces in the CSS are fmt's
  // escape for literal braces.
  return fmt::format(
      "<!doctype html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>{0} - Kalum Brusk Thandrels demo "
      "world</title>\n<style>body{{font-family:sans-serif;max-width:40em;margin:3em auto;padding:0 1em;"
      "background:#1c1b1a;color:#eddfc2}}h1{{color:#ffd159}}</style></head>\n<body><h1>{0}</h1>\n{1}\n"
      "<p><em>This page is served by the demo world on your own computer; nothing here reaches the "
      "internet.</em></p></body></html>\n",
      title, body);
}

// The community links the launcher shows, by id (gatehouse/links.h) and
// the setting that names each.
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kCommunity = {{
    {"discord", "BRUSK_LINK_DISCORD"},
    {"youtube", "BRUSK_LINK_YOUTUBE"},
    {"itchio", "BRUSK_LINK_ITCHIO"},
    {"x", "BRUSK_LINK_X"},
}};

std::string_view community_title(std::string_view id) {
  if (id == "discord") return "Discord";
  if (id == "youtube") return "YouTube";
  if (id == "itchio") return "itch.io";
  // Any id besides the three named gets the last title, and both callers only pass ids taken from
  // kCommunity.
  return "X (Twitter)";
}

}  // namespace

std::optional<std::string> demo_page(std::string_view path) {
  if (!path.starts_with(kDemoPagesPath)) return std::nullopt;
  // rest is what follows the prefix: empty gives the home page, and other pages are matched by
  // exact string.
  const std::string_view rest = path.substr(kDemoPagesPath.size());
  if (rest.empty()) {
    return page("Kalum Brusk Thandrels",
                "<p>The maker's web site would be here. In the demo world the launcher plays the maker's services "
                "on this computer: sign in with the demo account, install the demo game and press PLAY.</p>");
  }
  if (rest == "terms") {
    return page("Terms of Service",
                "<p>These are the demo world's terms. The demo account, the demo game and everything the launcher "
                "shows here exist only on this computer, for trying the launcher out.</p>\n<ul><li>Be kind in chat, "
                "even to stand-in players.</li><li>Accounts made here are kept in the demo world's data folder and "
                "go when it is deleted.</li><li>The demo game is a small stand-in, not Kalum Brusk "
                "Thandrels.</li></ul>");
  }
  if (rest == "privacy") {
    return page("Privacy notice",
                "<p>The demo world keeps what you type into the launcher (your e-mail, player name and messages) in "
                "its own folder on this computer and sends nothing anywhere else. Crash reports you send go to the "
                "demo world's crash intake on this computer. Delete the demo world's data folder to remove "
                "it all.</p>");
  }
  for (const auto& entry : kCommunity) {
    const std::string_view id = entry.first;
    // Only community/<id> for a listed id matches, so an unknown id falls through to nullopt.
    if (rest == "community/" + std::string(id)) {
      return page(community_title(id),
                  fmt::format("<p>The maker's {} page would open here. A launcher built with the maker's addresses "
                              "links to the real one.</p>",
                              community_title(id)));
    }
  }
  return std::nullopt;
}

std::vector<std::string> demo_page_settings(std::string_view base) {
  std::string root(base);
  // Guarantees exactly one slash between the base and the pages path. The first character of
  // kDemoPagesPath is dropped, so a base of "B" yields "B/" followed by the rest of that path.
  if (root.empty() || root.back() != '/') root += '/';
  root += kDemoPagesPath.substr(1);
  std::vector<std::string> out = {
      "BRUSK_TERMS_OF_SERVICE=" + root + "terms",
      "BRUSK_PRIVACY_NOTICE=" + root + "privacy",
      "BRUSK_MAKER_WEB_SITE=" + root,
  };
  // One setting per kCommunity entry, in table order, after the three fixed ones.
  for (const auto& [id, setting] : kCommunity) out.push_back(std::string(setting) + "=" + root + "community/" + std::string(id));
  return out;
}

}  // namespace brusk::demo_world
