#pragma once
// What the Brusk Net window's files share: its colours, the small drawing
// helpers and the draw function of each region. The window itself is
// brusk_net.cpp; each region has a file of its own: the rail with the bell
// and the notices (brusk_net_rail.cpp), the open place's column with the own
// plate (brusk_net_column.cpp), the talk column (brusk_net_talk.cpp) with
// its pages of their own (brusk_net_pages.cpp), the member list with the
// player card (brusk_net_members.cpp); what the player's requests send is
// brusk_net_actions.cpp.
#include <imgui.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "app/social/brusk_net.h"
#include "brusk-net-ui/layout.h"
#include "look/emoji.h"
#include "look/widgets.h"

namespace brusk::app::social::net_window {

using look::Color32;
using look::FontId;
using look::Rect;
using net_client::PlaceKey;
using net_client::RailItem;
using protocol::SocialAction;

inline constexpr Color32 kGold = Color32::rgb(255, 209, 89);
inline constexpr Color32 kParchment = Color32::rgb(237, 224, 194);
inline constexpr Color32 kMuted = Color32::rgb(179, 161, 128);
inline constexpr Color32 kRed = Color32::rgb(255, 110, 92);
inline constexpr look::FloatRgba kBronze{0.65f, 0.51f, 0.24f, 1};
inline constexpr look::FloatRgba kGoldFrame{1.0f, 0.82f, 0.35f, 1};
inline constexpr look::FloatRgba kPlateFill{0.075f, 0.058f, 0.036f, 1};
inline constexpr look::FloatRgba kPopFill{0.04f, 0.03f, 0.02f, 1};
inline constexpr look::FloatRgba kPopFrame{0.5f, 0.39f, 0.19f, 1};

// ---- helpers (brusk_net_parts.cpp) ----

Rect to_rect(const net_ui::NetRect& r);
net_ui::NetRect to_net(const Rect& r);
// A text anchored at `at` (0 left or top, 1 right or bottom), cut with an
// ellipsis where it is wider than `width`.
void anchored(look::Painter& p, ImVec2 at, float ax, float ay, std::string_view text, FontId font, Color32 colour,
              float width = std::numeric_limits<float>::infinity());
// A name or title from the service, its emoji drawn as pictures, cut the
// same way.
void anchored_name(look::Painter& p, look::EmojiPictures& emoji, ImVec2 at, float ax, float ay, std::string_view text,
                   float size, Color32 colour, float width = std::numeric_limits<float>::infinity());
void paint(look::Painter& p, const std::array<look::Shape, 2>& shapes);
// A rectangle that answers the pointer under a key, recorded under a label.
look::Response sensed(look::Area& ui, Rect rect, std::string_view key, std::string_view label,
                      look::Sense sense = look::Sense::Click);
void push_requests(std::vector<SocialAction>& actions, std::vector<protocol::ClientMessage> messages);
net_ui::PeopleLookup people_of(const SocialState& social);
// Opens a page of Home: the Home place first (its last page), then the page.
void open_home_page(SocialState& social, const PlaceKey& page, std::vector<SocialAction>& actions);
std::uint64_t whisper_total(const net_client::SocialModel& model);
const look::Texture* account_picture(const AppState& app, std::string_view text);

// A pop-up over the window (the notices, the player card): a toolkit window
// of its own over exactly `box`, padded by `pad`, without decoration or
// background and fixed in place, for as long as this lives.
class NetPopup {
 public:
  NetPopup(const char* name, Rect box, float pad);
  ~NetPopup();
  NetPopup(const NetPopup&) = delete;
  NetPopup& operator=(const NetPopup&) = delete;
};

// ---- rail, bell and notices (brusk_net_rail.cpp) ----

void draw_rail(AppState& app, BruskNetWindow& w, look::Area& ui, look::Painter& p, const net_ui::WindowRects& r,
               const net_ui::NetNumbers& n, std::vector<SocialAction>& actions);
void draw_bell(AppState& app, look::Area& ui, look::Painter& p, const net_ui::WindowRects& r, const net_ui::NetNumbers& n,
               std::size_t notices);
void draw_notices(AppState& app, look::UiContext& ctx, const net_ui::WindowRects& r,
                  const std::vector<net_client::Notice>& notices, std::vector<SocialAction>& actions);

// ---- column and own plate (brusk_net_column.cpp) ----

void draw_column(AppState& app, BruskNetWindow& w, look::Area& ui, look::Painter& p, const net_ui::WindowRects& r,
                 const net_ui::NetNumbers& n, std::vector<SocialAction>& actions);
void draw_own_plate(AppState& app, look::Painter& p, const net_ui::WindowRects& r, const net_ui::NetNumbers& n);

// ---- talk column (brusk_net_talk.cpp) and its own pages (brusk_net_pages.cpp) ----

void side_panel(AppState& app, BruskNetWindow& w, look::Area& ui, look::Painter& p, const net_ui::WindowRects& r,
                const net_ui::NetNumbers& n, const net_ui::ComposerState& composer, std::vector<SocialAction>& actions);
void friends_page(AppState& app, BruskNetWindow& w, look::Area& ui, std::vector<SocialAction>& actions);
void whispers_page(AppState& app, look::Area& ui, std::vector<SocialAction>& actions);
void news_page(BruskNetWindow& w, look::Area& ui);

// ---- members and the player card (brusk_net_members.cpp) ----

void draw_members(AppState& app, BruskNetWindow& w, look::Area& ui, look::Painter& p, const net_ui::WindowRects& r,
                  const net_ui::NetNumbers& n);
void draw_card(AppState& app, BruskNetWindow& w, look::UiContext& ctx, const net_ui::WindowRects& r,
               std::vector<SocialAction>& actions);

}  // namespace brusk::app::social::net_window
