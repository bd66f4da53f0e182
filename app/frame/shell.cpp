#include <imgui.h>

#include <utility>

#include "app/frame/steps.h"
#include "brusk-basics/process_flags.h"

namespace brusk::app::frame {

// Into the toolkit's host window that the frame opened behind everything
// else.
void draw_shell(AppState& a, ShellSide& shell, look::UiContext& ctx) {
  ImGui::SetCursorScreenPos({0, 0});
  look::Area ui(ctx);
  shell.whole_window(a, ui);
  // Music windows the pages did not describe in this frame (the sign-in
  // screen draws none) close.
  if (!std::exchange(a.music_windows.described, false)) close_music_windows(a.music_windows);
}

void shown_page(AppState& a, ShellSide& shell) {
  if (a.open_mini_games) {
    a.open_mini_games = false;
    shell.set_page(shell::Page::MiniGames);
  }
  basics::set_shown_page(static_cast<std::uint8_t>(shell.page()));
  // What a page or window nobody sees holds of the driver's memory goes
  // back; it is decoded again when it is shown.
  if (shell.page() != shell::Page::MiniGames) minigames::release_pictures(a.mini_games);
  if (!a.social.brusk_net_open) social::release_brusk_net_pictures(a.brusk_net);
  // glibc keeps what they freed for reuse: trimmed a moment after the
  // change, once their decoders have ended, it goes back to the system.
  a.heap_trim.frame(std::uint64_t(shell.page()) | std::uint64_t(a.view) << 8 |
                    std::uint64_t(a.social.brusk_net_open) << 16 | std::uint64_t(a.signed_in()) << 17);
}

}  // namespace brusk::app::frame
