// The shell's side of the window: its state, read from the launcher's and
// the game's files, and its `whole_window`.

#include "account/board.h"
#include "app/launcher_app.h"
#include "brusk-basics/user_folder.h"
#include "brusk-news/game_files.h"
#include "brusk-news/news_feed.h"
#include "brusk-news/patch_notes.h"
#include "brusk-news/theme_files.h"
#include "shell/shell.h"
#include "shell/state.h"

namespace brusk::app {

namespace {

// The game's developer-profile.json, when its add-on folders carry one.
std::optional<std::string> developer_profile_text(const std::optional<std::filesystem::path>& game_folder) {
  // No game folder, or no path for the profile among its content folders, gives none; the read
  // stops at kDeveloperProfileCap.
  if (!game_folder) return std::nullopt;
  auto path = news::join_content_path(*game_folder, ui_catalogs::kDeveloperProfileName);
  if (!path) return std::nullopt;
  return news::read_text_file(*path, ui_catalogs::kDeveloperProfileCap);
}

class LauncherShell final : public ShellSide {
 public:
  // Pictures and the theme come from the launcher's own folder here, while the game-folder
  // catalogs wait for load_catalogs.
  LauncherShell(look::UiContext& ctx, look::LookKit kit) : state_(std::move(kit)) {
    shell::load_shell_pictures(ctx, state_);
    const std::filesystem::path folder = basics::launcher_folder();
    state_.launcher_folder = folder;
    shell::load_theme_store(state_.theme, folder);
    state_.theme_window = news::read_theme_window(folder);
  }
  void whole_window(shell::ShellHost& host, look::Area& ui) override { shell::whole_window(host, state_, ui); }
  shell::Page page() const override { return state_.page; }
  void set_page(shell::Page page) override { state_.page = page; }
  void load_catalogs(const std::optional<std::filesystem::path>& game_folder) override {
    state_.game_folder = game_folder;
    // The release label is read first because the patch notes are read against it.
    state_.scene_text = news::read_release_label(game_folder);
    state_.patch_notes = news::read_patch_notes(game_folder, state_.scene_text);
    // Only the feed's items are kept; the feed file's time and when it was checked are noted
    // alongside.
    state_.news_items = news::load_news_feed(game_folder).items;
    state_.news_file_time = news::news_feed_modified();
    state_.news_checked_at = shell::ShellState::Clock::now();
    // A post left open from the previous feed is closed, since the item list it came from was just
    // replaced.
    state_.open_post.reset();
    shell::load_how_to_play(state_.how_to, game_folder);
    // The developer page depends on the profile text and on whether the account board has payments
    // open.
    state_.developer_texts = ui_catalogs::developer_page_texts(developer_profile_text(game_folder),
                                                               account::current_board().payments_open);
  }
  // Only the knock value is used; the other two arguments are ignored.
  void sign_in_preview(float knock, bool, std::optional<float>) override {
    state_.sign_in.knock_override = knock;
  }
  void open_theme_window() override { state_.theme_window_open = true; }

 private:
  shell::ShellState state_;
};

}  // namespace

// Hands out a LauncherShell behind the ShellSide interface, built with the given context and look
// kit.
std::unique_ptr<ShellSide> launcher_shell(look::UiContext& ctx, look::LookKit kit) {
  return std::make_unique<LauncherShell>(ctx, std::move(kit));
}

}  // namespace brusk::app
