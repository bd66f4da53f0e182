/*
 * Draws the Trading Post page for one frame, either open or closed. The open screen splits the
 * page into head, divider, body and foot bands, dims a panel picture behind the body, then paints
 * the header figures, the chosen tab's body, the tab strip and the notice line. A tab click is
 * applied and settings saved only after everything is drawn. The closed page draws that same
 * screen in a disabled scope on the closed market, recolours every vertex added since a mark to
 * grey, then paints a tilted sign on top. Greying depends on `begin_greying` recording the
 * draw-list sizes and active-window count before the screen is drawn.
 */
#include "app/trading_post/page.h"

#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "app/trading_post/tabs.h"
#include "brusk-basics/civil.h"
#include "app/trading_post/ui/widgets.h"
#include "layout/lookup.h"
#include "look/frames.h"
#include "look/widgets.h"
#include "shell/ui_util.h"

namespace brusk::app::trading_post {

namespace {

using look::FontId;

// Indexed by tab number 0 to 3, the same range the tab strip's loop walks.
constexpr std::array<std::string_view, 4> kTabHovers = {
    "Search the market, keep shopping lists and buy.",
    "Put things from your bags up for sale.",
    "Your listings: find who sells cheaper and take yours down.",
    "Your market at a glance, and the Trading Post's settings.",
};

// The divider band may be an empty Rect when the layout sheet gives no divider.
struct ScreenRects {
  Rect head, divider, body, foot;
};

// The layout sheet is used only when it yields all of head, body and foot. Otherwise the fixed
// split applies; for a page from y=0 to y=600 that is head 0–30, divider 30–44, body 48–560 and
// foot 566–600.
ScreenRects lay_out_screen(Rect page) {
  const layout::LayoutRect r{page.min.x, page.min.y, page.max.x, page.max.y};
  if (auto laid = layout::lay_out_sheet("launcher-trading-post", r, {})) {
    // Turns a laid element's x, y, width and height into min/max corners; an id the sheet lacks
    // gives nullopt.
    auto rect = [&](std::string_view id) -> std::optional<Rect> {
      const auto* e = laid->find(id);
      if (!e) return std::nullopt;
      return Rect{{e->x, e->y}, {e->x + e->width, e->y + e->height}};
    };
    auto head = rect("head"), body = rect("body"), foot = rect("foot");
    if (head && body && foot) return {*head, rect("divider").value_or(Rect{}), *body, *foot};
  }
  // The fixed split when the layout cannot be had.
  const float l = page.min.x, r2 = page.max.x, t = page.min.y, b = page.max.y;
  return {{{l, t}, {r2, t + 30}}, {{l, t + 30}, {r2, t + 44}}, {{l, t + 48}, {r2, b - 40}}, {{l, b - 34}, {r2, b}}};
}

// The title sits at the left, with a row of badges and buttons just past it. The figures are
// packed leftwards from the head's right edge: listings, then the Post Box count with its icon,
// then gold. Each figure gets a hover area that is also recorded as a labelled widget.
void header(TradingPostState& state, look::Area& ui, const look::LookKit& kit, Rect head) {
  MarketStall& stall = *state.market;
  Market& market = *stall.market;
  look::Painter p = ui.painter();
  const float title_size = tp_var("title-size", 22);
  auto title = look::layout_text(ui.ctx(), "Trading Post", title_font(title_size), colours::kGold);
  paint_cell_text(p, head, "Trading Post", title_font(title_size), colours::kGold, 0);
  // The row begins after the title's laid-out width plus a gap, so badges never overlap the title.
  float x = head.min.x + title->size.x + tp_var("title-gap", 14);
  Row row(ui.ctx(), "tp-head", x, head.center().y, tp_var("row-gap-x", 6));
  if (market.is_sample())
    row.item("sample", [&] {
      auto r = look::gold_badge(ui, "Sample data", FontId::proportional(12));
      hover(r, "Developer build: made-up listings, sellers and prices so the tab can be tried. Nothing is sent or saved.");
    });
  // The keep button shows only on a live market with Gold waiting; clicking it hands the stall to
  // `keep_sale_gold`.
  const std::uint64_t waiting = market.sale_gold_waiting();
  if (market.is_live() && waiting > 0)
    row.item("keep", [&] {
      auto r = look::text_button(ui, kit, fmt::format("Keep {} Gold", waiting));
      hover(r,
            "Sale Gold waiting in your Post Box: keep it in your purse at the Trading Post to buy with it here. Gold "
            "collected in the world goes to your bank instead.");
      if (r.clicked) keep_sale_gold(stall);
    });

  const PurseAndPostBox purse = market.purse_and_post_box();
  const auto terms = market.market_terms();
  // R is the running right edge. Each figure ends at R, and R then moves left past the figure and
  // a 22-pixel gap.
  float R = head.max.x;
  // Each figure is recorded as a label with its value, so a program that
  // drives the launcher can read it.
  auto hover_area = [&](std::string_view id, Rect rect, std::string_view text, std::string_view figure) {
    const auto r = shell::sense_rect(ui, rect, ui.make_id(id), look::Sense::Hover);
    hover(r, text);
    record(ui, r, look::WidgetRole::Label, figure);
  };
  // With no market terms, the listings figure is skipped and the Post Box count starts at the
  // head's right edge.
  if (terms) {
    const std::string listings = fmt::format("Listings {} / {}", terms->own_listing_count, terms->listing_limit);
    const float w = look::layout_text(ui.ctx(), listings, body_font(15), colours::kParchment)->size.x;
    paint_cell_text(p, {{R - w, head.min.y}, {R, head.max.y}}, listings, body_font(15), colours::kParchment, 2);
    hover_area("tp-head-listings", {{R - w, head.min.y}, {R, head.max.y}}, "Your open listings. At most 10 at a time.",
               listings);
    // For example, a 100-pixel-wide listings text moves R left by 122.
    R -= w + 22;
  }
  const std::string count = std::to_string(purse.post_box);
  const float w = look::layout_text(ui.ctx(), count, body_font(15), colours::kParchment)->size.x;
  paint_cell_text(p, {{R - w, head.min.y}, {R, head.max.y}}, count, body_font(15), colours::kParchment, 2);
  // The 18×18 icon sits 24 pixels left of the count's start, centred vertically; the hover area
  // below spans both icon and count.
  if (auto icon = trading_icon_texture(stall.icon_cache, ui.ctx(), "U018"))
    p.image(icon, Rect::from_min_size({R - w - 24, head.center().y - 9}, {18, 18}), {{0, 0}, {1, 1}},
            Color32::rgb(255, 255, 255));
  hover_area("tp-head-post-box", {{R - w - 24, head.min.y}, {R, head.max.y}},
             "Waiting in your Post Box: bought items, sale Gold and returned items. Collect at any Post Box in the world.",
             "Post Box " + count);
  // Steps past the count, the icon's 24-pixel slot and the gap; gold then gets a fixed 120-pixel
  // box ending at R.
  R -= w + 24 + 22;
  const Rect gold{{R - 120, head.min.y}, {R, head.max.y}};
  gold_amount(p, stall.icon_cache, gold, purse.purse, 2, colours::kGold);
  hover_area("tp-head-gold", gold,
             market.is_live() ? "Your Gold at the Trading Post (your purse): what you buy and list with here."
                              : "Your Gold.",
             "Gold " + basics::group_thousands(purse.purse));
}

// The tab strip; the tab asked for, if any. The strip's right edge is
// where the notice line may start.
std::optional<std::uint8_t> tab_strip(TradingPostState& state, look::Area& ui, const look::LookKit& kit, Rect foot,
                                      float& right) {
  // Stays empty unless a tab button was clicked this frame; the caller applies the change after
  // the body has been drawn.
  std::optional<std::uint8_t> asked;
  Row row(ui.ctx(), "tp-tabs", foot.min.x, foot.center().y, 2);
  for (std::uint8_t t = 0; t < 4; ++t)
    row.item(tab_word(t), [&] {
      // The button for the current tab is drawn selected.
      auto r = look::museum_button(ui, kit, tab_word(t), nullptr, state.tab == t);
      hover(r, kTabHovers[t]);
      if (r.clicked) asked = t;
    });
  // Passed back so the notice line can start just right of the last tab button.
  right = row.right();
  return asked;
}

// ---------------------------------------------------------------- the sign

constexpr float kTilt = 7.0f * 3.14159265f / 180.0f;

// Rotates an offset by kTilt and adds the centre. With screen y pointing down, a point right of
// centre moves up, so the sign's right end is raised.
ImVec2 turned(ImVec2 centre, ImVec2 offset) {
  const float c = std::cos(kTilt), s = std::sin(kTilt);
  return {centre.x + offset.x * c + offset.y * s, centre.y - offset.x * s + offset.y * c};
}

// A mesh turned about the sign's centre.
void turn_mesh(look::Mesh& mesh, ImVec2 centre) {
  // Only positions change; texture coordinates stay, so a textured quad turns along with its
  // image.
  for (auto& v : mesh.vertices) v.pos = turned(centre, {v.pos.x - centre.x, v.pos.y - centre.y});
}

// The sign's face colours are given in linear light; the renderer takes
// sRGB-encoded bytes, so they are encoded here rather than read as byte
// fractions (which would darken the face).
std::uint8_t srgb_byte(float linear) {
  // Clamps the value, then applies the sRGB transfer curve. For example, linear 0.5 encodes to
  // about 0.735 and becomes byte 188.
  const float c = std::clamp(linear, 0.0f, 1.0f);
  const float encoded = c <= 0.0031308f ? 12.92f * c : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
  return static_cast<std::uint8_t>(std::lround(encoded * 255.0f));
}

Color32 linear_colour(float r, float g, float b) { return Color32::rgb(srgb_byte(r), srgb_byte(g), srgb_byte(b)); }

// An untextured quad samples the white texel at all four corners, so it shows the flat colour; a
// textured quad maps the whole image 0..1.
look::Mesh quad(Rect r, Color32 colour, const look::Texture& texture = nullptr) {
  look::Mesh m;
  m.texture = texture;
  const ImVec2 uv0 = texture ? ImVec2{0, 0} : look::white_texel_uv(), uv1 = texture ? ImVec2{1, 1} : uv0;
  m.add_quad({r.min, uv0, colour}, {{r.max.x, r.min.y}, {uv1.x, uv0.y}, colour}, {r.max, uv1, colour},
             {{r.min.x, r.max.y}, {uv0.x, uv1.y}, colour});
  return m;
}

// Laid-out text drawn turned by the tilt, centred on the sign's centre
// moved by `offset`.
void turned_text(look::Painter& p, const look::Galley& g, ImVec2 centre, ImVec2 offset, Color32 colour) {
  // Pushes the painter's clip so the turned glyphs stay inside it. Each glyph's four corners are
  // turned separately, and the colour takes the painter's fade so a dimmed scope dims the text
  // too.
  ImDrawList* list = p.draw_list();
  const Rect clip = p.clip_rect();
  list->PushClipRect(clip.min, clip.max, true);
  const ImU32 col = colour.faded(p.fade()).packed();
  // Subtracting half the galley size centres the text on centre+offset before turning.
  const ImVec2 half{g.size.x / 2, g.size.y / 2};
  for (const auto& gl : g.glyphs) {
    auto at = [&](float x, float y) { return turned(centre, {offset.x + x - half.x, offset.y + y - half.y}); };
    list->AddImageQuad(g.texture, at(gl.rect.min.x, gl.rect.min.y), at(gl.rect.max.x, gl.rect.min.y),
                       at(gl.rect.max.x, gl.rect.max.y), at(gl.rect.min.x, gl.rect.max.y), gl.uv0,
                       {gl.uv1.x, gl.uv0.y}, gl.uv1, {gl.uv0.x, gl.uv1.y}, col);
  }
  list->PopClipRect();
}

}  // namespace

// Draws nothing when `sign_size` finds the page too small. Layers go from back to front: an offset
// shadow, the face, a faint red wash, a metal frame or bronze outline, then the text as a drop
// shadow, an eight-way dark ring and the red face.
void paint_sign(look::Area& ui, const look::LookKit& kit, Rect page) {
  const auto size = sign_size(page.width(), page.height());
  if (!size) return;
  const float W = size->width, H = size->height, E = size->text;
  const Rect S = Rect::from_center_size(page.center(), {W, H});
  const ImVec2 c = S.center();
  look::Painter p = ui.painter();

  // The museum font is used only when that family has fonts loaded; otherwise the proportional
  // font is used.
  const bool museum = !ui.ctx().fonts().families[std::size_t(look::FontFamily::LtMuseum)].empty();
  const Color32 red = Color32::rgb(0xd6, 0x2c, 0x22);
  auto font = [&](float s) { return museum ? FontId::museum(s) : FontId::proportional(s); };
  auto text = look::layout_text(ui.ctx(), "Not yet open", font(E), red);
  float T = E;
  // Text wider than 74% of the sign is rescaled. For example, with W=600 and text 500 wide, T
  // becomes E·444/500 ≈ 0.888E and the text is laid out again.
  if (text->size.x > 0.74f * W) {
    T = E * 0.74f * W / text->size.x;
    text = look::layout_text(ui.ctx(), "Not yet open", font(T), red);
  }

  // The shadow is shifted 0.12E right and 0.2E down and grown by 0.08E on each side.
  look::Mesh shadow =
      quad(Rect{{S.min.x + 0.12f * E, S.min.y + 0.2f * E}, {S.max.x + 0.12f * E, S.max.y + 0.2f * E}}.expand(0.08f * E, 0.08f * E),
           Color32::premultiplied(0, 0, 0, 130));
  turn_mesh(shadow, c);
  p.mesh(shadow);

  // k scales the frame art to the sign's height. Because the height term H/(252k) always works out
  // to about 0.856, s is at most about 0.856k, and lower still on a very narrow sign; s sets the
  // inset margins of the face.
  const float k = 0.19f * H / 41, s = k * std::min({1.0f, W / (249 * k), H / (252 * k)});
  const Rect I{{S.min.x + 14.3f * s, S.min.y + 32.8f * s}, {S.max.x - 24.5f * s, S.max.y - 32.8f * s}};
  // Face colours are linear values sent through `srgb_byte`; with an inset texture, the lighter
  // colour tints that texture.
  look::Mesh face = kit.inset ? quad(I, linear_colour(0.772f, 0.75656f, 0.72568f), kit.inset)
                              : quad(I, linear_colour(0.04f, 0.03f, 0.02f));
  turn_mesh(face, c);
  p.mesh(face);
  look::Mesh wash = quad(I, Color32::premultiplied(24, 3, 2, 60));
  turn_mesh(wash, c);
  p.mesh(wash);

  if (kit.wrought_metal) {
    look::FrameSlices slices = look::frame_slices(0);
    slices.scale = k;
    look::Mesh frame = look::nine_slice_mesh(kit.wrought_metal, S, slices, Color32::rgb(255, 255, 255));
    turn_mesh(frame, c);
    p.mesh(frame);
  } else {
    std::vector<ImVec2> outline;
    for (ImVec2 corner : {S.min, ImVec2{S.max.x, S.min.y}, S.max, ImVec2{S.min.x, S.max.y}})
      outline.push_back(turned(c, {corner.x - c.x, corner.y - c.y}));
    p.closed_line(outline, 2, look::palette::kBronze);
  }

  turned_text(p, *text, c, {0.06f * T, 0.09f * T}, Color32::premultiplied(0, 0, 0, 200));
  // The ring offset is at least 0.75 pixels, so small text still shows a visible outline;
  // diagonals use 0.7 so they sit at about the same distance.
  const float d = std::max(0.06f * T, 0.75f);
  for (ImVec2 dir : {ImVec2{-1, 0}, ImVec2{1, 0}, ImVec2{0, -1}, ImVec2{0, 1}, ImVec2{-0.7f, -0.7f},
                     ImVec2{0.7f, -0.7f}, ImVec2{-0.7f, 0.7f}, ImVec2{0.7f, 0.7f}})
    turned_text(p, *text, c, {dir.x * d, dir.y * d}, Color32::rgb(0x28, 0x06, 0x04));
  turned_text(p, *text, c, {0, 0}, red);
}

// A None role is treated as no role at all. Staff means a Dev role, or no role in a developer
// build. The page is open when the market is live, a preview is on, or the viewer is staff; it
// gets sample data for staff or a preview, even when the market is live. For example, no role, not
// a developer build, no preview and no live market gives {closed, no sample}.
PageDecision decide_page(std::optional<pass::DisplayRole> role, bool developer_build, bool preview, bool market_live) {
  if (role == pass::DisplayRole::None) role.reset();
  const bool staff = role == pass::DisplayRole::Dev || (!role && developer_build);
  return {market_live || preview || staff, staff || preview};
}

// Starts from 75% of the page width, text at 5.4% of that clamped to 9..40, and height 2.5× the
// text size. F is the height of the tilted sign's bounding box; if F passes 92% of the page
// height, all three values shrink together. For an 800×100 page: W=600, E=32.4, H=81, F≈153.5,
// scale ≈0.599, giving about 359.6×48.5 with text 19.4.
std::optional<SignSize> sign_size(float page_width, float page_height) {
  float W = 0.75f * page_width;
  float E = std::clamp(0.054f * W, 9.0f, 40.0f);
  float H = 2.5f * E;
  const float tilt = 7.0f * 3.14159265f / 180.0f;
  const float F = H * std::cos(tilt) + W * std::sin(tilt);
  if (F > 0 && F > 0.92f * page_height) {
    const float g = 0.92f * page_height / F;
    W *= g;
    H *= g;
    E *= g;
  }
  // Below 8×4 no sign is drawn at all.
  if (W < 8 || H < 4) return std::nullopt;
  return SignSize{W, H, E};
}

// Red is the low byte, blue bits 16–23 and alpha the top byte. Luma is scaled by `factor` and
// clamped to alpha so no channel exceeds alpha, as premultiplied colours require. For example,
// opaque pure red at factor 0.45 gives 34 in each channel.
std::uint32_t grey_colour(std::uint32_t packed, float factor) {
  const float r = float(packed & 0xFF), g = float((packed >> 8) & 0xFF), b = float((packed >> 16) & 0xFF);
  const std::uint32_t a = packed >> 24;
  const float v = std::clamp((0.299f * r + 0.587f * g + 0.114f * b) * factor, 0.0f, float(a));
  const auto byte = static_cast<std::uint32_t>(std::lround(v));
  return byte | (byte << 8) | (byte << 16) | (a << 24);
}

// Must be called on the same window, before drawing the part to be greyed. Records that window's
// vertex, index and command buffer sizes and the number of windows active so far.
GreyMark begin_greying() {
  ImDrawList* list = ImGui::GetWindowDrawList();
  return {list->VtxBuffer.Size, list->IdxBuffer.Size, list->CmdBuffer.Size, GImGui->WindowsActiveCount};
}

namespace {

// Only indices at or past the mark are read, and only vertices at or past it are changed. The
// `done` flags make sure a vertex shared by several triangles is greyed once rather than dimmed
// again each time. Vertices on the font texture keep more light (0.6) than other art (0.45).
void grey_list(ImDrawList* list, const GreyMark& from) {
  const ImTextureID font = ImGui::GetIO().Fonts->TexID;
  std::vector<bool> done(std::size_t(std::max(list->VtxBuffer.Size - from.vertices, 0)), false);
  // Starts one command before the mark, because drawing after the mark can append indices to the
  // command that was open at the time.
  for (int ci = std::max(from.commands - 1, 0); ci < list->CmdBuffer.Size; ++ci) {
    const ImDrawCmd& cmd = list->CmdBuffer[ci];
    const float factor = cmd.TextureId != font ? 0.45f : 0.6f;
    const int first = std::max(int(cmd.IdxOffset), from.indices);
    const int end = std::min(int(cmd.IdxOffset + cmd.ElemCount), list->IdxBuffer.Size);
    for (int i = first; i < end; ++i) {
      const int v = int(cmd.VtxOffset) + int(list->IdxBuffer[i]);
      if (v < from.vertices || v >= list->VtxBuffer.Size || done[std::size_t(v - from.vertices)]) continue;
      done[std::size_t(v - from.vertices)] = true;
      list->VtxBuffer[v].col = grey_colour(list->VtxBuffer[v].col, factor);
    }
  }
}

}  // namespace

// After the current window, greys whole draw lists of other active windows begun at or after the
// mark's window count, such as popups or child windows opened by the screen. A zero mark means the
// whole list.
void grey_since(const GreyMark& mark) {
  grey_list(ImGui::GetWindowDrawList(), mark);
  ImGuiContext& g = *GImGui;
  for (ImGuiWindow* w : g.Windows)
    if (w->Active && w->BeginOrderWithinContext >= mark.windows && w != ImGui::GetCurrentWindow())
      grey_list(w->DrawList, {0, 0, 0, 0});
}

// `begin_frame` runs first with the sample flag. The panel picture is scaled to fit the body while
// keeping its shape; for a 400×300 panel in an 800×450 body, s=min(2, 1.5)=1.5, giving 600×450. It
// is drawn at 89 premultiplied, which dims it.
void trading_post_tab(TradingPostState& state, look::Area& ui, const look::LookKit& kit, bool sample, Rect page) {
  begin_frame(state, sample);
  MarketStall& stall = *state.market;
  const ScreenRects rects = lay_out_screen(page);
  look::Painter p = ui.painter();
  if (auto panel = tp_art_texture(ui.ctx(), state.art, "tp-quiet-panel")) {
    const Rect body = rects.body;
    const float s = std::max(std::min(body.width() / std::max(float(panel->width), 1.0f),
                                      body.height() / std::max(float(panel->height), 1.0f)),
                             0.0f);
    p.image(panel, Rect::from_center_size(body.center(), {panel->width * s, panel->height * s}), {{0, 0}, {1, 1}},
            Color32::premultiplied(89, 89, 89, 89));
  }
  header(state, ui, kit, rects.head);
  look::steel_divider(kit, ui, rects.divider);
  // Any tab value other than the three named ones falls to shopping.
  switch (state.tab) {
    case kSelling:
      selling_tab(state, ui, kit, rects.body);
      break;
    case kCancelling:
      cancelling_tab(state, ui, kit, rects.body);
      break;
    case kLedger:
      ledger_tab(state, ui, kit, rects.body);
      break;
    default:
      shopping_tab(state, ui, kit, rects.body);
      break;
  }
  float buttons_right = rects.foot.min.x;
  const auto asked = tab_strip(state, ui, kit, rects.foot, buttons_right);
  // The notice runs from 16 pixels past the tab buttons to the page's bottom-right corner. It is
  // recorded with a Refused or Notice prefix so its kind can be read along with the text.
  if (stall.notice) {
    look::Painter np = ui.painter();
    const Rect line{{buttons_right + 16, rects.foot.min.y}, {page.max.x, page.max.y}};
    paint_cell_text(np, line, *stall.notice, body_font(), stall.notice_is_error ? colours::kRed : colours::kMuted, 2);
    ui.ctx().record_widget({ui.make_id("tp-notice"), look::WidgetRole::Label,
                            (stall.notice_is_error ? "Refused: " : "Notice: ") + *stall.notice, line, ui.enabled(),
                            false, false, false, 0});
  }
  // Applied after the body and strip are drawn, so both show the same tab this frame.
  if (asked) change_tab(state, *asked);
  save_settings_if_changed(state);
}

// The copy of the area is disabled and its opacity lowered by the style's disabled alpha. ImGui's
// disabled block also covers plain ImGui widgets drawn inside. The mark is taken before drawing
// and greying happens after, so exactly the screen's output turns grey.
GreyMark closed_screen(TradingPostState& state, look::Area& ui, const look::LookKit& kit, Rect page) {
  const GreyMark mark = begin_greying();
  look::Area scope = ui;
  scope.set_enabled(false);
  scope.set_opacity(ui.opacity() * ImGui::GetStyle().DisabledAlpha);
  ImGui::BeginDisabled();
  trading_post_tab(state, scope, kit, false, page);
  ImGui::EndDisabled();
  grey_since(mark);
  return mark;
}

void trading_post_page(TradingPostState& state, look::Area& ui, const look::LookKit& kit, PageDecision decision) {
  // The page fills the content region left from the current cursor.
  const ImVec2 at = ImGui::GetCursorScreenPos(), room = ImGui::GetContentRegionAvail();
  const Rect page = Rect::from_min_size(at, room);
  if (decision.open) {
    trading_post_tab(state, ui, kit, decision.sample, page);
    return;
  }
  closed_screen(state, ui, kit, page);
  // Painted after `closed_screen` has greyed its output, so the sign keeps its colours.
  paint_sign(ui, kit, page);
  if (page.contains(ImGui::GetIO().MousePos) && ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows))
    ImGui::SetTooltip("Not yet open");
  ui.ctx().record_widget({ui.make_id("tp-closed"), look::WidgetRole::Label, "Not yet open", page, false, false, false,
                          false, 0});
  // Returns the cursor to the page's start after the closed screen's drawing has moved it.
  ImGui::SetCursorScreenPos(at);
}

}  // namespace brusk::app::trading_post
