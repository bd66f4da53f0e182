#pragma once
// The shell's own state: everything it keeps from one frame to the next.
// The app owns one for the window's life and hands it to `whole_window`
// every frame; nothing else writes it.
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "brusk-news/news_feed.h"
#include "brusk-news/news_pictures.h"
#include "brusk-news/patch_notes.h"
#include "brusk-news/theme_files.h"
#include "gatehouse/screen.h"
#include "layout/head.h"
#include "look/kit.h"
#include "look/video.h"
#include "brusk-ui-catalogs/developer_texts.h"
#include "shell/classes.h"
#include "shell/host.h"
#include "shell/how_to_page.h"
#include "shell/theme_store.h"

namespace brusk::shell {

// A picture tried once: not yet, failed, or a texture.
struct OncePicture {
  bool tried = false;
  look::Texture texture;
};

using DeveloperTexts = ui_catalogs::DeveloperPageTexts;

struct ShellState {
  using Clock = std::chrono::steady_clock;

  explicit ShellState(look::LookKit kit);
  ShellState(const ShellState&) = delete;
  ShellState& operator=(const ShellState&) = delete;

  // Navigation.
  Page page = Page::Home;
  bool column_open = true;
  std::optional<std::string> open_post;

  // Pop-ups.
  bool account_menu_open = false;
  bool notices_open = false;
  bool more_pages_open = false;
  bool theme_window_open = false;
  std::optional<look::Rect> theme_button_rect;

  // Card hover.
  std::optional<int> hover_target;
  std::array<float, 4> hover_levels{};
  std::optional<double> hover_clock;

  // Pictures.
  look::LookKit look_kit;
  look::Texture logo_texture;
  look::Texture palette_texture;
  std::array<look::Texture, kPageCount> tab_icons{};
  news::PictureCache<look::Texture> picture_cache;
  OncePicture portrait_cache;

  // News and notes.
  std::vector<news::NewsItem> news_items;
  std::optional<Clock::time_point> news_checked_at;
  std::optional<std::filesystem::file_time_type> news_file_time;
  std::optional<std::filesystem::path> game_folder;
  news::PatchNotes patch_notes;
  std::string scene_text;  // the release label as the app read it

  // The living scene behind the sign-in card, with its slide and learned
  // form heights, lives with the gatehouse's screen; the shell hands it the
  // pictures it holds. Home's Welcome card shows the same scene on the same
  // clock, and the scene's two follow-up panels are Home's.
  gatehouse::SignInScreenState sign_in;

  // Home's Welcome scene: the clip selector read off the scene's clock,
  // whether the cards were seen since the clock's last step, and the
  // Trading Post card's and the portrait's panels.
  std::int32_t welcome_clip_mode = 0;    // 1: an event clip plays
  std::uint8_t welcome_clip_index = 0;   // the event panel, 0 to 3
  bool welcome_scene_seen = false;
  look::LivingPanel& trading_post_panel = sign_in.scene.followup_trading_post;
  look::LivingPanel& home_portrait_panel = sign_in.scene.followup_portrait;
  // Whether this Home frame stepped the portrait panel, and the last
  // follow-up run Home was cued for but could not show.
  bool home_portrait_stepped = false;
  std::optional<std::uint64_t> portrait_run_missed;
  // Where this frame drew the Welcome card's picture, which holds no
  // control (a music window with no room beside the launcher goes there).
  std::optional<look::Rect> welcome_picture;

  // The sign-in card's title plaque, made once.
  OncePicture sign_in_plaque;

  // Meet Zarnet.
  DeveloperTexts developer_texts;
  std::optional<look::LivingPanel> developer_hover_panel;
  float developer_hover_fade = 0;

  // How to Play.
  HowToPageState how_to;

  // Meet the classes.
  ClassesPage classes;

  // Theme.
  ThemeStore theme;
  std::optional<std::filesystem::path> launcher_folder;
  news::ThemeWindowPlace theme_window;
  std::array<std::uint8_t, 3> theme_window_carried{};
  std::optional<float> theme_body_height;
  bool theme_dragging = false;

  // The window chrome's spark phase and the pages' kept heading heights.
  float spark_phase = 0;
  layout::TempStore temp;

  Clock::time_point start_instant = Clock::now();
};

// Loads the shell's own pictures (logo, tab pictures, the theme button's)
// from the embedded files; a picture that does not decode stays absent.
void load_shell_pictures(look::UiContext& ctx, ShellState& state);

}  // namespace brusk::shell
