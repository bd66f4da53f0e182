#include "app/social/net_profile.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include <fmt/format.h>

#include "app/trading_post/game_icon.h"
#include "brusk-net-ui/guild_panel.h"
#include "brusk-net-ui/profile_blocks.h"
#include "brusk-protocol/text.h"
#include "brusk-ui-catalogs/collection.h"
#include "look/frames.h"
#include "look/one_line.h"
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

const look::Texture* icon_texture(const std::vector<IconChoice>& icons, std::string_view text) {
  const auto icon = pass::parse_account_icon(text);
  if (!icon) return nullptr;
  for (const auto& [key, texture] : icons)
    if (key == *icon) return &texture;
  return nullptr;
}

float bottom_of(const net_ui::PlacedText& t) { return t.rect().max.y; }

bool overlap_across(const Rect& a, const Rect& b) { return a.min.x < b.max.x && b.min.x < a.max.x; }

ProfileHeaderLayout lay_out_header(const look::UiContext& ctx, const net_ui::ProfileModel& m, Rect page,
                                   std::string_view error, const net_ui::ProfileScale& sc) {
  ProfileHeaderLayout h;
  const float s = sc.page;
  const float x0 = page.min.x, y0 = page.min.y, x1 = page.max.x, W = page.width();
  const float room = W - 24 * s;
  const float e12 = sc.text(12), e13 = sc.text(13);

  // The top band, over the banner: the buttons at the right, the
  // nameplate's "Seen by" words left of them and the error line at the
  // left. The labels are 13 points at any scale, so the faces keep the
  // Part's 28 and are as wide as the Part's share or as their label needs;
  // a row too wide for the page goes on in a second row under it, and
  // words that meet the buttons go under them.
  std::vector<std::size_t> drawn;
  for (std::size_t i = 0; i < m.buttons.size(); ++i)
    if (m.buttons[i].action.kind != ProfileAction::InviteToParty) drawn.push_back(i);
  const float gap = 6 * s;
  const float face_h = 28 * std::max(s, 1.0f);
  const float share = drawn.empty() ? 0 : m.buttons.size() * 118 * s / drawn.size();
  std::vector<float> widths;
  for (const std::size_t i : drawn) {
    const float need = look::layout_text(ctx, m.buttons[i].label, FontId::alegreya(13), kParchment)->size.x + 20;
    widths.push_back(std::min(std::max(share - gap, need), std::max(room - gap, 1.0f)));
  }
  float top = y0 + 12 * s;
  float band_bottom = top;
  float first_left = x1 - 12 * s;
  for (std::size_t k = 0; k < drawn.size();) {
    std::size_t end = k;
    float line_w = 0;
    while (end < drawn.size() && (end == k || line_w + widths[end] + gap <= room)) line_w += widths[end++] + gap;
    float x = x1 - 12 * s - line_w;
    if (k == 0) first_left = x;
    for (; k < end; ++k) {
      const Rect face = Rect::from_min_size({x, top}, {widths[k], face_h});
      auto label = net_ui::line_within(ctx, m.buttons[drawn[k]].label, FontId::alegreya(13), kParchment,
                                       widths[k] - 8);
      h.buttons.push_back({face, net_ui::place_text(std::move(label), face.center(), 0.5f, 0.5f), drawn[k]});
      x += widths[k] + gap;
    }
    band_bottom = top + face_h;
    top += face_h + gap;
  }
  const float first_mid = y0 + 12 * s + face_h / 2;
  float label_left = first_left;  // where words on the buttons' first row must end, less 10s
  if (m.nameplate_label) {
    auto g = net_ui::line_within(ctx, *m.nameplate_label, sc.font(FontId::alegreya(12)), kMuted, room);
    if (first_left - 10 * s - g->size.x >= x0 + 12 * s) {
      h.nameplate_label.push_back(net_ui::place_text(std::move(g), {first_left - 10 * s, first_mid}, 1, 0.5f));
      label_left = h.nameplate_label.back().rect().min.x;
    } else {
      h.nameplate_label.push_back(net_ui::place_text(std::move(g), {x1 - 12 * s, band_bottom + 4 * e12}, 1, 0));
      band_bottom = bottom_of(h.nameplate_label.back());
    }
  }
  if (!error.empty()) {
    auto g = look::layout_text(ctx, error, sc.font(FontId::alegreya(12)), kRed);
    const bool beside = drawn.empty() && !m.nameplate_label;
    if (beside || x0 + 12 * s + g->size.x <= label_left - 10 * s) {
      g = net_ui::line_within(ctx, error, g->font, kRed, room);
      h.error.push_back(net_ui::place_text(std::move(g), {x0 + 12 * s, y0 + 14 * s}, 0, 0));
    } else {
      g = net_ui::lines_within(ctx, error, g->font, kRed, room);
      h.error.push_back(net_ui::place_text(std::move(g), {x0 + 12 * s, band_bottom + 4 * e12}, 0, 0));
    }
  }

  // The portrait and the name, moved down as far as the top band reaches
  // into them; the banner grows with them.
  const float tx = x0 + 168 * s;
  h.portrait = Rect::from_min_size({x0 + 24 * s, y0 + 89.6f * s}, {128 * s, 128 * s});
  auto name = net_ui::line_within(ctx, m.display_name, sc.font(FontId::museum(26)), c32(m.ring), x1 - 12 * s - tx);
  net_ui::PlacedText name_text = net_ui::place_text(std::move(name), {tx, y0 + 131 * s}, 0, 0.5f);
  std::vector<Rect> above;
  for (const auto& b : h.buttons) above.push_back(b.face);
  for (const auto& t : h.nameplate_label) above.push_back(t.rect());
  for (const auto& t : h.error) above.push_back(t.rect());
  const Rect glow = h.portrait.expand(8 * s, 8 * s);
  float shift = 0;
  for (const Rect& a : above)
    for (const Rect& b : {glow, name_text.rect()})
      if (overlap_across(a, b)) shift = std::max(shift, a.max.y + 4 * s - b.min.y);
  h.portrait.min.y += shift;
  h.portrait.max.y += shift;
  name_text.pos.y += shift;
  h.banner = Rect{{x0, y0}, {x1, y0 + 160 * s + shift}};
  net_ui::PlacedText shadow = name_text;
  shadow.pos = {shadow.pos.x + 1.5f, shadow.pos.y + 1.5f};
  shadow.galley = look::layout_text(ctx, name_text.galley->text, name_text.galley->font,
                                    Color32::from_straight(0, 0, 0, 220));
  h.name = {shadow, name_text};

  // The title plate under the name, as large as its title is drawn.
  float under_name = bottom_of(name_text);
  if (m.title) {
    const float plate_top = std::max(y0 + 152 * s + shift, bottom_of(name_text) + 8 * e12);
    const Rect plate = Rect::from_min_size({tx, plate_top}, {std::min(200 * e12, x1 - 12 * s - tx), 26 * e12});
    h.title_plate = plate;
    h.title = net_ui::place_text(
        net_ui::line_within(ctx, *m.title, sc.font(FontId::museum(12)), kParchment, plate.width() - 16 * e12),
        plate.center(), 0.5f, 0.5f);
    under_name = plate.max.y;
  }

  // The facts row: each fact cut at the page's right edge, and those after
  // it get no room. A cut fact ends in "…" and its hover text is the whole
  // fact, so a motto too long for the row can still be read.
  const float ft = std::max(y0 + 184 * s + shift, under_name + 6 * e13);
  const float row_h = 26 * e13;
  const float mid = ft + row_h / 2;
  float x = tx;
  for (const auto& f : m.facts) {
    ProfileHeaderLayout::Fact fact;
    float text_x = x;
    if (f.dot) text_x += 12 * e13;
    const FontId font = sc.font(FontId::alegreya(13));
    const Color32 colour = f.dim ? kMuted : kParchment;
    // The row is one line: a line break in a fact (a motto) is a space.
    auto g = look::layout_text(ctx, look::one_line_text(f.text), font, colour);
    const float width = std::clamp(x1 - 12 * s - text_x, 0.0f, g->size.x);
    fact.hover = f.hover;
    if (width > 0 && width < g->size.x) {
      fact.cut = true;
      g = net_ui::line_within(ctx, f.text, font, colour, width);
      fact.hover = f.hover.empty() ? f.text : fmt::format("{}: {}", f.hover, f.text);
    }
    if (f.dot && width > 0) {
      fact.dot = ImVec2{x + 4 * e13, mid};
      fact.dot_radius = 3.5f * e13;
    }
    fact.text = net_ui::place_text(std::move(g), {text_x, mid}, 0, 0.5f);
    fact.shown = Rect{{text_x, std::min(ft, fact.text.pos.y)}, {text_x + width, std::max(ft + row_h, bottom_of(fact.text))}};
    h.facts.push_back(std::move(fact));
    x = text_x + width + 18 * e13;
  }
  h.bottom = std::max(y0 + 217.6f * s + shift, ft + row_h) + 12 * s;
  return h;
}

void draw_header(look::Area& ui, look::Painter& p, const look::LookKit& kit, const std::vector<IconChoice>& icons,
                 net_ui::ProfilePictures& pictures, const net_ui::ProfileModel& m, const ProfileHeaderLayout& h,
                 float s) {
  const Rect& banner = h.banner;
  if (const auto t = net_ui::kalum_banner_texture(pictures, p.ctx(), net_ui::banner_key_of_path(m.background_path)))
    p.image(t, banner, Rect{{0, 0}, {1, 1}}, Color32::rgb(200, 200, 200));
  p.mesh(look::gradient_rect_mesh(kit.white, Rect{{banner.min.x, banner.center().y}, banner.max}, Color32::transparent(),
                                  Color32::from_straight(0, 0, 0, 220)));
  const Rect& portrait = h.portrait;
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
  for (const auto& t : h.name) net_ui::paint_text(p, t);
  if (h.title_plate) {
    for (const auto& shape : look::inset_panel_shape(kit, *h.title_plate, {0.075f, 0.071f, 0.067f, 1},
                                                     {0.5f, 0.39f, 0.19f, 1}, 1.0f))
      p.add(shape);
    net_ui::paint_text(p, h.title);
  }
  for (std::size_t i = 0; i < h.facts.size(); ++i) {
    const auto& f = h.facts[i];
    if (f.shown.width() <= 0) continue;
    if (f.dot) p.circle_filled(*f.dot, f.dot_radius, c32(*m.facts[i].dot));
    // A fact shown whole keeps the ink its last letter draws past its
    // advance (an "r"); only a fact cut at the edge is clipped there.
    Rect clip = f.shown;
    if (!f.cut) clip.max.x = std::min(clip.max.x + f.text.galley->font.size / 4, h.banner.max.x);
    look::Painter clipped = p.with_clip_rect(clip);
    net_ui::paint_text(clipped, f.text);
    const Rect sensed{{f.shown.min.x, std::max(f.shown.min.y, f.text.pos.y)}, f.shown.max};
    const auto res = shell::sense_rect(ui, sensed, ImGui::GetID(fmt::format("profile-tip-fact-{}", i).c_str()),
                                       look::Sense::Hover);
    // Recorded where it shows, so what a cut fact's hover says can be read
    // back.
    shell::hover_text(ui.ctx(), res, f.hover);
  }
  for (const auto& t : h.nameplate_label) net_ui::paint_text(p, t);
  for (const auto& t : h.error) net_ui::paint_text(p, t);
}

ProfileAction close_editor() {
  ProfileAction a;
  a.kind = ProfileAction::CloseEditor;
  return a;
}

// ---- the profile editor's rows

constexpr float kGap = 8;  // between a row's items, and between rows
constexpr float kBannerBox = 160, kTitleBox = 200, kMottoMost = 420;
constexpr float kPartBox = 180;  // a visibility row's label box
constexpr float kPartIndent = 16;
// The narrowest a drop-down box is drawn beside its label (its arrow and a
// short name), and the narrowest motto field worth typing in there; with
// less room beside the label they go under it.
constexpr float kLeastBox = 120, kLeastField = 160;
constexpr std::string_view kUp = "\xE2\x96\xB2", kDown = "\xE2\x96\xBC";

float label_width(const look::UiContext& ctx, std::string_view text) {
  return look::layout_text(ctx, text, FontId::proportional(14), kParchment)->size.x;
}

float toolkit_text_width(std::string_view text) { return ImGui::CalcTextSize(text.data(), text.data() + text.size()).x; }

// What ImGui's check box takes, its label included.
float check_box_width(std::string_view label) {
  return ImGui::GetFrameHeight() + ImGui::GetStyle().ItemInnerSpacing.x + toolkit_text_width(label);
}

// A section or row label with its hover text, recorded where it stands.
void editor_label(look::Area& ui, std::string_view text, std::string_view tip) {
  const auto r = shell::label(ui, text, FontId::proportional(14), kParchment);
  ui.ctx().record_widget({r.id, look::WidgetRole::Label, std::string(text), r.rect, true, false, r.hovered, false, 0});
  shell::hover_text(r, tip);
}

// The toolkit's own check boxes and choices record nothing themselves:
// the one just drawn is recorded under `label`, so that programs driving
// the launcher find it.
void record_item(look::UiContext& ctx, std::string label, bool selected, bool clicked) {
  ctx.record_widget({ImGui::GetItemID(), look::WidgetRole::Button, std::move(label),
                     Rect{ImGui::GetItemRectMin(), ImGui::GetItemRectMax()}, true, selected, ImGui::IsItemHovered(),
                     clicked, 0});
}

// How wide a drop-down box must be to show `face` whole beside its arrow.
float combo_width_for(std::string_view face) {
  // The toolkit floors an item's width: a point spare keeps the face whole.
  return std::ceil(toolkit_text_width(face) + 2 * ImGui::GetStyle().FramePadding.x + ImGui::GetFrameHeight()) + 1;
}

// A drop-down box `width` wide, recorded under `label` by its closed face
// (an open box's last item is its list).
bool editor_combo(look::UiContext& ctx, const char* id, std::string_view face, float width, std::string label) {
  const Rect frame = Rect::from_min_size(ImGui::GetCursorScreenPos(), {width, ImGui::GetFrameHeight()});
  const ImGuiID gid = ImGui::GetID(id);
  ImGui::SetNextItemWidth(width);
  const bool open = look::begin_combo(id, face);
  const bool hovered = !open && ImGui::IsItemHovered();
  ctx.record_widget({gid, look::WidgetRole::Button, std::move(label), frame, true, open, hovered, false, 0});
  return open;
}

// A label and its drop-down box: the box at `column` points from the
// editor's left, beside the label, at most `most` wide and no wider than
// the room left; under the label when the room beside it is too narrow.
void labelled_box(look::Area& ui, std::string_view id, float left, float room, float column, float most,
                  const std::function<void()>& label, const std::function<void(float)>& box) {
  if (column + kLeastBox <= room) {
    shell::CentredRow row(ui.ctx(), id, kGap);
    row.item(label);
    row.at(left + column);
    row.item([&] { box(std::min(most, room - column)); });
  } else {
    label();
    box(std::min(most, room));
  }
}

// The nine "who sees" rows: the part's label in its 180-point box, then one
// choice per level the row offers. A row too narrow for both puts the
// choices on the line under the label, indented, wrapping where they must.
void visibility_rows(look::Area& ui, net_ui::VisibilityBytes& visibility, float left, float room) {
  static constexpr std::string_view kParts[] = {"Nameplate", "Hero of the Brusk", "Trophies and medals", "Classes",
                                                "Records", "Guilds and allegiances", "Trader standing", "Where you are",
                                                "Motto"};
  look::UiContext& ctx = ui.ctx();
  const auto level_width = [](std::uint8_t level) { return toolkit_text_width(net_ui::visibility_name(level)); };
  // A choice's highlight reaches half the item spacing past its words on
  // each side: the choices start that far after the label's box, and the
  // last one needs as much room after it.
  const float rim = std::floor(ImGui::GetStyle().ItemSpacing.x / 2);
  const float all_levels = rim + level_width(0) + kGap + level_width(1) + kGap + level_width(2) + rim;
  const bool beside = kPartBox + all_levels <= room;
  const float indent = kPartIndent + all_levels <= room ? kPartIndent : 0;
  for (std::size_t i = 1; i <= 9; ++i) {
    ImGui::PushID(static_cast<int>(i));
    const std::string_view part = kParts[i - 1];
    std::uint8_t value = visibility[i];
    const auto label = [&] {
      const float w = std::min(kPartBox, room);
      const ImGuiID id = ImGui::GetID("##part");
      const look::Response r = ui.allocate({w, 20}, look::Sense::Hover, id);
      if (r.visible) {
        const auto g = look::layout_text_within(ctx, part, FontId::proportional(14), kParchment, w);
        ui.painter().galley({r.rect.min.x, r.rect.center().y - g->size.y / 2}, *g);
      }
      ctx.record_widget({id, look::WidgetRole::Label, std::string(part), r.rect, true, false, r.hovered, false, 0});
      if (i == 8) shell::hover_text(r, "Where you are is never shown to everyone.");
    };
    const auto choice = [&](std::uint8_t level) {
      const std::string_view name = net_ui::visibility_name(level);
      const bool clicked = look::selectable(name, value == level, 0, {level_width(level), 0});
      record_item(ctx, fmt::format("{}: {}", part, name), value == level, clicked);
      // Later choices of the row already see the new value.
      if (clicked) value = level;
    };
    const std::uint8_t first = i == 8 ? 1 : 0;
    if (beside) {
      shell::CentredRow row(ctx, "part", kGap);
      row.item(label);
      row.at(left + kPartBox + rim);
      for (std::uint8_t level = first; level <= 2; ++level) row.item([&] { choice(level); });
    } else {
      label();
      int line = 0;
      auto row = std::make_unique<shell::CentredRow>(ctx, "levels-0", kGap);
      row->at(left + indent + rim);
      bool any = false;
      for (std::uint8_t level = first; level <= 2; ++level) {
        if (any && row->next_x() + level_width(level) + rim > left + room) {
          row.reset();
          row = std::make_unique<shell::CentredRow>(ctx, fmt::format("levels-{}", ++line), kGap);
          row->at(left + indent + rim);
        }
        row->item([&] { choice(level); });
        any = true;
      }
    }
    if (value != visibility[i]) visibility[i] = i == 8 ? std::max<std::uint8_t>(value, 1) : value;
    ImGui::PopID();
  }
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
  look::UiContext& ctx = ui.ctx();
  const auto& earned = net_ui::earned_keys(own);
  const auto is_earned = [&](std::string_view key) { return std::find(earned.begin(), earned.end(), key) != earned.end(); };
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {kGap, kGap});
  const float left = ImGui::GetCursorScreenPos().x;
  // Every row is laid out in this width (less the scroll bar once it shows),
  // so nothing runs past the editor's right edge in a narrow window.
  const float room = std::max(ui.available_width(), 1.0f);
  const float frame_h = ImGui::GetFrameHeight();

  const ImVec2 top = ImGui::GetCursorScreenPos();
  const Rect band = Rect::from_min_size(top, {room, 20});
  look::Painter painter = ui.painter();
  look::gold_title_with_rails(kit, painter, band, "Edit profile", 16);
  // The heading is recorded across the band its rails fill: the editor's
  // width, for programs that check what lies inside it.
  ctx.record_widget({ImGui::GetID("##editor-title"), look::WidgetRole::Label, "Edit profile", band, true, false,
                     false, false, 0});
  shell::add_space(20 + 24);

  editor_label(ui, "Portrait", kEarnedTip);
  std::set<std::string> earned_icons;
  for (const auto& item : ui_catalogs::collection_items())
    if (item.kind == ui_catalogs::CollectionKind::Icon && is_earned(item.earned_by))
      earned_icons.insert(fmt::format("icon:{}", item.id));
  if (const auto picked = icon_choice_row(icons, ui, kit, pass::parse_account_icon(draft.look.portrait), earned_icons))
    draft.look.portrait = pass::account_icon_text(*picked);

  // Banner and Title share a row when both boxes fit beside their labels
  // whole, each wide enough for the longest choice it offers: at 160 and
  // 200 points where the row has room, narrower where it has less.
  // Otherwise Title takes a row of its own, its box lined up under Banner's.
  const auto banner_box = [&](float width) {
    const auto banner_name = net_ui::kalum_display_name(draft.look.banner).value_or("Cairnmoor");
    if (editor_combo(ctx, "##profile-banner", banner_name, width, "Banner box")) {
      for (const auto& k : minigames::kKalums)
        if (look::selectable(k.name, draft.look.banner == k.key)) draft.look.banner = std::string(k.key);
      ImGui::EndCombo();
    }
  };
  std::vector<const ui_catalogs::CollectionItem*> titles;
  for (const auto& item : ui_catalogs::collection_items())
    if (item.kind == ui_catalogs::CollectionKind::Title && is_earned(item.earned_by)) titles.push_back(&item);
  const auto title_box = [&](float width) {
    std::string face = "No title";
    for (const auto* t : titles)
      if (t->id == draft.look.title) {
        face = std::string(t->name);
        break;
      }
    if (editor_combo(ctx, "##profile-title", face, width, "Title box")) {
      if (look::selectable("No title", draft.look.title.empty())) draft.look.title.clear();
      for (const auto* t : titles)
        if (look::selectable(t->name, draft.look.title == t->id)) draft.look.title = std::string(t->id);
      ImGui::EndCombo();
    }
  };
  const float banner_w = label_width(ctx, "Banner"), title_w = label_width(ctx, "Title");
  float banner_need = 0, title_need = combo_width_for("No title");
  for (const auto& k : minigames::kKalums) banner_need = std::max(banner_need, combo_width_for(k.name));
  for (const auto* t : titles) title_need = std::max(title_need, combo_width_for(t->name));
  const float boxes = room - (banner_w + kGap + 16 + title_w + kGap);
  float banner_box_w = std::min(kBannerBox, boxes * kBannerBox / (kBannerBox + kTitleBox));
  float title_box_w = std::min(kTitleBox, boxes - banner_box_w);
  // Each box gives the other what it can spare of its share.
  if (banner_box_w < banner_need) {
    title_box_w -= banner_need - banner_box_w;
    banner_box_w = banner_need;
  }
  if (title_box_w < title_need) {
    banner_box_w -= title_need - title_box_w;
    title_box_w = title_need;
  }
  if (banner_box_w >= banner_need && title_box_w >= title_need) {
    shell::CentredRow row(ctx, "banner-title", kGap);
    row.item([&] { editor_label(ui, "Banner", ""); });
    row.item([&] { banner_box(banner_box_w); });
    row.at(row.next_x() + 16 - kGap);
    row.item([&] { editor_label(ui, "Title", kEarnedTip); });
    row.item([&] { title_box(title_box_w); });
  } else {
    const float column = std::max(banner_w, title_w) + kGap;
    labelled_box(ui, "banner", left, room, column, kBannerBox, [&] { editor_label(ui, "Banner", ""); }, banner_box);
    labelled_box(ui, "title", left, room, column, kTitleBox, [&] { editor_label(ui, "Title", kEarnedTip); }, title_box);
  }

  // The motto field beside its label, as wide as the row has room for (at
  // most 420); under the label when that would leave it too narrow to type in.
  {
    static constexpr std::string_view kMottoTip = "Up to 80 letters. No links or personal details.";
    const float beside = room - label_width(ctx, "Motto") - kGap;
    const auto field = [&](float width) {
      const auto r = look::framed_text_edit(kit, ui, draft.look.motto, "Your motto", width, nullptr, 80).response;
      shell::hover_text(r, kMottoTip);
    };
    if (beside >= kLeastField) {
      shell::CentredRow row(ctx, "motto", kGap);
      row.item([&] { editor_label(ui, "Motto", kMottoTip); });
      row.item([&] { field(std::min(beside, kMottoMost)); });
    } else {
      editor_label(ui, "Motto", kMottoTip);
      field(std::min(room, kMottoMost));
    }
  }

  static constexpr std::string_view kShowTip = "Which blocks show and in what order. Click to show or hide; arrows move.";
  editor_label(ui, "Showcases", kShowTip);
  static constexpr std::string_view kBlockLabels[] = {"Hero of the Brusk", "Trophies and medals", "Classes",
                                                      "Records", "Guild", "Trader standing"};
  // The arrows stand in one column after the widest check box when the
  // rows have room for it; otherwise under their box.
  const float up_w = look::text_button_width(ctx, kUp), down_w = look::text_button_width(ctx, kDown);
  const float arrows_w = up_w + kGap + down_w;
  float arrows_x = 0;
  for (const auto& label : kBlockLabels) arrows_x = std::max(arrows_x, check_box_width(label) + kGap);
  const bool arrows_beside = arrows_x + arrows_w <= room;
  const float arrows_under = std::min(frame_h + ImGui::GetStyle().ItemInnerSpacing.x, std::max(room - arrows_w, 0.0f));
  for (std::uint8_t kind = 0; kind < 6; ++kind) {
    ImGui::PushID(kind);
    bool ticked = false;
    const auto arrows = [&](shell::CentredRow& row) {
      row.item([&] {
        const auto up = look::text_button(ui, kit, kUp);
        shell::also_named(ctx, up, look::WidgetRole::Button, fmt::format("Move {} up", kBlockLabels[kind]));
        if (up.clicked) move_profile_block(draft.look, kind, true);
      });
      row.item([&] {
        const auto down = look::text_button(ui, kit, kDown);
        shell::also_named(ctx, down, look::WidgetRole::Button, fmt::format("Move {} down", kBlockLabels[kind]));
        if (down.clicked) move_profile_block(draft.look, kind, false);
      });
    };
    {
      shell::CentredRow row(ctx, "showcase", kGap);
      row.item([&] {
        const auto order = protocol::profile_block_order(draft.look.block_order);
        ticked = std::find(order.begin(), order.end(), kind) != order.end();
        const bool changed = ImGui::Checkbox(std::string(kBlockLabels[kind]).c_str(), &ticked);
        record_item(ctx, std::string(kBlockLabels[kind]), ticked, changed);
        if (changed) toggle_profile_block(draft.look, kind);
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", std::string(kShowTip).c_str());
      });
      if (ticked && arrows_beside) {
        row.at(left + arrows_x);
        arrows(row);
      }
    }
    if (ticked && !arrows_beside) {
      shell::CentredRow row(ctx, "showcase-arrows", kGap);
      row.at(left + arrows_under);
      arrows(row);
    }
    ImGui::PopID();
  }

  editor_label(ui, "Who sees each part",
               "Never on any profile: your account name, e-mail, real name, where you live, sign-in times, friend "
               "list or anything you paid.");
  visibility_rows(ui, draft.visibility, left, room);

  bool offline = draft.visibility[0] != 0;
  const bool offline_changed = ImGui::Checkbox("Appear offline", &offline);
  record_item(ctx, "Appear offline", offline, offline_changed);
  if (offline_changed) draft.visibility[0] = offline ? 1 : 0;
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("Friends and guild see you as offline, and where you are stays hidden.");

  shell::add_space(8);
  {
    const bool was = ui.enabled();
    shell::CentredRow buttons(ctx, "save-cancel", kGap);
    buttons.item([&] {
      ui.set_enabled(was && connected);
      const bool save = look::text_button(ui, kit, "Save").clicked;
      ui.set_enabled(was);
      if (!save) return;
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
    });
    buttons.item([&] {
      if (look::text_button(ui, kit, "Cancel").clicked) {
        actions.push_back(close_editor());
        done = true;
      }
    });
  }
  ImGui::PopStyleVar();
}

ProfilePageLayout lay_out_profile_page(const look::UiContext& ctx, const net_ui::ProfileModel& m, Rect page,
                                       std::string_view error) {
  ProfilePageLayout l;
  l.scale = net_ui::ProfileScale::of_width(page.width());
  const float s = l.scale.page;
  const float x0 = page.min.x, x1 = page.max.x, W = page.width();
  l.header = lay_out_header(ctx, m, page, error, l.scale);
  const float hb = l.header.bottom;
  l.area = Rect{{x0, hb}, {x1, std::max(hb, page.max.y)}};

  // Two columns from 560 points: the Hero and trophies blocks at the left,
  // the others at the right. Each block is as tall as its texts make it.
  const bool one_column = W < 560;
  const float left_w = one_column ? W : 0.64f * W - 6 * s;
  const float right_x = one_column ? x0 : x0 + 0.64f * W + 6 * s;
  float left_y = hb, right_y = hb;
  for (std::size_t i = 0; i < m.blocks.size(); ++i) {
    const auto& b = m.blocks[i];
    const bool left = one_column || b.kind == net_ui::BlockKind::Hero || b.kind == net_ui::BlockKind::Trophies;
    float& y = left ? left_y : right_y;
    l.blocks.push_back(net_ui::lay_out_profile_block(ctx, b, m.block_labels[i], {left ? x0 : right_x, y},
                                                     left ? left_w : x1 - right_x, l.scale));
    y += l.blocks.back().rect.height() + 12 * s;
  }
  const float end = std::max(left_y, right_y);
  float band = 0;
  if (m.notice) {
    const float e = l.scale.text(12);
    const auto g = net_ui::lines_within(ctx, *m.notice, l.scale.font(FontId::alegreya(12)), kMuted, W - 24 * s);
    band = std::max(22 * s, g->size.y + 10 * e);
    l.notice = net_ui::centred_lines(ctx, *g, x0 + W / 2, end + (band - g->size.y) / 2);
  }
  l.content_height = end - hb + band;
  return l;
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
    // Broken into lines on a page narrower than the line.
    const auto g = net_ui::lines_within(ui.ctx(), line, FontId::alegreya(15), kMuted, page.width() - 24);
    for (const auto& t : net_ui::centred_lines(ui.ctx(), *g, page.center().x, page.center().y - g->size.y / 2))
      net_ui::paint_text(p, t);
    return actions;
  }

  const net_ui::PlayerProfile profile = net_ui::profile_from_reply(*card);
  net_ui::VisibilityBytes own_vis{};
  if (src.own) own_vis = net_ui::visibility_from_own(*src.own);
  const net_ui::ProfileModel m = net_ui::profile_model(profile, profile.is_own && src.own ? &own_vis : nullptr);
  const ProfilePageLayout l = lay_out_profile_page(ui.ctx(), m, page, net_ui::profile_error_text(src.error));
  const float s = l.scale.page;
  draw_header(ui, p, kit, icons, state.pictures, m, l.header, s);

  // Buttons: Invite to party is built but not drawn.
  for (std::size_t i = 0; i < l.header.buttons.size(); ++i) {
    const auto& placed = l.header.buttons[i];
    const auto& b = m.buttons[placed.button];
    const bool enabled = b.action.kind != ProfileAction::InviteToGuild && src.connected;
    const Rect& face = placed.face;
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
    // The button's record names it; its label is not recorded again.
    if (!placed.label.empty())
      p.galley(placed.label.pos, *placed.label.galley, !enabled ? kMuted : b.danger ? kRed : kParchment);
    shell::hover_text(res, b.action.kind == ProfileAction::InviteToGuild
                               ? std::string_view("Not yet open in the launcher: use it in the game.")
                               : std::string_view(b.hover));
    if (enabled && res.clicked) actions.push_back(b.action);
  }

  const Rect& area = l.area;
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

  // The wheel scrolls the blocks; the offset never passes the content.
  float& offset = state.scroll[target.value_or("")];
  const float most = std::max(l.content_height - area.height(), 0.0f);
  float wheel = 0;
  if (area.contains(ImGui::GetIO().MousePos)) wheel = ImGui::GetIO().MouseWheel;
  offset = std::min(std::max(offset - wheel * 40, 0.0f), most);
  look::Painter blocks = p.with_clip_rect(area);
  for (std::size_t i = 0; i < l.blocks.size(); ++i) {
    Rect shown = l.blocks[i].rect;
    shown.min.y -= offset;
    shown.max.y -= offset;
    if (!blocks.is_visible(shown)) continue;
    net_ui::draw_profile_block(ui, blocks, kit, state.pictures, m.blocks[i], l.blocks[i].moved(-offset), i, l.scale,
                               actions);
  }
  for (auto t : l.notice) {
    t.pos.y -= offset;
    net_ui::paint_text(blocks, t);
  }
  return actions;
}

}  // namespace brusk::app
