#pragma once
// Starting the two social workers once per sign-in: the channels that join
// them to the interface, the sources of social passes, display names and TLS
// settings they are given, and the room views the interface starts with.
// Also the picture sync that tells the service the player's chosen icon.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "account/account.h"
#include "app/social/social_state.h"
#include "brusk-net-client/link_thread.h"

namespace brusk::app::social {

// social-pass.txt as the link thread keeps it. A sign-out retires the file:
// it is removed, and a link thread of the old sign-in (which may still be
// fetching a pass) can no longer write or remove it.
class SocialPassFile {
 public:
  // The current sign-in's mark, taken when its link thread starts.
  std::uint64_t mark();
  // Writes the pass (or removes the file for none) while `mark` is current.
  void keep(std::uint64_t mark, std::optional<std::string_view> pass);
  // Removes the file and makes every earlier mark stale.
  void retire();

 private:
  std::mutex lock_;
  std::uint64_t current_ = 1;
};
SocialPassFile& social_pass_file();

// What starting the workers needs of the rest of the app.
struct WorkerStart {
  bool signed_in = false;
  std::string service_address;
  bool no_network = false;
  account::AccountHandle account;  // none: no pass ever comes
  std::function<void()> repaint;
  // Threads, replaceable by tests; the real ones by default.
  std::function<bool(net_client::LinkThreadStart)> spawn_link = net_client::spawn_social_link_thread;
  std::function<bool(RoomsStart)> spawn_rooms = spawn_social_rooms_thread;
};

inline constexpr std::string_view kNoBruskNetAddress = "This launcher has no Brusk Net address.";
inline constexpr std::string_view kOfflineCapture = "Offline (picture or test start).";

// Fresh room views: World and Lfg, no lines, the notice "Connecting…".
std::map<RoomKind, RoomView> new_social_worker_state();

// The start, when `workers_started` is false and the player is signed in:
// sets it, then starts the link thread (unless the address is refused or the
// network is blocked, which sets the reason) and the rooms thread (unless
// the address is refused). Nothing is retried until a sign-out clears the
// flag.
void start_social_workers(SocialState& social, bool& workers_started, WorkerStart start);

// Sends the account's icon text (client kind 6) when the link is connected
// and it differs from the one last sent since the link connected.
void sync_account_icon(SocialState& social, const std::optional<std::string>& icon_text);

}  // namespace brusk::app::social
