/*
 * Runs the chat-room loop. `step` waits on the command channel until the earlier of the two rooms'
 * due times, then either posts one arrived command through `post_line` or polls each due room
 * through `poll_room`. Both paths share the cached bearer from `bearer`, the per-room `Poll`
 * cursor and due time, and the one-shot hello flag. Every result reaches the interface through
 * `send`, which also asks for a repaint. A failed send or a dropped channel end makes `step`
 * return false, which ends the loop in `social_rooms_thread`.
 */
#include "app/social/rooms.h"

#include <openssl/rand.h>
#include <pthread.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdio>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "account/transport.h"
#include "brusk-basics/activity_log.h"
#include "brusk-basics/hex.h"
#include "brusk-basics/text.h"
#include "brusk-pass/text.h"

namespace brusk::app::social {

namespace {

using Clock = RoomsClock::Clock;
using protocol::RoomReply;

// Poll gaps by outcome: the usual gap, a short one after a cut answer so the rest follows soon,
// and a long one while a notice other than Clear stands. The last constant is how long a fetched
// pass is reused before a fresh one is asked for.
constexpr auto kPollEvery = std::chrono::seconds(4);
constexpr auto kPollAfterCut = std::chrono::seconds(1);
constexpr auto kPollAfterNotice = std::chrono::seconds(30);
constexpr auto kPassKept = std::chrono::seconds(300);

class RealClock final : public RoomsClock {
 public:
  Clock::time_point now() override { return Clock::now(); }
  RoomCommands::Status wait(RoomCommands::Receiver& commands, Clock::time_point until,
                            std::optional<RoomCommand>& out) override {
    return commands.receive_until(until, out);
  }
};

// Returns none instead of an id when RAND_bytes fails; post_line then fails the line with the
// no-answer text.
std::optional<std::string> random_client_id() {
  std::uint8_t bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1) return std::nullopt;
  return basics::hex_lower(std::span<const std::uint8_t>(bytes, sizeof bytes));
}

// Any kind other than kWorldRoom posts to the LFG path.
std::string_view room_path(RoomKind room) { return room == kWorldRoom ? "/social/world" : "/social/lfg"; }

std::unique_ptr<account::ServiceTransport> transport_for(const RoomsStart& s) {
  if (s.secure) return account::new_https_client(account::ServiceEndpoint{s.host, "", s.port}, std::nullopt);
  auto plain = account::local_plain_client(fmt::format("127.0.0.1:{}", s.port), std::nullopt);
  if (!plain) return account::new_silent_client();
  return std::move(*plain);
}

// A request that got no usable answer: the transport tells a connection that
// could not be made and an answer past its cap from every other failure (a
// deadline among them).
std::string_view failure_text(const account::ServiceFailure& f) {
  if (f.offline) return room_text::kOutOfReach;
  return f.too_large ? room_text::kTooLarge : room_text::kNoAnswer;
}

}  // namespace

// Wait gives none, so the room keeps its last notice, and Ok clears it. The trailing return covers
// a value outside the named cases.
std::optional<RoomNotice> room_notice(RoomReply::Class kind) {
  switch (kind) {
    case RoomReply::Class::Ok: return RoomNotice::clear();
    case RoomReply::Class::NotOpen: return RoomNotice::sentence(std::string(room_text::kNotOpen));
    case RoomReply::Class::SignInRefused: return RoomNotice::sentence(std::string(room_text::kSignInRefused));
    case RoomReply::Class::Conflict: return RoomNotice::sentence(std::string(room_text::kPlayOnce));
    case RoomReply::Class::Wait: return std::nullopt;
    case RoomReply::Class::Failed: return RoomNotice::sentence(std::string(room_text::kNotConnected));
  }
  return std::nullopt;
}

// Walks the trimmed text one code point at a time. U8_NEXT yields a negative value for an
// ill-formed sequence, and such a first character fails the upper-case test. The count is in code
// points, not bytes, so 140 two-byte letters still pass.
bool is_showable_message(std::string_view text) {
  const std::string_view t = basics::trim_unicode_space(text);
  const auto* s = reinterpret_cast<const std::uint8_t*>(t.data());
  const auto n = static_cast<int32_t>(t.size());
  int32_t i = 0;
  std::size_t count = 0;
  UChar32 first = -1, last = -1;
  while (i < n) {
    UChar32 c;
    U8_NEXT(s, i, n, c);
    if (count++ == 0) first = c;
    last = c;
    if (c >= 0 && c < 0x80 && std::string_view("[]{}<>\"=\\/_|").find(static_cast<char>(c)) != std::string_view::npos)
      return false;
  }
  if (count < 1 || count > 140) return false;
  if (first < 0 || !u_isupper(first)) return false;
  // 0x2026 is the one-character ellipsis; a negative (ill-formed) last value matches none of
  // these.
  if (last != '.' && last != '!' && last != '?' && last != 0x2026) return false;
  // The HTTP test is case-sensitive and runs on the trimmed text.
  return t.find("HTTP") == std::string_view::npos;
}

// The text shown is the trimmed one, the same text that was checked.
std::string message_or_fallback(std::string_view text, std::string_view fallback) {
  return is_showable_message(text) ? std::string(basics::trim_unicode_space(text)) : std::string(fallback);
}

std::unique_ptr<RoomsClock> real_rooms_clock() { return std::make_unique<RealClock>(); }

// Every missing part gets a default, so later code uses clock, transport and client_id without
// checks. Both rooms start due now, so the first step polls at once unless a command is already
// waiting.
RoomsWorker::RoomsWorker(RoomsStart start) : s_(std::move(start)) {
  if (!s_.clock) s_.clock = real_rooms_clock();
  if (!s_.transport) s_.transport = transport_for(s_);
  if (!s_.client_id) s_.client_id = random_client_id;
  const auto now = s_.clock->now();
  for (auto& p : polls_) p.due = now;
}

// Reuses the encoded pass for kPassKept from when it was stored. After that, or when none is
// cached, it asks pass_source again. A failed fetch returns none, and the next call tries again.
std::optional<std::string> RoomsWorker::bearer() {
  const auto now = s_.clock->now();
  if (pass_ && now - pass_stored_at_ < kPassKept) return pass_;
  auto pass = s_.pass_source ? s_.pass_source() : std::nullopt;
  if (!pass) return std::nullopt;
  const auto v = pass->view();
  pass_ = pass::base64url_encode(std::string_view(v.data(), v.size()));
  pass_stored_at_ = now;
  return pass_;
}

// False means there is no sender or the interface's end is gone; callers turn that into the
// thread's end. A repaint follows only a delivered event.
bool RoomsWorker::send(RoomEvent event) {
  if (!s_.events || !s_.events->send(std::move(event))) return false;
  if (s_.repaint) s_.repaint();
  return true;
}

// After the request, the steps run in order: the one-shot hello when the notice says to play once,
// the cursor update, the next due time, then the lines, the left-out id and a changed notice.
// Unlocked returns before all of these, so this room's events wait for the immediate re-poll.
RoomsWorker::Polled RoomsWorker::poll_room(RoomKind room) {
  Poll& p = polls_[room];
  std::optional<RoomNotice> notice;  // none: left unchanged
  std::vector<RoomLine> lines;
  std::optional<std::uint64_t> left_out;  // a row too large for one answer
  bool more = false;                      // the answer was cut: the rest is asked for soon
  if (auto pass = bearer()) {
    account::RequestOptions options;
    options.media_type = "text/plain";
    options.bearer = basics::SecretBuffer(*pass);
    options.keep_cut_answer = true;
    // p.after is the cursor: only rows after it are asked for, and any returned row at or below it
    // is dropped again below.
    auto answer = s_.transport->request_with("GET", protocol::room_feed_path(room == kLfgRoom, p.after), std::nullopt,
                                             options);
    if (!answer) {
      notice = RoomNotice::sentence(std::string(failure_text(answer.error())));
    } else {
      const auto raw = answer->body.view();
      const std::string_view body(raw.data(), raw.size());
      const RoomReply reply = protocol::classify_room_reply(answer->status, body);
      notice = social::room_notice(reply.kind);
      if (reply.kind == RoomReply::Class::Ok) {
        // Of a cut answer only the lines that came whole are read.
        const std::size_t end = answer->cut ? body.rfind('\n') : body.size();
        // For example, a cut body "A\nB\nC…" keeps "A\nB\n". With no newline at all, whole is
        // empty and every row was cut.
        const std::string_view whole = end == std::string_view::npos ? std::string_view{} : body.substr(0, end + 1);
        for (auto& line : protocol::parse_room_rows(answer->cut ? whole : body, room == kLfgRoom))
          if (line.id > p.after) lines.push_back(std::move(line));
        if (answer->cut) {
          // Nothing new came whole before the cut line: that row alone passes
          // the cap, and the room can only go on without it.
          const auto cut_id = lines.empty() ? protocol::cut_row_id(body.substr(whole.size())) : std::nullopt;
          // A left-out id is used only when it moves the cursor forward.
          if (cut_id && *cut_id > p.after) left_out = cut_id;
          // No row came whole and none can be skipped, so the too-large notice brings the long
          // wait instead of a tight retry.
          if (lines.empty() && !left_out) notice = RoomNotice::sentence(std::string(room_text::kTooLarge));
          else more = true;
        }
      }
      // Dropping the refused pass makes the next bearer() fetch a fresh one.
      if (reply.kind == RoomReply::Class::SignInRefused) pass_.reset();
    }
  } else {
    notice = RoomNotice::sign_in();
  }

  // The hello is tried at most once per worker, on a play-once notice. The flag is also set when
  // the pass or name is missing and before the request, so neither a failed request nor a later
  // name brings another try.
  if (notice && notice->kind == RoomNotice::Text && notice->text == room_text::kPlayOnce && !hello_tried_) {
    auto pass = bearer();
    auto name = s_.name_source ? s_.name_source() : std::nullopt;
    if (pass && name) {
      hello_tried_ = true;
      account::RequestOptions options;
      options.media_type = "text/plain";
      options.bearer = basics::SecretBuffer(*pass);
      auto answer = s_.transport->request_with("POST", "/social/hello", *name, options);
      if (answer && answer->status == 200) {
        const auto now = s_.clock->now();
        // Both rooms become due now so the unlocked chat shows at once.
        for (auto& q : polls_) q.due = now;
        return Polled::Unlocked;
      }
    } else {
      hello_tried_ = true;
    }
  }

  if (!lines.empty()) {
    // The cursor becomes the highest id seen, whatever order the answer used.
    for (const auto& l : lines) p.after = std::max(p.after, l.id);
  }
  if (left_out) {
    // Overwriting is safe: left_out is set only when no line came whole, so no higher id is lost.
    p.after = *left_out;
    basics::log_activity(fmt::format("The {} room sent line {} over {} KiB; it was left out.",
                                     room == kWorldRoom ? "World" : "LFG", *left_out, account::kAnswerCap / 1024));
  }
  // Any notice but Clear, sign-in included, waits 30 s; otherwise a cut answer gets 1 s and the
  // rest 4 s. A Wait answer gives no notice, so it polls again after 4 s.
  const bool long_wait = notice && notice->kind != RoomNotice::Clear;
  const Clock::duration wait = long_wait ? std::chrono::duration_cast<Clock::duration>(kPollAfterNotice)
                               : more    ? std::chrono::duration_cast<Clock::duration>(kPollAfterCut)
                                         : std::chrono::duration_cast<Clock::duration>(kPollEvery);
  // Measured from after the request, not from the previous due time.
  p.due = s_.clock->now() + wait;
  if (!lines.empty() && !send(RoomLinesEvent{std::move(lines), room})) return Polled::Ended;
  if (left_out && !send(RoomLineLeftOutEvent{*left_out, room})) return Polled::Ended;
  // A notice goes out only when it differs from the last one sent for this room, so a standing
  // error is not repeated every 30 s.
  if (notice && (!p.last_notice || *p.last_notice != *notice)) {
    p.last_notice = *notice;
    if (!send(RoomNoticeEvent{std::move(*notice), room})) return Polled::Ended;
  }
  return Polled::Done;
}

// Reports the line with one LineSentEvent or LineFailedEvent, and returns that send's result,
// where false ends the thread. fail moves the command's text, so each path calls it once at most.
bool RoomsWorker::post_line(RoomCommand command) {
  const RoomKind room = command.room;
  auto fail = [&](std::string message) {
    return send(LineFailedEvent{std::move(command.text), std::move(message), room});
  };
  auto pass = bearer();
  if (!pass) return fail(std::string(room_text::kSignIn));
  auto id = s_.client_id();
  if (!id) return fail(std::string(room_text::kNoAnswer));
  const std::string body = room == kWorldRoom ? fmt::format("{}|{}", *id, command.text)
                                              : fmt::format("{}|-|{}", *id, command.text);
  account::RequestOptions options;
  options.media_type = "text/plain";
  options.bearer = basics::SecretBuffer(*pass);
  auto answer = s_.transport->request_with("POST", room_path(room), body, options);
  if (!answer) return fail(std::string(failure_text(answer.error())));
  const auto raw = answer->body.view();
  const std::string_view text(raw.data(), raw.size());
  const RoomReply reply = protocol::classify_room_reply(answer->status, text);
  switch (reply.kind) {
    case RoomReply::Class::Ok: {
      const std::string_view trimmed = basics::trim_unicode_space(text);
      std::optional<std::uint64_t> line_id;
      // Only "ok|" followed by a decimal id counts as sent; any other Ok body fails with the
      // no-answer text.
      if (trimmed.starts_with("ok|")) line_id = protocol::parse_u64_decimal(trimmed.substr(3));
      if (!line_id) return fail(std::string(room_text::kNoAnswer));
      // Polling this room at once brings the posted line back through the feed.
      polls_[room].due = s_.clock->now();
      return send(LineSentEvent{std::move(command.text), *line_id, room});
    }
    case RoomReply::Class::SignInRefused:
      pass_.reset();
      return fail(std::string(room_text::kSignInRefused));
    case RoomReply::Class::NotOpen: return fail(std::string(room_text::kNotOpen));
    case RoomReply::Class::Conflict: return fail(std::string(room_text::kPlayOnce));
    // Wait and Failed may carry the service's own sentence, shown only when is_showable_message
    // accepts it.
    case RoomReply::Class::Wait: return fail(message_or_fallback(reply.sentence, room_text::kWait));
    case RoomReply::Class::Failed: return fail(message_or_fallback(reply.sentence, room_text::kNotSent));
  }
  return true;
}

// Commands come before polls: a waiting command is posted and the turn ends there.
bool RoomsWorker::step() {
  if (!s_.commands || !s_.events) return false;
  const auto next = std::min(polls_[kWorldRoom].due, polls_[kLfgRoom].due);
  std::optional<RoomCommand> command;
  switch (s_.clock->wait(*s_.commands, next, command)) {
    case RoomCommands::Status::Item: return post_line(std::move(*command));
    case RoomCommands::Status::Disconnected: return false;
    case RoomCommands::Status::Empty: break;
  }
  // Checked before polling, so a closed interface ends the thread without one more request.
  if (!s_.events->receiver_alive()) return false;
  const auto now = s_.clock->now();
  for (RoomKind room : {kWorldRoom, kLfgRoom}) {
    if (polls_[room].due > now) continue;
    const Polled end = poll_room(room);
    if (end == Polled::Ended) return false;
    // A hello that unlocked chat made both rooms due at once: back to the loop.
    if (end == Polled::Unlocked) break;
  }
  return true;
}

// Runs turns until one returns false; the worker and all its state die on this thread.
void social_rooms_thread(RoomsStart start) {
  RoomsWorker worker(std::move(start));
  while (worker.step()) {
  }
}

bool spawn_social_rooms_thread(RoomsStart start) {
  try {
    // The start moves into the lambda; detached, nothing joins the thread, and it ends only when
    // step returns false.
    std::thread([s = std::move(start)]() mutable {
      pthread_setname_np(pthread_self(), "social-rooms");
      social_rooms_thread(std::move(s));
    }).detach();
    return true;
  } catch (const std::system_error& e) {
    std::fprintf(stderr, "The thread social-rooms could not start: %s\n", e.what());
    return false;
  }
}

}  // namespace brusk::app::social
