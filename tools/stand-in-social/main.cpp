// brusk-stand-in-social: plays Brusk Net's social WebSocket service on
// 127.0.0.1 for tests and the demo.
//
//   brusk-stand-in-social [--port N] [--cert FILE --key FILE] [--pass TEXT]
//                         [--status CODE] [--stall-handshake] [--record DIR]
//                         [--answer-delay MS]
//                         [--script FILE]... [--demo]
//                         [--room-line ROOM|SENDER|NAME|EXTRA|TEXT]...
//                         [--whisper-line SENDER|NAME|TEXT]...
//                         [--rooms-status CODE [--rooms-body TEXT]]
//                         [--player-name NAME] [--keep-state FILE]
//                         [--friend CODE|NAME]... [--friend-request CODE|NAME]...
//   brusk-stand-in-social --make-test-authority FOLDER HOST
//
// Prints "ws PORT" (or "wss PORT" with a certificate) once it listens.
// --pass: the social pass the bearer header must carry (else 401).
// --status: answers every upgrade with this status instead of 101.
// --stall-handshake: reads the upgrade request and never answers.
// --record: writes each connection's request head (handshake-N.txt) and the
//   client frames it receives, one hexadecimal line each (frames-N.txt).
// Serving (without a script, or after "serve") includes a Listen Together
//   party service with a scripted second listener (party.h).
// --script: the steps of a connection after the upgrade; the k-th
//   connection runs the k-th script (the last one repeats). Steps, one a line:
//   send HEX | send-text TEXT | send-size N | send-part N K | expect HEX |
//   sleep MS | greet | close | end | hangup | stall | serve [N]. Without a
//   script a connection greets and serves. "greet" sends the greeting a
//   connection without a script gets; "end" ends TLS with its close
//   notification, then closes the socket, where "hangup" just drops it.
//   "serve N" serves until it has answered N guild or channel lines, then
//   goes on with the next step.
// --answer-delay MS: serving holds each answer to what the client sent for
//   MS milliseconds before it goes out, in order, as a slow link would
//   (the greeting, pongs and the Listen Together party are not held).
//   After its last step a connection records what the client sends (pings
//   as "ping") until the client leaves.
// --demo: a connection without a script greets the demo player and hands
//   out demo friends, a friend request, a whisper and chat channels, a
//   guild and an allegiance with their pages, and the player's profile.
// --whisper-line adds a whisper from a friend to the greeting (after the
//   demo's own), as the service's greeting carries the whisper history:
//   every connection gets the same lines, with the same times.
// Serving answers friend actions, blocks, reports and channel changes with
//   the new lists, as the service does (friends.h). The friends, channels,
//   guild boards and profile are the player's, not the connection's: what
//   one connection changed (a request accepted, a favourite) the next one is
//   greeted with. Guild and channel lines are numbered once for the player,
//   never again on a later connection or (with --keep-state) a later start:
//   the launcher drops a line whose id it has seen.
// --friend, --friend-request: one more online friend, or one more request,
//   in the player's lists (after the demo's own).
// --player-name: the demo player's name (Rook without it), as the account
//   service names the same player.
// --keep-state: the player's world (kept_state.h) is read from FILE at the
//   start and written whole to it after each change, so the next start goes
//   on from it. A file that does not read is moved aside and told on
//   standard error; the stand-in then starts fresh.
//
// The chat rooms answer plain HTTP on the same port (text/plain):
//   GET  /social/world?after=N, /social/lfg?after=N: the rows after N
//   POST /social/world "{client id}|{text}", /social/lfg "{id}|-|{text}":
//        the line is kept and answered "ok|{line id}"
//   POST /social/hello: 200
// --room-line seeds a room (world or lfg; EXTRA "-" for none), a minute
//   old; with --keep-state a seeded line keeps the time of its first start.
// --rooms-status answers every rooms request with CODE and TEXT instead.
// With --pass a rooms request must carry it as its bearer too. --record
//   appends each rooms request, head and body, to rooms.txt.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/sha.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include <fmt/format.h>

#include "brusk-pass/text.h"
#include "brusk-protocol/client_message.h"
#include "brusk-protocol/server_message.h"
#include "tools/stand-in-social/friends.h"
#include "tools/stand-in-social/guild.h"
#include "tools/stand-in-social/kept_state.h"
#include "tools/stand-in-social/party.h"

namespace {

using namespace brusk::protocol;
using Bytes = std::vector<std::uint8_t>;

struct RoomRow {
  std::uint64_t id = 0, time = 0;
  std::string sender, name, extra, text;
};

struct Options {
  int port = 0;
  std::string cert, key, pass, record;
  int status = 101;
  bool stall_handshake = false;
  bool demo = false;
  std::vector<std::vector<std::string>> scripts;
  int rooms_status = 0;
  std::string rooms_body;
  std::vector<WhisperLine> whispers;  // --whisper-line, after the demo's own
  std::string name = "Rook";          // --player-name
  std::string state_file;             // --keep-state
  std::vector<std::string> room_seeds;  // --room-line, in order
  std::vector<TextPair> friends, requests;  // --friend, --friend-request
  // --unheard-group-lines: guild and party channel lines are recorded but
  // never echoed, as a link that stalled after the greeting would leave them.
  bool unheard_group_lines = false;
  std::chrono::milliseconds answer_delay{0};
};

Options g_options;
// The whisper history's lines are dated from the start, so that every
// connection is greeted with the same lines.
std::uint64_t g_started = 0;
SSL_CTX* g_tls = nullptr;
std::atomic<int> g_connections{0};
std::mutex g_record_lock;

std::string hex_of(const Bytes& b) {
  static const char* d = "0123456789abcdef";
  std::string out;
  for (auto c : b) {
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

Bytes bytes_of_hex(std::string_view hex) {
  Bytes out;
  auto val = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<std::uint8_t>(val(hex[i]) << 4 | val(hex[i + 1])));
  return out;
}

class Conn {
 public:
  Conn(int fd, SSL* ssl, int index) : fd_(fd), ssl_(ssl), index_(index) {}
  ~Conn() {
    if (ssl_) SSL_free(ssl_);
    ::close(fd_);
  }
  // The TLS close notification (nothing over plain TCP); the socket is
  // closed when the connection goes.
  void end_tls() {
    std::lock_guard lock(write_mutex_);
    if (ssl_) SSL_shutdown(ssl_);
  }
  bool write_all(const void* data, std::size_t n) {
    std::lock_guard lock(write_mutex_);
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
      int w = ssl_ ? SSL_write(ssl_, p, static_cast<int>(n)) : static_cast<int>(::send(fd_, p, n, MSG_NOSIGNAL));
      if (w <= 0) return false;
      p += w;
      n -= static_cast<std::size_t>(w);
    }
    return true;
  }
  // Reads up to n bytes; 0 at the end or on failure.
  std::size_t read_some(void* data, std::size_t n) {
    int r = ssl_ ? SSL_read(ssl_, data, static_cast<int>(n)) : static_cast<int>(::recv(fd_, data, n, 0));
    return r <= 0 ? 0 : static_cast<std::size_t>(r);
  }
  bool read_exact(void* data, std::size_t n) {
    char* p = static_cast<char*>(data);
    while (n > 0) {
      std::size_t r = read_some(p, n);
      if (r == 0) return false;
      p += r;
      n -= r;
    }
    return true;
  }
  // Whether a byte (or the end) is waiting within `ms`.
  bool readable(int ms) {
    if (ssl_ && SSL_pending(ssl_) > 0) return true;
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, ms) > 0;
  }
  bool send_frame(std::uint8_t opcode, const Bytes& payload) { return send_part(opcode, payload.size(), payload); }
  // A frame header announcing `n` payload bytes, then `part` (all of them,
  // or fewer to leave the frame unfinished).
  bool send_part(std::uint8_t opcode, std::size_t n, const Bytes& part) {
    Bytes head{static_cast<std::uint8_t>(0x80 | opcode)};
    if (n < 126) {
      head.push_back(static_cast<std::uint8_t>(n));
    } else if (n < 65536) {
      head.push_back(126);
      head.push_back(static_cast<std::uint8_t>(n >> 8));
      head.push_back(static_cast<std::uint8_t>(n));
    } else {
      head.push_back(127);
      for (int i = 7; i >= 0; --i) head.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(n) >> (8 * i)));
    }
    head.insert(head.end(), part.begin(), part.end());
    return write_all(head.data(), head.size());
  }
  // One client frame: its opcode and unmasked payload; none at the end.
  std::optional<std::pair<std::uint8_t, Bytes>> read_frame() {
    std::uint8_t h[2];
    if (!read_exact(h, 2)) return std::nullopt;
    std::uint64_t len = h[1] & 0x7F;
    if (len == 126) {
      std::uint8_t b[2];
      if (!read_exact(b, 2)) return std::nullopt;
      len = static_cast<std::uint64_t>(b[0]) << 8 | b[1];
    } else if (len == 127) {
      std::uint8_t b[8];
      if (!read_exact(b, 8)) return std::nullopt;
      len = 0;
      for (auto x : b) len = len << 8 | x;
    }
    if (len > (1u << 24)) return std::nullopt;
    std::uint8_t mask[4] = {0, 0, 0, 0};
    if ((h[1] & 0x80) && !read_exact(mask, 4)) return std::nullopt;
    Bytes payload(static_cast<std::size_t>(len));
    if (len && !read_exact(payload.data(), payload.size())) return std::nullopt;
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] ^= mask[i % 4];
    return std::make_pair(static_cast<std::uint8_t>(h[0] & 0x0F), std::move(payload));
  }
  void record(const std::string& name, const std::string& line) {
    if (g_options.record.empty()) return;
    std::ofstream out(fmt::format("{}/{}-{}.txt", g_options.record, name, index_), std::ios::app | std::ios::binary);
    out << line;
  }
  int index() const { return index_; }
  void set_index(int index) { index_ = index; }

 private:
  int fd_;
  SSL* ssl_;
  int index_;
  std::mutex write_mutex_;
};

std::string accept_value(const std::string& key) {
  std::string text = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
  unsigned char digest[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
  unsigned char out[64];
  int n = EVP_EncodeBlock(out, digest, SHA_DIGEST_LENGTH);
  return std::string(reinterpret_cast<char*>(out), static_cast<std::size_t>(n));
}

std::string header_of(const std::string& head, std::string_view name) {
  std::istringstream in(head);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    auto colon = line.find(':');
    if (colon == std::string::npos || colon != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < colon; ++i)
      if (std::tolower(static_cast<unsigned char>(line[i])) != std::tolower(static_cast<unsigned char>(name[i])))
        same = false;
    if (!same) continue;
    std::string value = line.substr(colon + 1);
    while (!value.empty() && value.front() == ' ') value.erase(value.begin());
    return value;
  }
  return {};
}

// Records a client frame and gives the message it carries, when it reads.
std::optional<ClientMessage> take_client_frame(Conn& c, const Bytes& payload) {
  c.record("frames", hex_of(payload) + "\n");
  auto m = read_client_message(payload);
  if (!m) return std::nullopt;
  return *m;
}

std::uint64_t now_seconds() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

constexpr std::string_view kDemoCode = "DEMO42";

namespace sis = brusk::stand_in_social;

// The demo player's world as the service keeps it: friends, channels, the
// guild's boards, the profile and the chat rooms, the same for every
// connection (signing out and in, a second start of the launcher) and, with
// --keep-state, from one start of the stand-in to the next. Connections are
// served on threads of their own, so each use holds the lock.
struct PlayerWorld {
  std::mutex lock;
  std::optional<sis::DemoFriends> friends;
  std::optional<sis::DemoChannels> channels;
  std::optional<sis::DemoGuild> guild;
  std::vector<RoomRow> world, lfg;
  std::uint64_t next_room_id = 1;
  std::uint64_t next_line = 100;  // guild and channel lines
  std::optional<sis::KeptState> loaded;  // read at the start, restored on first use
  bool may_save = true;
  std::string last_written;
  bool told_save_failure = false;
};
PlayerWorld& player_world() {
  static PlayerWorld world;
  return world;
}

// A room's lines as kept: the player's own and the seeded ones with their
// times, so a seeded line is no newer on the next start than the player's
// line written after it.
std::vector<sis::KeptRoomLine> kept_lines(const std::vector<RoomRow>& rows) {
  std::vector<sis::KeptRoomLine> out;
  for (const auto& r : rows) out.push_back({r.id, r.time, r.sender, r.name, r.extra, r.text});
  return out;
}

// Writes the world whole when it changed since the last write (the lock held).
void save_world(PlayerWorld& w) {
  if (g_options.state_file.empty() || !w.may_save || !w.friends) return;
  sis::KeptState state;
  w.friends->keep(state);
  w.channels->keep(state);
  state.guild = w.guild->kept();
  state.world = kept_lines(w.world);
  state.lfg = kept_lines(w.lfg);
  state.next_line = w.next_line;
  std::string text = sis::write_kept_state(state);
  if (text == w.last_written) return;
  if (auto saved = sis::save_kept_state(g_options.state_file, state); !saved) {
    if (!w.told_save_failure) std::fprintf(stderr, "stand-in-social: %s\n", saved.error().c_str());
    w.told_save_failure = true;
    return;
  }
  w.last_written = std::move(text);
}

struct Player {
  sis::DemoFriends& friends;
  sis::DemoChannels& channels;
  sis::DemoGuild& guild;
};

// Makes the player's world on its first use, from the kept state when there
// is one (the lock held).
void ensure_player(PlayerWorld& w) {
  if (!w.friends) {
    w.friends.emplace(std::string(kDemoCode), g_options.demo);
    for (const auto& [code, name] : g_options.friends) w.friends->add_friend(code, name);
    for (const auto& request : g_options.requests) w.friends->add_request(request);
    w.channels.emplace(g_options.demo);
    w.guild.emplace(std::string(kDemoCode), g_options.name, now_seconds());
    if (w.loaded) {
      w.friends->restore(*w.loaded);
      w.channels->restore(*w.loaded);
      w.guild->restore(w.loaded->guild);
    }
  }
}

// Runs `use` on the player's world under its lock, then keeps what changed.
template <class Use>
auto with_player(Use&& use) {
  PlayerWorld& w = player_world();
  std::lock_guard hold(w.lock);
  ensure_player(w);
  Player p{*w.friends, *w.channels, *w.guild};
  if constexpr (std::is_void_v<decltype(use(p))>) {
    use(p);
    save_world(w);
  } else {
    auto result = use(p);
    save_world(w);
    return result;
  }
}

// The id of a new guild or channel line.
std::uint64_t take_line_id() {
  PlayerWorld& w = player_world();
  std::lock_guard hold(w.lock);
  ensure_player(w);
  const std::uint64_t id = w.next_line++;
  save_world(w);
  return id;
}

// The demo service: answers what the launcher sends, until the client
// leaves (false) or, with `lines`, until it has answered that many guild or
// channel lines (true).
bool serve(Conn& c, std::size_t lines = 0) {
  const std::string code(kDemoCode), name(g_options.name);
  std::size_t answered = 0;
  sis::PartyService party(name);
  if (g_options.demo) {
    const auto greeting = with_player([](Player& p) { return p.guild.greeting(); });
    for (const auto& m : greeting)
      if (!c.send_frame(0x2, write_server_message(m))) return false;
  }
  // Answers that come a moment later, as a person's would, or held by
  // --answer-delay; kept in the order they are due.
  using Clock = std::chrono::steady_clock;
  std::vector<std::pair<Clock::time_point, ServerMessage>> later;
  auto hold = [&later](Clock::time_point due, ServerMessage m) {
    const auto at = std::upper_bound(later.begin(), later.end(), due,
                                     [](Clock::time_point t, const auto& e) { return t < e.first; });
    later.insert(at, {due, std::move(m)});
  };
  while (true) {
    const auto now = Clock::now();
    while (!later.empty() && later.front().first <= now) {
      if (!c.send_frame(0x2, write_server_message(later.front().second))) return false;
      later.erase(later.begin());
    }
    int wait_ms = 100;
    if (!later.empty())
      wait_ms = static_cast<int>(std::clamp<std::int64_t>(
          std::chrono::duration_cast<std::chrono::milliseconds>(later.front().first - now).count() + 1, 1, 100));
    // The party's scripted listener acts while the client is quiet.
    if (!c.readable(wait_ms)) {
      for (const auto& m : party.tick(Clock::now()))
        if (!c.send_frame(0x2, write_server_message(m))) return false;
      continue;
    }
    auto frame = c.read_frame();
    if (!frame) return false;
    auto [opcode, payload] = *frame;
    if (opcode == 0x8) {
      c.send_frame(0x8, {});
      return false;
    }
    if (opcode == 0x9) {
      c.send_frame(0xA, payload);
      continue;
    }
    if (opcode != 0x2) continue;
    auto m = take_client_frame(c, payload);
    if (!m) continue;
    if (auto* t = std::get_if<TogetherRequestMessage>(&*m)) {
      for (const auto& r : party.on_request(t->request, std::chrono::steady_clock::now()))
        if (!c.send_frame(0x2, write_server_message(r))) return false;
      continue;
    }
    std::vector<ServerMessage> replies;
    if (auto* ch = std::get_if<ChannelRequestMessage>(&*m)) {
      if (auto answers = with_player([&](Player& p) { return p.channels.answer(ch->request); }); !answers.empty()) {
        replies = std::move(answers);
      } else if (auto* open = std::get_if<OpenChannel>(&ch->request)) {
        ChannelHistory history{open->channel, {}};
        if (g_options.demo && open->channel.kind == ChannelKey::Kind::Private) {
          history.lines.push_back(ChannelLine{open->channel, 1, now_seconds() - 600, "B4N8RT", "Brannoc",
                                              "Gate 12 tonight, bring potions \xF0\x9F\x8E\xAF"});
          history.lines.push_back(ChannelLine{open->channel, 2, now_seconds() - 300, "H2LM9X", "Hollis", "I'm in!"});
        }
        replies.push_back(Channel{history});
      } else if (auto* say = std::get_if<SayInChannel>(&ch->request)) {
        replies.push_back(
            Channel{ChannelLineAdded{ChannelLine{say->channel, take_line_id(), now_seconds(), code, name, say->text}}});
        ++answered;
      }
    } else if (auto* w = std::get_if<Whisper>(&*m)) {
      const auto [known, online] = with_player([&](Player& p) {
        return std::pair{p.friends.name_of(w->to), p.friends.online(w->to)};
      });
      const std::string partner = known.value_or(w->to);
      replies.push_back(WhisperLine{w->to, partner, w->text, now_seconds(), true});
      // A friend who is online answers.
      if (online)
        hold(Clock::now() + g_options.answer_delay + std::chrono::milliseconds(1500),
             WhisperLine{w->to, partner, "On my way! \xF0\x9F\x91\x8D", now_seconds() + 1, false});
    } else if (auto answers = with_player([&](Player& p) { return p.friends.answer(*m); });
               !answers.empty()) {
      replies = std::move(answers);
    } else if (auto* g = std::get_if<GroupRequestMessage>(&*m)) {
      if (auto* say = std::get_if<SayInGroup>(&g->request); say && g_options.unheard_group_lines) {
        continue;
      } else if (say) {
        GroupLine line;
        line.group_id = say->group;
        line.channel_id = say->channel;
        line.line_id = take_line_id();
        line.time = now_seconds();
        line.sender = code;
        line.sender_name = name;
        line.text = say->text;
        replies.push_back(Talk{LineAdded{line}});
        ++answered;
      }
    }
    if (g_options.demo)
      for (auto& reply : with_player([&](Player& p) { return p.guild.answer(*m, now_seconds()); }))
        replies.push_back(std::move(reply));
    if (g_options.answer_delay.count() > 0) {
      for (auto& reply : replies) hold(Clock::now() + g_options.answer_delay, std::move(reply));
    } else {
      for (const auto& reply : replies)
        if (!c.send_frame(0x2, write_server_message(reply))) return false;
    }
    if (lines > 0 && answered >= lines) {
      // Answers held by --answer-delay still go out, when due, before the
      // next step.
      if (g_options.answer_delay.count() > 0)
        for (const auto& [due, reply] : later) {
          std::this_thread::sleep_until(due);
          if (!c.send_frame(0x2, write_server_message(reply))) return false;
        }
      return true;
    }
  }
}

// ---- the chat rooms over plain HTTP

void answer_text(Conn& c, int status, std::string_view body) {
  const std::string out = fmt::format(
      "HTTP/1.1 {} {}\r\nContent-Type: text/plain\r\nContent-Length: {}\r\nConnection: close\r\n\r\n{}", status,
      status == 200 ? "OK" : "Answer", body.size(), body);
  c.write_all(out.data(), out.size());
}

void serve_rooms(Conn& c, const std::string& head) {
  std::string body;
  const std::string length = header_of(head, "content-length");
  if (!length.empty()) {
    const std::size_t n = std::min<std::size_t>(std::stoul(length), 1 << 20);
    body.resize(n);
    if (n && !c.read_exact(body.data(), n)) return;
  }
  if (!g_options.record.empty()) {
    std::lock_guard guard(g_record_lock);
    std::ofstream out(g_options.record + "/rooms.txt", std::ios::app | std::ios::binary);
    out << head << body << "\n----\n";
  }
  if (g_options.rooms_status != 0) return answer_text(c, g_options.rooms_status, g_options.rooms_body);
  if (!g_options.pass.empty() &&
      header_of(head, "authorization") != "Bearer " + brusk::pass::base64url_encode(g_options.pass))
    return answer_text(c, 401, "");
  const std::size_t space = head.find(' '), target_end = head.find(' ', space + 1);
  const std::string method = head.substr(0, space);
  const std::string target = head.substr(space + 1, target_end - space - 1);
  const std::string path = target.substr(0, target.find('?'));
  if (path == "/social/hello") return answer_text(c, method == "POST" ? 200 : 404, "");
  const bool lfg = path == "/social/lfg";
  if (!lfg && path != "/social/world") return answer_text(c, 404, "");
  PlayerWorld& w = player_world();
  std::lock_guard guard(w.lock);
  auto& rows = lfg ? w.lfg : w.world;
  if (method == "GET") {
    std::uint64_t after = 0;
    if (auto q = target.find("?after="); q != std::string::npos) after = std::stoull(target.substr(q + 7));
    std::string out;
    for (const auto& r : rows) {
      if (r.id <= after) continue;
      out += lfg ? fmt::format("row|{}|{}|{}|{}|{}|{}\n", r.id, r.time, r.sender, r.name, r.extra.empty() ? "-" : r.extra, r.text)
                 : fmt::format("row|{}|{}|{}|{}|{}\n", r.id, r.time, r.sender, r.name, r.text);
    }
    return answer_text(c, 200, out);
  }
  if (method != "POST") return answer_text(c, 404, "");
  // "{client id}|{text}", or for LFG "{client id}|-|{text}".
  std::size_t bar = body.find('|');
  if (bar == std::string::npos) return answer_text(c, 400, "error: Bad line.");
  std::string text = body.substr(bar + 1);
  if (lfg) {
    if (!text.starts_with("-|")) return answer_text(c, 400, "error: Bad line.");
    text = text.substr(2);
  }
  RoomRow row{w.next_room_id++, now_seconds(), std::string(kDemoCode), g_options.name, "", text};
  rows.push_back(row);
  ensure_player(w);
  save_world(w);
  answer_text(c, 200, fmt::format("ok|{}", row.id));
}

// A --room-line: its room ("world" or "lfg") and its row; none when it
// does not read.
std::optional<std::pair<std::string, RoomRow>> seeded_row(const std::string& spec) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (parts.size() < 4) {
    const std::size_t bar = spec.find('|', start);
    if (bar == std::string::npos) break;
    parts.push_back(spec.substr(start, bar - start));
    start = bar + 1;
  }
  if (parts.size() < 4) return std::nullopt;
  return std::pair{parts[0] == "lfg" ? std::string("lfg") : std::string("world"),
                   RoomRow{0, 0, parts[1], parts[2], parts[3] == "-" ? "" : parts[3], spec.substr(start)}};
}

bool same_line(const RoomRow& a, const RoomRow& b) {
  return a.sender == b.sender && a.name == b.name && a.extra == b.extra && a.text == b.text;
}

// The rooms at the start, before any connection: the kept lines in their
// order with their times, the player's own and the seeded lines still
// seeded; then the seeded lines not kept yet, a minute old. A kept line of
// another player that is no longer seeded goes.
void load_world() {
  PlayerWorld& w = player_world();
  std::vector<sis::KeptRoomLine> kept_world, kept_lfg;
  if (!g_options.state_file.empty()) {
    sis::LoadedState loaded = sis::load_kept_state(g_options.state_file);
    if (loaded.problem) std::fprintf(stderr, "stand-in-social: %s\n", loaded.problem->c_str());
    w.may_save = loaded.may_save;
    if (loaded.state) {
      w.next_line = loaded.state->next_line;
      kept_world = loaded.state->world;
      kept_lfg = loaded.state->lfg;
      w.loaded = std::move(loaded.state);
    }
  }
  std::vector<std::pair<std::string, RoomRow>> fresh;
  std::vector<bool> world_seeded(kept_world.size()), lfg_seeded(kept_lfg.size());
  for (const auto& spec : g_options.room_seeds) {
    auto seed = seeded_row(spec);
    if (!seed) continue;
    const bool lfg = seed->first == "lfg";
    const auto& kept = lfg ? kept_lfg : kept_world;
    auto& seeded = lfg ? lfg_seeded : world_seeded;
    bool found = false;
    for (std::size_t i = 0; i < kept.size() && !found; ++i)
      if (!seeded[i] && kept[i].sender != kDemoCode &&
          same_line(RoomRow{0, 0, kept[i].sender, kept[i].name, kept[i].extra, kept[i].text}, seed->second))
        seeded[i] = found = true;
    if (!found) fresh.push_back(std::move(*seed));
  }
  for (const bool lfg : {false, true}) {
    const auto& kept = lfg ? kept_lfg : kept_world;
    const auto& seeded = lfg ? lfg_seeded : world_seeded;
    for (std::size_t i = 0; i < kept.size(); ++i)
      if (kept[i].sender == kDemoCode || seeded[i])
        (lfg ? w.lfg : w.world)
            .push_back(RoomRow{w.next_room_id++, kept[i].time, kept[i].sender, kept[i].name, kept[i].extra, kept[i].text});
  }
  for (auto& [room, row] : fresh) {
    row.id = w.next_room_id++;
    row.time = now_seconds() - 60;
    (room == "lfg" ? w.lfg : w.world).push_back(std::move(row));
  }
}

// What a connection without a script is greeted with.
void greet(Conn& c) {
  c.send_frame(0x2, write_server_message(Welcome{std::string(kDemoCode), g_options.name}));
  if (g_options.demo) {
    const auto greeting = with_player([](Player& p) { return p.friends.greeting(g_started); });
    for (const auto& m : greeting) c.send_frame(0x2, write_server_message(m));
  }
  for (auto w : g_options.whispers) {
    w.time = g_started - 60;
    c.send_frame(0x2, write_server_message(w));
  }
}

void run_script(Conn& c, const std::vector<std::string>& steps) {
  for (const auto& step : steps) {
    std::istringstream in(step);
    std::string word, arg;
    in >> word;
    std::getline(in, arg);
    while (!arg.empty() && arg.front() == ' ') arg.erase(arg.begin());
    if (word.empty() || word[0] == '#') continue;
    if (word == "send") {
      if (!c.send_frame(0x2, bytes_of_hex(arg))) return;
    } else if (word == "send-text") {
      if (!c.send_frame(0x1, Bytes(arg.begin(), arg.end()))) return;
    } else if (word == "send-size") {
      Bytes big(std::stoul(arg), 0);
      big[0] = 0x09;  // an id batch, whatever its length
      if (!c.send_frame(0x2, big)) return;
    } else if (word == "sleep") {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(arg)));
    } else if (word == "expect") {
      auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      bool seen = false;
      while (!seen && std::chrono::steady_clock::now() < until) {
        if (!c.readable(100)) continue;
        auto frame = c.read_frame();
        if (!frame) return;
        if (frame->first == 0x9) c.send_frame(0xA, frame->second);
        if (frame->first != 0x2) continue;
        take_client_frame(c, frame->second);
        seen = hex_of(frame->second).starts_with(arg);
      }
      if (!seen) return;
    } else if (word == "close") {
      c.send_frame(0x8, {});
      auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
      while (std::chrono::steady_clock::now() < until && c.readable(100)) {
        auto frame = c.read_frame();
        if (!frame || frame->first == 0x8) break;
      }
      return;
    } else if (word == "greet") {
      greet(c);
    } else if (word == "end") {
      c.end_tls();
      return;
    } else if (word == "hangup") {
      return;
    } else if (word == "send-part") {
      // "N K": a binary frame announcing N bytes, only K of them sent. The
      // connection then stays mid-frame: it reads (pings recorded) but can
      // answer nothing, not even a pong, until the client leaves.
      std::istringstream sizes(arg);
      std::size_t announced = 0, sent = 0;
      sizes >> announced >> sent;
      if (!c.send_part(0x2, announced, Bytes(std::min(sent, announced), 0x09))) return;
      while (auto frame = c.read_frame()) {
        if (frame->first == 0x8) return;
        if (frame->first == 0x9) c.record("frames", "ping\n");
        if (frame->first == 0x2) take_client_frame(c, frame->second);
      }
      return;
    } else if (word == "stall") {
      // Neither reads nor writes: the client's sends pile up.
      std::this_thread::sleep_for(std::chrono::seconds(60));
      return;
    } else if (word == "serve") {
      if (arg.empty()) {
        serve(c);
        return;
      }
      if (!serve(c, std::stoul(arg))) return;
    }
  }
  // After the script: keep reading (and recording) until the client leaves.
  while (auto frame = c.read_frame()) {
    if (frame->first == 0x8) {
      c.send_frame(0x8, {});
      return;
    }
    if (frame->first == 0x9) {
      c.record("frames", "ping\n");
      c.send_frame(0xA, frame->second);
    }
    if (frame->first == 0x2) take_client_frame(c, frame->second);
  }
}

void handle(int fd) {
  timeval tv{10, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  SSL* ssl = nullptr;
  if (g_tls) {
    ssl = SSL_new(g_tls);
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) != 1) {
      SSL_free(ssl);
      ::close(fd);
      return;
    }
  }
  Conn c(fd, ssl, 0);
  std::string head;
  char ch;
  while (head.size() < 16384 && !head.ends_with("\r\n\r\n")) {
    if (c.read_some(&ch, 1) != 1) return;
    head += ch;
  }
  // The chat rooms share the port; only WebSocket connections are counted.
  const std::string line = head.substr(0, head.find("\r\n"));
  if (line.find(" /social/world") != std::string::npos || line.find(" /social/lfg") != std::string::npos ||
      line.find(" /social/hello") != std::string::npos) {
    serve_rooms(c, head);
    return;
  }
  c.set_index(g_connections.fetch_add(1));
  c.record("handshake", head);
  tv = timeval{0, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  if (g_options.stall_handshake) {
    std::this_thread::sleep_for(std::chrono::seconds(60));
    return;
  }
  auto answer = [&](int status, std::string_view text) {
    std::string out = fmt::format("HTTP/1.1 {} {}\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", status, text);
    c.write_all(out.data(), out.size());
  };
  if (g_options.status != 101) return answer(g_options.status, "Refused");
  if (!head.starts_with("GET /social HTTP/1.1\r\n")) return answer(404, "Not Found");
  if (!g_options.pass.empty() &&
      header_of(head, "authorization") != "Bearer " + brusk::pass::base64url_encode(g_options.pass))
    return answer(401, "Unauthorized");
  std::string key = header_of(head, "sec-websocket-key");
  std::string reply = fmt::format(
      "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: {}\r\n\r\n",
      accept_value(key));
  if (!c.write_all(reply.data(), reply.size())) return;
  if (g_options.scripts.empty()) {
    greet(c);
    serve(c);
    return;
  }
  const auto& script = g_options.scripts[std::min<std::size_t>(static_cast<std::size_t>(c.index()), g_options.scripts.size() - 1)];
  run_script(c, script);
}

// ---- a test certificate authority ----

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using CertPtr = std::unique_ptr<X509, decltype(&X509_free)>;

void add_ext(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  if (X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str())) {
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
  }
}

CertPtr make_cert(EVP_PKEY* key, const std::string& cn, X509* issuer, EVP_PKEY* signer, long serial) {
  CertPtr cert(X509_new(), X509_free);
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400L * 7);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn.c_str()), -1, -1, 0);
  X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);
  X509* by = issuer ? issuer : cert.get();
  if (!issuer) {
    add_ext(cert.get(), by, NID_basic_constraints, "critical,CA:TRUE");
    add_ext(cert.get(), by, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    add_ext(cert.get(), by, NID_basic_constraints, "critical,CA:FALSE");
    add_ext(cert.get(), by, NID_ext_key_usage, "serverAuth");
    add_ext(cert.get(), by, NID_subject_alt_name, "DNS:" + cn);
  }
  X509_sign(cert.get(), signer, EVP_sha256());
  return cert;
}

int make_test_authority(const std::string& folder, const std::string& host) {
  KeyPtr ca_key(EVP_EC_gen("P-256"), EVP_PKEY_free), key(EVP_EC_gen("P-256"), EVP_PKEY_free);
  CertPtr ca = make_cert(ca_key.get(), "Brusk test authority", nullptr, ca_key.get(), 1);
  CertPtr cert = make_cert(key.get(), host, ca.get(), ca_key.get(), 2);
  auto write = [&](const std::string& name, auto fn) {
    FILE* f = std::fopen((folder + "/" + name).c_str(), "wb");
    if (!f) return false;
    bool ok = fn(f);
    std::fclose(f);
    return ok;
  };
  bool ok = write("ca.pem", [&](FILE* f) { return PEM_write_X509(f, ca.get()) == 1; }) &&
            write("cert.pem", [&](FILE* f) { return PEM_write_X509(f, cert.get()) == 1; }) &&
            write("key.pem", [&](FILE* f) {
              return PEM_write_PrivateKey(f, key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
            });
  return ok ? 0 : 1;
}

std::vector<std::string> read_lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  for (std::size_t i = 0; i < args.size(); ++i) {
    auto next = [&]() -> std::string {
      if (i + 1 >= args.size()) {
        std::fprintf(stderr, "%s needs a value\n", args[i].c_str());
        std::exit(2);
      }
      return args[++i];
    };
    const std::string& a = args[i];
    if (a == "--make-test-authority") {
      std::string folder = next();
      return make_test_authority(folder, next());
    } else if (a == "--port") g_options.port = std::stoi(next());
    else if (a == "--cert") g_options.cert = next();
    else if (a == "--key") g_options.key = next();
    else if (a == "--pass") g_options.pass = next();
    else if (a == "--status") g_options.status = std::stoi(next());
    else if (a == "--stall-handshake") g_options.stall_handshake = true;
    else if (a == "--record") g_options.record = next();
    else if (a == "--script") g_options.scripts.push_back(read_lines(next()));
    else if (a == "--demo") g_options.demo = true;
    else if (a == "--unheard-group-lines") g_options.unheard_group_lines = true;
    else if (a == "--answer-delay") g_options.answer_delay = std::chrono::milliseconds(std::stoi(next()));
    else if (a == "--room-line") g_options.room_seeds.push_back(next());
    else if (a == "--player-name") g_options.name = next();
    else if (a == "--friend" || a == "--friend-request") {
      const std::string spec = next();
      const std::size_t bar = spec.find('|');
      if (bar == std::string::npos) {
        std::fprintf(stderr, "%s needs CODE|NAME\n", a.c_str());
        return 2;
      }
      (a == "--friend" ? g_options.friends : g_options.requests).push_back({spec.substr(0, bar), spec.substr(bar + 1)});
    }
    else if (a == "--keep-state") g_options.state_file = next();
    else if (a == "--whisper-line") {
      const std::string spec = next();
      const std::size_t first = spec.find('|'), second = spec.find('|', first == std::string::npos ? 0 : first + 1);
      if (second == std::string::npos) {
        std::fprintf(stderr, "--whisper-line needs SENDER|NAME|TEXT\n");
        return 2;
      }
      g_options.whispers.push_back(WhisperLine{spec.substr(0, first), spec.substr(first + 1, second - first - 1),
                                               spec.substr(second + 1), 0, false});
    }
    else if (a == "--rooms-status") g_options.rooms_status = std::stoi(next());
    else if (a == "--rooms-body") g_options.rooms_body = next();
    else {
      std::fprintf(stderr, "unknown argument %s\n", a.c_str());
      return 2;
    }
  }
  if (!g_options.cert.empty()) {
    g_tls = SSL_CTX_new(TLS_server_method());
    if (SSL_CTX_use_certificate_file(g_tls, g_options.cert.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_use_PrivateKey_file(g_tls, g_options.key.c_str(), SSL_FILETYPE_PEM) != 1) {
      std::fprintf(stderr, "cannot load the certificate\n");
      return 2;
    }
  }
  g_started = now_seconds();
  load_world();
  int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<std::uint16_t>(g_options.port));
  if (::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listener, 16) != 0) {
    std::perror("listen");
    return 1;
  }
  socklen_t len = sizeof addr;
  getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
  std::printf("%s %d\n", g_tls ? "wss" : "ws", ntohs(addr.sin_port));
  std::fflush(stdout);
  while (true) {
    int fd = ::accept(listener, nullptr, nullptr);
    if (fd < 0) continue;
    std::thread(handle, fd).detach();
  }
}
