/*
 * Builds the list of account icon pictures and draws them as a wrapping row of clickable framed
 * cells. load_account_icons cuts the class pictures out of an embedded 4 x 4 TGA atlas and loads
 * one PNG per unlockable icon id, each as a named texture. The caller keeps that vector and hands
 * it to icon_choice_row each frame. icon_choice_row drops the icons not yet unlocked, places the
 * cells left to right with wrapping, and draws each one through icon_choice_cell, returning the
 * first icon clicked. account_icon_name gives the label shown under a cell, and the same label is
 * measured to decide where the row wraps.
 */
#include "app/icon_choice.h"

#include <imgui.h>

#include <algorithm>

#include <fmt/format.h>

#include "assets/embedded.h"
#include "brusk-ui-catalogs/collection.h"
#include "look/fonts.h"
#include "look/frames.h"
#include "look/textures.h"
#include "look/tga.h"
#include "shell/ui_util.h"

namespace brusk::app {

namespace palette = look::palette;

namespace {

constexpr std::string_view kAtlas = "account-icons/class-icons.tga";

// Cells of the 4 x 4 atlas, rows from the top: warrior (0, 0), hunter (1, 0),
// rogue (0, 2), priest (1, 2), mage (0, 1).
struct AtlasCell {
  std::uint8_t class_id;
  int row, column;
};
// Each entry is {class_id, row, column}. The order here is the order the class icons take in the
// loaded list and in the row.
constexpr AtlasCell kCells[] = {{1, 0, 0}, {3, 1, 0}, {4, 0, 2}, {5, 1, 2}, {8, 0, 1}};

look::ColorImage cut_cell(const look::RgbaPicture& atlas, int row, int column) {
  // Integer division means an atlas whose sides are not multiples of 4 loses its last columns or
  // rows. The caller's 4-pixel minimum keeps each cell at least 1 x 1.
  const std::uint32_t cw = atlas.width / 4, ch = atlas.height / 4;
  look::RgbaPicture cell;
  cell.width = cw;
  cell.height = ch;
  // Four bytes per pixel, row after row, the same layout the atlas is read in below.
  cell.pixels.resize(std::size_t(cw) * ch * 4);
  for (std::uint32_t y = 0; y < ch; ++y) {
    // Byte offset of line y of the cell inside the atlas. For example, a 256 x 256 atlas gives 64
    // x 64 cells, and cell (1, 2) at y = 0 starts at (64 * 256 + 2 * 64) * 4 = 66048.
    const std::size_t from = (std::size_t(row) * ch + y) * atlas.width * 4 + std::size_t(column) * cw * 4;
    std::copy_n(atlas.pixels.begin() + std::ptrdiff_t(from), cw * 4,
                cell.pixels.begin() + std::ptrdiff_t(std::size_t(y) * cw * 4));
  }
  return look::ColorImage::from_picture(cell);
}

// With no current icon, nothing is drawn as selected.
bool selected(const pass::AccountIcon& a, const std::optional<pass::AccountIcon>& current) {
  return current && *current == a;
}

// One choice: a 72 x 72 framed picture with its name below.
bool icon_choice_cell(const IconChoice& choice, look::Area& ui, const look::LookKit& kit, bool is_selected) {
  const std::string name = account_icon_name(choice.first);
  const std::string text = pass::account_icon_text(choice.first);
  ImGui::BeginGroup();
  // The widget id comes from the icon's text, so each icon keeps the same id from frame to frame.
  const look::Response r = ui.allocate({72, 72}, look::Sense::Click, ui.make_id(text));
  shell::also_named(ui.ctx(), r, look::WidgetRole::Button, "Use the " + name + " icon");
  const look::FloatRgba frame = is_selected || r.hovered ? look::kBrightGold : look::kDimGold;
  look::Painter p = ui.painter();
  for (const auto& s : look::gradient_frame_shape(kit, r.rect, look::Color32::rgb(28, 27, 26),
                                                  look::Color32::rgb(18, 17, 16), frame, 7))
    p.add(s);
  // A null texture leaves only the empty frame.
  if (choice.second) p.image(choice.second, r.rect.shrink(4), {{0, 0}, {1, 1}}, look::Color32::rgb(255, 255, 255));
  const look::Response named =
      shell::label(ui, name, look::FontId::proportional(12), is_selected ? palette::kGold : palette::kParchment);
  // Records the name label as its own widget, next to the button recorded by also_named.
  ui.ctx().record_widget({named.id, look::WidgetRole::Label, name, named.rect, true, false, false, false, 0});
  // The group makes the picture and its name count as one item, so SameLine in icon_choice_row
  // places the next cell beside the whole pair.
  ImGui::EndGroup();
  shell::hover_text(r, fmt::format("Use the {} icon\nYour icon shows beside your name. Clearing a land unlocks its "
                                   "boss's face.",
                                   name));
  return r.clicked;
}

}  // namespace

std::vector<IconChoice> load_account_icons(look::UiContext& ctx) {
  std::vector<IconChoice> out;
  // A missing or undecodable atlas leaves out only the class icons; the unlockable icons still
  // load below.
  if (auto bytes = assets::find(kAtlas)) {
    auto atlas = look::decode_tga_rgba(*bytes);
    assets::release(*bytes);  // cut into textures below and not read again
    // Each cell must be at least one pixel a side before cut_cell divides by 4.
    if (atlas && atlas->width >= 4 && atlas->height >= 4) {
      for (const AtlasCell& cell : kCells) {
        const pass::AccountIcon icon{pass::AccountIcon::Kind::Class, cell.class_id, {}};
        auto texture = look::load_texture_named(ctx, "account-icon-" + pass::account_icon_text(icon),
                                                look::fit_max_texture_side(ctx, cut_cell(*atlas, cell.row, cell.column)),
                                                look::kLinearMipmapped);
        // A texture that fails to load drops that one class, and the rest keep their order.
        if (texture) out.emplace_back(icon, std::move(texture));
      }
    }
  }
  for (std::string_view id : pass::icon_item_ids()) {
    const auto icon = pass::parse_account_icon("icon:" + std::string(id));
    auto bytes = assets::find(fmt::format("account-icons/{}.png", id));
    // An id that does not parse, or that has no embedded PNG, is skipped without a texture.
    if (!icon || !bytes) continue;
    if (auto texture = look::texture_from_png(ctx, "account-icon-" + pass::account_icon_text(*icon), *bytes))
      out.emplace_back(*icon, std::move(texture));
  }
  return out;
}

account::UnlocksFiles collection_unlocks_files() {
  account::UnlocksFiles files;
  files.unlocks_path = [](std::string_view name) { return ui_catalogs::unlocks_path(name); };
  files.read_account_unlocks = [](std::string_view name) { return ui_catalogs::read_account_unlocks(name); };
  return files;
}

std::string account_icon_name(const pass::AccountIcon& icon) {
  if (icon.kind == pass::AccountIcon::Kind::Class) return std::string(pass::class_name(icon.class_id));
  // Falls back to the raw item id when the collection has no entry for it.
  if (const auto* item = ui_catalogs::find_collection_item(ui_catalogs::CollectionKind::Icon, icon.item_id))
    return std::string(item->name);
  return std::string(icon.item_id);
}

std::optional<pass::AccountIcon> icon_choice_row(const std::vector<IconChoice>& choices, look::Area& ui,
                                                 const look::LookKit& kit, const std::optional<pass::AccountIcon>& current,
                                                 const std::set<std::string>& unlocked) {
  std::optional<pass::AccountIcon> clicked;
  // Paired with the PopStyleVar after the loop; the 10-pixel spacing is also the gap the wrap test
  // measures from.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {10, 10});
  // The right edge is at least 72 pixels from the start, so a narrow area still fits one cell on
  // each line before wrapping.
  const float right = ImGui::GetCursorScreenPos().x + std::max(ui.available_width(), 72.0f);
  bool first = true;
  for (const IconChoice& choice : choices) {
    if (choice.first.kind == pass::AccountIcon::Kind::Icon &&
        !unlocked.contains("icon:" + std::string(choice.first.item_id)))
      continue;
    // Wraps onto a new line when the next cell would not fit: its picture,
    // or its name under it where that is wider.
    if (!first) {
      // SameLine first moves the cursor to where the next cell would go; the test below then takes
      // that back with NewLine if it overflows. For example, with right at 400, a cursor x of 350
      // and a name 90 wide, 350 + 90 > 400, so the cell wraps.
      ImGui::SameLine();
      const float name_w =
          look::layout_text(ui.ctx(), account_icon_name(choice.first), look::FontId::proportional(12), {})->size.x;
      if (ImGui::GetCursorScreenPos().x + std::max(72.0f, name_w) > right) ImGui::NewLine();
    }
    first = false;
    ImGui::PushID(pass::account_icon_text(choice.first).c_str());
    // Only the first click in a frame is kept; later cells are still drawn.
    if (icon_choice_cell(choice, ui, kit, selected(choice.first, current)) && !clicked) clicked = choice.first;
    ImGui::PopID();
  }
  ImGui::PopStyleVar();
  return clicked;
}

}  // namespace brusk::app
