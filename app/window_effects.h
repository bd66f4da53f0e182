#pragma once
// What draining the start channel does to the window and the rest of the
// app: the music stops when the game starts, the window steps aside and
// comes back, a failure's crash report is read, the loading window's status
// line is written.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/app_window.h"
#include "app/start_state.h"

namespace brusk::app {

class AppState;

class WindowStartEffects final : public StartEffects {
 public:
  WindowStartEffects(AppState& app, AppWindow& window) : app_(app), window_(window) {}
  void game_started() override;
  void minimise() override { window_.minimise(); }
  void restore_and_focus() override;
  void close_window() override { window_.close(0); }
  bool read_pending_report(const std::optional<std::string>& path) override;
  void write_status_line(const std::filesystem::path& folder, std::string_view line) override;

 private:
  AppState& app_;
  AppWindow& window_;
};

}  // namespace brusk::app
