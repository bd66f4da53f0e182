#include <imgui.h>

#include "app/frame/steps.h"
#include "brusk-basics/process_flags.h"

namespace brusk::app::frame {

// Into the toolkit's host window that the frame opened behind everything
// else.
void draw_shell(AppState& a, ShellSide& shell, look::UiContext& ctx) {
  ImGui::SetCursorScreenPos({0, 0});
  look::Area ui(ctx);
  shell.whole_window(a, ui);
}

void shown_page(AppState& a, ShellSide& shell) {
  if (a.open_mini_games) {
    a.open_mini_games = false;
    shell.set_page(shell::Page::MiniGames);
  }
  basics::set_shown_page(static_cast<std::uint8_t>(shell.page()));
}

}  // namespace brusk::app::frame
