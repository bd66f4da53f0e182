/*
 * Builds the Mini-games page each frame from the launcher's state. The leaderboard transport is
 * made once, on the first draw, and kept in `mini_games.sources` with the hosted address. Whether
 * the game folder is a developer checkout is looked up again only when the folder changes. Each
 * frame then gathers the window's events, the pause state, the chat boxes and the preview
 * permission into a `TabFrame` and hands it, with the page state, to `minigames::mini_games_tab`.
 */
#include "app/mini_games.h"

#include <chrono>
#include <span>

#include "app/launcher_app.h"
#include "brusk-protocol/rooms.h"
#include "minigames/sdl_events.h"
#include "net/fetch.h"
#include "net/http.h"
#include "update/dev_update.h"

namespace brusk::app {

// Post and get each build a fresh client from the `client` lambda, so they share limits but no
// connection state between requests.
std::shared_ptr<const minigames::LeaderboardTransport> net_leaderboard_transport() {
  auto t = std::make_shared<minigames::LeaderboardTransport>();
  auto client = [](bool allow_local) {
    net::NetClient c;
    c.connect_limit = std::chrono::seconds(10);
    c.stall_limit = std::chrono::seconds(60);
    c.allow_local_http = allow_local;
    return c;
  };
  t->post = [client](const std::string& address, const std::string& body, const std::string& player_id,
                     bool allow_local) {
    net::NetClient c = client(allow_local);
    const net::Header header{"X-Player", player_id};
    (void)net::net_post(c, address, "text/plain; charset=utf-8", body, std::span(&header, 1), std::chrono::seconds(8));
  };
  t->get = [client](const std::string& address, bool allow_local) -> std::optional<std::string> {
    net::NetClient c = client(allow_local);
    // The read is capped at `kTopScoresCap` bytes, and any failure from `net_get_bytes` becomes
    // nullopt for the caller.
    auto body = net::net_get_bytes(c, address, minigames::kTopScoresCap, std::chrono::seconds(8));
    if (!body) return std::nullopt;
    return std::move(*body);
  };
  return t;
}

bool mini_games_paused(std::uint8_t view, bool close_confirm, const StartState& start, bool linking_heroes) {
  // Any one of the four conditions is enough to pause.
  return view != kViewNone || close_confirm || is_running(start) || linking_heroes;
}

bool look_preview_allowed(std::optional<pass::DisplayRole> role, bool developer_checkout) {
  // A role other than None decides alone: Dev allows the preview and any other role denies it,
  // even in a developer checkout.
  if (role && *role != pass::DisplayRole::None) return *role == pass::DisplayRole::Dev;
  return developer_checkout;
}

void AppState::mini_games_page(look::Area& ui) {
  // Set only while no transport exists, so later frames reuse the same transport and address.
  if (!mini_games.sources.transport) {
    mini_games.sources.transport = net_leaderboard_transport();
    mini_games.sources.hosted_address = protocol::leaderboard_address();
  }
  std::optional<std::filesystem::path> folder;
  if (!game_folder.empty()) folder = game_folder;
  // An empty `game_folder` maps to nullopt, which makes `dev_checkout` false; the filesystem
  // lookup reruns only on a change, not every frame.
  if (dev_checkout_folder != folder) {
    dev_checkout_folder = folder;
    dev_checkout = folder && update::find_dev_checkout(*folder).has_value();
  }
  std::vector<minigames::PanelEvent> events;
  // Without a window the event list stays empty.
  if (window) events = minigames::panel_events(window->frame_events(), window->zoom());
  minigames::TabFrame frame;
  frame.events = events;
  frame.game_folder = folder;
  frame.paused = mini_games_paused(view, close_confirm, start, is_linking_heroes());
  if (chat_boxes) frame.chat_boxes = minigames::to_box(*chat_boxes);
  frame.look_preview_allowed = look_preview_allowed(current_role_display(role_display), dev_checkout);
  minigames::mini_games_tab(mini_games, ui, look, frame);
}

}  // namespace brusk::app
