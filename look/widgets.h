#pragma once
// The launcher's standard widgets. Each reserves its rectangle in the area,
// senses the pointer and keyboard, paints in the kit's look and returns
// what happened this frame. A label may carry "##suffix" to tell apart
// widgets with the same text; only the part before "##" is shown.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "look/frames.h"
#include "look/kit.h"
#include "look/ui.h"

namespace brusk::look {

struct FieldEmoji;

Response kit_button(Area& area, const LookKit& kit, std::string_view label, const Texture& icon, float icon_size,
                    FontId font, float min_height, float padding_x, float padding_y, bool selected, bool hero,
                    bool ornate);
// A label its caller measures and paints, for text the font cannot draw
// alone (emoji as pictures): the widget sizes itself by `size` and calls
// `paint` with the label's top-left and the colour its state gives, in
// place of the text (no glow or shadow). The widget keeps `label` as its
// name and record.
struct DrawnLabel {
  ImVec2 size{0, 0};
  std::function<void(Painter& painter, ImVec2 top_left, Color32 colour)> paint;
};
Response kit_button(Area& area, const LookKit& kit, std::string_view label, const DrawnLabel& drawn,
                    const Texture& icon, float icon_size, FontId font, float min_height, float padding_x,
                    float padding_y, bool selected, bool hero, bool ornate);
// The everyday button: 12-point label (the symbol, when given, before it),
// 26 high, padding 8 x 7, plain face.
Response text_button(Area& area, const LookKit& kit, std::string_view label,
                     std::optional<std::string_view> symbol = std::nullopt);
// The width text_button takes for `label` (without a symbol).
float text_button_width(const UiContext& ctx, std::string_view label);
Response museum_button(Area& area, const LookKit& kit, std::string_view label, const Texture& icon, bool selected);
float museum_button_width(UiContext& ctx, std::string_view label, bool has_icon);
// The big call to action (install, Play): at least 250 wide; a label wider
// than the available width less 32 shrinks its font, never below 18 points.
Response hero_button(Area& area, const LookKit& kit, std::string_view label, float available_width);
float hero_font_size(UiContext& ctx, std::string_view label, float available_width);
// An unframed gold label with an optional 16-point icon; hover only.
Response flat_button(Area& area, std::string_view label, const Texture& icon, FontId font);
Response flat_button(Area& area, std::string_view label, const DrawnLabel& drawn, const Texture& icon, FontId font);
Response gold_badge(Area& area, std::string_view text, FontId font);

struct TextEditOutput {
  Response response;
  bool changed = false;
};
// No line of a text field's text is longer than kShownTextLimit characters:
// the toolkit draws a field's lines whole, and a longer one (pasted, or
// given by the service) could pass its vertex limit. The field cuts a text
// it is handed, and a paste, to that.
// `emoji`: the emoji it draws as its place does (none: each character as
// the fonts draw it). `most_characters` (0: no such count): the most
// characters the field holds; it cuts a text it is handed to that, and a
// full field refuses what is typed wherever the cursor stands, while a
// paste keeps as many of its first characters as there is room for. What
// the field held before never changes.
TextEditOutput framed_text_edit(const LookKit& kit, Area& area, std::string& text, std::string_view hint, float width,
                                const FieldEmoji* emoji = nullptr, std::size_t most_characters = 0);

Response slim_slider(Area& area, float& value, float minimum, float maximum, float step, float width, bool enabled);
// The slider's value after a drag to fraction f of the track, snapped and
// clamped; and after `steps` key presses.
float slider_value_at(float fraction, float minimum, float maximum, float step);
float slider_keyed(float value, int steps, float minimum, float maximum, float step);

// Combo boxes and their choices, for every combo of the launcher. Their
// texts may come from outside the program (a Steam account's name, a name
// in a catalog of the game folder), so the preview and each choice are cut
// as ShownText cuts them, and drawn as they are: "##" in such a text is
// text, not the toolkit's id mark. One wider than its row ends in an
// ellipsis where the row ends. `id` is the combo's own "##name".
// ImGui::EndCombo closes a combo `begin_combo` opened (returned true).
bool begin_combo(const char* id, std::string_view preview, ImGuiComboFlags flags = 0);
// A choice of a combo or list; its id is its whole label, as the toolkit's
// own would have. A width of 0 spans the room available.
bool selectable(std::string_view label, bool selected, ImGuiSelectableFlags flags = 0, ImVec2 size = {0, 0});

bool is_museum_font(FontId font);

// The rule of text fields for the toolkit's own fields: `cut_field_lines`
// for a text about to be shown in one, and `keep_field_lines_short` as the
// field's callback (with ImGuiInputTextFlags_CallbackEdit) for what the
// player types or pastes. True when something was cut.
bool cut_field_lines(std::string& text);
int keep_field_lines_short(ImGuiInputTextCallbackData* data);

}  // namespace brusk::look
