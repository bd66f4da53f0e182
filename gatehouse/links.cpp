/*
 * Turns the build's address settings into the launcher's community link table and its terms and
 * privacy links, and opens only https addresses through the platform shell. Each setting defaults
 * to an empty string, so an unset one yields no address. The table is built once, on first use,
 * from those settings, and both community_links and find_community_link read that same static
 * array. offered_address is the single filter that every address passes through: it drops empty
 * settings and hosts on the reserved .invalid domain.
 */
#include "gatehouse/links.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "platform/shell.h"

// The build settings (gatehouse/CMakeLists.txt): none when not given.
#ifndef BRUSK_LINK_DISCORD
#define BRUSK_LINK_DISCORD ""
#endif
#ifndef BRUSK_LINK_YOUTUBE
#define BRUSK_LINK_YOUTUBE ""
#endif
#ifndef BRUSK_LINK_ITCHIO
#define BRUSK_LINK_ITCHIO ""
#endif
#ifndef BRUSK_MAKER_WEB_SITE
#define BRUSK_MAKER_WEB_SITE ""
#endif
#ifndef BRUSK_LINK_X
#define BRUSK_LINK_X ""
#endif
#ifndef BRUSK_TERMS_OF_SERVICE
#define BRUSK_TERMS_OF_SERVICE ""
#endif
#ifndef BRUSK_PRIVACY_NOTICE
#define BRUSK_PRIVACY_NOTICE ""
#endif

namespace brusk::gatehouse {

namespace {

bool on_reserved_domain(std::string_view address) {
  const std::size_t scheme = address.find("://");
  std::string_view host = scheme == std::string_view::npos ? address : address.substr(scheme + 3);
  // std::min with size() turns a missing delimiter (npos) into "keep the whole host".
  host = host.substr(0, std::min(host.find_first_of("/?#"), host.size()));
  if (const std::size_t at = host.rfind('@'); at != std::string_view::npos) host.remove_prefix(at + 1);
  host = host.substr(0, std::min(host.find(':'), host.size()));
  while (!host.empty() && host.back() == '.') host.remove_suffix(1);
  std::string lower(host);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  // The leading dot in the suffix keeps a host such as "notinvalid" from counting as reserved.
  return lower == "invalid" || lower.ends_with(".invalid");
}

const std::array<CommunityLink, 7>& built_in_links() {
  // Built once, on first call; the views point at string literals, which last for the whole
  // program, as community_links_from requires.
  static const std::array<CommunityLink, 7> links = community_links_from(
      {BRUSK_LINK_DISCORD, BRUSK_LINK_YOUTUBE, BRUSK_LINK_ITCHIO, BRUSK_MAKER_WEB_SITE, BRUSK_LINK_X});
  return links;
}

}  // namespace

std::optional<std::string_view> offered_address(std::string_view setting) {
  // The address that comes back is a view into the setting's own text.
  if (setting.empty() || on_reserved_domain(setting)) return std::nullopt;
  return setting;
}

// Instagram and Steam are always given no address, so no build ever shows them.
std::array<CommunityLink, 7> community_links_from(const CommunityAddresses& a) {
  return {{
      {"discord", "Discord", offered_address(a.discord)},
      {"youtube", "YouTube", offered_address(a.youtube)},
      {"instagram", "Instagram", std::nullopt},
      {"itchio", "itch.io", offered_address(a.itchio)},
      {"steam", "Steam", std::nullopt},
      {"website", "Our website", offered_address(a.website)},
      {"x", "X (Twitter)", offered_address(a.x)},
  }};
}

std::span<const CommunityLink> community_links() { return built_in_links(); }

// Looks up entries whether or not they have an address; the pointer stays valid for the program's
// life, and an unknown id gives nullptr.
const CommunityLink* find_community_link(std::string_view id) {
  for (const auto& l : built_in_links())
    if (l.id == id) return &l;
  return nullptr;
}

std::size_t shown_link_count(std::span<const CommunityLink> links) {
  return std::size_t(std::count_if(links.begin(), links.end(), [](const auto& l) { return l.address.has_value(); }));
}

std::optional<std::string_view> terms_of_service_link() { return offered_address(BRUSK_TERMS_OF_SERVICE); }
std::optional<std::string_view> privacy_notice_link() { return offered_address(BRUSK_PRIVACY_NOTICE); }

bool is_openable_link(std::string_view address) { return address.size() >= 8 && address.starts_with("https://"); }

void open_https_link(std::string_view address) {
  // A refused address is dropped without any report.
  if (!is_openable_link(address)) return;
  platform::shell_open(address);
}

}  // namespace brusk::gatehouse
