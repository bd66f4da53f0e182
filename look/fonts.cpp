#include "look/fonts.h"

#include <imgui_internal.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <span>
#include <vector>

#include "assets/embedded.h"
#include "look/emoji_face.h"
#include "brusk-basics/thread_heap.h"

namespace brusk::look {

FontId text_style(TextRole role) {
  switch (role) {
    case TextRole::Heading: return FontId::proportional(20);
    case TextRole::Body: return FontId::proportional(14);
    case TextRole::Monospace: return {14, FontFamily::Monospace};
    case TextRole::Button: return FontId::proportional(12);
    case TextRole::Small: return FontId::proportional(12);
  }
  return FontId::proportional(14);
}

namespace {

// Latin with its extensions, the combining accents (drawn over a letter
// that has no composed form with them), general punctuation, arrows, shapes
// and the symbols chat and buttons use (check marks, stars, music notes).
const ImWchar kWideRanges[] = {0x0020, 0x00FF, 0x0100, 0x017F, 0x0300, 0x036F, 0x2000, 0x206F, 0x20A0, 0x20CF, 0x2190, 0x21FF,
                               0x2500, 0x25FF, 0x2600, 0x27BF, 0xFFFD, 0xFFFD, 0};
// Symbols the text faces lack, taken from DejaVu Sans: ✕ ★ ✓ ✔ ▲ ▼. Emoji
// come from the emoji face (emoji_face.h).
const ImWchar kSymbolRanges[] = {0x25B2, 0x25B2, 0x25BC, 0x25BC, 0x2605, 0x2605, 0x2713, 0x2715, 0};
// Large sizes keep to Latin-1, the accents and punctuation so the atlas
// stays small.
const ImWchar kNarrowRanges[] = {0x0020, 0x00FF, 0x0300, 0x036F, 0x2010, 0x2027, 0x2190, 0x2193, 0x2713, 0x2714, 0xFFFD, 0xFFFD, 0};

ImFont* add_font(ImFontAtlas* atlas, std::string_view file, float pixels, bool merge, const ImWchar* ranges,
                 std::vector<std::span<const std::uint8_t>>& lent) {
  auto bytes = assets::find(file);
  if (!bytes) return nullptr;
  ImFontConfig cfg;
  // Handed over without a copy (the atlas copies a file it does not own, per
  // size): the file is embedded and lives as long as the program.
  // install_fonts takes it back once the glyphs are baked, so the atlas
  // never frees it.
  cfg.FontDataOwnedByAtlas = true;
  cfg.OversampleH = 2;
  cfg.OversampleV = 1;
  cfg.PixelSnapH = false;
  cfg.MergeMode = merge;
  std::snprintf(cfg.Name, sizeof cfg.Name, "%.*s %.0fpx", int(file.size()), file.data(), pixels);
  lent.push_back(*bytes);
  return atlas->AddFontFromMemoryTTF(const_cast<std::uint8_t*>(bytes->data()), int(bytes->size()), pixels, &cfg,
                                     ranges);
}

// The toolkit's per-font lookup tables run to the highest code point baked,
// and U+FFFD (the replacement character, which a face carrying it uses for
// every character it lacks) stretches them to 65,534 entries. A character
// past the end of the tables already resolves to the fallback glyph and its
// advance, so they end at the last glyph below the fallback: every glyph is
// found as before, and text measures and draws the same.
template <class T>
void cut_to(ImVector<T>& table, int size) {
  if (size >= table.Size) return;
  ImVector<T> cut;
  cut.resize(size);
  if (size > 0) std::memcpy(cut.Data, table.Data, std::size_t(size) * sizeof(T));
  table.swap(cut);
}

void shorten_lookup_tables(ImFont* font) {
  if (!font || !font->FallbackGlyph) return;
  const unsigned int fallback = font->FallbackGlyph->Codepoint;
  int end = 0;
  for (const ImFontGlyph& g : font->Glyphs)
    if (g.Codepoint != fallback) end = std::max(end, int(g.Codepoint) + 1);
  // The fallback glyph itself is found only through the fallback once the
  // tables end before it.
  if (int(fallback) < end) return;
  cut_to(font->IndexAdvanceX, end);
  cut_to(font->IndexLookup, end);
}

ImVec4 f4(Color32 c) { return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f}; }

void write_style() {
  using namespace palette;
  ImGuiStyle& s = ImGui::GetStyle();
  s = ImGuiStyle();
  // Opaque colours only: ImGui's own widgets then need no premultiplying.
  ImVec4* c = s.Colors;
  c[ImGuiCol_Text] = f4(kParchment);
  c[ImGuiCol_TextDisabled] = f4(kMuted);
  c[ImGuiCol_WindowBg] = f4(kNearBlack);
  c[ImGuiCol_ChildBg] = {0, 0, 0, 0};
  c[ImGuiCol_PopupBg] = f4(kNearBlack);
  c[ImGuiCol_Border] = f4(kBronze);
  c[ImGuiCol_BorderShadow] = {0, 0, 0, 0};
  c[ImGuiCol_FrameBg] = f4(kDarkBrown);
  c[ImGuiCol_FrameBgHovered] = f4(kWarmBrown);
  c[ImGuiCol_FrameBgActive] = f4(kPressedBrown);
  c[ImGuiCol_TitleBg] = f4(kNearBlack);
  c[ImGuiCol_TitleBgActive] = f4(kWarmBrown);
  c[ImGuiCol_TitleBgCollapsed] = f4(kNearBlack);
  c[ImGuiCol_MenuBarBg] = f4(kNearBlack);
  c[ImGuiCol_ScrollbarBg] = f4(kNearBlack);
  c[ImGuiCol_ScrollbarGrab] = f4(kDimBronze);
  c[ImGuiCol_ScrollbarGrabHovered] = f4(kBronze);
  c[ImGuiCol_ScrollbarGrabActive] = f4(kGold);
  c[ImGuiCol_CheckMark] = f4(kGold);
  c[ImGuiCol_SliderGrab] = f4(kGold);
  c[ImGuiCol_SliderGrabActive] = f4(kParchment);
  c[ImGuiCol_Button] = f4(kDarkBrown);
  c[ImGuiCol_ButtonHovered] = f4(kWarmBrown);
  c[ImGuiCol_ButtonActive] = f4(kPressedBrown);
  c[ImGuiCol_Header] = f4(kWarmBrown);
  c[ImGuiCol_HeaderHovered] = f4(kWarmBrown);
  c[ImGuiCol_HeaderActive] = f4(kPressedBrown);
  c[ImGuiCol_Separator] = f4(kDimBronze);
  c[ImGuiCol_SeparatorHovered] = f4(kGold);
  c[ImGuiCol_SeparatorActive] = f4(kGold);
  c[ImGuiCol_ResizeGrip] = f4(kDimBronze);
  c[ImGuiCol_ResizeGripHovered] = f4(kGold);
  c[ImGuiCol_ResizeGripActive] = f4(kGold);
  c[ImGuiCol_Tab] = f4(kDarkBrown);
  c[ImGuiCol_TabHovered] = f4(kWarmBrown);
  c[ImGuiCol_TabActive] = f4(kWarmBrown);
  c[ImGuiCol_TabUnfocused] = f4(kDarkBrown);
  c[ImGuiCol_TabUnfocusedActive] = f4(kDarkBrown);
  c[ImGuiCol_TextSelectedBg] = f4(kWarmBrown);
  c[ImGuiCol_NavHighlight] = f4(kGold);
  c[ImGuiCol_PlotLines] = f4(kGold);
  c[ImGuiCol_PlotHistogram] = f4(kGold);
  c[ImGuiCol_TableHeaderBg] = f4(kDarkBrown);
  c[ImGuiCol_TableBorderStrong] = f4(kBronze);
  c[ImGuiCol_TableBorderLight] = f4(kDimBronze);
  c[ImGuiCol_TableRowBg] = {0, 0, 0, 0};
  c[ImGuiCol_TableRowBgAlt] = f4(kDarkBrown);
  c[ImGuiCol_DragDropTarget] = f4(kGold);
  c[ImGuiCol_NavWindowingHighlight] = f4(kGold);
  c[ImGuiCol_NavWindowingDimBg] = {0, 0, 0, 0};
  c[ImGuiCol_ModalWindowDimBg] = {0, 0, 0, 0};
  // Rounded fills are anti-aliased with straight-alpha fringes; keeping
  // ImGui's own shapes square avoids them under premultiplied blending.
  s.WindowRounding = s.ChildRounding = s.FrameRounding = s.PopupRounding = 0;
  s.ScrollbarRounding = s.GrabRounding = s.TabRounding = 0;
  s.WindowBorderSize = 1;
  s.PopupBorderSize = 1;
  // Frames (check boxes, combo boxes, fields) are edged in bronze: their
  // fill is the same dark brown as the pages' own ground, on which an
  // unedged box would not show at all.
  s.FrameBorderSize = 1;
  s.ItemSpacing = {6, 4};
  s.FramePadding = {6, 4};
  s.WindowPadding = {6, 6};
  s.TouchExtraPadding = {0, 0};
  s.WindowMinSize = {12, 12};
  s.DisplaySafeAreaPadding = {3, 3};
}

}  // namespace

namespace {

// The emoji the labels use, rasterised from the emoji face once per baked
// size into rectangles of the atlas of their own; every family's font of
// that size draws them from there.
struct EmojiRect {
  std::size_t size_index;
  char32_t character;
  int rect;
  FaceGlyph glyph;
};

std::vector<EmojiRect> reserve_label_emoji(ImFontAtlas* atlas, float pixels_per_point) {
  std::vector<EmojiRect> out;
  for (std::size_t i = 0; i < std::size(kBakedSizes); ++i)
    for (const char32_t c : label_emoji()) {
      auto glyph = emoji_face_glyph(c, kBakedSizes[i] * pixels_per_point);
      if (!glyph || glyph->width == 0 || glyph->height == 0) continue;
      const int rect = atlas->AddCustomRectRegular(glyph->width, glyph->height);
      out.push_back({i, c, rect, std::move(*glyph)});
    }
  return out;
}

void place_label_emoji(ImFontAtlas* atlas, const std::vector<EmojiRect>& emoji, FontSet& set) {
  if (!atlas->TexPixelsAlpha8) return;
  for (const EmojiRect& e : emoji) {
    const ImFontAtlasCustomRect* r = atlas->GetCustomRectByIndex(e.rect);
    if (!r || !r->IsPacked()) continue;
    for (int y = 0; y < e.glyph.height; ++y)
      std::memcpy(atlas->TexPixelsAlpha8 + (r->Y + y) * atlas->TexWidth + r->X,
                  e.glyph.coverage.data() + std::size_t(y) * e.glyph.width, std::size_t(e.glyph.width));
    ImVec2 uv0, uv1;
    atlas->CalcCustomRectUV(r, &uv0, &uv1);
    for (std::size_t f = 0; f < set.families.size(); ++f) {
      if (f == std::size_t(FontFamily::Monospace)) continue;  // the proportional fonts themselves
      const auto& baked = set.families[f];
      if (e.size_index >= baked.size()) continue;
      const ImFont* font = baked[e.size_index].font;
      ImFontGlyph g{};
      g.Codepoint = e.character;
      g.Visible = 1;
      g.AdvanceX = e.glyph.advance;
      // On the font's own baseline, as the toolkit places its glyphs.
      const float base = std::round(font->Ascent);
      g.X0 = float(e.glyph.x0);
      g.Y0 = base + float(e.glyph.y0);
      g.X1 = g.X0 + float(e.glyph.width);
      g.Y1 = g.Y0 + float(e.glyph.height);
      g.U0 = uv0.x;
      g.V0 = uv0.y;
      g.U1 = uv1.x;
      g.V1 = uv1.y;
      set.extras[font].push_back({e.character, g});
    }
  }
}

// Bakes the families into `atlas` (cleared first); needs no toolkit context.
FontSet bake_into(ImFontAtlas* atlas, float pixels_per_point) {
  atlas->Clear();
  atlas->Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;
  FontSet fresh;
  fresh.pixels_per_point = pixels_per_point;
  std::vector<std::span<const std::uint8_t>> lent;
  auto family = [&](FontFamily f, std::string_view first, bool with_fallback) {
    for (float size : kBakedSizes) {
      const ImWchar* ranges = size <= 20 ? kWideRanges : kNarrowRanges;
      const float px = size * pixels_per_point;
      ImFont* font = add_font(atlas, first, px, false, ranges, lent);
      if (!font) font = add_font(atlas, kAtkinsonFile, px, false, ranges, lent);
      else if (with_fallback) add_font(atlas, kAtkinsonFile, px, true, ranges, lent);
      if (font) add_font(atlas, kSymbolsFile, px, true, kSymbolRanges, lent);
      if (!font) {
        ImFontConfig cfg;
        cfg.SizePixels = px;
        font = atlas->AddFontDefault(&cfg);
      }
      fresh.families[std::size_t(f)].push_back({size, font});
    }
  };
  family(FontFamily::Proportional, kAtkinsonFile, false);
  family(FontFamily::LtMuseum, kMuseumFile, true);
  family(FontFamily::AlegreyaSans, kAlegreyaFile, true);
  fresh.families[std::size_t(FontFamily::Monospace)] = fresh.families[std::size_t(FontFamily::Proportional)];
  const std::vector<EmojiRect> emoji = reserve_label_emoji(atlas, pixels_per_point);
  atlas->Build();
  place_label_emoji(atlas, emoji, fresh);
  for (ImFont* font : atlas->Fonts) shorten_lookup_tables(font);
  // The glyphs are baked: the atlas lets go of the embedded files it was
  // lent, which it would otherwise free when it is cleared. (Its built-in
  // face, the last resort, is its own and stays its own.)
  for (ImFontConfig& cfg : atlas->ConfigData) {
    if (std::none_of(lent.begin(), lent.end(), [&](const auto& file) { return file.data() == cfg.FontData; }))
      continue;
    cfg.FontData = nullptr;
    cfg.FontDataSize = 0;
  }
  // Nor does the program need the files' pages until it bakes again.
  for (const auto& file : lent) assets::release(file);
  if (const auto face_bytes = assets::find(kEmojiFaceFile)) assets::release(*face_bytes);
  return fresh;
}

void use_fonts(UiContext& ctx, FontSet fresh) {
  // Body text is ImGui's default font (the text edit uses it), scaled back
  // from the baked pixels to points.
  ImFont* body = fresh.pick(text_style(TextRole::Body)).first;
  ImGui::GetIO().FontDefault = body;
  ImGui::GetIO().FontGlobalScale = 1.0f / fresh.pixels_per_point;
  // Each installed bake has a number of its own, which the texts laid out
  // with it are kept under.
  static std::atomic<std::uint64_t> bakes{0};
  fresh.bake = ++bakes;
  ctx.fonts() = std::move(fresh);
  ctx.fonts_changed();
}

}  // namespace

void install_fonts(UiContext& ctx, float pixels_per_point) {
  ImGui::SetCurrentContext(ctx.imgui());
  write_style();
  FontSet& set = ctx.fonts();
  if (!set.empty() && set.pixels_per_point == pixels_per_point) return;
  use_fonts(ctx, bake_into(ImGui::GetIO().Fonts, pixels_per_point));
}

BakedFonts bake_fonts(float pixels_per_point) {
  BakedFonts baked;
  baked.atlas = std::make_unique<ImFontAtlas>();
  baked.set = bake_into(baked.atlas.get(), pixels_per_point);
  // Baking on a worker leaves its heap megabytes of freed packing and
  // rasterising buffers beside the tables: they go back.
  basics::give_back_thread_heap();
  return baked;
}

void install_baked_fonts(UiContext& ctx, FontSet set) {
  ImGui::SetCurrentContext(ctx.imgui());
  write_style();
  use_fonts(ctx, std::move(set));
}

GalleyPtr spaced_caps_text(UiContext& ctx, std::string_view text, FontFamily family, float size, Color32 colour) {
  return layout_text(ctx, text, FontId{size, family}, colour, 0.14f * size);
}

Rect paint_text_centered(Painter& painter, float cx, float cy, std::string_view text, FontId font, Color32 colour) {
  auto g = layout_text(painter.ctx(), text, font, colour);
  Rect r = Rect::from_center_size({cx, cy}, g->size);
  if (!text.empty()) painter.galley(r.min, *g);
  return r;
}

PreparedStatusLine prepare_status_line(UiContext& ctx, std::string text, std::uint8_t state, float scale) {
  Color32 colour = state == 1 ? palette::kAlarmRed : palette::kMuted;
  return {layout_text(ctx, text, FontId::alegreya(12 * scale), colour), scale, state};
}

Rect paint_status_line(const PreparedStatusLine& line, Painter& painter, float left_x, float centre_y) {
  const float s = line.scale;
  Color32 dot = line.state == 0 ? palette::kGreen : line.state == 1 ? palette::kAlarmRed : palette::kGold;
  painter.circle_filled({left_x + 4 * s, centre_y}, 4 * s, dot);
  const float w = line.galley ? line.galley->size.x : 0;
  const float h = line.galley ? line.galley->size.y : 0;
  if (line.galley && !line.galley->empty()) {
    painter.galley({left_x + 8 * s + 6 * s, centre_y - h / 2}, *line.galley,
                   line.state == 1 ? palette::kAlarmRed : palette::kMuted);
  }
  const float H = std::max(h, 8 * s);
  return {{left_x, centre_y - H / 2}, {left_x + w + 14 * s, centre_y + H / 2}};
}

}  // namespace brusk::look
