#include "app/ui_bits.h"

#include <imgui.h>

#include <algorithm>

namespace brusk::app {

void label(look::Area& ui, std::string_view whole, look::FontId font, look::Color32 colour, bool wrap) {
  // The toolkit reserves room for every byte of a line (of a wrapped text,
  // of all of it) at once.
  const look::ShownText shown(whole);
  const std::string_view text = shown.view();
  const auto [im_font, scale] = ui.ctx().fonts().pick(font);
  if (im_font != nullptr) ImGui::PushFont(im_font);
  ImGui::SetWindowFontScale(im_font != nullptr ? scale : font.size / std::max(ImGui::GetFontSize(), 1.0f));
  ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(colour.r, colour.g, colour.b, colour.a));
  if (wrap) ImGui::PushTextWrapPos(0.0f);
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  if (wrap) ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
  ImGui::SetWindowFontScale(1.0f);
  if (im_font != nullptr) ImGui::PopFont();
}

void vertical_gap(float points) { ImGui::Dummy(ImVec2(0, points)); }

}  // namespace brusk::app
