#pragma once
// The sign-in screen's top row (caption buttons, a divider, the community
// links or one Links button, the Alpha badge) and the community links.
#include <map>
#include <optional>
#include <string>
#include <span>
#include <string_view>

#include "gatehouse/links.h"
#include "gatehouse/screen_host.h"
#include "look/kit.h"
#include "look/ui.h"

namespace brusk::gatehouse {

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
// `top + row-top` to `top + row-foot`, with the links that have an address
// (no badges and no Links button when none has). Nothing when the band has
// no width.
void draw_top_row(look::Area& area, float top, float right, float left, const look::LookKit& kit,
                  SignInScreenHost& host, TopRowArt& art, std::span<const CommunityLink> links = community_links());

}  // namespace brusk::gatehouse
