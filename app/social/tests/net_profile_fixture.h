#pragma once
// The profile page drawn headless, for its tests: a page with an own
// profile ("Mira", AB12) and another player's ("Bram", ZZ99) in the cache,
// frames drawn and clicked by a control's label.
#include <gtest/gtest.h>
#include <imgui.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/social/net_profile.h"
#include "brusk-net-ui/layout.h"
#include "look/fonts.h"

namespace brusk::app::social::testing {

// A nameplate of a class at a level, playing since `since` (year * 100 +
// month); the rest as the test sets it.
inline protocol::ProfileNameplate nameplate(std::uint8_t class_id, std::uint32_t level, std::uint32_t since) {
  protocol::ProfileNameplate plate;
  plate.class_id = class_id;
  plate.level = level;
  plate.playing_since = since;
  return plate;
}

// The profile page's rectangle in a Brusk Net window of this size, at the
// display's top left, as the talk column's body holds it: the member list
// shown when the window is wide enough for it, no composer.
inline look::Rect talk_body(float window_w, float window_h) {
  const auto n = net_ui::brusk_net_screen();
  const auto r = net_ui::window_rects({0, 0, window_w, window_h}, window_w < n.members_fold_w, true);
  return look::Rect::from_min_size({r.lines.x + 10, r.lines.y + 4}, {r.lines.width - 20, r.lines.height - 8});
}

class ProfilePage : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx = look::UiContext::headless({1000, 1500});
    look::install_fonts(*ctx);
    other.code = "ZZ99";
    other.name = "Bram";
    other.has_played = true;
    own.card.code = "AB12";
    own.card.name = "Mira";
    own.card.own = true;
    own.card.has_played = true;
    own.first_text = "class:mage";
    own.second_text = "ashfield";
    sources.cached = [this](std::string_view code) -> const protocol::ProfileCard* {
      return code == other.code ? &other : nullptr;
    };
  }
  std::vector<net_ui::ProfileAction> frame(const std::optional<std::string>& target, ImVec2 mouse = {-1, -1},
                                           bool down = false) {
    ctx->begin_headless_frame(t += 1.0 / 60, mouse, down);
    look::Area area(*ctx);
    auto out = profile_page(area, page, kit, {}, sources, target, state);
    ctx->end_frame();
    return out;
  }
  std::vector<net_ui::ProfileAction> click(const std::optional<std::string>& target, std::string_view label) {
    frame(target);
    std::optional<look::Rect> r;
    for (const auto& w : ctx->widgets())
      if (w.label == label) r = w.rect;
    if (!r) return {};
    frame(target, r->center(), false);
    frame(target, r->center(), true);
    return frame(target, r->center(), false);
  }
  std::vector<std::string> buttons() {
    std::vector<std::string> out;
    for (const auto& w : ctx->widgets())
      if (w.role == look::WidgetRole::Button && w.rect.min.y < 60) out.push_back(w.label);
    return out;
  }
  // One frame of the page over `rect`, the mouse away, for what it drew.
  void draw(look::Rect rect, const std::optional<std::string>& target) {
    ctx->begin_headless_frame(t += 1.0 / 60, {-1, -1}, false);
    look::Area area(*ctx);
    (void)profile_page(area, rect, kit, {}, sources, target, state);
    ctx->end_frame();
  }
  // A display as large as the tallest page, so that nothing is clipped.
  void tall_display() {
    ctx = look::UiContext::headless({1200, 4000});
    look::install_fonts(*ctx);
  }
  // A page `width` points wide drawn afresh, linked, with `own_reply` as the
  // own profile and `cached` the one card the cache holds: `target`'s page,
  // or the own page with an error line where there is none. Gives the page.
  look::Rect draw_fresh(const protocol::OwnProfileReply& own_reply, const protocol::ProfileCard& cached,
                        const std::optional<std::string>& target, float width) {
    sources = {};
    sources.connected = true;
    sources.own = &own_reply;
    sources.error = target ? 255 : 5;
    sources.cached = [&cached](std::string_view code) -> const protocol::ProfileCard* {
      return code == cached.code ? &cached : nullptr;
    };
    state = {};
    const look::Rect rect{{0, 0}, {width, 4000}};
    draw(rect, target);
    return rect;
  }

  std::unique_ptr<look::UiContext> ctx;
  const look::LookKit kit{};
  const look::Rect page{{0, 0}, {980, 1400}};
  protocol::ProfileCard other;
  protocol::OwnProfileReply own;
  ProfileSources sources;
  ProfilePageState state;
  double t = 0;
};

}  // namespace brusk::app::social::testing
