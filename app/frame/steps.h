#pragma once
// The frame update's steps, one file each in this folder, in the order
// `LauncherAppImpl::update` takes them. Each reads and changes the app state
// for this frame only; none waits.
#include "app/app_window.h"
#include "app/launcher_app.h"
#include "app/role_display.h"
#include "app/ui_sounds.h"
#include "look/ui.h"

namespace brusk::app::frame {

// foreground.cpp: brings the window to the front during its first frames.
void bring_to_front(AppState& a, AppWindow& window, ForegroundTries& tries);

// sign_in_poll.cpp: the sign-in form's finished requests, then the session:
// a key seen closes the sign-in screen; a key lost signs out.
void poll_sign_in(AppState& a);

// start_channel.cpp: the game start's events.
void drain_start_events(AppState& a, AppWindow& window);

// update_channel.cpp: the update manager's channel. False when the manager
// closed the window: the frame ends there.
bool drain_update_channel(AppState& a, AppWindow& window);

// catalogs.cpp: a new game folder, or catalogs to read again.
void reload_catalogs(AppState& a, ShellSide& shell);

// music_social.cpp: the social workers' news, then the music.
void music_and_social(AppState& a, look::UiContext& ctx);

// role_display_claim.cpp: the role-display claim, renewed when due.
void role_display_claim(AppState& a, look::UiContext& ctx, RoleDisplayWorker& worker);

// auto_play.cpp: the auto-play rule, with the manager's play-after-update
// pulse.
void auto_play(AppState& a);

// close_request.cpp: a close asked for while a game runs or files are
// being replaced.
void close_request(AppState& a, AppWindow& window);

// shell.cpp: the shell draws the whole window; then the Mini-games request
// and the page everyone else reads.
void draw_shell(AppState& a, ShellSide& shell, look::UiContext& ctx);
void shown_page(AppState& a, ShellSide& shell);

// brusk_net.cpp: the Brusk Net window and the block and report card above it.
void brusk_net(AppState& a, AppWindow& window);

// play_request.cpp: a pending Play press.
void play_request(AppState& a, look::UiContext& ctx);

// screenshot.cpp: the capture run's picture and the self-update mark.
void screenshot_and_update_mark(AppState& a, AppWindow& window);

// sounds.cpp: the interface sounds, last of all.
void interface_sounds(AppState& a, look::UiContext& ctx, UiSoundPlayer& sounds);

}  // namespace brusk::app::frame
