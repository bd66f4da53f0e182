/*
 * Loads the How to Play catalog from the game folder and draws its page list and the selected page
 * with ImGui. Pictures load once per folder and path, first under the menu folder name and then as
 * PNG, and failures are cached as null. Page text takes a light markup: "! " for a warning, ** to
 * toggle gold, and [..] for key boxes. styled_label word-wraps that markup and paints it.
 * load_how_to_play must run before drawing: it swaps the catalog, clears the picture cache and
 * clamps the selected page. Boxes whose size depends on their content remember last frame's size
 * in ImGui state storage and ask for one more frame when it changes.
 */
#include "shell/how_to_page.h"

#include <imgui_internal.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>

#include "brusk-news/content_art.h"
#include "brusk-news/game_files.h"
#include "look/fonts.h"
#include "look/frames.h"
#include "look/textures.h"
#include "look/widgets.h"
#include "shell/ui_util.h"

namespace brusk::shell {

using look::Color32;
using look::FontId;
namespace palette = look::palette;

namespace {

// Upper limit on the bytes read for any one picture file.
constexpr std::size_t kPictureCap = 16 * 1024 * 1024;

const Color32 kKeyGround = Color32::rgb(28, 27, 26);
const Color32 kBorder = palette::kDimBronze;  // (128, 99, 48)

std::string upper_case(std::string_view text) {
  // The few group names, upper-cased once rather than through the case
  // mapper every frame.
  thread_local std::map<std::string, std::string, std::less<>> known;
  // Each thread has its own cache; past 256 entries it is emptied whole instead of trimmed, so
  // memory stays bounded.
  if (auto found = known.find(text); found != known.end()) return found->second;
  if (known.size() > 256) known.clear();
  std::string out;
  // Upper-cases with the root locale, e.g. "Combat" becomes "COMBAT".
  icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())))
      .toUpper(icu::Locale::getRoot())
      .toUTF8String(out);
  known.emplace(std::string(text), out);
  return out;
}

// The toolkit's standard height of an interactive item.
float interactive_height() { return ImGui::GetFrameHeight(); }

// A box with a fill, a 1-point border and inner margins around what `draw`
// puts in it. The box is painted first at the size its content had last
// frame (a change asks for one more frame), so boxes may nest.
void framed_box(look::Area& ui, std::string_view id, Color32 fill, Color32 border, float rounding, ImVec2 margin_lr,
                ImVec2 margin_tb, std::optional<float> full_width, const std::function<void()>& draw) {
  // The box's width is stored under `key` and its height under `key + 1`, both 0 until the first
  // frame measures them.
  ImGuiStorage* store = ImGui::GetStateStorage();
  const ImGuiID key = ImGui::GetID(id.data(), id.data() + id.size());
  const ImVec2 last{store->GetFloat(key, 0), store->GetFloat(key + 1, 0)};
  const ImVec2 start = ImGui::GetCursorScreenPos();
  look::Painter p = ui.painter();
  const float lr = margin_lr.x + margin_lr.y, tb = margin_tb.x + margin_tb.y;
  // With `full_width` the box spans it; otherwise it is last frame's content width plus the
  // margins.
  const Rect box = Rect::from_min_size(start, {(full_width ? *full_width - lr : last.x) + lr, last.y + tb});
  // On the first frame no size is known, so only the content is drawn and the box appears a frame
  // later.
  if (last.y > 0) {
    p.rect_filled(box, rounding, fill);
    p.rect_stroke(box.shrink(0.5f), rounding, 1, border);
  }
  ImGui::SetCursorScreenPos({start.x + margin_lr.x, start.y + margin_tb.x});
  ImGui::BeginGroup();
  if (full_width) ImGui::Dummy({std::max(*full_width - lr, 0.0f), 0});
  draw();
  ImGui::EndGroup();
  const ImVec2 size = ImGui::GetItemRectSize();
  // A change beyond 0.01 points is stored and asks for another frame, so a box settles one frame
  // after its content changes.
  if (std::abs(size.x - last.x) > 0.01f || std::abs(size.y - last.y) > 0.01f) {
    store->SetFloat(key, size.x);
    store->SetFloat(key + 1, size.y);
    ui.ctx().request_repaint();
  }
  // The cursor goes back to the start so the dummy below reserves the whole box, margins included,
  // as one item.
  ImGui::SetCursorScreenPos(start);
  // Example: full width 400 with 12-point side margins gives content of at least 376 and a
  // reserved width of 400.
  ImGui::Dummy({(full_width ? std::max(*full_width - lr, size.x) : size.x) + lr, size.y + tb});
}

// A picture fitted into a box and reserved at the cursor.
void fitted_image(look::Area& ui, const look::Texture& texture, float box_w, float box_h, std::string_view id) {
  // `texture` must not be null; every caller checks it first.
  const ImVec2 size = fit_in_box(texture->size(), box_w, box_h);
  const look::Response r = ui.allocate(size, look::Sense::Hover, ui.make_id(id));
  ui.painter().image(texture, r.rect, {{0, 0}, {1, 1}}, Color32::rgb(255, 255, 255));
}

// This changes the live style. Page drawing pushes the current spacing first so the pop undoes
// this.
void spacing_y(float y) { ImGui::GetStyle().ItemSpacing.y = y; }

// Vertical room as the toolkit's own space: the item spacing around it stays.
void space(float points) {
  // Moves the cursor without adding an item.
  ImGui::SetCursorPosY(ImGui::GetCursorPosY() + points);
}

void divider_strip(look::Area& ui, const look::LookKit& kit, std::string_view id) {
  // A full-width strip 18 points tall.
  const look::Response r =
      ui.allocate({std::max(ui.available_width(), 0.0f), 18}, look::Sense::Hover, ui.make_id(id));
  look::steel_divider(kit, ui, r.rect);
}

// ---------------------------------------------------------------- pieces

void draw_how_to_bullet(look::Area& ui, std::string_view text) {
  // A 10 by 18 slot holds a diamond reaching 3 points from its centre; the text wraps in the width
  // left on the line.
  const look::Response slot = ui.allocate({10, 18}, look::Sense::Hover, ui.make_id("bullet"));
  const ImVec2 c = slot.rect.center();
  ui.painter().convex_polygon({{c.x, c.y - 3}, {c.x + 3, c.y}, {c.x, c.y + 3}, {c.x - 3, c.y}}, palette::kBronze);
  ImGui::SameLine();
  const float width = std::max(ui.available_width(), 1.0f);
  styled_label(ui, how_to_markup_job(text, FontId::proportional(14)), width);
}

void draw_key_cap(look::Area& ui, std::string_view word, std::string_view id) {
  // Margins 6 at the sides and 1 above and below, with no fixed width, so the cap hugs its word.
  framed_box(ui, id, kKeyGround, kBorder, 3, {6, 6}, {1, 1}, std::nullopt,
             [&] { label(ui, word, FontId::proportional(12), palette::kGold); });
}

void draw_how_to_key_cell(look::Area& ui, const htp::HowToPair& pair) {
  CentredRow row(ui.ctx(), "key-cell", 3, interactive_height());
  int n = 0;
  for (const std::string& piece : how_to_key_pieces(pair.first)) {
    // Each cap gets its own id, so each framed box keeps its own remembered size.
    const std::string id = "cap" + std::to_string(n++);
    // A piece that is just "-" becomes a muted separator label, not a key cap.
    if (piece == "-") row.item([&] { label(ui, "\xE2\x80\x93", FontId::proportional(12), palette::kMuted); });
    else row.item([&] { draw_key_cap(ui, piece, id); });
  }
  row.item([&] { ImGui::Dummy({1, 1}); });  // 4 points before the action
  row.item([&] { label(ui, pair.second, FontId::proportional(14), palette::kParchment); });
}

void draw_how_to_key_rows(const htp::HowToSection& section, look::Area& ui) {
  for (std::size_t i = 0; i < section.keys.size(); ++i) {
    // Four keys per table row: 6 keys fill one row of 4 and a second row of 2.
    if (i % 4 == 0) ImGui::TableNextRow();
    ImGui::TableSetColumnIndex(int(i % 4));
    ImGui::PushID(int(i));
    draw_how_to_key_cell(ui, section.keys[i]);
    ImGui::PopID();
  }
}

void draw_how_to_key_grid(const htp::HowToSection& section, look::Area& ui) {
  // The heading is part of the table id, so sections with different headings don't share table
  // state.
  const std::string id = "howto-keys" + section.heading;
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, {9, 3});
  if (ImGui::BeginTable(id.c_str(), 4, ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_NoPadOuterX)) {
    draw_how_to_key_rows(section, ui);
    ImGui::EndTable();
  }
  ImGui::PopStyleVar();
}

void draw_how_to_picture_tile(look::Area& ui, const look::Texture& texture, const htp::HowToPicture& picture) {
  ImGui::BeginGroup();
  // A 56-point square tile; a missing picture shows as a dark brown square with its label.
  const look::Response r = ui.allocate({56, 56}, look::Sense::Hover, ui.make_id("tile"));
  look::Painter p = ui.painter();
  if (texture) {
    p.image(texture, r.rect, {{0, 0}, {1, 1}}, Color32::rgb(255, 255, 255));
    p.rect_stroke(r.rect.shrink(0.5f), 0, 1, kBorder);
  } else {
    p.rect_filled(r.rect, 0, palette::kDarkBrown);
  }
  label(ui, picture.label, FontId::proportional(12), palette::kMuted);
  ImGui::EndGroup();
}

void draw_how_to_pictures(const htp::HowToSection& section, HowToPageState& state, look::Area& ui) {
  CentredRow row(ui.ctx(), "pictures", 12, interactive_height());
  for (std::size_t i = 0; i < section.pictures.size(); ++i) {
    // The texture is looked up before the id push, so the cache key doesn't depend on the id
    // stack.
    const look::Texture texture = how_to_picture(state, ui.ctx(), section.pictures[i].file);
    ImGui::PushID(int(i));
    row.item([&] { draw_how_to_picture_tile(ui, texture, section.pictures[i]); });
    ImGui::PopID();
  }
}

void draw_how_to_heading_row(look::Area& ui, const look::Texture& icon, const htp::HowToSection& section) {
  // The heading icon is fitted within 22 points, then the heading text wraps in what remains.
  CentredRow row(ui.ctx(), "heading-row", ImGui::GetStyle().ItemSpacing.x, interactive_height());
  if (icon) row.item([&] { fitted_image(ui, icon, 22, 22, "heading-icon"); });
  row.item([&] { styled_label(ui, how_to_markup_job(section.heading, FontId::museum(17)), std::max(ui.available_width(), 1.0f)); });
}

void draw_how_to_section(HowToPageState& state, look::Area& ui, const htp::HowToSection& section) {
  const look::Texture icon = how_to_picture(state, ui.ctx(), section.icon);
  draw_how_to_heading_row(ui, icon, section);
  // This spacing lasts until the page's style pop, so it also applies to the rows that follow.
  spacing_y(4);
  for (std::size_t i = 0; i < section.bullets.size(); ++i) {
    ImGui::PushID(int(i));
    draw_how_to_bullet(ui, section.bullets[i]);
    ImGui::PopID();
  }
  if (!section.keys.empty()) draw_how_to_key_grid(section, ui);
  if (!section.pictures.empty()) draw_how_to_pictures(section, state, ui);
}

void draw_how_to_title_column(look::Area& ui, float width, std::string_view group_name, const htp::HowToPage& page) {
  ImGui::BeginGroup();
  ImGui::Dummy({width, 0});
  // Group names are upper-cased and drawn muted with 1.5 extra letter spacing.
  auto caps = look::layout_text(ui.ctx(), upper_case(group_name), FontId::proportional(11), palette::kMuted, 1.5f);
  const look::Response r = ui.allocate(caps->size, look::Sense::Hover, ui.make_id("group-name"));
  ui.painter().galley(r.rect.min, *caps);
  // A page without a title shows its tab name.
  wrapped_label(ui, page.title.empty() ? page.tab : page.title, FontId::museum(26), palette::kGold, width);
  styled_label(ui, how_to_markup_job(page.lead, FontId::proportional(15)), width);
  ImGui::EndGroup();
}

void draw_how_to_prompt(look::Area& ui, const look::Texture& emblem, const htp::HowToPrompt& prompt) {
  constexpr float kWidth = 216;
  ImGui::BeginGroup();
  const float left = ImGui::GetCursorScreenPos().x;
  // Centres an item of width w in the 216-point column: w=100 shifts it 58 right, and wider items
  // start at the left edge.
  auto centred = [&](float w) { ImGui::SetCursorScreenPos({left + std::max((kWidth - w) / 2, 0.0f), ImGui::GetCursorScreenPos().y}); };
  ImGui::Dummy({kWidth, 0});
  if (emblem) {
    // The emblem is fitted within 40 points, and its fitted width centres it.
    centred(fit_in_box(emblem->size(), 40, 40).x);
    fitted_image(ui, emblem, 40, 40, "emblem");
  }
  auto title = look::layout_text(ui.ctx(), prompt.title, FontId::museum(16), palette::kGold);
  centred(title->size.x);
  label(ui, prompt.title, FontId::museum(16), palette::kGold);
  auto line = look::layout_text(ui.ctx(), prompt.line, FontId::proportional(12), palette::kMuted);
  centred(line->size.x);
  label(ui, prompt.line, FontId::proportional(12), palette::kMuted);
  // The buttons' row, as wide as the column, its buttons centred.
  ImGuiStorage* store = ImGui::GetStateStorage();
  const ImGuiID key = ImGui::GetID("prompt-buttons-width");
  // The buttons are centred at the row width measured last frame (0 at first). Example: a 150-wide
  // row shifts 33 right.
  centred(store->GetFloat(key, 0));
  const float row_left = ImGui::GetCursorScreenPos().x;
  float right = row_left;
  {
    CentredRow row(ui.ctx(), "prompt-buttons", ImGui::GetStyle().ItemSpacing.x, interactive_height());
    for (std::size_t i = 0; i < prompt.buttons.size(); ++i) {
      ImGui::PushID(int(i));
      row.item([&] {
        framed_box(ui, "key-button", Color32::rgb(18, 17, 16), Color32::rgb(77, 73, 67), 0, {8, 8}, {4, 4},
                   std::nullopt, [&] {
                     label(ui, prompt.buttons[i].first, FontId::proportional(12), palette::kParchment);
                     ImGui::SameLine();
                     label(ui, prompt.buttons[i].second, FontId::proportional(12), palette::kGold);
                   });
        // `right` ends as the right edge of the last button drawn.
        right = ImGui::GetItemRectMax().x;
      });
      ImGui::PopID();
    }
  }
  // A new row width is stored and asks for another frame, the same way framed boxes settle.
  if (std::abs(store->GetFloat(key, 0) - (right - row_left)) > 0.01f) {
    store->SetFloat(key, right - row_left);
    ui.ctx().request_repaint();
  }
  ImGui::EndGroup();
}

void draw_how_to_top_row(look::Area& ui, const htp::HowToPage& page, std::string_view group_name, bool has_top,
                         float available, HowToPageState& state, const look::LookKit& kit) {
  // The title column leaves room for the picture or prompt beside it.
  const float column = how_to_title_column_width(available, has_top);
  draw_how_to_title_column(ui, column, group_name, page);
  if (page.picture) {
    const look::Texture texture = how_to_picture(state, ui.ctx(), page.picture->file);
    ImGui::SameLine();
    // The top picture always takes a 236 by 133 slot, even while its texture is missing.
    const look::Response r = ui.allocate({236, 133}, look::Sense::Hover, ui.make_id("top-picture"));
    look::Painter p = ui.painter();
    look::paint_picture_panel(kit, p, r.rect, texture, 0.5f, 0.4f, false, nullptr, 0);
  } else if (page.prompt) {
    const look::Texture emblem = how_to_picture(state, ui.ctx(), page.prompt->emblem);
    ImGui::SameLine();
    framed_box(ui, "prompt-box", palette::kNearBlack, palette::kBronze, 0, {10, 10}, {8, 8}, std::nullopt,
               [&] { draw_how_to_prompt(ui, emblem, *page.prompt); });
  }
}

void draw_how_to_callout(look::Area& ui, const look::Texture& icon, const htp::HowToCallout& callout) {
  const float width = std::max(ui.available_width(), 1.0f);
  if (icon) {
    fitted_image(ui, icon, 38, 38, "callout-icon");
    ImGui::SameLine();
  }
  ImGui::BeginGroup();
  // The text wraps beside the 38-point icon and its gap; without an icon it gets the full width.
  const float text_width = std::max(width - (icon ? 38 + ImGui::GetStyle().ItemSpacing.x : 0.0f), 1.0f);
  label(ui, callout.title, FontId::museum(16), palette::kGold);
  styled_label(ui, how_to_markup_job(callout.text, FontId::proportional(14)), text_width);
  ImGui::EndGroup();
}

// A run of text laid out once, in its own colour: measured and painted
// from the same layout.
struct Token {
  // Laid out once, then used both to measure and to paint.
  look::GalleyPtr galley;
  RunKind kind;
  // True for a run of spaces, which can be skipped at a line start and is never painted.
  bool space;
  float width;
};

}  // namespace

// ---------------------------------------------------------------- loading and pictures

void load_how_to_play(HowToPageState& state, const std::optional<std::filesystem::path>& game_folder) {
  // The catalog text stays empty when there is no folder or no content path, and
  // choose_how_to_play decides from that.
  std::optional<std::string> text;
  if (game_folder) {
    if (auto path = news::join_content_path(*game_folder, htp::kHowToPlayCatalogName))
      text = news::read_text_file(*path, htp::kHowToPlayFileCap);
  }
  state.catalog = htp::choose_how_to_play(text);
  state.catalog_folder = game_folder;
  // The cache is keyed by folder, and it is cleared so pictures from an earlier catalog don't
  // linger.
  state.picture_cache.clear();
  const std::size_t count = htp::how_to_page_count(state.catalog);
  // Keeps the selection in range: page 9 of 5 becomes 4, and an empty catalog gives 0.
  state.selected_page = count == 0 ? 0 : std::min(state.selected_page, count - 1);
}

// "icons/sword.tga" becomes "BruskMenu\icons\sword.tga".
std::string how_to_picture_name(std::string_view path) {
  std::string name = "BruskMenu\\";
  for (char c : path) name += c == '/' ? '\\' : c;
  return name;
}

std::optional<std::string> how_to_fallback_name(std::string_view path) {
  const std::string name = how_to_picture_name(path);
  // The last dot's extension is swapped: "...\sword.tga" becomes "...\sword.png"; a name with no
  // dot has no fallback.
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return std::nullopt;
  return name.substr(0, dot) + ".png";
}

std::string how_to_texture_name(std::string_view path) { return "howto-" + std::string(path); }

void release_how_to_pictures(HowToPageState& state) {
  // Only loaded textures are dropped; null entries stay, so failed paths are not tried again.
  std::erase_if(state.picture_cache, [](const auto& entry) { return entry.second != nullptr; });
}

look::Texture how_to_picture(HowToPageState& state, look::UiContext& ctx, std::string_view path) {
  // An empty path gives null and is never cached.
  if (path.empty()) return nullptr;
  if (auto found = state.picture_cache.find(HowToPictureKey{state.catalog_folder, path}); found != state.picture_cache.end())
    return found->second;
  auto key = std::make_pair(state.catalog_folder, std::string(path));
  look::Texture texture;
  if (state.catalog_folder) {
    auto bytes = news::load_content_art(*state.catalog_folder, how_to_picture_name(path), kPictureCap);
    if (!bytes) {
      // The PNG name is tried only when the primary name yields no bytes.
      if (auto fallback = how_to_fallback_name(path))
        bytes = news::load_content_art(*state.catalog_folder, *fallback, kPictureCap);
    }
    if (bytes) {
      const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
      // Bytes starting with the PNG signature decode as PNG, and all others as TGA.
      const bool png = data.size() >= 4 && data[0] == 0x89 && data[1] == 'P' && data[2] == 'N' && data[3] == 'G';
      texture = png ? look::texture_from_png(ctx, how_to_texture_name(path), data)
                    : look::texture_from_tga(ctx, how_to_texture_name(path), data);
    }
  }
  // A failed load is cached as null, just as a loaded texture is.
  state.picture_cache.emplace(std::move(key), texture);
  return texture;
}

// ---------------------------------------------------------------- markup

StyledText how_to_markup_job(std::string_view whole, FontId font) {
  // The text is cut as every shown text is, and a leading "! " marks the whole label as a warning.
  const look::ShownText shown(whole);
  std::string_view text = shown.view();
  StyledText out;
  out.font = font;
  if (text.starts_with("! ")) {
    out.warning = true;
    text.remove_prefix(2);
  }
  // A piece of the same kind as the last run joins that run, so a plain sentence stays one run.
  auto add = [&](std::string_view piece, RunKind kind) {
    if (!out.runs.empty() && out.runs.back().kind == kind) out.runs.back().text += piece;
    else out.runs.push_back({std::string(piece), kind});
  };
  bool gold = false;
  std::size_t i = 0;
  while (i < text.size()) {
    // Each ** toggles gold; an unmatched one leaves the rest of the text gold.
    if (text.compare(i, 2, "**") == 0) {
      gold = !gold;
      i += 2;
      continue;
    }
    // Brackets open a key only outside gold text; a [ with no closing ] is kept as plain text.
    if (text[i] == '[' && !gold) {
      const std::size_t close = text.find(']', i + 1);
      if (close != std::string_view::npos) {
        // Back-to-back keys join one box; a key after other text starts its own.
        const std::string_view key = text.substr(i + 1, close - i - 1);
        // "[A][B]" gives a single Key run "AB"; "[A] then [B]" gives two keys.
        if (!out.runs.empty() && out.runs.back().kind == RunKind::Key) out.runs.back().text += key;
        else out.runs.push_back({std::string(key), RunKind::Key});
        i = close + 1;
        continue;
      }
    }
    // One whole UTF-8 character.
    std::size_t n = 1;
    const auto b = std::uint8_t(text[i]);
    // The lead byte gives the length of the UTF-8 character; stray continuation bytes count as 1.
    if (b >= 0xF0) n = 4;
    else if (b >= 0xE0) n = 3;
    else if (b >= 0xC0) n = 2;
    // A character cut short at the end is kept with only the bytes there are.
    n = std::min(n, text.size() - i);
    add(text.substr(i, n), gold ? RunKind::Gold : RunKind::Plain);
    i += n;
  }
  return out;
}

look::Response styled_label(look::Area& ui, const StyledText& styled, float width) {
  const look::UiContext& ctx = ui.ctx();
  // Plain text is red in a warning and parchment otherwise; gold and key runs are always gold.
  const Color32 plain = styled.warning ? palette::kAlarmRed : palette::kParchment;
  const auto token = [&](std::string_view t, RunKind kind, bool space) {
    auto g = look::layout_text(ctx, t, styled.font, kind == RunKind::Plain ? plain : palette::kGold);
    const float width = g->size.x;
    return Token{std::move(g), kind, space, width};
  };
  // Words and spaces; a key box never breaks inside.
  std::vector<Token> tokens;
  // A key becomes one token; other runs split into alternating word and space tokens, e.g. "go
  // now" gives "go", "  ", "now".
  for (const StyledRun& run : styled.runs) {
    if (run.kind == RunKind::Key) {
      tokens.push_back(token(run.text, run.kind, false));
      continue;
    }
    const std::string_view text = run.text;
    std::size_t i = 0;
    while (i < text.size()) {
      const bool sp = text[i] == ' ';
      std::size_t j = i;
      while (j < text.size() && (text[j] == ' ') == sp) ++j;
      tokens.push_back(token(text.substr(i, j - i), run.kind, sp));
      i = j;
    }
  }
  // Every line uses the height of a laid-out space in this font.
  const float line_h = look::layout_text(ctx, " ", styled.font, plain)->size.y;
  struct Placed {
    const Token* token;
    ImVec2 at;
  };
  std::vector<Placed> placed;
  float x = 0, y = 0, widest = 0;
  for (const Token& t : tokens) {
    // A word wraps only when it would overflow a line that already has something on it, so a word
    // wider than the width sits alone and overflows.
    if (x > 0 && !t.space && x + t.width > width) {
      x = 0;
      y += line_h;
    }
    if (t.space && x == 0 && y > 0) continue;  // no space at the start of a wrapped line
    placed.push_back({&t, {x, y}});
    x += t.width;
    widest = std::max(widest, x);
  }
  // Empty text still takes one line's height.
  const ImVec2 size{std::max(widest, 0.0f), tokens.empty() ? line_h : y + line_h};
  const look::Response r = ui.allocate(size, look::Sense::Hover, ui.make_id("styled-label"));
  // Nothing is painted when the label is off screen, but its space is still reserved.
  if (!r.visible) return r;
  look::Painter p = ui.painter();
  for (const Placed& pl : placed) {
    const ImVec2 pos{r.rect.min.x + pl.at.x, r.rect.min.y + pl.at.y};
    // Tokens outside the clip are skipped; key tokens get their dark ground before the text is
    // drawn.
    if (!p.is_visible(Rect::from_min_size(pos, {pl.token->width, line_h}))) continue;
    if (pl.token->kind == RunKind::Key) p.rect_filled(Rect::from_min_size(pos, {pl.token->width, line_h}), 0, kKeyGround);
    if (!pl.token->space) p.galley(pos, *pl.token->galley);
  }
  return r;
}

// ---------------------------------------------------------------- layout

std::vector<SectionRow> how_to_section_rows(const std::vector<htp::HowToSection>& sections) {
  // Example: narrow A, narrow B, wide C, narrow D become rows {A, B}, {C} and {D}.
  std::vector<SectionRow> rows;
  bool drawn = false;
  std::size_t i = 0;
  while (i < sections.size()) {
    SectionRow row;
    row.first = i;
    // A divider never opens the first row, and it goes only before a wide section without
    // pictures.
    row.divider = drawn && sections[i].wide && sections[i].pictures.empty();
    // A section sits alone when it is wide, is last, or is followed by a wide one; otherwise it
    // pairs with the next.
    const bool alone = sections[i].wide || i + 1 == sections.size() || sections[i + 1].wide;
    row.count = alone ? 1 : 2;
    rows.push_back(row);
    i += row.count;
    drawn = true;
  }
  return rows;
}

float how_to_title_column_width(float available, bool has_picture_or_prompt) {
  // Room is kept for a 254-point picture or prompt: 800 gives 546, and the column never drops
  // below 160.
  return has_picture_or_prompt ? std::max(available - 254, 160.0f) : available;
}

std::vector<std::string> how_to_key_pieces(std::string_view whole) {
  // Each piece is a box of its own: cut first, as every shown text is.
  const look::ShownText shown(whole);
  const std::string_view caption = shown.view();
  std::vector<std::string> pieces;
  std::size_t i = 0;
  // The loop runs through the end of the text so the last piece is kept; double spaces leave no
  // empty pieces.
  while (i <= caption.size()) {
    std::size_t j = caption.find(' ', i);
    if (j == std::string_view::npos) j = caption.size();
    if (j > i) pieces.emplace_back(caption.substr(i, j - i));
    i = j + 1;
  }
  return pieces;
}

ImVec2 fit_in_box(ImVec2 picture, float box_w, float box_h) {
  // A zero, negative or NaN picture size fills the whole box.
  if (!(picture.x > 0) || !(picture.y > 0)) return {box_w, box_h};
  // Keeps the aspect: 200 by 100 in a 40 by 40 box gives 40 by 20.
  const float scale = std::min(box_w / picture.x, box_h / picture.y);
  return {picture.x * scale, picture.y * scale};
}

std::vector<HowToListGroup> how_to_list_groups(const htp::HowToPlay& catalog) {
  std::vector<HowToListGroup> out;
  for (const auto& g : catalog.groups) {
    HowToListGroup group{g.name, {}};
    for (const auto& p : g.pages) group.pages.emplace_back(p.tab, p.icon);
    out.push_back(std::move(group));
  }
  return out;
}

// ---------------------------------------------------------------- drawing

void draw_how_to_page_list(look::Area& ui, const std::vector<HowToListGroup>& groups, HowToPageState& state,
                           const look::LookKit& kit) {
  // Pushing the current spacing lets spacing_y change it freely for the list and have the pop
  // restore it.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImGui::GetStyle().ItemSpacing);
  spacing_y(5);
  // Pages are numbered in order across all groups; `selected_page` uses this flat index.
  std::size_t number = 0;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    ImGui::PushID(int(g));
    space(6);
    auto caps = look::layout_text(ui.ctx(), upper_case(groups[g].name), FontId::proportional(11), palette::kMuted, 1.5f);
    const look::Response r = ui.allocate(caps->size, look::Sense::Hover, ui.make_id("group"));
    ui.painter().galley(r.rect.min, *caps);
    for (const auto& [tab, icon_path] : groups[g].pages) {
      const look::Texture icon = how_to_picture(state, ui.ctx(), icon_path);
      ImGui::PushID(int(number));
      // The kit's button stretched over its 212 x 30 slot.
      const FontId font = FontId::proportional(12);
      const float text_w = look::layout_text(ui.ctx(), tab, font, palette::kGold)->size.x;
      // Icon room is 21 points beside a tab name and 16 for an icon alone.
      const float icon_room = icon ? (tab.empty() ? 16.0f : 21.0f) : 0.0f;
      // Centres the label in the 212-point slot: 100-point text with an icon gives (212 - 100 - 21
      // - 7) / 2 = 42.
      const float pad_x = std::max((212 - text_w - icon_room - 7) / 2, 0.0f);
      const bool selected = number == state.selected_page;
      const look::Response b = look::kit_button(ui, kit, tab, icon, 16, font, 30, pad_x, 7, selected, false, true);
      // Clicking the page already selected changes nothing and doesn't set `page_changed`.
      if (b.clicked && !selected) {
        state.selected_page = number;
        state.page_changed = true;
      }
      ImGui::PopID();
      ++number;
    }
    ImGui::PopID();
  }
  ImGui::PopStyleVar();
}

void how_to_play_page(HowToPageState& state, const look::LookKit& kit, std::string_view group_name,
                      const htp::HowToPage& page, look::Area& ui) {
  const float available = std::max(ui.available_width(), 0.0f);
  // A picture wins over a prompt when a page has both.
  const bool has_top = page.picture || page.prompt;
  ImGui::PushID("how-to-page");
  // Spacing set inside the page lasts for the rest of the page, not beyond.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImGui::GetStyle().ItemSpacing);
  draw_how_to_top_row(ui, page, group_name, has_top, available, state, kit);
  space(6);
  divider_strip(ui, kit, "top-divider");
  space(4);
  const float spacing_x = ImGui::GetStyle().ItemSpacing.x;
  for (const SectionRow& row : how_to_section_rows(page.sections)) {
    ImGui::PushID(int(row.first));
    if (row.divider) {
      space(4);
      divider_strip(ui, kit, "section-divider");
      space(4);
    }
    if (row.count == 1) {
      draw_how_to_section(state, ui, page.sections[row.first]);
    } else {
      // The toolkit's even split: two columns, the item spacing between them.
      ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, {spacing_x / 2, 0});
      if (ImGui::BeginTable("columns", 2, ImGuiTableFlags_SizingStretchSame | ImGuiTableFlags_NoPadOuterX)) {
        ImGui::TableNextRow();
        for (int c = 0; c < 2; ++c) {
          ImGui::TableSetColumnIndex(c);
          // Each column is an area of its own: its spacing stays inside it.
          const ImVec2 spacing = ImGui::GetStyle().ItemSpacing;
          draw_how_to_section(state, ui, page.sections[row.first + std::size_t(c)]);
          ImGui::GetStyle().ItemSpacing = spacing;
        }
        ImGui::EndTable();
      }
      ImGui::PopStyleVar();
    }
    // A 10-point gap follows every row of sections.
    space(10);
    ImGui::PopID();
  }
  if (page.callout) {
    const look::Texture icon = how_to_picture(state, ui.ctx(), page.callout->icon);
    // The callout box spans the full width left, with its content inset 12 across and 10 down.
    framed_box(ui, "callout", Color32::rgb(22, 17, 10), kBorder, 0, {12, 12}, {10, 10}, std::max(ui.available_width(), 0.0f),
               [&] { draw_how_to_callout(ui, icon, *page.callout); });
  }
  ImGui::PopStyleVar();
  ImGui::PopID();
}

void how_to_footer_label(look::Area& ui, std::string_view footer) {
  label(ui, footer, FontId::proportional(12), palette::kMuted);
}

}  // namespace brusk::shell
