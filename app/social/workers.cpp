/*
 * Starts the two social worker threads for a sign-in and keeps the shared social pass file in step
 * with it. start_social_workers parses the service address, may move a port on this PC, then hands
 * the link thread its channel ends and a pass source, and the rooms thread its own channels, pass
 * and name sources. The link thread's pass source writes into the pass file only under the mark
 * taken before that thread was spawned, so a retire in between turns its late write into nothing.
 * sync_account_icon then sends the player's icon over the link channel once per new text.
 */
#include "app/social/workers.h"

#include <cstdlib>

#include "account/transport.h"
#include "brusk-net-client/social_address.h"
#include "brusk-pass/folder.h"

namespace brusk::app::social {

std::uint64_t SocialPassFile::mark() {
  std::lock_guard guard(lock_);
  return current_;
}

void SocialPassFile::keep(std::uint64_t mark, std::optional<std::string_view> pass) {
  std::lock_guard guard(lock_);
  // A mark taken before the latest retire no longer matches, so a link thread of an old sign-in
  // leaves the file alone; the write's own result is dropped.
  if (mark != current_) return;
  (void)pass::write_social_pass(pass);
}

void SocialPassFile::retire() {
  std::lock_guard guard(lock_);
  // The mark is bumped under the same lock as keep, so a keep waiting on the lock finds its mark
  // stale and cannot write the file back after this removal.
  ++current_;
  (void)pass::write_social_pass(std::nullopt);
}

SocialPassFile& social_pass_file() {
  // One file for the whole process, built on first use; every thread goes through this instance
  // and its lock.
  static SocialPassFile file;
  return file;
}

std::map<RoomKind, RoomView> new_social_worker_state() {
  std::map<RoomKind, RoomView> views;
  for (RoomKind room : {kWorldRoom, kLfgRoom}) views[room].notice = RoomNotice::sentence(std::string(room_text::kConnecting));
  return views;
}

namespace {

// BRUSK_SOCIAL_PORT moves Brusk Net on this PC off its port (8792, or the
// service's own for a secure link to this PC), so tests that share a
// machine each reach their own (or none), and the demo world can run it
// beside its services. A link to another machine is never moved.
std::optional<std::uint16_t> this_pc_port_override() {
  const char* text = std::getenv("BRUSK_SOCIAL_PORT");
  // Unset or empty means no override.
  if (!text || !*text) return std::nullopt;
  std::uint32_t value = 0;
  for (const char* c = text; *c; ++c) {
    if (*c < '0' || *c > '9') return std::nullopt;
    value = value * 10 + std::uint32_t(*c - '0');
    // Checked after each digit, so the value stays far inside 32 bits: "70000" is refused at its
    // fifth digit, since 7000 * 10 is over 65535.
    if (value > 65535) return std::nullopt;
  }
  // Port 0 gives no override, as does any sign, space or other non-digit.
  if (value == 0) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

std::shared_ptr<SSL_CTX> link_tls_config(std::string_view) {
  auto config = account::account_tls_config();
  // The host name is not used; with no account TLS configuration the link gets a null one.
  if (!config) return nullptr;
  return *config;
}

}  // namespace

void start_social_workers(SocialState& s, bool& workers_started, WorkerStart w) {
  // The flag is set before the address is checked, so a refused address is not tried again on
  // later calls.
  if (workers_started || !w.signed_in) return;
  workers_started = true;
  auto address = net_client::parse_social_address(w.service_address);
  if (!address) {
    s.link_reason = std::string(kNoBruskNetAddress);
    return;  // the rooms refuse the same address
  }
  const bool this_pc = !address->secure || address->host == "localhost" || address->host == "127.0.0.1";
  if (this_pc)
    if (auto port = this_pc_port_override()) address->port = *port;
  if (w.no_network) {
    s.link_reason = std::string(kOfflineCapture);
  } else {
    auto [request_sender, request_receiver] = net_client::RequestChannel::make();
    auto [event_sender, event_receiver] = net_client::LinkEventChannel::make();
    // Taken on this thread before the link thread exists, so a retire after this point makes the
    // closure's keep below do nothing.
    const std::uint64_t mark = social_pass_file().mark();
    net_client::LinkThreadStart start{
        std::move(request_receiver), std::move(event_sender), *address,
        [account = w.account, mark]() -> std::optional<basics::SecretBuffer> {
          std::optional<basics::SecretBuffer> pass;
          if (account) {
            if (auto got = account::fetch_social_pass(*account)) pass = std::move(*got);
          }
          // Each fetch sets the file: a pass writes it, no pass removes it.
          if (pass) {
            const auto v = pass->view();
            social_pass_file().keep(mark, std::string_view(v.data(), v.size()));
          } else {
            social_pass_file().keep(mark, std::nullopt);
          }
          return pass;
        }};
    start.tls_source = link_tls_config;
    start.repaint = w.repaint;
    // The channel ends are kept even when the thread cannot start: the poll
    // then finds the events closed and sends fail without effect.
    s.link_sender.emplace(std::move(request_sender));
    s.link_receiver.emplace(std::move(event_receiver));
    w.spawn_link(std::move(start));
  }

  auto [command_sender, command_receiver] = RoomCommands::make();
  auto [room_event_sender, room_event_receiver] = RoomEvents::make();
  RoomsStart rooms;
  rooms.host = address->host;
  rooms.port = address->port;
  rooms.secure = address->secure;
  // The rooms thread fetches its pass directly and never goes through the pass file.
  rooms.pass_source = [account = w.account]() -> std::optional<basics::SecretBuffer> {
    if (!account) return std::nullopt;
    return account::social_pass_for(*account);
  };
  rooms.name_source = [account = w.account]() -> std::optional<std::string> {
    if (!account) return std::nullopt;
    return account::session_display_name_for(*account);
  };
  rooms.commands.emplace(std::move(command_receiver));
  rooms.events.emplace(std::move(room_event_sender));
  rooms.repaint = w.repaint;
  s.rooms_sender.emplace(std::move(command_sender));
  s.rooms_receiver.emplace(std::move(room_event_receiver));
  // The rooms thread is started here also when the network is blocked; only a refused address
  // skips it.
  s.room_views = new_social_worker_state();
  w.spawn_rooms(std::move(rooms));
}

void sync_account_icon(SocialState& s, const std::optional<std::string>& icon_text) {
  // Nothing is recorded when skipped, so the same text is tried again on a later call once the
  // link is connected.
  if (!icon_text || !s.link_connected) return;
  if (s.last_icon_sent && *s.last_icon_sent == *icon_text) return;
  send_to_link(s, protocol::SetIcon{*icon_text});
  s.last_icon_sent = *icon_text;
}

}  // namespace brusk::app::social
