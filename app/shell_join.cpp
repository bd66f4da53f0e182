// The shell's side of the window: its state, read from the launcher's and
// the game's files, and its `whole_window`.
#include <span>

#include "app/launcher_app.h"
#include "brusk-basics/user_folder.h"
#include "brusk-news/news_feed.h"
#include "brusk-news/patch_notes.h"
#include "brusk-news/theme_files.h"
#include "shell/shell.h"
#include "shell/state.h"

namespace brusk::app {

namespace {

class LauncherShell final : public ShellSide {
 public:
  LauncherShell(look::UiContext& ctx, look::LookKit kit) : state_(std::move(kit)) {
    shell::load_shell_pictures(ctx, state_);
    const std::filesystem::path folder = basics::launcher_folder();
    state_.launcher_folder = folder;
    // The named ready-made backdrops come with the theme page; a colour
    // code in the file is read already.
    news::load_theme_colours(state_.theme, folder, std::span<const news::NamedColour>());
    state_.theme_window = news::read_theme_window(folder);
  }
  void whole_window(shell::ShellHost& host, look::Area& ui) override { shell::whole_window(host, state_, ui); }
  shell::Page page() const override { return state_.page; }
  void set_page(shell::Page page) override { state_.page = page; }
  void load_catalogs(const std::optional<std::filesystem::path>& game_folder) override {
    state_.game_folder = game_folder;
    state_.scene_text = news::read_release_label(game_folder);
    state_.patch_notes = news::read_patch_notes(game_folder, state_.scene_text);
    state_.news_items = news::load_news_feed(game_folder).items;
    state_.news_file_time = news::news_feed_modified();
    state_.news_checked_at = shell::ShellState::Clock::now();
    state_.open_post.reset();
  }
  void sign_in_preview(float knock, bool, std::optional<float>) override {
    state_.sign_in.knock_override = knock;
  }
  void open_theme_window() override { state_.theme_window_open = true; }

 private:
  shell::ShellState state_;
};

}  // namespace

std::unique_ptr<ShellSide> launcher_shell(look::UiContext& ctx, look::LookKit kit) {
  return std::make_unique<LauncherShell>(ctx, std::move(kit));
}

}  // namespace brusk::app
