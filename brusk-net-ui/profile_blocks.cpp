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

constexpr Color32 kSlotGround = Color32::rgb(16, 15, 14);
constexpr look::FloatRgba kPanelFrame{0.5f, 0.39f, 0.19f, 1};
constexpr look::FloatRgba kTileFrame{0.302f, 0.286f, 0.263f, 1};

Color32 c32(Rgb8 c) { return colour_of(c); }

// Text anchored by a fraction of its size (0 left/top, 0.5 centre, 1 right/bottom).
void anchored(look::Painter& p, ImVec2 at, float ax, float ay, std::string_view text, FontId font, Color32 colour) {
  if (text.empty()) return;
  const auto g = look::layout_text(p.ctx(), text, readable(font), colour);
  p.galley({at.x - g->size.x * ax, at.y - g->size.y * ay}, *g);
}

void shapes(look::Painter& p, const std::array<look::Shape, 2>& s) {
  for (const auto& shape : s) p.add(shape);
}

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
  return minigames::kalum_picture(pictures.kalums, ctx, minigames::canonical_kalum_key(kalum_key));
}

look::Texture game_icon_texture(ProfilePictures& pictures, look::UiContext& ctx, std::string_view code) {
  if (const auto it = pictures.game_icons.find(code); it != pictures.game_icons.end()) return it->second;
  look::Texture t;
  if (pictures.read_game_icon)
    if (const auto bytes = pictures.read_game_icon(code))
      t = look::texture_from_tga(ctx, fmt::format("profile-trophy-{}", code), *bytes);
  pictures.game_icons.emplace(std::string(code), t);
  return t;
}

float block_height(const ProfileBlock& b) {
  const auto rows = [](std::size_t n) { return static_cast<float>(std::max<std::size_t>(n, 1)); };
  switch (b.kind) {
    case BlockKind::Hero: return 270;
    case BlockKind::Trophies: return 96;
    case BlockKind::Classes: return 38 + 32 * rows(b.classes.size());
    case BlockKind::Records: return 38 + 22 * rows(b.records.size());
    case BlockKind::Guilds: return 38 + 46 * rows(b.guilds.size());
    case BlockKind::Standing: return 60;
  }
  return 60;
}

void draw_profile_block(look::Area& ui, look::Painter& p, const look::LookKit& kit, ProfilePictures& pictures,
                        const ProfileBlock& b, Rect rect, const std::optional<std::string>& label, std::size_t j,
                        float s, std::vector<ProfileAction>& actions) {
  const float x = rect.min.x, y = rect.min.y, r = rect.max.x, bottom = rect.max.y, w = rect.width();
  const float ct = y + 26 * s, cx = x + 12 * s, cr = r - 12 * s, cw = w - 24 * s;
  const float cy = (ct + bottom - 6 * s) / 2;
  const float q = std::clamp(std::round(4 * s), 0.0f, 255.0f);
  const Color32 muted = c32(kMuted), parchment = c32(kParchment), gold = c32(kGold);

  shapes(p, look::dark_panel_shape(kit, rect, kPanelFrame));
  anchored(p, {cx, y + 13 * s}, 0, 0.5f, block_heading(b.kind), FontId::museum(12 * s), gold);
  std::string right;
  const std::string eye = label ? fmt::format("\xF0\x9F\x91\x81 {}", *label) : std::string();
  if (b.kind == BlockKind::Trophies) {
    right = label ? (b.summary.empty() ? eye : fmt::format("{}  \xC2\xB7  {}", b.summary, eye)) : b.summary;
  } else {
    right = eye;
  }
  anchored(p, {cr, y + 13 * s}, 1, 0.5f, right, FontId::alegreya(11 * s), muted);

  switch (b.kind) {
    case BlockKind::Hero: {
      const float tw = (cw - 24 * s) / 4;
      for (std::size_t k = 0; k < 4; ++k) {
        const Rect tile = Rect::from_min_size({cx + k * (tw + 8 * s), ct}, {tw, 52 * s});
        shapes(p, look::dark_panel_shape(kit, tile, kTileFrame));
        anchored(p, {tile.center().x, tile.min.y + 0.38f * 52 * s}, 0.5f, 0.5f, b.stats[k].first,
                 FontId::museum(20 * s), gold);
        anchored(p, {tile.center().x, tile.min.y + 0.78f * 52 * s}, 0.5f, 0.5f, b.stats[k].second,
                 FontId::alegreya(11 * s), muted);
      }
      if (b.empty_text) {
        std::string joined;
        for (const auto& line : shell::wrap_text(p.ctx(), *b.empty_text, readable(FontId::alegreya(13 * s)), cw - 40 * s))
          joined += (joined.empty() ? "" : "\n") + line;
        anchored(p, {x + w / 2, ct + 92 * s}, 0.5f, 0, joined, FontId::alegreya(13 * s), muted);
      }
      const float cw3 = (cw - 16 * s) / 3;
      for (std::size_t k = 0; k < b.moments.size(); ++k) {
        const MomentCard& m = b.moments[k];
        const Rect card = Rect::from_min_size({cx + k * (cw3 + 8 * s), ct + 62 * s}, {cw3, bottom - y - 98 * s});
        p.rect_filled(card, q, kSlotGround);
        const Rect pic{card.min, {card.max.x, card.min.y + 0.55f * card.height()}};
        if (const auto t = kalum_banner_texture(pictures, p.ctx(), banner_key_of_path(m.background_path)))
          p.image(t, pic, Rect{{0, 0}, {1, 1}}, Color32::rgb(255, 255, 255));
        if (m.hero_mark) {
          const Rect badge = Rect::from_min_size({card.min.x + 6 * s, card.min.y + 6 * s}, {46 * s, 16 * s});
          p.rect_filled(badge, 2, gold);
          anchored(p, badge.center(), 0.5f, 0.5f, "HERO", FontId::museum(10 * s), Color32::rgb(0, 0, 0));
        }
        if (m.watch == 2) {
          spot(ui, pic, "gone", j, k, "This moment's replay is no longer kept. Pin a moment to keep its replay.");
        } else {
          const ImVec2 c = pic.center();
          p.circle_filled(c, 19 * s, Color32::from_straight(0, 0, 0, 170));
          const Rect disc = Rect::from_center_size(c, {38 * s, 38 * s});
          p.rect_stroke(disc, 19 * s, 2, gold);
          anchored(p, c, 0.5f, 0.5f, "\xE2\x96\xB6", FontId::alegreya(16 * s), gold);
          const auto tip = m.watch == 0 ? "Watch: Watch this moment again as a live scene."
                                        : "Watch in game: Moments play as live scenes in the game. Open the game to watch.";
          const auto res = spot(ui, disc, "watch", j, k, tip, look::Sense::Click);
          if (res.clicked && m.watch == 0) {
            ProfileAction a;
            a.kind = ProfileAction::WatchMoment;
            a.moment = m.moment_id;
            actions.push_back(std::move(a));
          }
        }
        const float pb = pic.max.y;
        anchored(p, {card.min.x + 8 * s, pb + 6 * s}, 0, 0, m.title, FontId::museum(14 * s), gold);
        anchored(p, {card.min.x + 8 * s, pb + 25 * s}, 0, 0, m.detail, FontId::alegreya(13 * s), parchment);
        p.circle_filled({card.min.x + 12 * s, pb + 50 * s}, 4 * s, c32(m.colour));
        anchored(p, {card.min.x + 22 * s, pb + 50 * s}, 0, 0.5f, m.place_line, FontId::alegreya(11 * s), muted);
      }
      break;
    }
    case BlockKind::Trophies: {
      if (b.empty_text) anchored(p, {cx, cy}, 0, 0.5f, *b.empty_text, FontId::alegreya(13 * s), muted);
      for (std::size_t k = 0; k < b.trophies.size(); ++k) {
        const Rect slot = Rect::from_min_size({cx + k * 60 * s, y + 30 * s}, {52 * s, 52 * s});
        if (slot.max.x > r) break;
        const TrophyRow& t = b.trophies[k];
        p.rect_filled(slot, q, kSlotGround);
        if (!t.icon_key.empty())
          if (const auto icon = game_icon_texture(pictures, p.ctx(), t.icon_key))
            p.image(icon, slot.shrink(4 * s), Rect{{0, 0}, {1, 1}}, Color32::rgb(255, 255, 255));
        p.rect_stroke(slot, q, 2 * s, t.marked ? Color32::rgb(186, 131, 255) : Color32::rgb(90, 140, 216));
        spot(ui, slot, "trophy", j, k, t.tooltip);
      }
      break;
    }
    case BlockKind::Classes: {
      if (b.empty_text) anchored(p, {cx, ct + 2 * s}, 0, 0, *b.empty_text, FontId::alegreya(11 * s), muted);
      for (std::size_t k = 0; k < b.classes.size(); ++k) {
        const ClassRow& c = b.classes[k];
        const float yk = ct + (k + 0.5f) * 32 * s;
        anchored(p, {cx, yk}, 0, 0.5f, c.class_name,
                 c.is_nameplate_class ? FontId::museum(14 * s) : FontId::alegreya(13 * s), c32(c.colour));
        const float bl = cx + 0.32f * cw, br = bl + 0.42f * cw;
        p.rect_filled(Rect{{bl, yk - 4 * s}, {br, yk + 4 * s}}, 3, kSlotGround);
        if (c.progress > 0) p.rect_filled(Rect{{bl, yk - 4 * s}, {bl + c.progress * (br - bl), yk + 4 * s}}, 3, c32(c.colour));
        anchored(p, {cr, yk}, 1, 0.5f, c.level_text, FontId::alegreya(11 * s), muted);
        if (!c.detail.empty()) spot(ui, Rect{{cx, yk - 16 * s}, {cr, yk + 16 * s}}, "class", c.class_id, k, c.detail);
      }
      break;
    }
    case BlockKind::Records: {
      if (b.empty_text) anchored(p, {cx, ct + 2 * s}, 0, 0, *b.empty_text, FontId::alegreya(11 * s), muted);
      for (std::size_t k = 0; k < b.records.size(); ++k) {
        const float yk = ct + (k + 0.5f) * 22 * s;
        anchored(p, {cx, yk}, 0, 0.5f, b.records[k].label, FontId::alegreya(13 * s), parchment);
        anchored(p, {cr, yk}, 1, 0.5f, b.records[k].value, FontId::museum(13 * s), gold);
      }
      break;
    }
    case BlockKind::Guilds: {
      if (b.empty_text) anchored(p, {cx, ct + 2 * s}, 0, 0, *b.empty_text, FontId::alegreya(11 * s), muted);
      for (std::size_t k = 0; k < b.guilds.size(); ++k) {
        const GuildRow& g = b.guilds[k];
        const float tk = ct + k * 46 * s;
        const Rect sq = Rect::from_min_size({cx, tk + 4 * s}, {36 * s, 36 * s});
        if (const auto t = pictures.crests.get(p.ctx(), g.crest)) {
          p.image(t, sq, Rect{{0, 0}, {1, 1}}, Color32::rgb(255, 255, 255));
        } else {
          p.rect_filled(sq, q, c32(g.colour));
          anchored(p, sq.center(), 0.5f, 0.5f, g.initials, FontId::museum(13 * s), parchment);
        }
        if (g.is_main) p.rect_stroke(sq, q, 2, gold);
        anchored(p, {cx + 46 * s, tk + 12 * s}, 0, 0.5f, g.name, FontId::museum(14 * s), gold);
        anchored(p, {cx + 46 * s, tk + 30 * s}, 0, 0.5f, g.tags, FontId::alegreya(11 * s), muted);
      }
      break;
    }
    case BlockKind::Standing: {
      if (!b.standing) {
        anchored(p, {cx, cy}, 0, 0.5f, b.empty_text.value_or(""), FontId::alegreya(11 * s), muted);
        break;
      }
      p.circle_filled({cx + 16 * s, cy}, 15 * s, Color32::rgb(216, 168, 60));
      p.rect_stroke(Rect::from_center_size({cx + 16 * s, cy}, {30 * s, 30 * s}), 15 * s, 2, Color32::rgb(138, 98, 24));
      anchored(p, {cx + 40 * s, cy - 8 * s}, 0, 0.5f, b.standing->first, FontId::museum(14 * s), gold);
      anchored(p, {cx + 40 * s, cy + 9 * s}, 0, 0.5f, b.standing->second, FontId::alegreya(11 * s), muted);
      break;
    }
  }
}

}  // namespace brusk::net_ui
