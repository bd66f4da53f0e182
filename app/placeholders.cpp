// Stand-ins for the subsystems that start-up calls but that are not built
// yet. Each does nothing and says so in one line on standard error.
#include <cstdio>

#include <imgui.h>

#include "app/neighbours.h"
#include "app/steam_repoint.h"
#include "app/tools_mode.h"

namespace brusk::app {
namespace fs = std::filesystem;

namespace {

// Writes one line to standard error and flushes it at once, so the line is there even when the
// process ends right after.
void say(const char* what) {
  std::fprintf(stderr, "not built yet: %s\n", what);
  std::fflush(stderr);
}

// The window's application object until the real one exists: an empty
// frame that shows the title, so a picture of the window is never blank.
class PlaceholderApp final : public LauncherApp {
 public:
  // Each frame pins one window to the main viewport's work area, with no title bar, moving, saved
  // settings or background, so the window shows only the title line.
  void update(AppWindow&) override {
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(vp->WorkPos);
    ImGui::SetNextWindowSize(vp->WorkSize);
    ImGui::Begin("launcher", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBackground);
    ImGui::TextUnformatted("Kalum Brusk Thandrels Launcher 0.2.0");
    ImGui::End();
  }
};

class Placeholders final : public Neighbours {
 public:
  // Only reports the missing hook; nothing is installed, so an uncaught error leaves no crash
  // record.
  void install_panic_hook() override {
    say("crash reports (an uncaught error ends the launcher without a crash record)");
  }
  // Always fails with the same text, so start-up never gets a staged program path from here.
  std::expected<fs::path, std::string> stage_dev_update(const fs::path&, const fs::path&, const std::string&,
                                                        const std::string&) override {
    say("developer update steps");
    return std::unexpected(std::string("Local launcher updates are not available in this build."));
  }
  std::expected<void, std::string> apply_dev_update(const std::string&, const std::string&,
                                                    const std::vector<std::string>&) override {
    say("developer update steps");
    return std::unexpected(std::string("Local launcher updates are not available in this build."));
  }
  // These two pass straight to the app namespace's own functions, which do the real work.
  std::optional<int> run_tools_mode(const std::vector<std::string>& args) override {
    return app::run_tools_mode(args);
  }
  void repoint_steam_shortcuts_at_start(const fs::path& program) override {
    app::repoint_steam_shortcuts_at_start(program);
  }
  std::expected<AccountSide, std::string> set_up_account(const LaunchOptions&, const fs::path&,
                                                         const std::optional<fs::path>&) override {
    say("account client, session, pass keeper and background threads");
    return AccountSide{};
  }
  void apply_features_board(std::string_view) override { say("features board"); }
  // Starts nothing and returns 1 as the exit code.
  int start_without_window(const LaunchOptions&, std::shared_ptr<PassHost>) override {
    say("start without a window");
    return 1;
  }
  // Always false, so no preview name counts as a known screen.
  bool is_known_screen(std::string_view) override {
    say("preview screen names");
    return false;
  }
  // The window still opens, with the one-line frame above as its application object.
  std::unique_ptr<LauncherApp> new_app(AppWindow&, const LaunchOptions&, const StartGeometry&,
                                       std::shared_ptr<PassHost>) override {
    say("application object (an empty window opens)");
    return std::make_unique<PlaceholderApp>();
  }
};

}  // namespace

// A function-local static is built on the first call and is thread-safe to initialise; every call
// returns that same object.
Neighbours& placeholder_neighbours() {
  static Placeholders placeholders;
  return placeholders;
}

}  // namespace brusk::app
