#include "app/window_effects.h"

#include <utility>

#include "app/launcher_app.h"
#include "brusk-start/status.h"
#include "crash/failed_start.h"
#include "crash/sending.h"

namespace brusk::app {

namespace fs = std::filesystem;

void WindowStartEffects::game_started() {
  // The party is left and the music stops; the music setting stays, so it
  // does not come back by itself.
  if (!app_.music) return;
  music::MusicPlayer& m = *app_.music;
  if (m.party) {
    // (Made in place: a moved temporary makes g++ 12 at -O3 warn falsely, GCC bug 80635.)
    m.outbox.emplace_back(std::in_place_type<protocol::LeaveTogetherParty>);
    music::leave_together(m);
  }
  music::stop_music(m);
}

void WindowStartEffects::restore_and_focus() {
  window_.unminimise();
  window_.focus();
}

bool WindowStartEffects::read_pending_report(const std::optional<std::string>& path) {
  if (!app_.crash) return false;
  std::optional<fs::path> p;
  if (path) p = fs::path(*path);
  crash::read_pending_report(*app_.crash, p);
  return crash::has_report_on_offer(*app_.crash);
}

void WindowStartEffects::write_status_line(const fs::path& folder, std::string_view line) {
  (void)start::write_status_file(folder / start::kStatusFileName, line);
}

}  // namespace brusk::app
