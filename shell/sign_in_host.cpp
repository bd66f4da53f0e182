/*
 * Adapts the shell's host to the sign-in screen. `ShellSignInHost` forwards the form and close
 * calls to the host and answers with its copied scene text. It draws the status line, the caption
 * buttons and the drag bar with the shell's own chrome.
 */
#include "shell/sign_in_host.h"

#include <imgui.h>

#include "layout/lookup.h"
#include "look/fonts.h"
#include "shell/chrome.h"

namespace brusk::shell {

float status_line_left(float centre_x, float text_width, float scale) {
  // The line is 14 × scale wider than its text. With the centre at 400, text 100 wide and scale 1,
  // the left edge is 400 − 57 = 343.
  return centre_x - (14 * scale + text_width) / 2;
}

bool server_status_line(look::Area& ui, look::Painter& painter, ShellHost& host, float centre_x, float y,
                        float scale) {
  const auto status = host.server_status_poller();
  // Returns false when the poller has no status, which leaves no line drawn.
  if (!status) return false;
  // A state of 1 shows the text in alarm red; any other state shows it muted.
  const look::Color32 colour = status->state == 1 ? look::palette::kAlarmRed : look::palette::kMuted;
  auto line = look::prepare_status_line(ui.ctx(), status->text, status->state, scale);
  // The text's own colour follows the state: alarm red or muted.
  line.galley = look::layout_text(ui.ctx(), status->text, look::FontId::alegreya(12 * scale), colour);
  look::paint_status_line(line, painter, status_line_left(centre_x, line.galley->size.x, scale), y);
  return true;
}

bool ShellSignInHost::status_line(look::Area& ui, look::Painter& painter, float centre_x, float y, float scale) {
  return server_status_line(ui, painter, host_, centre_x, y, scale);
}

float ShellSignInHost::caption_buttons(look::Area& ui, Rect band) {
  // The buttons are square; the row centres them down its band.
  const float width = caption_buttons_width();
  const float side = layout::sheet_var("launcher-top-bar", "window-button", 28);
  // The row is right-aligned in the band and centred down it by the button's side.
  ImGui::SetCursorScreenPos({band.max.x - width, band.center().y - side / 2});
  window_caption_buttons(ui, host_.window_control());
  return width;
}

void ShellSignInHost::drag_bar(look::Area& ui, Rect rect) {
  window_drag_bar(ui, rect, "shell-sign-in-bar", host_.window_control());
}

}  // namespace brusk::shell
