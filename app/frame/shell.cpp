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
  if (shell.page() != shell::Page::TradingPost) trading_post::release_pictures(a.trading_post);
  if (!a.social.brusk_net_open) social::release_brusk_net_pictures(a.brusk_net);
  const std::uint64_t shown = std::uint64_t(shell.page()) | std::uint64_t(a.view) << 8 |
                              std::uint64_t(a.social.brusk_net_open) << 16 | std::uint64_t(a.signed_in()) << 17 |
                              std::uint64_t(a.social.emoji_picker_open) << 18;
  // The emoji pictures of what was shown before (the picker's whole table
  // after it was open); those still shown are read again as they are drawn.
  if (a.shown_before && *a.shown_before != shown) {
    look::release_emoji_pictures(a.emoji);
    look::release_emoji_pictures(a.music_art.emoji);
    // The sign-in form's own look kit (13 pictures, 3.4 MB), loaded again
    // if the form is shown again.
    if (a.signed_in()) a.sign_in.form->kit.reset();
  }
  a.shown_before = shown;
  // glibc keeps what they freed for reuse: trimmed a moment after the
  // change, once their decoders have ended, it goes back to the system.
  a.heap_trim.frame(shown);
}

}  // namespace brusk::app::frame
