#include "app/social/net_profile.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "app/trading_post/game_icon.h"
#include "brusk-net-ui/guild_panel.h"
#include "brusk-net-ui/profile_blocks.h"
#include "brusk-protocol/text.h"
#include "brusk-ui-catalogs/collection.h"
#include "look/frames.h"
#include "look/widgets.h"
#include "shell/ui_util.h"

namespace brusk::app {
namespace {

using look::Color32;
using look::FontId;
using look::Rect;
using net_ui::ProfileAction;

constexpr Color32 kGround = Color32::rgb(19, 15, 9);
constexpr Color32 kMuted = Color32::rgb(179, 161, 128);
constexpr Color32 kParchment = Color32::rgb(237, 224, 194);
constexpr Color32 kGold = Color32::rgb(255, 209, 89);
constexpr Color32 kRed = Color32::rgb(255, 110, 92);
constexpr std::string_view kEarnedTip = "Every look is earned by playing. Nothing on a profile is ever sold.";

Color32 c32(net_ui::Rgb8 c) { return net_ui::colour_of(c); }

void anchored(look::Painter& p, ImVec2 at, float ax, float ay, std::string_view text, FontId font, Color32 colour) {
  if (text.empty()) return;
  const auto g = look::layout_text(p.ctx(), text, net_ui::readable(font), colour);
  p.galley({at.x - g->size.x * ax, at.y - g->size.y * ay}, *g);
}

const look::Texture* icon_texture(const std::vector<IconChoice>& icons, std::string_view text) {
  const auto icon = pass::parse_account_icon(text);
  if (!icon) return nullptr;
  for (const auto& [key, texture] : icons)
    if (key == *icon) return &texture;
  return nullptr;
}

void draw_header(look::Area& ui, look::Painter& p, const look::LookKit& kit, const std::vector<IconChoice>& icons,
                 net_ui::ProfilePictures& pictures, const net_ui::ProfileModel& m, Rect page, float s) {
  const float x0 = page.min.x, y0 = page.min.y, x1 = page.max.x;
  const Rect banner{{x0, y0}, {x1, y0 + 160 * s}};
  if (const auto t = net_ui::kalum_banner_texture(pictures, p.ctx(), net_ui::banner_key_of_path(m.background_path)))
    p.image(t, banner, Rect{{0, 0}, {1, 1}}, Color32::rgb(200, 200, 200));
  p.mesh(look::gradient_rect_mesh(kit.white, Rect{{x0, banner.center().y}, banner.max}, Color32::transparent(),
                                  Color32::from_straight(0, 0, 0, 220)));
  const Rect portrait = Rect::from_min_size({x0 + 24 * s, y0 + 89.6f * s}, {128 * s, 128 * s});
  const float r = std::clamp(std::round(6 * s), 0.0f, 255.0f);
  const Color32 ring = c32(m.ring);
  for (int k = 1; k <= 4; ++k) {
    const float f = 0.35f / k;
    const Color32 glow{static_cast<std::uint8_t>(std::lround(ring.r * f)), static_cast<std::uint8_t>(std::lround(ring.g * f)),
                       static_cast<std::uint8_t>(std::lround(ring.b * f)), static_cast<std::uint8_t>(std::lround(ring.a * f))};
    p.rect_stroke(portrait.expand(2 * k * s, 2 * k * s), r, 2 * s, glow);
  }
  p.rect_filled(portrait, r, Color32::rgb(16, 15, 14));
  if (const auto* t = icon_texture(icons, m.portrait); t && *t)
    p.image(*t, portrait.shrink(4 * s), Rect{{0, 0}, {1, 1}}, Color32::rgb(255, 255, 255));
  p.rect_stroke(portrait, r, 3 * s, ring);
  const float tx = x0 + 168 * s;
  anchored(p, {tx + 1.5f, y0 + 160 * s - 29 * s + 1.5f}, 0, 0.5f, m.display_name, FontId::museum(26 * s),
           Color32::from_straight(0, 0, 0, 220));
  anchored(p, {tx, y0 + 160 * s - 29 * s}, 0, 0.5f, m.display_name, FontId::museum(26 * s), ring);
  if (m.title) {
    const Rect plate = Rect::from_min_size({tx, y0 + 152 * s}, {200 * s, 26 * s});
    for (const auto& shape : look::inset_panel_shape(kit, plate, {0.075f, 0.071f, 0.067f, 1}, {0.5f, 0.39f, 0.19f, 1}, 1.0f))
      p.add(shape);
    anchored(p, plate.center(), 0.5f, 0.5f, *m.title, FontId::museum(12 * s), kParchment);
  }
  const float ft = y0 + 184 * s;
  float x = tx;
  for (std::size_t i = 0; i < m.facts.size(); ++i) {
    const auto& f = m.facts[i];
    const float mid = ft + 13 * s;
    if (f.dot) {
      p.circle_filled({x + 4 * s, mid}, 3.5f * s, c32(*f.dot));
      x += 12 * s;
    }
    const auto g = look::layout_text(p.ctx(), f.text, net_ui::readable(FontId::alegreya(13 * s)),
                                     f.dim ? kMuted : kParchment);
    const float width = std::clamp(x1 - 12 * s - x, 0.0f, g->size.x);
    if (width > 0) {
      // Cut at the page's edge only: text kept readable may stand taller
      // than the row.
      look::Painter clipped = p.with_clip_rect(
          Rect{{x, std::min(ft, mid - g->size.y / 2)}, {x + width, std::max(ft + 26 * s, mid + g->size.y / 2)}});
      clipped.galley({x, mid - g->size.y / 2}, *g);
      const auto res = shell::sense_rect(ui, Rect{{x, ft}, {x + width, ft + 26 * s}},
                                         ImGui::GetID(fmt::format("profile-tip-fact-{}", i).c_str()), look::Sense::Hover);
      shell::hover_text(res, f.hover);
    }
    x += width + 18 * s;
  }
}

ProfileAction close_editor() {
  ProfileAction a;
  a.kind = ProfileAction::CloseEditor;
  return a;
}

}  // namespace

void move_profile_block(net_ui::ProfileLook& look, std::uint8_t kind, bool up) {
  auto order = protocol::profile_block_order(look.block_order);
  const auto it = std::find(order.begin(), order.end(), kind);
  if (it != order.end()) {
    const auto pos = static_cast<std::size_t>(it - order.begin());
    if (up && pos > 0) std::swap(order[pos], order[pos - 1]);
    if (!up && pos + 1 < order.size()) std::swap(order[pos], order[pos + 1]);
  }
  look.block_order = std::move(order);
}

void toggle_profile_block(net_ui::ProfileLook& look, std::uint8_t kind) {
  auto order = protocol::profile_block_order(look.block_order);
  const auto it = std::find(order.begin(), order.end(), kind);
  if (it != order.end()) {
    order.erase(it);
  } else {
    order.push_back(kind);
  }
  look.block_order = std::move(order);
}

void profile_editor(look::Area& ui, const look::LookKit& kit, const protocol::OwnProfileReply& own,
                    EditorDraft& draft, const std::vector<IconChoice>& icons, bool connected,
                    std::vector<ProfileAction>& actions, bool& done) {
  const auto& earned = net_ui::earned_keys(own);
  const auto is_earned = [&](std::string_view key) { return std::find(earned.begin(), earned.end(), key) != earned.end(); };
  const auto section = [&](std::string_view text, std::string_view tip) {
    const auto r = shell::label(ui, text, FontId::proportional(14), kParchment);
    shell::hover_text(r, tip);
  };
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {8, 8});
  const ImVec2 top = ImGui::GetCursorScreenPos();
  look::Painter painter = ui.painter();
  look::gold_title_with_rails(kit, painter, Rect::from_min_size(top, {ui.available_width(), 20}), "Edit profile", 16);
  shell::add_space(20 + 24);

  section("Portrait", kEarnedTip);
  std::set<std::string> earned_icons;
  for (const auto& item : ui_catalogs::collection_items())
    if (item.kind == ui_catalogs::CollectionKind::Icon && is_earned(item.earned_by))
      earned_icons.insert(fmt::format("icon:{}", item.id));
  if (const auto picked = icon_choice_row(icons, ui, kit, pass::parse_account_icon(draft.look.portrait), earned_icons))
    draft.look.portrait = pass::account_icon_text(*picked);

  section("Banner", "");
  ImGui::SameLine();
  ImGui::SetNextItemWidth(160);
  const auto banner_name = net_ui::kalum_display_name(draft.look.banner).value_or("Cairnmoor");
  if (ImGui::BeginCombo("##profile-banner", std::string(banner_name).c_str())) {
    for (const auto& k : minigames::kKalums)
      if (ImGui::Selectable(std::string(k.name).c_str(), draft.look.banner == k.key)) draft.look.banner = std::string(k.key);
    ImGui::EndCombo();
  }
  ImGui::SameLine(0, 16);
  section("Title", kEarnedTip);
  ImGui::SameLine();
  std::vector<const ui_catalogs::CollectionItem*> titles;
  for (const auto& item : ui_catalogs::collection_items())
    if (item.kind == ui_catalogs::CollectionKind::Title && is_earned(item.earned_by)) titles.push_back(&item);
  std::string face = "No title";
  for (const auto* t : titles)
    if (t->id == draft.look.title) {
      face = std::string(t->name);
      break;
    }
  ImGui::SetNextItemWidth(200);
  if (ImGui::BeginCombo("##profile-title", face.c_str())) {
    if (ImGui::Selectable("No title", draft.look.title.empty())) draft.look.title.clear();
    for (const auto* t : titles)
      if (ImGui::Selectable(std::string(t->name).c_str(), draft.look.title == t->id)) draft.look.title = std::string(t->id);
    ImGui::EndCombo();
  }

  section("Motto", "Up to 80 letters. No links or personal details.");
  ImGui::SameLine();
  const std::string before = draft.look.motto;
  look::framed_text_edit(kit, ui, draft.look.motto, "Your motto", std::min(ui.available_width(), 420.0f));
  std::size_t letters = 0;
  for (std::size_t pos = 0; pos < draft.look.motto.size(); ++letters) protocol::next_scalar(draft.look.motto, pos);
  if (letters > 80) draft.look.motto = before;

  static constexpr std::string_view kShowTip = "Which blocks show and in what order. Click to show or hide; arrows move.";
  section("Showcases", kShowTip);
  static constexpr std::string_view kBlockLabels[] = {"Hero of the Brusk", "Trophies and medals", "Classes",
                                                      "Records", "Guild", "Trader standing"};
  for (std::uint8_t kind = 0; kind < 6; ++kind) {
    ImGui::PushID(kind);
    const auto order = protocol::profile_block_order(draft.look.block_order);
    bool ticked = std::find(order.begin(), order.end(), kind) != order.end();
    if (ImGui::Checkbox(std::string(kBlockLabels[kind]).c_str(), &ticked)) toggle_profile_block(draft.look, kind);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", std::string(kShowTip).c_str());
    if (ticked) {
      ImGui::SameLine();
      const auto up = look::text_button(ui, kit, "\xE2\x96\xB2");
      shell::also_named(ui.ctx(), up, look::WidgetRole::Button, fmt::format("Move {} up", kBlockLabels[kind]));
      if (up.clicked) move_profile_block(draft.look, kind, true);
      ImGui::SameLine();
      const auto down = look::text_button(ui, kit, "\xE2\x96\xBC");
      shell::also_named(ui.ctx(), down, look::WidgetRole::Button, fmt::format("Move {} down", kBlockLabels[kind]));
      if (down.clicked) move_profile_block(draft.look, kind, false);
    }
    ImGui::PopID();
  }

  section("Who sees each part",
          "Never on any profile: your account name, e-mail, real name, where you live, sign-in times, friend list or "
          "anything you paid.");
  static constexpr std::string_view kParts[] = {"Nameplate", "Hero of the Brusk", "Trophies and medals", "Classes",
                                                "Records", "Guilds and allegiances", "Trader standing", "Where you are",
                                                "Motto"};
  for (std::size_t i = 1; i <= 9; ++i) {
    ImGui::PushID(static_cast<int>(i));
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const auto r = shell::label(ui, kParts[i - 1], FontId::proportional(14), kParchment);
    if (i == 8) shell::hover_text(r, "Where you are is never shown to everyone.");
    ImGui::SameLine();
    ImGui::SetCursorScreenPos({at.x + 180, at.y});
    std::uint8_t value = draft.visibility[i];
    for (std::uint8_t level = (i == 8 ? 1 : 0); level <= 2; ++level) {
      ImGui::SameLine();
      if (ImGui::Selectable(std::string(net_ui::visibility_name(level)).c_str(), value == level, 0,
                            {look::layout_text(ui.ctx(), net_ui::visibility_name(level), FontId::proportional(14), {})->size.x, 0}))
        value = level;
    }
    if (value != draft.visibility[i]) draft.visibility[i] = i == 8 ? std::max<std::uint8_t>(value, 1) : value;
    ImGui::PopID();
  }
  bool offline = draft.visibility[0] != 0;
  if (ImGui::Checkbox("Appear offline", &offline)) draft.visibility[0] = offline ? 1 : 0;
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("Friends and guild see you as offline, and where you are stays hidden.");

  shell::add_space(8);
  const bool was = ui.enabled();
  ui.set_enabled(was && connected);
  if (look::text_button(ui, kit, "Save").clicked) {
    const bool look_changed = !net_ui::social_record_equals(draft.look, net_ui::look_from_own(own));
    const bool vis_changed = draft.visibility != net_ui::visibility_from_own(own);
    if (look_changed) {
      ProfileAction a;
      a.kind = ProfileAction::SaveLook;
      a.look = draft.look;
      actions.push_back(std::move(a));
    }
    if (vis_changed) {
      ProfileAction a;
      a.kind = ProfileAction::SaveVisibility;
      a.visibility = draft.visibility;
      actions.push_back(std::move(a));
    }
    if (!look_changed && !vis_changed) actions.push_back(close_editor());
    done = true;
  }
  ui.set_enabled(was);
  ImGui::SameLine();
  if (look::text_button(ui, kit, "Cancel").clicked) {
    actions.push_back(close_editor());
    done = true;
  }
  ImGui::PopStyleVar();
}

std::vector<ProfileAction> profile_page(look::Area& ui, Rect page, const look::LookKit& kit,
                                        const std::vector<IconChoice>& icons, const ProfileSources& src,
                                        const std::optional<std::string>& target, ProfilePageState& state) {
  std::vector<ProfileAction> actions;
  if (!state.pictures.read_game_icon) state.pictures.read_game_icon = [](std::string_view code) { return read_game_icon(code); };
  look::Painter p = ui.painter().with_clip_rect(page);
  p.rect_filled(page, 0, kGround);

  // The target is normalised once, for the request and the lookup alike.
  const protocol::ProfileCard* card = nullptr;
  if (target) {
    if (src.own && src.own->card.code == *target) {
      card = &src.own->card;
    } else if (src.cached) {
      card = src.cached(*target);
    }
  } else if (src.own) {
    card = &src.own->card;
  }
  if (!card) {
    const std::string_view line = net_ui::profile_error_text(src.error).empty()
                                      ? (src.connected ? "Opening the profile..."
                                                       : "Brusk Net is not connected. The profile opens once it is.")
                                      : net_ui::profile_error_text(src.error);
    anchored(p, page.center(), 0.5f, 0.5f, line, FontId::alegreya(15), kMuted);
    return actions;
  }

  const net_ui::PlayerProfile profile = net_ui::profile_from_reply(*card);
  net_ui::VisibilityBytes own_vis{};
  if (src.own) own_vis = net_ui::visibility_from_own(*src.own);
  const net_ui::ProfileModel m = net_ui::profile_model(profile, profile.is_own && src.own ? &own_vis : nullptr);
  const float W = page.width();
  const float s = std::max(W / 980.0f, 0.3f);
  const float x0 = page.min.x, y0 = page.min.y, x1 = page.max.x, y1 = page.max.y;
  draw_header(ui, p, kit, icons, state.pictures, m, page, s);
  const float ft = y0 + 184 * s;
  const float hb = std::max(y0 + 217.6f * s, ft + 26 * s) + 12 * s;

  // Buttons: Invite to party is built but not drawn.
  std::vector<const net_ui::ProfileButton*> drawn;
  for (const auto& b : m.buttons)
    if (b.action.kind != ProfileAction::InviteToParty) drawn.push_back(&b);
  const float row_w = m.buttons.size() * 118 * s;
  const Rect row{{x1 - 12 * s - row_w, y0 + 12 * s}, {x1 - 12 * s, y0 + 40 * s}};
  const float slot = drawn.empty() ? 0 : row_w / drawn.size();
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    const auto& b = *drawn[i];
    const bool enabled = b.action.kind != ProfileAction::InviteToGuild && src.connected;
    const Rect face{{row.min.x + i * slot, row.min.y}, {row.min.x + (i + 1) * slot - 6 * s, row.max.y}};
    const ImGuiID id = ImGui::GetID(fmt::format("profile-button-top-{}", i).c_str());
    look::Response res = shell::sense_rect(ui, face, id, enabled ? look::Sense::Click : look::Sense::Hover);
    ui.ctx().record_widget({id, look::WidgetRole::Button, b.label, face, enabled, false, res.hovered,
                            enabled && res.clicked, 0});
    const bool hot = enabled && res.hovered;
    for (const auto& shape : look::gradient_frame_shape(kit, face, hot ? Color32::rgb(43, 40, 37) : Color32::rgb(28, 27, 26),
                                                        hot ? Color32::rgb(27, 25, 22) : Color32::rgb(18, 17, 16),
                                                        b.danger ? look::FloatRgba{1.0f, 0.43f, 0.36f, 1}
                                                                 : look::FloatRgba{0.5f, 0.39f, 0.19f, 1},
                                                        1.0f))
      p.add(shape);
    anchored(p, face.center(), 0.5f, 0.5f, b.label, FontId::alegreya(13),
             !enabled ? kMuted : b.danger ? kRed : kParchment);
    shell::hover_text(res, b.action.kind == ProfileAction::InviteToGuild
                               ? std::string_view("Not yet open in the launcher: use it in the game.")
                               : std::string_view(b.hover));
    if (enabled && res.clicked) actions.push_back(b.action);
  }
  if (m.nameplate_label)
    anchored(p, {row.min.x - 10 * s, row.center().y}, 1, 0.5f, *m.nameplate_label, FontId::alegreya(12 * s), kMuted);
  if (!net_ui::profile_error_text(src.error).empty())
    anchored(p, {x0 + 12 * s, y0 + 14 * s}, 0, 0, net_ui::profile_error_text(src.error), FontId::alegreya(12 * s), kRed);

  const Rect area{{x0, hb}, {x1, y1}};
  if (profile.is_own && src.own && src.editor_open) {
    if (!state.draft) state.draft = EditorDraft{net_ui::look_from_own(*src.own), own_vis, false};
    bool done = false;
    {
      shell::ChildRegion child("##profile-editor", area.shrink(12), true);
      if (child.visible()) profile_editor(ui, kit, *src.own, *state.draft, icons, src.connected, actions, done);
    }
    if (done) {
      // A Save keeps the draft until the service answers; Cancel drops it.
      const bool saved = std::any_of(actions.begin(), actions.end(), [](const ProfileAction& a) {
        return a.kind == ProfileAction::SaveLook || a.kind == ProfileAction::SaveVisibility;
      });
      if (saved) {
        state.draft->saved = true;
      } else {
        state.draft.reset();
      }
    }
    return actions;
  }

  float& offset = state.scroll[target.value_or("")];
  const bool one_column = W < 560;
  const float left_w = one_column ? W : 0.64f * W - 6 * s;
  const float right_x = one_column ? x0 : x0 + 0.64f * W + 6 * s;
  float left_y = hb - offset, right_y = hb - offset;
  struct Placed {
    Rect rect;
    std::size_t index;
  };
  std::vector<Placed> placed;
  for (std::size_t i = 0; i < m.blocks.size(); ++i) {
    const auto& b = m.blocks[i];
    const bool left = one_column || b.kind == net_ui::BlockKind::Hero || b.kind == net_ui::BlockKind::Trophies;
    const float h = net_ui::block_height(b) * s;
    float& y = left ? left_y : right_y;
    const float bx = left ? x0 : right_x;
    const float bw = left ? left_w : x1 - right_x;
    placed.push_back({Rect::from_min_size({bx, y}, {bw, h}), i});
    y += h + 12 * s;
  }
  float content = std::max(left_y, right_y) + offset - hb + (m.notice ? 22 * s : 0);
  if (area.contains(ImGui::GetIO().MousePos) && ImGui::GetIO().MouseWheel != 0) {
    offset = std::min(std::max(offset - ImGui::GetIO().MouseWheel * 40, 0.0f), std::max(content - (y1 - hb), 0.0f));
  }
  look::Painter blocks = p.with_clip_rect(area);
  for (const auto& pl : placed) {
    if (!blocks.is_visible(pl.rect)) continue;
    net_ui::draw_profile_block(ui, blocks, kit, state.pictures, m.blocks[pl.index], pl.rect, m.block_labels[pl.index],
                               pl.index, s, actions);
  }
  if (m.notice)
    anchored(blocks, {x0 + W / 2, hb - offset + content - 11 * s}, 0.5f, 0.5f, *m.notice, FontId::alegreya(12 * s), kMuted);
  return actions;
}

}  // namespace brusk::app
