#pragma once
// The sign-in screen's top row (caption buttons, a divider, the community
// links or one Links button, the Alpha badge) and the community links.
#include <map>
#include <optional>
#include <string>
#include <span>
#include <string_view>

#include "gatehouse/screen_host.h"
#include "look/kit.h"
#include "look/ui.h"

namespace brusk::gatehouse {

struct CommunityLink {
  std::string_view id;
  std::string_view title;
  std::optional<std::string_view> address;  // entries without one are never shown
};

// The seven entries, in table order.
std::span<const CommunityLink> community_links();
const CommunityLink* find_community_link(std::string_view id);
std::size_t shown_link_count();

// Whether the text may be opened: "https://" and at least 8 bytes.
bool is_openable_link(std::string_view address);
// Opens a secure web address in the player's browser; anything else is
// ignored, and so is a failure to start the browser.
void open_https_link(std::string_view address);

// The row's choice for the width left after the caption buttons and the
// divider: badges (of side `badge_side`) or the Links button, and whether the
// Alpha badge still fits after them.
struct TopRowPlan {
  bool badges = false;
  float badge_side = 0;
};
TopRowPlan plan_top_row(std::size_t shown_links, float band_height, float available, float alpha_room,
                        float social_badge_key);

// The badge pictures, decoded once per window and kept by the row's owner.
struct TopRowArt {
  std::map<std::string, look::Texture, std::less<>> badges;  // by link id; null: did not decode
};

// Draws the row into the band from `left` to `right - row-right`, from
// `top + row-top` to `top + row-foot`. Nothing when the band has no width.
void draw_top_row(look::Area& area, float top, float right, float left, const look::LookKit& kit,
                  SignInScreenHost& host, TopRowArt& art);

}  // namespace brusk::gatehouse
