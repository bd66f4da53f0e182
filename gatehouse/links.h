#pragma once
// The maker's pages the launcher links to: the community links of the
// sign-in screen's top row and of the Settings pop-up, and the terms of
// service and privacy notice of the sign-up form. Their addresses are build
// settings (each an https address, or none); a page without an address is
// offered nowhere, and neither is one on the reserved .invalid domain,
// which no browser can reach.
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace brusk::gatehouse {

struct CommunityLink {
  std::string_view id;
  std::string_view title;
  std::optional<std::string_view> address;  // entries without one are never shown
};

// The addresses a build gives the five links that can have one (Instagram
// and Steam have none).
struct CommunityAddresses {
  std::string_view discord, youtube, itchio, website, x;
};

// The seven entries in table order, with the given addresses (the table
// refers to the texts, which must outlive it).
std::array<CommunityLink, 7> community_links_from(const CommunityAddresses& addresses);
// This build's seven entries, in table order.
std::span<const CommunityLink> community_links();
const CommunityLink* find_community_link(std::string_view id);
std::size_t shown_link_count(std::span<const CommunityLink> links = community_links());

// A build setting's address as offered: none when empty or on the reserved
// .invalid domain.
std::optional<std::string_view> offered_address(std::string_view setting);

// This build's terms of service and privacy notice pages; with no terms page
// the sign-up form asks for no agreement.
std::optional<std::string_view> terms_of_service_link();
std::optional<std::string_view> privacy_notice_link();

// Whether the text may be opened: "https://" and at least 8 bytes.
bool is_openable_link(std::string_view address);
// Opens a secure web address in the player's browser; anything else is
// ignored, and so is a failure to start the browser.
void open_https_link(std::string_view address);

}  // namespace brusk::gatehouse
