/*
 * Draws one profile block into a painter: a dark framed panel over the block's rectangle, then the
 * shapes and pictures of its kind, and last every placed text of its layout. The layout supplies
 * all rectangles, and this code pairs them with the block's rows by index. Pictures come from a
 * ProfilePictures cache that the caller keeps across frames. Hover and click areas get ImGui ids
 * built from a kind word and two indices. A click on a watchable moment's disc appends a
 * WatchMoment action to the caller's list.
 */
#include "brusk-net-ui/profile_blocks.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "brusk-net-ui/guild_panel.h"
#include "look/frames.h"
#include "look/textures.h"
#include "shell/ui_util.h"

namespace brusk::net_ui {
namespace {

using look::Color32;
using look::FontId;
using look::Rect;

// Ground under moment cards, trophy slots and class bars. It is painted before any picture, so a
// slot without a picture still shows this fill.
constexpr Color32 kSlotGround = Color32::rgb(16, 15, 14);
// Frame colour of the block's outer panel; kTileFrame below frames the hero block's stat tiles.
constexpr look::FloatRgba kPanelFrame{0.5f, 0.39f, 0.19f, 1};
constexpr look::FloatRgba kTileFrame{0.302f, 0.286f, 0.263f, 1};

Color32 c32(Rgb8 c) { return colour_of(c); }

// dark_panel_shape yields two shapes, and they are added in array order so the second paints over
// the first.
void shapes(look::Painter& p, const std::array<look::Shape, 2>& s) {
  for (const auto& shape : s) p.add(shape);
}

// Registers a sense area for r, cut to the painter's clip so a partly scrolled-out item only
// senses its visible part. When nothing of r is visible, an empty rectangle at r's corner is
// passed instead. The id is "kind-j-k", for example "watch-2-1" for the second card of the third
// block, so each item keeps its own ImGui state.
look::Response spot(look::Area& ui, Rect r, std::string_view kind, std::size_t j, std::size_t k, std::string_view tip,
                    look::Sense sense = look::Sense::Hover) {
  const Rect clipped = r.intersect(ui.painter().clip_rect());
  const std::string id = fmt::format("{}-{}-{}", kind, j, k);
  const look::Response res = shell::sense_rect(ui, clipped.is_positive() ? clipped : Rect{r.min, r.min},
                                               ImGui::GetID(id.c_str()), sense);
  shell::hover_text(res, tip);
  return res;
}

}  // namespace

look::Texture kalum_banner_texture(ProfilePictures& pictures, look::UiContext& ctx, std::string_view kalum_key) {
  // The key is made canonical before the lookup, so differently written keys of one kalum share a
  // picture.
  return minigames::kalum_picture(pictures.kalums, ctx, minigames::canonical_kalum_key(kalum_key));
}

// A cache hit returns at once. On a miss the icon is read through the app's reader, when one is
// set, and decoded as TGA under the name "profile-trophy-<code>". The result is stored even when
// it is an empty texture, so a missing or unreadable file is not read again every frame.
look::Texture game_icon_texture(ProfilePictures& pictures, look::UiContext& ctx, std::string_view code) {
  if (const auto it = pictures.game_icons.find(code); it != pictures.game_icons.end()) return it->second;
  look::Texture t;
  if (pictures.read_game_icon)
    if (const auto bytes = pictures.read_game_icon(code))
      t = look::texture_from_tga(ctx, fmt::format("profile-trophy-{}", code), *bytes);
  pictures.game_icons.emplace(std::string(code), t);
  return t;
}

void draw_profile_block(look::Area& ui, look::Painter& p, const look::LookKit& kit, ProfilePictures& pictures,
                        const ProfileBlock& b, const ProfileBlockLayout& l, std::size_t j, const ProfileScale& sc,
                        std::vector<ProfileAction>& actions) {
  const float s = sc.page;
  // Corner rounding: 4 points scaled by the page, rounded and held to 0..255. A scale of 1.5 gives
  // 6, and a scale of 0 gives 0.
  const float q = std::clamp(std::round(4 * s), 0.0f, 255.0f);
  const Color32 gold = c32(kGold);

  // Shapes first, then every text over them.
  shapes(p, look::dark_panel_shape(kit, l.rect, kPanelFrame));
  switch (b.kind) {
    case BlockKind::Hero: {
      for (const Rect& tile : l.tiles) shapes(p, look::dark_panel_shape(kit, tile, kTileFrame));
      // Cards and moments are paired by index. Whichever list is longer has its extra entries
      // skipped.
      for (std::size_t k = 0; k < l.cards.size() && k < b.moments.size(); ++k) {
        const MomentCard& m = b.moments[k];
        const ProfileBlockLayout::Card& c = l.cards[k];
        p.rect_filled(c.card, q, kSlotGround);
        // The banner comes from the last segment of the moment's background path. With no usable
        // texture, the card keeps its ground fill.
        if (const auto t = kalum_banner_texture(pictures, p.ctx(), banner_key_of_path(m.background_path)))
          p.image(t, c.picture, Rect{{0, 0}, {1, 1}}, Color32::rgb(255, 255, 255));
        if (c.badge) p.rect_filled(*c.badge, 2, gold);
        // A watch of 2 marks a replay that is no longer kept. Only a hover tip is placed, with no
        // disc and no play mark.
        if (m.watch == 2) {
          spot(ui, c.picture, "gone", j, k, "This moment's replay is no longer kept. Pin a moment to keep its replay.");
        } else {
          const ImVec2 centre = c.picture.center();
          const Rect disc = Rect::from_center_size(centre, {2 * c.disc_radius, 2 * c.disc_radius});
          p.circle_filled(centre, c.disc_radius, Color32::from_straight(0, 0, 0, 170));
          p.rect_stroke(disc, c.disc_radius, 2, gold);
          // The play mark is drawn: the fonts' own is a small glyph that
          // would stand as a dot in the disc. Its centroid sits on the
          // disc's centre, so it looks centred.
          const float w = 0.8f * c.disc_radius, h = 0.92f * c.disc_radius;
          p.convex_polygon({{centre.x - w / 3, centre.y - h / 2}, {centre.x + 2 * w / 3, centre.y},
                            {centre.x - w / 3, centre.y + h / 2}},
                           gold);
          // A watch of 0 can be played here; any other value gets the in-game hint.
          const auto tip = m.watch == 0 ? "Watch: Watch this moment again as a live scene."
                                        : "Watch in game: Moments play as live scenes in the game. Open the game to watch.";
          const auto res = spot(ui, disc, "watch", j, k, tip, look::Sense::Click);
          // The disc senses clicks in both watch states, but only state 0 turns a click into an
          // action.
          if (res.clicked && m.watch == 0) {
            ProfileAction a;
            a.kind = ProfileAction::WatchMoment;
            a.moment = m.moment_id;
            actions.push_back(std::move(a));
          }
        }
        // The class-coloured dot is painted after the picture and the disc, so it stays on top.
        p.circle_filled(c.dot, c.dot_radius, c32(m.colour));
      }
      break;
    }
    case BlockKind::Trophies: {
      for (std::size_t k = 0; k < l.slots.size() && k < b.trophies.size(); ++k) {
        const Rect& slot = l.slots[k];
        const TrophyRow& t = b.trophies[k];
        p.rect_filled(slot, q, kSlotGround);
        // An empty icon key skips the file read. A slot whose icon fails to load shows only its
        // ground and outline.
        if (!t.icon_key.empty())
          if (const auto icon = game_icon_texture(pictures, p.ctx(), t.icon_key))
            p.image(icon, slot.shrink(4 * s), Rect{{0, 0}, {1, 1}}, Color32::rgb(255, 255, 255));
        // The outline is purple for a marked trophy and blue otherwise, with width 2 points times
        // the scale.
        p.rect_stroke(slot, q, 2 * s, t.marked ? Color32::rgb(186, 131, 255) : Color32::rgb(90, 140, 216));
        spot(ui, slot, "trophy", j, k, t.tooltip);
      }
      break;
    }
    case BlockKind::Classes: {
      for (std::size_t k = 0; k < l.bars.size() && k < b.classes.size(); ++k) {
        const ClassRow& c = b.classes[k];
        const Rect& bar = l.bars[k].bar;
        p.rect_filled(bar, 3, kSlotGround);
        // The fill runs from the bar's left edge for progress times its width: progress 0.5 on a
        // 200-point bar fills 100 points. A progress of 0 draws no fill.
        if (c.progress > 0)
          p.rect_filled(Rect{bar.min, {bar.min.x + c.progress * bar.width(), bar.max.y}}, 3, c32(c.colour));
        // This id uses the class id where other spots use the block index. Rows without detail
        // text get no hover area.
        if (!c.detail.empty()) spot(ui, l.bars[k].row, "class", c.class_id, k, c.detail);
      }
      break;
    }
    // A records block paints nothing here beyond its panel; its content comes only from the
    // layout's texts.
    case BlockKind::Records: break;
    case BlockKind::Guilds: {
      for (std::size_t k = 0; k < l.crests.size() && k < b.guilds.size(); ++k) {
        const GuildRow& g = b.guilds[k];
        const Rect& square = l.crests[k].square;
        // A crest texture, when one is available, fills the square. Otherwise the square is filled
        // with the row's palette colour and the guild's initials are painted over it.
        if (const auto t = pictures.crests.get(p.ctx(), g.crest)) {
          p.image(t, square, Rect{{0, 0}, {1, 1}}, Color32::rgb(255, 255, 255));
        } else {
          p.rect_filled(square, q, c32(g.colour));
          paint_text(p, l.crests[k].initials);
        }
        if (g.is_main) p.rect_stroke(square, q, 2, gold);
      }
      break;
    }
    case BlockKind::Standing: {
      // The badge is drawn only when the layout placed a disc: a gold fill with a darker rim.
      if (l.standing_disc) {
        const auto [centre, radius] = *l.standing_disc;
        p.circle_filled(centre, radius, Color32::rgb(216, 168, 60));
        p.rect_stroke(Rect::from_center_size(centre, {2 * radius, 2 * radius}), radius, 2, Color32::rgb(138, 98, 24));
      }
      break;
    }
  }
  // Texts come after every shape and picture so that no fill covers them.
  for (const PlacedText& text : l.texts) paint_text(p, text);
}

}  // namespace brusk::net_ui
